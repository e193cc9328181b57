// The title screen: the box, where falling cards may land, and the key that ends it.
#include "screens/pages/title.h"

#include <deque>
#include <string>

#include "engine/random_generator.h"
#include "tests/screens/pages/page_fixture.h"

namespace pages_test {
namespace {

using screens::CardSpot;
using std::string;

TEST(CardSpotTest, ClearOfTheBoxAndThePromptLine) {
  const struct {
    CardSpot spot;
    bool clear;
  } cases[] = {
      {{3, 2}, true},    {{75, 21}, true},
      {{15, 10}, true},  // ends at column 19, left of the box
      {{16, 10}, false}, {{59, 11}, false},
      {{60, 11}, true},  // starts right of the box
      {{30, 7}, true},   // ends on row 9, above the box
      {{30, 8}, false},  {{30, 13}, false},
      {{24, 14}, false},  // reaches column 28 of row 15
      {{23, 14}, true},  {{55, 15}, false},
      {{56, 14}, true},  // right of the prompt line, below the box
      {{40, 16}, true},  // below row 15
      {{30, 21}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.spot.x << "," << c.spot.y);
    EXPECT_EQ(screens::card_spot_clear(c.spot), c.clear);
  }
}

// A spot over the box is drawn again from both values, in the order x, y.
TEST(CardSpotTest, PicksBothValuesAgainUntilClear) {
  std::deque<int32_t> script = {27, 9, 0, 0};  // (30, 11) is over the box; then (3, 2)
  std::deque<int32_t> asked;
  const CardSpot spot = screens::pick_card_spot([&](int32_t n) {
    asked.push_back(n);
    const int32_t value = script.front();
    script.pop_front();
    return value;
  });
  EXPECT_EQ(spot, (CardSpot{3, 2}));
  EXPECT_EQ(asked, (std::deque<int32_t>{73, 20, 73, 20}));
}

TEST(CardSpotTest, ManyPicksFromTheGeneratorStayInBoundsAndClear) {
  engine::SetRandomSeed(20250913);
  for (int i = 0; i < 100000; ++i) {
    const CardSpot s = screens::pick_card_spot([](int32_t n) { return engine::Random(n); });
    ASSERT_TRUE(s.x >= 3 && s.x <= 75 && s.y >= 2 && s.y <= 21) << s.x << "," << s.y;
    ASSERT_TRUE(screens::card_spot_clear(s)) << s.x << "," << s.y;
  }
}

class TitleTest : public PageTest {
 protected:
  // The box and its two lines below, whose cells no card may ever cover.
  void ExpectBoxIntact(test_support::Terminal& s) {
    const string rule = Cp437("\xCD", 38);
    EXPECT_EQ(s.text(20, 10, 40), "\u2554" + rule + "\u2557");
    EXPECT_EQ(s.text(20, 11, 40),
              "\u2551" + string(15, ' ') + "KEGMOOT" + string(16, ' ') + "\u2551");
    EXPECT_EQ(s.text(20, 12, 40),
              "\u2551" + string(10, ' ') + "Pinvale v2025.9.13" + string(10, ' ') + "\u2551");
    EXPECT_EQ(s.text(20, 13, 40), "\u255A" + rule + "\u255D");
    for (int row = 10; row <= 13; ++row) {
      for (int column = 20; column <= 59; ++column) {
        const int expected = row == 11 && column >= 21 && column <= 58 ? 0x1E : 0x1F;
        ASSERT_EQ(s.at(column, row).attr(), expected) << column << "," << row;
      }
    }
    EXPECT_EQ(s.text(28, 14, 19), "Inspired By Fennick");
    EXPECT_EQ(s.at(28, 14).attr(), 0x0F);
    EXPECT_EQ(s.text(28, 15, 28), "Press any key to continue...");
    for (int column = 28; column <= 55; ++column) ASSERT_EQ(s.at(column, 15).attr(), 0x0E);
  }

  static string Cp437(const char* byte, int times) {
    string out;
    for (int i = 0; i < times; ++i) out += test_support::cp437_to_utf8(byte);
    return out;
  }
};

TEST_F(TitleTest, TitleBoxLayout) {
  screens::DrawTitleBox(fake_.door());
  fake_.door().flush();
  EXPECT_EQ(Text(28, 9, 18), "Quillmore Presents");
  EXPECT_EQ(Attr(28, 9), 0x0F);
  EXPECT_EQ(Text(25, 15, 31), "...Press any key to continue...");
  EXPECT_EQ(Attr(25, 15), 0x0E);
  ExpectBoxIntact(screen());
}

TEST_F(TitleTest, ThousandsOfCardsNeverCoverTheBoxOrThePromptLine) {
  engine::SetRandomSeed(424242);
  screens::DrawTitleBox(fake_.door());
  for (int i = 0; i < 3000; ++i) screens::DrawRandomCard(fake_.door());
  fake_.door().flush();
  ExpectBoxIntact(screen());
  // The cards did land around the box: cells above, beside and below it show card faces.
  for (const CardSpot cell :
       {CardSpot{10, 5}, CardSpot{70, 20}, CardSpot{10, 12}, CardSpot{40, 18}}) {
    EXPECT_EQ(screen().at(cell.x, cell.y).bg, 7) << cell.x << "," << cell.y;
  }
}

// A key typed before the animation starts ends it at the first check after the fifteen opening
// cards, and is taken: the key after it is still there.
TEST_F(TitleTest, KeyTypedEarlyEndsTheAnimationAndIsConsumed) {
  const int64_t start_ms = fake_.clock().monotonic_ms();
  ASSERT_TRUE(run("kz", screens::TitleScreen));
  EXPECT_EQ(fake_.clock().monotonic_ms() - start_ms, 15 * 100);
  EXPECT_EQ(fake_.door().ReadKey(), 'z');
  ExpectBoxIntact(screen());
}

// With no key the animation goes on until the door's idle limit ends the session. After the
// fifteen opening cards the box is drawn again with every fifth card.
TEST_F(TitleTest, BoxIsRedrawnWithEveryFifthCard) {
  EXPECT_FALSE(run("", screens::TitleScreen));
  const int faces = TimesSent("\x1b[0m\x1b[31;47m") + TimesSent("\x1b[0m\x1b[30;47m");
  ASSERT_GT(faces, 100);
  EXPECT_EQ(TimesSent("Quillmore Presents"), 1 + (faces - 15) / 5);
}

TEST_F(TitleTest, PatternFollowsTheTimeOfDay) {
  auto pattern = [](door::LocalTime at) {
    test_support::FakeDoor fake;
    fake.set_now(at);
    fake.type("k");
    screens::Context ctx{fake.door(), ".", ""};
    screens::TitleScreen(ctx);
    string rows;
    for (int row = 1; row <= 25; ++row) rows += fake.screen().row(row) + "\n";
    return rows;
  };
  const string first = pattern({2025, 9, 13, 12, 0, 0, 0});
  EXPECT_EQ(pattern({2025, 9, 13, 12, 0, 0, 0}), first);
  EXPECT_NE(pattern({2025, 9, 13, 12, 0, 1, 50}), first);
}

}  // namespace
}  // namespace pages_test
