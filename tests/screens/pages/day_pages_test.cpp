// What callers who have played a date see of the house's game and of the day's kept games: the
// house's row on the day scores page (with nothing of the page moved), "Look back" and "Watch
// the best game", and the refusal of both for a date not played.
#include "screens/pages/day_pages.h"

#include <array>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/deck.h"
#include "engine/pinvale.h"
#include "league/league_config.h"
#include "records/game_keys.h"
#include "screens/pages/page_text.h"
#include "screens/play/house_score.h"
#include "tests/screens/pages/page_fixture.h"
#include "tests/screens/play/play_fixture.h"

namespace pages_test {
namespace {

using std::string;

// Saves games for a date, opens the scores, look-back or best-game page with scripted keys, and
// checks what is left on the fake screen. SetUp keeps the house's games first, and the players'
// games must be saved before RunPage, since the pages show what is on record. Play saves a score
// alone, while PlayKept plays a real game and saves its keys too; that difference decides between
// a frame table or replay and the "No replay was kept" text. Expected numbers come from the
// returned game and from House(), not from fixed scores.
class DayPagesTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    std::ofstream(dir_ / "strikes.cfg") << "12345\r\n";
    // Both dates that the tests play on get a house game, so each one used with House() has a
    // score to compare.
    for (const int day : {5, 6}) play_test::KeepQuickHouseGame(dir_, Day(day), 12345);
  }

  engine::CalendarDate Day(int day) const { return engine::encode_date(year_, month_, day); }
  // The seed depends on the date and not on the player, so everyone who plays a date gets the same
  // cards.
  int32_t Seed(int day) const { return records::date_seed(dir_, Day(day), {}); }

  // A whole game of the date's deal, each card on the first pin that takes it, else a miss;
  // saved with its keys as the session saves it. Its final state, for the expectations.
  engine::TPinvale PlayKept(const string& name, int day) {
    // Dealt from the date's own seed, so the saved keys lead to the same score when the date is
    // dealt again.
    engine::TPinvale game{engine::TDeck(Seed(day))};
    std::vector<int8_t> moves;
    while (!game.GameOver) {
      // Tries pins 1 to 10 in order; a value of 11 after the loop means that no pin takes the
      // card.
      int8_t pin = 1;
      while (pin <= 10 && !game.CanPlace(pin)) ++pin;
      if (pin <= 10) {
        game.PlaceCard(pin);
      } else {
        // A miss is stored as 0, so the list has one entry for each card, in the order dealt.
        pin = 0;
        game.TakeMiss();
      }
      moves.push_back(pin);
    }
    const auto saved = records::record_game_with_keys(
        tracker(), records::GameKeys{name, Day(day), game.TotalScore, game.CurrentFrame, moves});
    // Checked at once, because a game that was not saved would otherwise show up only later, as a
    // page without a replay.
    EXPECT_TRUE(saved.saved);
    return game;
  }

  screens::HouseScore House(int day) {
    screens::Context ctx = Ctx();
    const std::optional<screens::HouseScore> house = screens::house_score_for(ctx, Day(day));
    EXPECT_TRUE(house.has_value());
    // An ASSERT cannot be used in a function that returns a value, so a missing score is reported
    // by the check above and an empty one is returned instead of reading an empty optional.
    return house.value_or(screens::HouseScore{});
  }

  bool RunPage(void (*page)(screens::Context&, engine::CalendarDate), int day, const string& keys) {
    const engine::CalendarDate date = Day(day);
    // run() passes the page only a context, so the date travels in the lambda, captured by value.
    return run(keys, [page, date](screens::Context& ctx) { page(ctx, date); });
  }
};

// Text that already fills the width is returned whole, never cut.
string Right(const string& text, std::size_t width) {
  return text.size() >= width ? text : string(width - text.size(), ' ') + text;
}

// The day scores page as it is drawn without the house's row and the replay keys: every item at
// its place, for results given already ranked.
void DrawPageWithoutHouse(door::Door& door, engine::CalendarDate date,
                          const std::vector<std::pair<string, int>>& ranked, const string& player) {
  door.ClearScreen();
  screens::DrawHeader(door);
  // The blanks at the end belong to the title: they carry its colour, and the cell comparison
  // looks at colours as well.
  screens::write_at(door, 25, 2, 0x1F,
                    "=== SCORES FOR " + engine::format_mmm_dd_yyyy(date) + " ===        ");
  screens::write_at(door, 25, 7, 0x0F, "Rank   Player              Score");
  screens::write_at(door, 25, 8, 0x07, string(32, screens::kThinHorizontal));
  const int n = static_cast<int>(ranked.size());
  for (int i = 1; i <= std::min(n, 10); ++i) {
    const auto& [name, score] = ranked[static_cast<std::size_t>(i - 1)];
    // The player's own row is tested first, so its colour wins over those of the places: Tester,
    // ranked second, gets 0x1E and not 0x0F.
    const uint8_t attr = name == player ? 0x1E : i == 1 ? 0x0E : i <= 3 ? 0x0F : 0x07;
    screens::write_at(door, 25, i + 8, attr,
                      screens::fmt("%2d.   ", i) + screens::name_field(name, 20));
    door.SetAttr(0x0A);
    door.WriteText(screens::fmt(" %3d", score));
  }
  // Rank 10 stands on row 18 and this note on row 20, which leaves row 19 free even with the
  // longest list.
  if (n > 10) {
    screens::write_at(door, 25, 20, 0x08,
                      "(" + std::to_string(n - 10) + " more players not shown)");
  }
  screens::write_at(door, 26, 23, 0x0E, "Press any key to continue...");
  door.flush();
}

TEST_F(DayPagesTest, TheHouseRowAndTheReplayKeysTakeOnlyCellsThePageLeftBlank) {
  // A short list, a full one, and one long enough for the note about players not shown.
  for (const int results : {3, 10, 12}) {
    SCOPED_TRACE(results);
    // Each pass needs only its own results; the kept house games stay, as they are not in the play
    // log.
    fs::remove_all(dir_ / records::kPlayLogName);
    fake_.start_from_a_clear_screen();  // as the reference starts
    std::vector<std::pair<string, int>> ranked;
    for (int i = 0; i < results; ++i) {
      const string name = i == 1 ? "Tester" : "P" + std::to_string(i);
      // The scores fall by 7 from 290, so the order of saving is already the ranking. The lowest,
      // 290 - 77 = 213, still has three digits.
      ranked.emplace_back(name, 290 - 7 * i);
      Play(name, 290 - 7 * i, 5);
    }
    ASSERT_TRUE(RunPage(screens::ShowDayScores, 5, "x"));

    test_support::FakeDoor reference;
    reference.start_from_a_clear_screen();
    DrawPageWithoutHouse(reference.door(), Day(5), ranked, "Tester");
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const test_support::Cell was = reference.screen().at(column, row);
        const test_support::Cell is = screen().at(column, row);
        // These two rows hold the house's row and the replay keys. They are not compared, but the
        // reference has to be blank there, which proves that nothing was drawn over.
        if (row == 19 || row == 22) {
          ASSERT_EQ(was.ch, U' ') << column << ", " << row << " was not blank";
          continue;
        }
        ASSERT_TRUE(was.ch == is.ch && was.attr() == is.attr())
            << "cell (" << column << ", " << row << ") moved or changed";
      }
    }
    const string house = screens::house_row_text(House(5).total);
    // The row's text is in code page 437 and the screen is read back as UTF-8, so it is converted
    // before the comparison.
    EXPECT_EQ(Text(25, 19, 30), test_support::cp437_to_utf8(house));
    for (int column = 25; column <= 54; ++column) EXPECT_EQ(Attr(column, 19), 0x0B) << column;
    EXPECT_EQ(Text(17, 22, 51), "[L]ook back at your game      [W]atch the best game");
    // Column 17 holds the opening bracket, so these three are the key letter, its closing bracket
    // and the first letter of the label, each in its own colour.
    EXPECT_EQ(Attr(18, 22), 0x0E);
    EXPECT_EQ(Attr(19, 22), 0x0B);
    EXPECT_EQ(Attr(20, 22), 0x0F);
  }
}

TEST_F(DayPagesTest, TheHotKeysOpenTheirPagesAndTheScoresComeBackAfter) {
  // Tester is the only player of the date, so this one game serves the look-back page and is also
  // the best game.
  PlayKept("Tester", 5);
  struct Case {
    const char* keys;  // the page's key, that page's key(s), then the scores page's last key
    const char* shown;
    int scores_drawn;
  };
  // In "lxx" the l opens the look back, the first x closes it and the second leaves the scores,
  // which were drawn twice. The keys work in either case: l is small here and W is a capital.
  const Case cases[] = {
      {"lxx", "=== LOOK BACK: Sep 05, 2025 ===", 2},
      {"Wqx", "Replay: Tester's", 2},
      {"x", nullptr, 1},
      {" ", nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    fake_.clear_drawn();
    ASSERT_TRUE(RunPage(screens::ShowDayScores, 5, c.keys));
    if (c.shown != nullptr) {
      EXPECT_EQ(TimesSent(c.shown), 1);
    }
    EXPECT_EQ(TimesSent("=== SCORES FOR Sep 05, 2025 ==="), c.scores_drawn);
  }
}

TEST_F(DayPagesTest, LookBackSetsTheCallersFramesFromTheKeptKeysBesideTheHouses) {
  // A second player on the date, whose 280 must not end up in the caller's columns.
  Play("Ann", 280, 5);
  const engine::TPinvale own = PlayKept("Tester", 5);
  const screens::HouseScore house = House(5);
  ASSERT_TRUE(RunPage(screens::show_look_back, 5, "x"));

  EXPECT_EQ(Text(25, 2, 39), "=== LOOK BACK: Sep 05, 2025 ===        ");
  EXPECT_EQ(Text(23, 7, 35), "Frame     You  House     You  House");
  int own_sum = 0, house_sum = 0;
  for (int f = 1; f <= 10; ++f) {
    SCOPED_TRACE(f);
    const int mine = own.GetFrame(f).FrameScore;
    const int theirs = house.frame_scores[static_cast<std::size_t>(f - 1)];
    own_sum += mine;
    house_sum += theirs;
    // The fields are 5, 8, 7, 8 and 7 wide, 35 in all: the frame, both scores of that frame, then
    // both running sums. Frame 1 is on row 9.
    EXPECT_EQ(Text(23, 8 + f, 35), Right(std::to_string(f), 5) + Right(std::to_string(mine), 8) +
                                       Right(std::to_string(theirs), 7) +
                                       Right(std::to_string(own_sum), 8) +
                                       Right(std::to_string(house_sum), 7));
    EXPECT_EQ(Attr(28, 8 + f), 0x0E);  // the caller's columns
    EXPECT_EQ(Attr(41, 8 + f), 0x0B);  // the house's
  }
  // Ties the frames to the totals: the rows checked above have to add up to the score of the whole
  // game.
  EXPECT_EQ(own_sum, own.TotalScore);
  EXPECT_EQ(house_sum, house.total);
  EXPECT_EQ(Text(23, 20, 20), "Total" + Right(std::to_string(own.TotalScore), 8) +
                                  Right(std::to_string(house.total), 7));
  // The outcome depends on how the two games went, so the sentence is picked from the gap: 150
  // against 187 gives -37 and "The house beat you by 37."
  const int gap = own.TotalScore - house.total;
  const string verdict = gap > 0   ? "You beat the house by " + std::to_string(gap) + "!"
                         : gap < 0 ? "The house beat you by " + std::to_string(-gap) + "."
                                   : "You tied the house.";
  EXPECT_NE(screen().row(21).find(verdict), string::npos) << screen().row(21);
}

TEST_F(DayPagesTest, LookBackAtAGameWithoutKeysComparesTheTotals) {
  Play("Tester", 123, 5);  // saved before keys were kept
  const screens::HouseScore house = House(5);
  ASSERT_TRUE(RunPage(screens::show_look_back, 5, "x"));
  EXPECT_NE(screen().row(12).find("No replay was kept for your game of this date,"), string::npos);
  EXPECT_NE(screen().row(13).find("so only the totals can be compared."), string::npos);
  // Row 9 would hold frame 1; it stays blank, while the totals keep their usual place on row 20.
  EXPECT_EQ(Text(23, 9, 35), string(35, ' '));  // no frames
  EXPECT_EQ(Text(23, 20, 20), "Total" + Right("123", 8) + Right(std::to_string(house.total), 7));
}

TEST_F(DayPagesTest, BothPagesRefuseADateTheCallerHasNotPlayed) {
  PlayKept("Ann", 5);  // the date has a kept best game, but not the caller's
  // The caller has played another date, which must not open this one.
  Play("Tester", 150, 6);
  struct Case {
    void (*page)(screens::Context&, engine::CalendarDate);
    const char* refusal;
  };
  const Case cases[] = {
      {screens::show_look_back, "You must play this day first to look back on it!"},
      {screens::show_best_game, "You must play this day first to watch its best game!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    fake_.clear_drawn();
    ASSERT_TRUE(RunPage(c.page, 5, "x"));
    EXPECT_NE(screen().row(12).find(c.refusal), string::npos) << screen().row(12);
    // find() counts from 0 and screen columns from 1, hence the + 1.
    EXPECT_EQ(Attr(static_cast<int>(screen().row(12).find(c.refusal)) + 1, 12), 0x0C);
    EXPECT_EQ(Text(26, 14, 28), "Press any key to continue...");
    // Nothing of the date: no scores, no replay, no house.
    EXPECT_EQ(TimesSent("Ann"), 0);
    EXPECT_EQ(TimesSent("Replay"), 0);
    EXPECT_EQ(TimesSent("house"), 0);
    EXPECT_EQ(TimesSent("Frame"), 0);
  }
}

TEST_F(DayPagesTest, TheBestGameIsReplayedFromItsKeptKeys) {
  // The caller needs a game of the date to be let in, and a low one, so that Ann's is the best.
  Play("Tester", 10, 5);
  const engine::TPinvale best = PlayKept("Ann", 5);
  // Without this, a poor deal could leave Tester in first place and the checks below would fail
  // for the wrong reason.
  ASSERT_GT(best.TotalScore, 10);
  Play("Cy", best.TotalScore, 5);  // a tie after it: the first of the two is first place
  // The q ends the replay at its first stop, so the screen still shows frame 1.
  ASSERT_TRUE(RunPage(screens::show_best_game, 5, "q"));
  const string caption = "Replay: Ann's " + std::to_string(best.TotalScore) +
                         ", Sep 05, 2025  - any key: next card, Q: end";
  EXPECT_EQ(Text(2, 25, static_cast<int>(caption.size())), caption);
  EXPECT_EQ(Attr(2, 25), 0x0B);
  EXPECT_EQ(Text(19, 24, 35), " [R]edraw  [S]cores  [H]elp  [Q]uit");  // the playing screen
  EXPECT_EQ(Text(2, 23, 10), "Frame 1/10");
}

TEST_F(DayPagesTest, ABestGameWithoutSoundKeysHasNoReplay) {
  struct Case {
    const char* what;
    bool damage;  // the kept record's score no longer matches the play log's
  };
  // Both causes must end in the same message: no keys at all, and keys whose score disagrees with
  // the log.
  for (const Case& c :
       {Case{"saved before keys were kept", false}, Case{"keys of another game", true}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / records::kPlayLogName);
    // The log and the keys are cleared together; a record of Bo left from an earlier pass could
    // otherwise be taken for this one's.
    fs::remove_all(dir_ / records::kGameKeysName);
    Play("Tester", 10, 5);
    if (c.damage) {
      // Same deal and same way of playing as Ann's game in the test before, so Bo's score is above
      // Tester's 10 here too.
      const engine::TPinvale game = PlayKept("Bo", 5);
      // The log's game of Bo now differs from the kept one: the record is another game's.
      records::append_game_keys(dir_,
                                records::GameKeys{"Bo", Day(5), game.TotalScore - 1, 10, {1}});
    } else {
      Play("Bo", 250, 5);
    }
    fake_.clear_drawn();
    ASSERT_TRUE(RunPage(screens::show_best_game, 5, "x"));
    EXPECT_NE(screen().row(13).find("No replay was kept for this game."), string::npos);
    // The best game is still named with its player; only the replay is withheld.
    EXPECT_NE(screen().row(11).find("The best game of Sep 05, 2025: Bo, "), string::npos);
    EXPECT_EQ(TimesSent("Replay"), 0);
  }
}

}  // namespace
}  // namespace pages_test
