// A hostile data directory under the built door: a FIFO, a directory or a planted link where a
// data file belongs, and a node that holds the play log's lock for ever. The door never hangs:
// it refuses with a message naming the file and exits 1 having written nothing, or (for the
// intro screen, which it can do without) shows its error line and goes on. A lock wait gives up
// after its bound and at once on a hang-up or terminate signal.
//
// The door's clocks (the monotonic one too) run ten times fast under libfaketime, so the lock
// wait's bound of 30 s passes in 3 s.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessSetup;
using test_support::PtyProcess;
using test_support::TempDir;
using Ms = PtyProcess::Ms;

// Long enough on a loaded machine; a door that hangs never gets there.
constexpr Ms kExitWithin(8000);

using test_support::read_file;

// Ann's game of the day, 120 points.
std::string AnnsGame() { return test_support::play_record("Ann", test_support::kTestDate, 120); }

// An installation with its usual files (a caller's, a game in the log and a records file);
// `skip` is left out so a test can put something else at that name.
void Install(const TempDir& dir, const std::string& skip = "") {
  test_support::write_caller_data(dir);
  dir.write("pnvlplay.dat", AnnsGame());
  dir.write("pnvlrec.dat", std::string(1200, '\0'));
  if (!skip.empty()) fs::remove(dir.path() / skip);
}

ProcessSetup DoorIn(const TempDir& dir) {
  ProcessSetup setup = test_support::local_door(dir, test_support::fast_time_env());
  setup.separate_stderr = true;
  return setup;
}

enum class Kind { Fifo, Directory, LinkOut };

struct Refusal {
  const char* name;  // the data file
  Kind kind;
  const char* said;  // in the message
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name << " as " << c.said; }

class RefusedDataFile : public ::testing::TestWithParam<Refusal> {};

// Each of these the door needs (to save or deal a game, or to rebuild the records); it stops
// before the title screen.
TEST_P(RefusedDataFile, StopsAtStartUpNamingTheFileAndWritesNothing) {
  const Refusal& c = GetParam();
  TempDir dir;
  TempDir elsewhere;
  Install(dir, c.name);
  const fs::path at = dir.path() / c.name;
  switch (c.kind) {
    case Kind::Fifo:
      ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0) << std::strerror(errno);
      break;
    case Kind::Directory:
      fs::create_directory(at);
      break;
    case Kind::LinkOut:
      fs::create_symlink(elsewhere.write("victim", "precious"), at);
      break;
  }
  const auto before = test_support::dir_contents(dir.path());

  PtyProcess p(DoorIn(dir));
  EXPECT_EQ(p.wait_for_exit(kExitWithin), 1);
  const std::string expected = std::string(c.name) + ": not a regular file (" + c.said + ")";
  EXPECT_NE(p.stderr_output().find(expected), std::string::npos) << p.stderr_output();
  EXPECT_EQ(p.output().find("Press any key to continue"), std::string::npos);
  EXPECT_EQ(test_support::dir_contents(dir.path()), before);
  if (c.kind == Kind::LinkOut) {
    EXPECT_EQ(read_file(elsewhere.path() / "victim"), "precious");
  }
}

INSTANTIATE_TEST_SUITE_P(HostileDataDir, RefusedDataFile,
                         ::testing::Values(Refusal{"pnvlplay.dat", Kind::Fifo, "a FIFO"},
                                           Refusal{"pnvlrec.dat", Kind::Fifo, "a FIFO"},
                                           Refusal{"pnvlrec.dat.pending", Kind::Fifo, "a FIFO"},
                                           Refusal{"strikes.cfg", Kind::Fifo, "a FIFO"},
                                           Refusal{"pnvlrec.dat", Kind::Directory, "a directory"},
                                           Refusal{"pnvlrec.dat.pending", Kind::LinkOut,
                                                   "a symbolic link"}),
                         [](const auto& param_info) {
                           std::string label = param_info.param.name;
                           for (char& c : label) {
                             if (c == '.') c = '_';
                           }
                           return label + "_" + std::to_string(param_info.index);
                         });

// The intro screen is only decoration: the menu shows the error line in its place, waits for a
// key as for any unreadable file, and then works.
TEST(HostileDataDir, AFifoAtTheIntroScreenIsReportedAndTheMenuStillWorks) {
  TempDir dir;
  Install(dir, "intro.ans");
  ASSERT_EQ(::mkfifo((dir.path() / "intro.ans").c_str(), 0644), 0);
  PtyProcess p(DoorIn(dir));
  ASSERT_TRUE(p.wait_for_text("Press any key to continue", kExitWithin));
  p.type(" ");
  ASSERT_TRUE(p.wait_for_text("Error reading \"intro.ans\": not a regular file", kExitWithin));
  EXPECT_TRUE(p.wait_for_text("Hit a key to continue"));
  p.type(" ");
  ASSERT_TRUE(p.wait_for_text("Your choice:", kExitWithin));
  EXPECT_TRUE(p.wait_for_text("uit to BBS"));
}

// The sysop may keep the play log and the records file elsewhere and link them in.
TEST(HostileDataDir, LinkedPlayLogAndRecordsFileAreFollowed) {
  TempDir dir;
  TempDir store;
  Install(dir, "pnvlplay.dat");
  fs::remove(dir.path() / "pnvlrec.dat");
  fs::create_symlink(store.write("play.dat", AnnsGame()), dir.path() / "pnvlplay.dat");
  fs::create_symlink(store.write("rec.dat", std::string(1200, '\0')), dir.path() / "pnvlrec.dat");
  PtyProcess p(DoorIn(dir));
  EXPECT_TRUE(p.wait_for_text("Press any key to continue", kExitWithin));
  EXPECT_EQ(p.stderr_output(), "");
}

// Holds an exclusive lock on a file for as long as it lives, as a stuck node would.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ok_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool ok() const { return ok_; }

 private:
  int fd_;
  bool ok_ = false;
};

// A start-up that must rebuild the records file (it is missing) while another node holds the
// log's lock and never lets go.
struct LockedStart {
  TempDir dir;
  std::map<std::string, std::string> before;
  LockedStart() {
    Install(dir, "pnvlrec.dat");
    before = test_support::dir_contents(dir.path());
  }
  void ExpectNothingWritten() const { EXPECT_EQ(test_support::dir_contents(dir.path()), before); }
};

TEST(HostileDataDir, AStuckNodesLockIsGivenUpAfterItsBound) {
  LockedStart start;
  const HeldLock lock(start.dir.path() / "pnvlplay.dat");
  ASSERT_TRUE(lock.ok());
  PtyProcess p(DoorIn(start.dir));
  EXPECT_EQ(p.wait_for_exit(Ms(15000)), 1);
  EXPECT_NE(p.stderr_output().find("pnvlplay.dat: another process has held its lock for over 30 s"),
            std::string::npos)
      << p.stderr_output();
  start.ExpectNothingWritten();
}

TEST(HostileDataDir, AHangUpOrTerminateSignalEndsALockWaitAtOnce) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number == SIGTERM ? "SIGTERM" : "SIGHUP");
    LockedStart start;
    const HeldLock lock(start.dir.path() / "pnvlplay.dat");
    ASSERT_TRUE(lock.ok());
    PtyProcess p(DoorIn(start.dir));
    ASSERT_TRUE(p.wait_for_text("Building all-time records from history...", kExitWithin));
    ASSERT_EQ(::kill(p.pid(), signal_number), 0);
    // Well inside the lock wait's bound (3 s here): the signal ended it, not the bound.
    EXPECT_EQ(p.wait_for_exit(Ms(2000)), 1);
    EXPECT_NE(p.stderr_output().find("pnvlplay.dat: gave up waiting for its lock"),
              std::string::npos)
        << p.stderr_output();
    start.ExpectNothingWritten();
  }
}

}  // namespace
