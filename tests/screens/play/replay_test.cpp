// Watching a kept game again: the replay shows, after every move, exactly the screen the player
// saw after that move, and its keys step it or end it.
#include "screens/play/replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/calendar_date.h"
#include "engine/daily_seed.h"
#include "engine/replay.h"
#include "screens/play/game.h"
#include "tests/screens/play/play_fixture.h"
#include "tests/support/door_e2e.h"

namespace {

using play_test::cells_are;
using play_test::PlayFixture;

const int32_t kSeed = engine::DailySeed(engine::encode_date(2025, 9, 13), 12345);

// Rows 1 to 24, cell by cell: all of the playing screen (row 25 carries the replay's caption).
struct Board {
  std::vector<test_support::Cell> cells;
};

Board board_of(const test_support::Terminal& screen) {
  Board board;
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) board.cells.push_back(screen.at(column, row));
  }
  return board;
}

::testing::AssertionResult same_board(const Board& played, const Board& replayed) {
  for (std::size_t i = 0; i < played.cells.size(); ++i) {
    const test_support::Cell& a = played.cells[i];
    const test_support::Cell& b = replayed.cells[i];
    if (a.ch != b.ch || a.fg != b.fg || a.bg != b.bg || a.blink != b.blink) {
      return ::testing::AssertionFailure()
             << "cell (" << i % 80 + 1 << ", " << i / 80 + 1 << "): code point "
             << static_cast<unsigned>(b.ch) << " attr " << static_cast<int>(b.attr()) << " blink "
             << b.blink << " where play showed code point " << static_cast<unsigned>(a.ch)
             << " attr " << static_cast<int>(a.attr()) << " blink " << a.blink;
    }
  }
  return ::testing::AssertionSuccess();
}

// A whole game played key by key through the real play loop: each card on the last pin that
// takes it (so covers and misses both happen), a miss when none does. The board after each move.
struct PlayedGame {
  PlayFixture f;
  engine::TPinvale game{engine::TDeck(kSeed)};
  screens::GameSession session{f.ctx, game, 5};
  std::vector<Board> boards;

  void Key(char key) {
    f.fake.type(std::string(1, key));
    screens::HandleGameKey(session);
  }

  PlayedGame() {
    screens::RedrawGame(session);
    f.flush();
    boards.push_back(board_of(f.screen()));
    while (!game.GameOver) {
      int pin = 10;
      while (pin >= 1 && !game.CanPlace(pin)) --pin;
      if (pin >= 1) {
        for (const char key : test_support::digit_keys_to_pin(pin)) Key(key);
        Key('5');
      } else {
        Key(' ');
      }
      f.flush();
      boards.push_back(board_of(f.screen()));
    }
  }
};

TEST(Replay, EveryMoveShowsExactlyTheBoardThePlayerSaw) {
  const PlayedGame played;
  ASSERT_EQ(played.boards.size(), played.session.Moves.size() + 1);
  ASSERT_TRUE(screens::replays_to(kSeed, played.session.Moves, played.game.TotalScore));

  PlayFixture f;
  screens::ReplayView view(f.ctx, kSeed, played.session.Moves, "Replay: Tester's game");
  view.start();
  f.flush();
  EXPECT_TRUE(same_board(played.boards[0], board_of(f.screen())));
  for (std::size_t move = 1; move < played.boards.size(); ++move) {
    SCOPED_TRACE(testing::Message() << "after move " << move);
    ASSERT_TRUE(view.step());
    f.flush();
    ASSERT_TRUE(same_board(played.boards[move], board_of(f.screen())));
    ASSERT_TRUE(cells_are(f.screen(), 2, 25, "Replay: Tester's game", 0x0B));
  }
  EXPECT_TRUE(view.done());
  EXPECT_FALSE(view.step());
  EXPECT_EQ(view.game().TotalScore, played.game.TotalScore);
}

TEST(Replay, KeptMovesThatAreNotTheSavedGameDoNotReplay) {
  const PlayedGame played;
  std::vector<int8_t> moves = played.session.Moves;
  EXPECT_FALSE(screens::replays_to(kSeed, moves, played.game.TotalScore + 1));
  EXPECT_FALSE(screens::replays_to(kSeed + 1, moves, played.game.TotalScore));
  moves.insert(moves.begin(), int8_t{0});  // every move after it lands on another card
  EXPECT_FALSE(screens::replays_to(kSeed, moves, played.game.TotalScore));
}

// A replay watched with the given keys; true when it returned before the keys ran out.
struct Watched {
  PlayFixture f;
  std::vector<int8_t> moves;
  bool returned = true;

  Watched(const std::vector<int8_t>& kept, const std::string& keys, bool drop = false)
      : moves(kept) {
    f.fake.type(keys);
    if (drop) f.fake.connection().drop();
    screens::ReplayView view(f.ctx, kSeed, moves, "caption");
    engine::TPinvale whole{engine::TDeck(kSeed)};
    engine::apply_moves(whole, moves);
    try {
      screens::watch_replay(f.ctx, view, whole.TotalScore);
    } catch (const door::SessionEnded&) {
      returned = false;
    }
    f.flush();
  }
};

TEST(Replay, AKeyStepsAtOnceAndEscOrQEndsIt) {
  const PlayedGame played;
  const std::vector<int8_t>& moves = played.session.Moves;
  ASSERT_GT(moves.size(), 12u);
  struct Case {
    const char* keys;
    std::size_t steps;  // moves shown when the replay ended
  };
  const Case cases[] = {{"q", 0}, {"Q", 0}, {"\x1b", 0}, {"   q", 3}, {"x5\rQ", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Watched w(moves, c.keys);
    EXPECT_TRUE(w.returned);
    // The keys came at once, so no card was shown longer than its first check for a key.
    EXPECT_LT(w.f.fake.clock().monotonic_ms(), 600 + 100 * static_cast<int64_t>(c.steps));
    EXPECT_EQ(w.f.fake.drawn().find("GAME COMPLETE!"), std::string::npos);
    EXPECT_TRUE(same_board(played.boards[c.steps], board_of(w.f.screen())));
  }
}

TEST(Replay, WithoutKeysItRunsToTheEndAtItsPaceAndShowsTheFinalScore) {
  const PlayedGame played;
  const std::vector<int8_t>& moves = played.session.Moves;
  // The whole replay stays within the idle limit, which then ends the wait at the box.
  ASSERT_LT(static_cast<int64_t>(moves.size()) * screens::kReplayStepMs, 300 * 1000);
  Watched w(moves, "");
  EXPECT_FALSE(w.returned);
  EXPECT_TRUE(cells_are(w.f.screen(), 26, 11, "       GAME COMPLETE!       ", 0x0F));
  EXPECT_TRUE(cells_are(w.f.screen(), 45, 12, screens::fmt("%3d", played.game.TotalScore), 0x0E));
  // Every card was shown for its full time.
  EXPECT_GE(w.f.fake.clock().monotonic_ms(),
            static_cast<int64_t>(moves.size()) * screens::kReplayStepMs);
}

TEST(Replay, ALostConnectionEndsItAsAnywhereElse) {
  const PlayedGame played;
  Watched w(played.session.Moves, "  ", true);
  EXPECT_FALSE(w.returned);
  EXPECT_EQ(w.f.fake.drawn().find("GAME COMPLETE!"), std::string::npos);
}

}  // namespace
