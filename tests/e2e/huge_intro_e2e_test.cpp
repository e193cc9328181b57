// The menu shows "intro.ans" under its items. A huge intro (here a sparse file of 1 GiB, which
// reads as zeros) costs no more than a screenful: the menu comes up at once and the door's
// memory stays small, where reading it whole took seconds and a gigabyte. The same holds for
// the house games file, which anyone may grow: a game's end reads only its newest records.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessSetup;
using test_support::PtyProcess;

constexpr off_t kHugeIntro = off_t{1} << 30;
// Far above what the door needs (a few MB, more under the sanitizers), far below the file.
constexpr long kMaxPeakKb = 256 * 1024;

// The child's peak resident memory (VmHWM) in kB, or -1 when it cannot be read.
long PeakKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (in >> key) {
    if (key == "VmHWM:") {
      long kb = -1;
      in >> kb;
      return kb;
    }
    in.ignore(4096, '\n');
  }
  return -1;
}

TEST(HugeIntro, TheMenuComesUpAtOnceWithLittleMemory) {
  test_support::TempDir dir;
  dir.write("strikes.cfg", "12345\r\n");
  dir.write("door32.sys", test_support::kTesterDoor32);
  // Its first line is the menu's art; the zeros after it stand for a file that goes on and on.
  const fs::path intro = dir.write("intro.ans", "\x1b[1;35mOur own intro art\r\n");
  ASSERT_EQ(::truncate(intro.c_str(), kHugeIntro), 0);

  test_support::ProcessSetup setup = test_support::local_door(dir);
  PtyProcess p(setup);
  ASSERT_TRUE(test_support::reach_menu(p));
  EXPECT_NE(p.screen_text().find("Our own intro art"), std::string::npos) << p.screen_text();
  const long peak = PeakKb(p.pid());
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, kMaxPeakKb);
  p.type("q");
  EXPECT_EQ(p.wait_for_exit(), 0);
}

TEST(HugeHouseGames, AGameEndsWithLittleMemory) {
  test_support::TempDir dir;
  test_support::write_caller_data(dir);
  const fs::path house = dir.write("pnvlhous.dat", "");
  ASSERT_EQ(::truncate(house.c_str(), kHugeIntro), 0);

  test_support::ProcessSetup setup = test_support::local_door(dir);
  PtyProcess p(setup);
  ASSERT_TRUE(test_support::reach_menu(p));
  // The game-over box shows the house's score of the day, looked up in the file.
  ASSERT_TRUE(test_support::start_todays_game(p));
  ASSERT_TRUE(test_support::quit_game(p));
  EXPECT_TRUE(p.wait_for_text("The house", test_support::kScreenWait)) << p.screen_text();
  const long peak = PeakKb(p.pid());
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, kMaxPeakKb);
  EXPECT_LT(fs::file_size(house), std::uintmax_t{1} << 20) << "rewritten with the sound records";
  p.type(" ");
  ASSERT_TRUE(p.wait_for_text("Your choice"));
  p.type("q");
  EXPECT_EQ(p.wait_for_exit(), 0);
}

}  // namespace
