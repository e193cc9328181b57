// Captures the door's screens for the screenshots in docs/: runs the built door under an 80x25
// pty on 24 September 2025 with a small tournament already under way, types its way to the main
// menu, the calendar and a game in progress, and dumps each screen as an ANSI file. The
// bulletin is the pnvlwin.ans the door writes on the way out.
//
// Usage: capture_screens [output directory]   (default: docs/screenshots of the source tree)
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/calendar_date.h"
#include "records/dailyplay.h"
#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"
#include "tests/support/records/tracker_steps.h"
#include "tests/support/screen_dump.h"

namespace {

namespace fs = std::filesystem;
using test_support::PtyProcess;
using Ms = PtyProcess::Ms;

constexpr const char* kNow = "2025-09-24 12:00:00";
constexpr int kYear = 2025;
constexpr int kMonth = 9;
constexpr int kToday = 24;

// DOOR32.SYS for the caller "Marguerite" with an hour left; the caller is on the pty (-X).
constexpr const char* kDoor32 =
    "0\r\n-1\r\n38400\r\nPinvale BBS\r\n1\r\nMarguerite Duval\r\nMarguerite\r\n10\r\n60\r\n1\r\n"
    "1\r\n";

// Earlier games of the month, so the calendar has played days and the bulletin standings.
struct PastGame {
  const char* name;
  int day;
  int score;
};
constexpr PastGame kPastGames[] = {
    {"Old Tom", 1, 98},      {"Marguerite", 2, 142}, {"Old Tom", 2, 121},
    {"Bluebell", 2, 160},    {"Old Tom", 3, 104},    {"Marguerite", 5, 118},
    {"Kestrel", 5, 88},      {"Marguerite", 9, 167}, {"Old Tom", 9, 133},
    {"Bluebell", 10, 149},   {"Kestrel", 12, 176},   {"Old Tom", 15, 112},
    {"Marguerite", 16, 131}, {"Bluebell", 17, 171},  {"Marguerite", 22, 155},
    {"Kestrel", 22, 102},    {"Old Tom", 23, 127},   {"Bluebell", 23, 138},
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

void Expect(const ::testing::AssertionResult& result) {
  if (!result) throw std::runtime_error(result.message());
}

// Waits for `text`, then lets the rest of the screen arrive before anything looks at it.
void Settle(PtyProcess& door, std::string_view text) {
  Expect(door.wait_for_text(text));
  door.pump(Ms(300));
}

// A data directory as a board has it after three weeks of play.
void PrepareBoard(const test_support::TempDir& dir) {
  test_support::write_board_data(dir);
  dir.write("door32.sys", kDoor32);
  const engine::CalendarDate today = engine::encode_date(kYear, kMonth, kToday);
  records::TDailyTracker tracker([today] { return today; }, dir.path());
  for (const PastGame& game : kPastGames)
    records::TrackerSteps::RecordPlay(tracker, game.name, game.score,
                                      engine::encode_date(kYear, kMonth, game.day), 10);
  tracker.RebuildRecords();
}

test_support::ProcessSetup DoorSpec(const test_support::TempDir& dir) {
  return test_support::local_door(dir, test_support::fake_time_env(kNow));
}

void ToMenu(PtyProcess& door) {
  Expect(test_support::reach_menu(door));
  door.pump(Ms(300));
}

// The pin the card goes on: the pin holding its rank if there is one (it may only cover it),
// else the free pin that keeps the ranks rising, nearest to where its rank would sit in a full
// rack. 0 when no pin takes it.
int ChoosePin(const int (&rack)[11], int rank) {
  for (int pin = 1; pin <= 10; ++pin)
    if (rack[pin] == rank) return pin;
  const int aim = (rank * 10 + 6) / 13;
  int best = 0;
  for (int pin = 1; pin <= 10; ++pin) {
    if (test_support::free_pin_fits(rack, pin, rank) &&
        (best == 0 || std::abs(pin - aim) < std::abs(best - aim)))
      best = pin;
  }
  return best;
}

// Types keys for one move and waits until the door deals the next card.
void Move(PtyProcess& door, const std::string& keys) {
  const std::string card = test_support::shown_card(door);
  door.type(keys);
  Expect(test_support::wait_for_new_card(door, card));
  door.pump(Ms(200));
}

// Writes the screen as an ANSI file, after showing that file on a fresh terminal gives back
// every cell: a glyph with no CP437 byte would otherwise turn up as '?' in the picture unseen.
void Dump(PtyProcess& door, const fs::path& file) {
  const std::string dump = test_support::dump_ansi(door.screen());
  test_support::Terminal shown;
  shown.feed(dump);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (!test_support::looks_alike(shown.at(column, row), door.screen().at(column, row)))
        throw std::runtime_error(file.filename().string() + " differs from the screen at column " +
                                 std::to_string(column) + ", row " + std::to_string(row));
    }
  }
  WriteFile(file, dump);
  std::printf("wrote %s\n", file.string().c_str());
}

// The menu and the calendar, then Quit, which writes the bulletin.
void CaptureMenuCalendarAndBulletin(const test_support::TempDir& dir, const fs::path& out) {
  PtyProcess door(DoorSpec(dir));
  ToMenu(door);
  Dump(door, out / "main_menu.ans");

  door.type("C");
  Settle(door, "=== September 2025 ===");
  Expect(door.wait_for_text("or 0 to return:"));
  Dump(door, out / "calendar.ans");
  door.type("0\r");
  Settle(door, "Your choice:");

  door.type("Q");
  if (door.wait_for_exit(Ms(10000)) != 0) throw std::runtime_error("the door did not quit cleanly");
  const fs::path bulletin = dir.path() / "pnvlwin.ans";
  WriteFile(out / "bulletin.ans", ReadFile(bulletin));
  std::printf("wrote %s\n", (out / "bulletin.ans").string().c_str());
}

// Today's game a few cards in, with a miss taken. The caller then hangs up, which saves
// nothing, so the tournament data stays as it was.
void CaptureGame(const test_support::TempDir& dir, const fs::path& out) {
  PtyProcess door(DoorSpec(dir));
  ToMenu(door);
  Expect(test_support::start_todays_game(door));
  door.pump(Ms(300));
  Expect(door.wait_for_text("Frame 1/10"));

  int rack[11] = {};
  const bool miss_at[] = {false, false, false, true, false, false};
  for (const bool miss : miss_at) {
    const int rank = test_support::shown_rank(door);
    if (rank == 0) throw std::runtime_error("no card to play:\n" + door.screen_text());
    const int pin = miss ? 0 : ChoosePin(rack, rank);
    if (pin == 0) {
      Move(door, " ");
    } else {
      rack[pin] = rank;
      Move(door, test_support::digit_keys_to_pin(pin) + "5");
    }
  }
  Expect(door.wait_for_text("Frame 1/10"));
  Dump(door, out / "game.ans");
  door.hang_up();
  door.wait_for_exit(Ms(10000));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const fs::path out =
        argc > 1 ? fs::path(argv[1]) : fs::path(PINVALE_SOURCE_DIR) / "docs" / "screenshots";
    fs::create_directories(out);
    test_support::TempDir dir;
    PrepareBoard(dir);
    CaptureMenuCalendarAndBulletin(dir, out);
    CaptureGame(dir, out);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "capture_screens: %s\n", e.what());
    return 1;
  }
}
