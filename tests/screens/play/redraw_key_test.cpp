// The game's redraw keys are how a caller mends a screen spoiled by line noise: they send the
// whole screen even when nothing on it changed, from a colour reset and a clear, so their bytes
// alone repaint a terminal whatever it showed.
#include <gtest/gtest.h>

#include <string>

#include "screens/play/game.h"
#include "tests/screens/play/play_fixture.h"
#include "tests/support/fake_door.h"
#include "tests/support/terminal.h"

namespace {

struct RedrawFixture : play_test::PlayFixture {
  RedrawFixture() : game(engine::TDeck(42), play_test::Dealing(play_test::RisingCards())) {}
  engine::TPinvale game;
  screens::GameSession session{ctx, game, 5};

  // The bytes sent for one key.
  std::string SentFor(std::string_view key) {
    const std::size_t before = SentSize();
    fake.type(key);
    screens::HandleGameKey(session);
    flush();
    return fake.connection().sent().substr(before);
  }
};

TEST(RedrawKeys, SendTheWholeScreenEvenWhenNothingChanged) {
  for (const char* key : {"R", "S", "r"}) {
    SCOPED_TRACE(key);
    RedrawFixture f;
    screens::RedrawGame(f.session);
    f.SentFor("6");
    f.SentFor("5");
    EXPECT_EQ(f.SentFor("Z"), "") << "a key that changes nothing sends nothing";

    const std::string redraw = f.SentFor(key);
    test_support::Terminal spoiled;
    spoiled.feed("\x1b[1;5;7;44m");
    for (int row = 1; row <= 25; ++row) {
      spoiled.feed("\x1b[" + std::to_string(row) + ";1H" + std::string(79, '#'));
    }
    spoiled.feed(redraw);
    EXPECT_EQ(test_support::first_difference(spoiled, f.screen()), "");
  }
}

}  // namespace
