// Someone who can write the data directory plants links (and files of their own) at every name a
// writer of the bulletin could pick from its process id, for the next few thousand ids. The
// door leaving a session and the nightly --write-bulletin must then still write only their own
// new files: the file the links point at stays as it was, the bulletins are regular files, and
// what was planted is left where it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessSetup;
using test_support::PtyProcess;
using test_support::TempDir;

constexpr int kPlantedPids = 3000;
constexpr const char* kBulletins[] = {"pnvlwin.ans", "pnvlwin.asc"};
constexpr const char* kPrecious = "the sysop's own file\n";
constexpr const char* kPlanted = "planted\n";

using test_support::read_file;

int PidMax() {
  std::ifstream in("/proc/sys/kernel/pid_max");
  int max = 32768;
  in >> max;
  return max;
}

// The id the next process will likely get: the one after a child made just now.
pid_t NextPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid + 1;
}

// Wraps like the kernel's ids do (it starts again above 300).
pid_t PidAfter(pid_t first, int steps) {
  const int max = PidMax();
  long pid = static_cast<long>(first) + steps;
  if (pid >= max) pid = 300 + (pid - max);
  return static_cast<pid_t>(pid);
}

class PlantedLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_caller_data(dir_);
    victim_ = outside_.write("victim", kPrecious);
    first_ = NextPid();
    // Every tenth id gets a file of the planter's own, the rest links out of the directory.
    for (int i = 0; i < kPlantedPids; ++i) {
      const std::string pid = std::to_string(PidAfter(first_, i));
      for (const char* bulletin : kBulletins) {
        const fs::path name = dir_.path() / (std::string(bulletin) + ".tmp" + pid);
        if (i % 10 == 9) {
          dir_.write(name.filename().string(), kPlanted);
        } else {
          fs::create_symlink(victim_, name);
        }
      }
    }
  }

  // The door ran under a planted id, so the test shows what it means to show.
  void ExpectPlantedFor(pid_t pid) const {
    bool planted = false;
    for (int i = 0; i < kPlantedPids && !planted; ++i) planted = PidAfter(first_, i) == pid;
    EXPECT_TRUE(planted) << "the door ran as " << pid << ", not a planted id";
  }

  void ExpectNothingWrittenThroughThePlants() const {
    EXPECT_EQ(read_file(victim_), kPrecious);
    for (const char* bulletin : kBulletins) {
      SCOPED_TRACE(bulletin);
      const fs::path path = dir_.path() / bulletin;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << "a link or missing";
      EXPECT_NE(read_file(path).find("MONTHLY CHAMPIONS"), std::string::npos);
    }
    // Every plant is still there as it was: none was written to or renamed into place.
    int links = 0;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.find(".tmp") == std::string::npos) continue;
      if (fs::is_symlink(entry.symlink_status())) {
        ++links;
      } else {
        EXPECT_EQ(read_file(entry.path()), kPlanted) << name;
        ++files;
      }
    }
    EXPECT_EQ(links + files, 2 * kPlantedPids);
  }

  ProcessSetup Setup(std::vector<std::string> args) const {
    return test_support::door_process(std::move(args), dir_.path());
  }

  TempDir dir_;
  TempDir outside_;
  fs::path victim_;
  pid_t first_ = 0;
};

TEST_F(PlantedLinks, ASessionWritesTheBulletinOnlyIntoItsOwnFiles) {
  PtyProcess p(test_support::local_door(dir_));
  ExpectPlantedFor(p.pid());
  ASSERT_TRUE(test_support::reach_menu(p));
  p.type("q");
  EXPECT_EQ(p.wait_for_exit(), 0);
  ExpectNothingWrittenThroughThePlants();
}

TEST_F(PlantedLinks, TheNightlyWriteBulletinWritesOnlyIntoItsOwnFiles) {
  PtyProcess p(Setup({"--write-bulletin"}));
  ExpectPlantedFor(p.pid());
  EXPECT_EQ(p.wait_for_exit(), 0) << p.screen_text();
  ExpectNothingWrittenThroughThePlants();
}

}  // namespace
