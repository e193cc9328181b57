// The main menu through FakeDoor: layout and colours over intro.ans, the completed marker, key
// dispatch and the single-day prompt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "records/dailyplay.h"
#include "screens/screens.h"
#include "tests/support/fake_door.h"
#include "tests/support/files/temp_dir.h"
#include "tests/support/records/tracker_steps.h"
#include "tests/support/screen_checks.h"

namespace {

namespace fs = std::filesystem;
using test_support::FakeDoor;

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A one-line intro in magenta, so the test can see it was shown.
    std::ofstream(dir_ / "intro.ans", std::ios::binary) << "\x1b[35mINTRO-ART\r\nsecond line";
    fake_.set_now({2025, 9, 13, 12, 0, 0, 0});
    fake_.start_from_a_clear_screen();
  }

  // Runs the menu over the typed keys. The menu ends with Q, or with the idle limit once the
  // keys run out (the screen then shows where the menu was waiting).
  bool RunMenu(const std::string& keys) {
    fake_.type(keys);
    screens::Context ctx{fake_.door(), dir_, ""};
    try {
      screens::MainMenu(ctx);
      return true;
    } catch (const door::SessionEnded&) {
      return false;
    }
  }

  records::TDailyTracker tracker() {
    return records::TDailyTracker([] { return engine::encode_date(2025, 9, 13); }, dir_);
  }

  test_support::TempDir tmp_{"menu"};
  fs::path dir_ = tmp_.path();
  FakeDoor fake_;
};

TEST_F(MenuTest, DrawsItemsOverTheIntroWithTheStatusLine) {
  EXPECT_FALSE(RunMenu(""));
  auto& screen = fake_.screen();
  EXPECT_EQ(screen.text(1, 1, 9), "INTRO-ART");
  EXPECT_EQ(screen.at(1, 1).fg, 5);

  struct Row {
    int row;
    const char* text;
  };
  const Row rows[] = {
      {13, "[P]lay Today's Game              "}, {14, "[C]alendar - View/Play Other Days"},
      {15, "[D]aily Winners This Month       "}, {16, "[M]onthly Champions              "},
      {17, "[R]ecent & All-Time Champions    "}, {18, "[I]nstructions  [V]iew Single Day"},
      {19, "[Q]uit to BBS   [A]bout          "}, {20, "Your choice:                     "},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(screen.text(24, r.row, 33), r.text);
  }
  // Bracket light cyan, hot key yellow, the rest white.
  EXPECT_EQ(screen.at(24, 14).attr(), 0x0B);
  EXPECT_EQ(screen.at(25, 14).attr(), 0x0E);
  EXPECT_EQ(screen.at(26, 14).attr(), 0x0B);
  EXPECT_EQ(screen.at(27, 14).attr(), 0x0F);
  EXPECT_EQ(screen.at(41, 18).attr(), 0x0E);  // the V of the second item on row 18
  EXPECT_EQ(screen.at(24, 20).attr(), 0x0E);

  // Status line: green across all 80 columns, the build line centred in black, no scroll.
  const std::string status = " " + screens::CompiledForText();
  const int column = (80 - static_cast<int>(status.size())) / 2;
  EXPECT_EQ(screen.text(column, 24, static_cast<int>(status.size())), status);
  EXPECT_EQ(screen.at(column + 1, 24).attr(), 0x20);
  EXPECT_EQ(screen.at(1, 24).bg, 2);
  EXPECT_EQ(screen.at(80, 24).bg, 2);
  EXPECT_EQ(screen.text(1, 1, 9), "INTRO-ART");  // still on row 1: nothing scrolled
}

TEST_F(MenuTest, TodayPlayedShowsCompletedAndPDoesNothing) {
  records::TrackerSteps::RecordPlay(tracker(), "Tester", 120, engine::encode_date(2025, 9, 13), 10);
  EXPECT_FALSE(RunMenu("pP"));
  auto& screen = fake_.screen();
  EXPECT_EQ(screen.text(24, 13, 31), "[P]lay Today's Game (COMPLETED)");
  const test_support::AttrAt cells[] = {
      {24, 13, 0x08}, {25, 13, 0x07}, {27, 13, 0x07}, {44, 13, 0x0A}};
  test_support::expect_attrs(screen, cells);
  // No game was started: the log still holds the one record.
  EXPECT_EQ(fs::file_size(dir_ / "pnvlplay.dat"), 64u);
}

// A key that does nothing (junk, an arrow up, P once today is played) draws nothing: the screen
// stays as it was and not one byte goes out for it, however many come.
TEST_F(MenuTest, KeysThatDoNothingDrawNothing) {
  records::TrackerSteps::RecordPlay(tracker(), "Tester", 120, engine::encode_date(2025, 9, 13), 10);
  EXPECT_FALSE(RunMenu(""));
  const std::string menu = fake_.screen().row(13) + fake_.screen().row(20);
  fake_.connection().clear_sent();
  EXPECT_FALSE(RunMenu(std::string(3000, 'x') + "p\x1b[A!?~" + std::string(3000, 'P')));
  // The menu is drawn once on entry and never again.
  const std::string sent = fake_.connection().sent();
  EXPECT_EQ(sent.find("\x1b[2J"), sent.rfind("\x1b[2J"));
  EXPECT_EQ(fake_.screen().row(13) + fake_.screen().row(20), menu);
}

TEST_F(MenuTest, QuitsOnQInEitherCase) {
  EXPECT_TRUE(RunMenu("q"));
  EXPECT_TRUE(RunMenu("xQ"));
}

// On the door's own server there is no board: the item says "[Q]uit" ([A]bout in its column,
// every other cell as a board's menu has it) and Q says goodbye before the line closes. A
// board's menu keeps its words and closes with no page of its own.
TEST_F(MenuTest, WithNoBoardQuitSaysGoodbye) {
  EXPECT_TRUE(RunMenu("q"));
  EXPECT_EQ(fake_.screen().text(24, 19, 33), "[Q]uit to BBS   [A]bout          ");
  EXPECT_EQ(fake_.drawn().find("Goodbye"), std::string::npos);

  door::DoorConfig config;
  config.standalone = true;
  config.echo_messages_to_stderr = false;
  FakeDoor menu(config, {"Ann Lee", "Ann Lee", 1});
  menu.set_now({2025, 9, 13, 12, 0, 0, 0});
  menu.start_from_a_clear_screen();
  screens::Context menu_ctx{menu.door(), dir_, ""};
  EXPECT_THROW(screens::MainMenu(menu_ctx), door::SessionEnded);  // idle at the menu
  EXPECT_EQ(menu.screen().text(24, 19, 33), "[Q]uit          [A]bout          ");
  const test_support::AttrAt cells[] = {{24, 19, 0x0B}, {25, 19, 0x0E}, {26, 19, 0x0B},
                                        {27, 19, 0x0F}, {30, 19, 0x0F}, {40, 19, 0x0B},
                                        {41, 19, 0x0E}, {43, 19, 0x0F}};
  test_support::expect_attrs(menu.screen(), cells);
  EXPECT_EQ(menu.screen().text(24, 18, 33), "[I]nstructions  [V]iew Single Day");

  FakeDoor own(config, {"Ann Lee", "Ann Lee", 1});
  own.set_now({2025, 9, 13, 12, 0, 0, 0});
  own.start_from_a_clear_screen();
  screens::Context ctx{own.door(), dir_, ""};
  own.type("q");
  screens::MainMenu(ctx);
  const auto& screen = own.screen();
  const std::string goodbye = "Thanks for playing, Ann Lee. Goodbye!";
  const int column = (80 - static_cast<int>(goodbye.size())) / 2;
  EXPECT_EQ(screen.text(column, 12, static_cast<int>(goodbye.size())), goodbye);
  EXPECT_EQ(screen.at(column, 12).attr(), 0x0E);
  EXPECT_EQ(screen.text(35, 2, 13), "P I N V A L E");
  EXPECT_EQ(screen.row(19).find("[Q]uit"), std::string::npos) << "the menu is gone";
}

TEST_F(MenuTest, SingleDayPromptRejectsSilentlyOrShowsTheDay) {
  struct Case {
    const char* typed;
    bool message;  // "Invalid day for this month!"
  };
  // September 2025 has 30 days.
  const Case cases[] = {{"0\r", false}, {"32\r", false}, {"\r", false}, {"31\r", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    fake_.connection().clear_sent();
    EXPECT_TRUE(RunMenu(std::string("v") + c.typed + "q"));
    const bool shown =
        fake_.connection().sent().find("Invalid day for this month!") != std::string::npos;
    EXPECT_EQ(shown, c.message);
  }
}

TEST_F(MenuTest, SingleDayPromptOpensTheDayScores) {
  // The 7th is unplayed: the day scores page refuses and waits for a key.
  EXPECT_FALSE(RunMenu("v7\r"));
  EXPECT_EQ(fake_.screen().text(20, 12, 44), "You must play this day first to view scores!");
}

// With league.cfg the menu gains [L]eague after [M]onthly Champions on row 16; every other
// cell of the screen stays exactly as it is without it.
TEST_F(MenuTest, LeagueItemAppearsWithLeagueCfgAndMovesNothing) {
  auto cells = [this] {
    std::vector<std::pair<char32_t, int>> all;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const auto cell = fake_.screen().at(column, row);
        all.emplace_back(cell.ch, cell.attr());
      }
    }
    return all;
  };
  EXPECT_FALSE(RunMenu("L"));  // no league: L does nothing
  const auto alone = cells();
  EXPECT_EQ(fake_.screen().text(24, 16, 33), "[M]onthly Champions              ");

  std::ofstream(dir_ / "league.cfg") << "League 7\nBoard 2\nSiteValue 5\nStart 2025-01\n"
                                        "Inbound in\nOutbound out\n";
  EXPECT_FALSE(RunMenu(""));
  const auto league = cells();
  EXPECT_EQ(fake_.screen().text(24, 16, 33), "[M]onthly Champions  [L]eague    ");
  // "  [" light cyan, "L" yellow, "]" light cyan, "eague" white, as every item.
  const int attrs[] = {0x0B, 0x0B, 0x0B, 0x0E, 0x0B, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fake_.screen().at(43 + i, 16).attr(), attrs[i]);
  }
  for (std::size_t at = 0; at < alone.size(); ++at) {
    const int column = static_cast<int>(at % 80) + 1, row = static_cast<int>(at / 80) + 1;
    if (row == 16 && column >= 43 && column <= 52) continue;  // the new item
    SCOPED_TRACE(testing::Message() << column << "," << row);
    EXPECT_EQ(league[at], alone[at]);
  }
}

TEST_F(MenuTest, LeagueKeyOpensTheLeaguePagesInTurn) {
  std::ofstream(dir_ / "league.cfg") << "League 7\nBoard 2\nSiteValue 5\nStart 2025-01\n"
                                        "Inbound in\nOutbound out\n";
  EXPECT_TRUE(RunMenu("l   q"));  // a key on each page, the third back to the menu
  const std::string& sent = fake_.drawn();
  const std::size_t winners = sent.find("=== LEAGUE DAILY WINNERS FOR September 2025 ===");
  const std::size_t standings = sent.find("=== LEAGUE STANDINGS FOR September 2025 ===");
  const std::size_t boards = sent.find("=== LEAGUE BOARDS FOR September 2025 ===");
  EXPECT_LT(winners, standings);
  EXPECT_LT(standings, boards);
  EXPECT_NE(boards, std::string::npos);
  EXPECT_EQ(fake_.screen().text(24, 16, 29), "[M]onthly Champions  [L]eague");
}

}  // namespace
