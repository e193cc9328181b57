// The session ending under every screen of the built door: the caller hangs up (the pty closes,
// or the client closes its socket), the idle limit runs out, the time limit runs out, the board
// sends SIGTERM. Each time the door exits 0 within 3 s, restores the terminal and leaves no
// process behind; a game in progress is saved as it stands (the engine, played with the same
// keys, gives its score), and nothing else is written but the bulletin that shows it.
//
// Time comes from libfaketime, read from a file the test rewrites: the door's clocks run ten
// times fast from 13 September 2025 12:00, and a limit is reached by moving them forward.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/daily_seed.h"
#include "engine/pinvale.h"
#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

using test_support::ProcessSetup;
using test_support::PtyProcess;
using test_support::TempDir;
using Ms = PtyProcess::Ms;

constexpr const char* kStart = "@2025-09-13 12:00:00 x10";

using test_support::read_file;

// A /proc file, or "" when its process went away meanwhile (reading it then fails with ESRCH,
// which a stream would throw).
std::string ReadProcFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string content;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
    content.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return n < 0 ? "" : content;
}

// Processes still in the session a child started (forkpty makes it the session's leader).
std::vector<pid_t> ProcessesInSession(pid_t session) {
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = ::readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid <= 0) continue;
    const std::string stat = ReadProcFile("/proc/" + std::string(entry->d_name) + "/stat");
    // pid (comm) state ppid pgrp session ...; comm may hold blanks, so read after its ")".
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0, group = 0, sid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld %ld", &state, &ppid, &group, &sid) ==
            4 &&
        sid == session && state != 'Z') {
      found.push_back(pid);
    }
  }
  ::closedir(proc);
  return found;
}

enum class Fault { HangUp, SocketClosed, IdleLimit, TimeLimit, Terminate };

// What the end of the session must still write.
enum class Saves {
  Nothing,
  TheGame,      // a game in progress: its record, the records file and the bulletin
  TheBulletin,  // a game saved already: the bulletin that shows it
};

struct Screen {
  const char* name;
  // Keys, each followed by the text that shows the screen is there.
  std::vector<test_support::Step> steps;
  Saves saves = Saves::Nothing;
};

const Screen kScreens[] = {
    {"Title", {{"", "Press any key to continue"}}},
    {"Menu", {{" ", "Your choice:"}}},
    {"Game", {{" ", "Your choice:"}, {"P", "[R]edraw  [S]cores  [H]elp  [Q]uit"}}, Saves::TheGame},
    {"QuitPrompt",
     {{" ", "Your choice:"}, {"P", "[Q]uit"}, {"Q", "Really quit? (Y/N)"}},
     Saves::TheGame},
    {"GameOverBox",
     {{" ", "Your choice:"},
      {"P", "[Q]uit"},
      {"Q", "(Y/N)"},
      {"Y", "GAME COMPLETE!"},
      {"", "The house's game on these cards"}},
     Saves::TheBulletin},
    {"GameHelp",
     {{" ", "Your choice:"}, {"P", "[Q]uit"}, {"H", "HOW TO PLAY KEGMOOT PINVALE"}},
     Saves::TheGame},
    {"Calendar", {{" ", "Your choice:"}, {"C", "Enter day to play (1-30) or 0 to return:"}}},
    {"DailyWinners", {{" ", "Your choice:"}, {"D", "=== DAILY WINNERS FOR"}}},
    {"MonthlyChampions", {{" ", "Your choice:"}, {"M", "=== MONTHLY CHAMPIONS ==="}}},
    {"AllTime", {{" ", "Your choice:"}, {"R", "ALL-TIME KEGMOOT PINVALE CHAMPIONS"}}},
    {"RecentChampions",
     {{" ", "Your choice:"}, {"R", "ALL-TIME KEGMOOT"}, {" ", "RECENT MONTHLY CHAMPIONS"}}},
    {"Help", {{" ", "Your choice:"}, {"I", "HOW TO PLAY KEGMOOT PINVALE"}}},
    {"About", {{" ", "Your choice:"}, {"A", "ABOUT KEGMOOT PINVALE"}}},
    {"DayPrompt", {{" ", "Your choice:"}, {"V", "Enter day to view (1-31):"}}},
    {"DayScores",
     {{" ", "Your choice:"},
      {"V", "(1-31):"},
      {"7\r", "SCORES FOR Sep 07, 2025"},
      {"", "[W]atch the best game"}}},
};

void PrintTo(const Screen& screen, std::ostream* os) { *os << screen.name; }
void PrintTo(Fault fault, std::ostream* os) {
  static const char* const kNames[] = {"HangUp", "SocketClosed", "IdleLimit", "TimeLimit",
                                       "Terminate"};
  *os << kNames[static_cast<int>(fault)];
}

// Tester scored 150 on 7 September 2025 (so that day's scores show).
std::string SeptemberSeventhRecord() { return test_support::play_record("Tester", 45907.0, 150); }

// Ends the session the fault's way.
void Inflict(PtyProcess& p, Fault fault, const std::function<void(const std::string&)>& clock) {
  switch (fault) {
    case Fault::HangUp:
    case Fault::SocketClosed:
      p.hang_up();
      break;
    case Fault::IdleLimit:
      clock("2025-09-13 12:30:00");  // far more than 300 s after the last key, within the hour
      break;
    case Fault::TimeLimit:
      clock("2025-09-13 12:02:05");  // past the two minutes, short of the idle limit
      break;
    case Fault::Terminate:
      ::kill(p.pid(), SIGTERM);
      break;
  }
}

// A data directory with one game of history, and the door started on it under a clock the test
// moves.
class DoorUnderFaults : public ::testing::Test {
 protected:
  DoorUnderFaults() {
    test_support::write_board_data(data_);
    data_.write("pnvlplay.dat", SeptemberSeventhRecord());
    control_.write("faketime", std::string(kStart) + "\n");
  }

  ProcessSetup Setup(Fault fault) const {
    // Line 9 is the time left in minutes: two for the time-limit case, an hour else.
    const std::string minutes = fault == Fault::TimeLimit ? "2" : "60";
    const bool socket = fault == Fault::SocketClosed;
    control_.write("door32.sys", std::string(socket ? "2\r\n5\r\n" : "0\r\n-1\r\n") +
                                     "38400\r\nTest BBS\r\n1\r\nTest User\r\nTester\r\n10\r\n" +
                                     minutes + "\r\n1\r\n1\r\n");
    const std::string drop = (control_.path() / "door32.sys").string();
    const std::filesystem::path clock = control_.path() / "faketime";
    if (fault == Fault::IdleLimit || fault == Fault::TimeLimit) {
      // The terminal's settings before and after the door, from the shell that started it.
      const auto note = [this](const char* name) {
        return "stty -g > '" + (control_.path() / name).string() + "'";
      };
      return test_support::door_in_shell({"-X", "-D", drop}, data_.path(), clock,
                                         note("stty.before"), note("stty.after"));
    }
    ProcessSetup setup = test_support::door_process(
        socket ? std::vector<std::string>{"-D", drop} : std::vector<std::string>{"-X", "-D", drop},
        data_.path(), test_support::moved_time_env(clock));
    setup.stdin_dev_null = socket;
    if (socket) setup.socket_fd = 5;
    return setup;
  }

  // Moves the door's clocks on to `time` (still ten times fast).
  void SetClock(const std::string& time) { control_.write("faketime", "@" + time + " x10\n"); }

  // Ends the session the fault's way: the door exits 0, within 3 s.
  void EndAndExpectAQuickExit(PtyProcess& p, Fault fault) {
    const auto start = std::chrono::steady_clock::now();
    Inflict(p, fault, [this](const std::string& time) { SetClock(time); });
    const int code = p.wait_for_exit(Ms(3000));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(code, 0);
    EXPECT_LT(seconds, 3.0);
  }

  TempDir data_;
  TempDir control_;
};

class SessionEnds : public DoorUnderFaults,
                    public ::testing::WithParamInterface<std::tuple<Screen, Fault>> {};

TEST_P(SessionEnds, ExitsAtOnceSavingOnlyTheGameInProgressAndLeavingNothing) {
  const auto& [screen, fault] = GetParam();
  PtyProcess p(Setup(fault));
  ASSERT_TRUE(test_support::take_steps(p, screen.steps));
  p.pump(Ms(100));  // the screen is drawn whole and every write of the step is done
  auto files = test_support::dir_contents(data_.path());

  EndAndExpectAQuickExit(p, fault);

  const std::string shown = p.screen_text();
  if (fault == Fault::IdleLimit) {
    EXPECT_NE(shown.find("Idle Time Limit Exceeded"), std::string::npos) << shown;
  }
  if (fault == Fault::TimeLimit) {
    EXPECT_NE(shown.find("Your Time Has Expired"), std::string::npos) << shown;
  }
  auto after = test_support::dir_contents(data_.path());
  if (screen.saves == Saves::TheGame) {
    // Dealt, not a move made: score 0 in frame 1, as a quit then would save it.
    EXPECT_EQ(
        after["pnvlplay.dat"],
        files["pnvlplay.dat"] + test_support::play_record("Tester", test_support::kTestDate, 0, 1));
    EXPECT_EQ(after["pnvlrec.dat"].size(), 1200u);
    EXPECT_EQ(after["pnvlkeys.dat"].size(), 336u);  // the game's keys (none made), for its replay
    for (const char* changed : {"pnvlplay.dat", "pnvlrec.dat", "pnvlkeys.dat"}) {
      files.erase(changed);
      after.erase(changed);
    }
    EXPECT_EQ(test_support::journal_files(data_.path()), std::vector<std::string>{});
    std::erase_if(files, [](const auto& file) { return file.first.rfind("pnvljrn", 0) == 0; });
  }
  if (screen.saves != Saves::Nothing) {
    EXPECT_NE(after["pnvlwin.asc"].find("Tester"), std::string::npos) << "no bulletin";
    for (const char* bulletin : {"pnvlwin.ans", "pnvlwin.asc"}) {
      files.erase(bulletin);
      after.erase(bulletin);
    }
  }
  EXPECT_EQ(after, files) << "the data files changed after the session ended";
  EXPECT_EQ(ProcessesInSession(p.pid()), std::vector<pid_t>{}) << "processes left behind";
  if (fault == Fault::IdleLimit || fault == Fault::TimeLimit) {
    const std::string before = read_file(control_.path() / "stty.before");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(read_file(control_.path() / "stty.after"), before) << "the terminal was left raw";
  }
}

using test_support::keys_to_pin;

// The card to play (rank and suit, from the current card panel) and the frame label: one of them
// changes with every move the door carries out.
std::string MoveMark(PtyProcess& p) {
  return p.screen().text(5, 9, 2) + p.screen().text(2, 23, 11);
}

class MidGame : public DoorUnderFaults, public ::testing::WithParamInterface<Fault> {};

TEST_P(MidGame, TheGameIsSavedAsItStoodAndTheDoorExitsAtOnce) {
  const Fault fault = GetParam();
  PtyProcess p(Setup(fault));
  ASSERT_TRUE(test_support::reach_menu(p));
  ASSERT_TRUE(test_support::take_steps(p, {{"P", "Frame 1/10"}}));

  // The engine plays the same deal along: each card on the first pin that takes it, else a
  // miss, until a frame has been scored, then one card more into the next frame.
  engine::TPinvale model(engine::TDeck(engine::DailySeed(test_support::kTestDate, 12345)));
  int extra = 1;
  while (!model.GameOver && extra >= 0) {
    if (model.TotalScore > 0 || model.CurrentFrame >= 3) --extra;
    int pin = 1;
    while (pin <= 10 && !model.CanPlace(pin)) ++pin;
    const std::string before = MoveMark(p);
    if (pin <= 10) {
      ASSERT_TRUE(model.PlaceCard(pin));
      p.type(keys_to_pin(pin) + "5");
    } else {
      ASSERT_TRUE(model.TakeMiss());
      p.type(" ");
    }
    for (int i = 0; i < 250 && MoveMark(p) == before; ++i) p.pump(Ms(20));
    ASSERT_NE(MoveMark(p), before) << "the move was not carried out\n" << p.screen_text();
  }
  ASSERT_FALSE(model.GameOver);
  p.pump(Ms(100));
  EXPECT_EQ(test_support::journal_files(data_.path()).size(), 1u)
      << "no journal while the game is on";

  EndAndExpectAQuickExit(p, fault);

  const std::string log = read_file(data_.path() / "pnvlplay.dat");
  EXPECT_EQ(log, SeptemberSeventhRecord() +
                     test_support::play_record("Tester", test_support::kTestDate, model.TotalScore,
                                               model.CurrentFrame));
  EXPECT_EQ(test_support::journal_files(data_.path()), std::vector<std::string>{});
  EXPECT_EQ(read_file(data_.path() / "pnvlrec.dat").size(), 1200u);
  EXPECT_NE(read_file(data_.path() / "pnvlwin.asc").find("Tester"), std::string::npos);
  EXPECT_EQ(p.screen_text().find("GAME COMPLETE!"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, MidGame,
                         ::testing::Values(Fault::HangUp, Fault::SocketClosed, Fault::IdleLimit,
                                           Fault::TimeLimit, Fault::Terminate),
                         [](const ::testing::TestParamInfo<Fault>& row) {
                           return ::testing::PrintToString(row.param);
                         });

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Screen, Fault>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" +
         ::testing::PrintToString(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, SessionEnds,
                         ::testing::Combine(::testing::ValuesIn(kScreens),
                                            ::testing::Values(Fault::HangUp, Fault::SocketClosed,
                                                              Fault::IdleLimit, Fault::TimeLimit,
                                                              Fault::Terminate)),
                         CaseName);

}  // namespace
