// Saving a game when the disk says no: a file-size limit (EFBIG), a full file system (ENOSPC), a
// read-only one (EROFS), striking the play-log append or the records rewrite. The caller gets
// the error (which names the file) instead of the game-over box, nothing already stored changes,
// and once the disk takes writes again the next game leaves the files as a rebuild would.
//
// Each case runs in a child process of its own: the limit or the file system (mounted in a
// private mount namespace, so the host never sees it) goes away with the child.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "engine/calendar_date.h"
#include "records/dailyplay.h"
#include "screens/screens.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/fake_door.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSkip = "skip: ";

// Runs body in a child; its result is the child's complaint ("" when all was well).
std::string run_isolated(const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    std::string result;
    try {
      result = body();
    } catch (const std::exception& e) {
      result = std::string("unexpected exception: ") + e.what();
    }
    std::size_t done = 0;
    while (done < result.size()) {
      const ssize_t n = ::write(pipe_fds[1], result.data() + done, result.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string result;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    result.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child died: " + result;
  return result;
}

// A small file system of our own at `where`, seen only by this process.
std::string mount_private_tmpfs(const fs::path& where, const char* size) {
  if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    return std::string(kSkip) + "no private mount namespace: " + std::strerror(errno);
  }
  ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
  fs::create_directories(where);
  const std::string options = std::string("size=") + size;
  if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return std::string(kSkip) + "cannot mount a tmpfs: " + std::strerror(errno);
  }
  return "";
}

// Fills the file system holding `dir` up to its last byte.
void fill_up(const fs::path& dir) {
  const std::string block(4096, 'f');
  append_file(dir / "filler", "");
  FILE* f = std::fopen((dir / "filler").c_str(), "ab");
  if (f == nullptr) return;
  std::setvbuf(f, nullptr, _IONBF, 0);
  while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
  }
  std::fclose(f);
}

enum class Strikes { Append, Rewrite };

struct Fault {
  const char* name;
  Strikes strikes;
  const char* reason;     // strerror text the caller must see
  const char* file_part;  // the file the message names
};

void PrintTo(const Fault& fault, std::ostream* os) { *os << fault.name; }

class DiskFault : public ::testing::TestWithParam<Fault> {};

const engine::CalendarDate kToday = engine::encode_date(2025, 9, 13);

std::string whole_part(const std::string& log) {
  return log.substr(0, log.size() / records::kPlayRecordSize * records::kPlayRecordSize);
}

std::string rebuilt_from(const std::string& log) {
  ScratchDir other;
  write_file(other / records::kPlayLogName, log);
  records::TDailyTracker([] { return kToday; }, other.path()).RebuildRecords();
  return read_file(other / records::kRecordsName);
}

std::string run_case(const Fault& fault, const fs::path& base) {
  const std::string kind = fault.name;
  const bool on_tmpfs = kind.rfind("full", 0) == 0 || kind.rfind("read-only", 0) == 0;
  const fs::path dir = base / "data";
  if (on_tmpfs) {
    const std::string problem = mount_private_tmpfs(dir, "64k");
    if (!problem.empty()) return problem;
  } else {
    fs::create_directories(dir);
  }
  write_file(dir / "strikes.cfg", "12345\r\n");

  // History before the fault. A log of exactly one page (64 records) needs a new block for the
  // next record on a full disk; a short one does not, so there the records rewrite fails.
  records::TDailyTracker tracker([] { return kToday; }, dir);
  const int history = fault.strikes == Strikes::Append ? 64 : 3;
  for (int i = 0; i < history; ++i) {
    // Each game on a day of its own: one name plays a date once.
    tracker.record_game("Old" + std::to_string(i % 5), 100 + i, kToday - 1 - i, 10);
  }
  const std::string log_before = read_file(dir / records::kPlayLogName);
  const std::string records_before = read_file(dir / records::kRecordsName);

  // The fault.
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  if (kind.rfind("size limit", 0) == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
    const rlim_t limit = fault.strikes == Strikes::Append ? log_before.size() + 10 : 1000;
    const rlimit small{limit, old_limit.rlim_max};
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return "setrlimit failed";
  } else if (kind.rfind("full", 0) == 0) {
    // One page is left for the journal the game is dealt with, so the save is what meets the
    // full disk.
    write_file(dir / "reserve", std::string(4096, 'r'));
    fill_up(dir);
    fs::remove(dir / "reserve");
  } else if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    return std::string("remount read-only failed: ") + std::strerror(errno);
  }

  // A whole game through the screens: quit at once and confirm, then a key for the box.
  door::DoorConfig config;
  config.echo_messages_to_stderr = false;
  test_support::FakeDoor fake(config, door::TDoorDropInfo{"Newcomer", "", 1});
  screens::Context ctx{fake.door(), dir, ""};
  fake.type("QYx");
  std::string error;
  try {
    screens::PlayDay(ctx, kToday);
  } catch (const base::IoError& e) {
    error = e.what();
  }
  fake.door().flush();
  if (error.empty()) return "saving did not fail";
  if (error.find(fault.reason) == std::string::npos ||
      error.find(fault.file_part) == std::string::npos) {
    return "unclear error: " + error;
  }
  for (int row = 1; row <= 25; ++row) {
    if (fake.screen().row(row).find("GAME COMPLETE") != std::string::npos) {
      return "the game-over box was shown for a game that was not saved";
    }
  }

  // Nothing stored before is damaged; at most a torn tail follows the whole records.
  const std::string log_after = read_file(dir / records::kPlayLogName);
  const bool appended = fault.strikes == Strikes::Rewrite;
  const std::string expected_whole =
      appended ? log_before + whole_part(log_after).substr(log_before.size()) : log_before;
  if (whole_part(log_after) != expected_whole) return "the log's records changed";
  if (whole_part(log_after).size() != log_before.size() + (appended ? 64 : 0)) {
    return "the log holds " + std::to_string(log_after.size()) + " bytes";
  }
  if (read_file(dir / records::kRecordsName) != records_before) return "the records file changed";
  if (tracker.HasPlayed("Newcomer", kToday) != appended) return "HasPlayed is wrong";
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().find(".tmp") != std::string::npos) {
      return "a temporary file was left: " + entry.path().filename().string();
    }
  }

  // The disk takes writes again; the next game repairs what the failed one left.
  if (kind.rfind("size limit", 0) == 0) {
    if (::setrlimit(RLIMIT_FSIZE, &old_limit) != 0) return "setrlimit back failed";
  } else if (kind.rfind("full", 0) == 0) {
    fs::remove(dir / "filler");
  } else if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT, nullptr) != 0) {
    return std::string("remount read-write failed: ") + std::strerror(errno);
  }
  tracker.record_game("Later", 150, kToday, 10);
  const std::string log_final = read_file(dir / records::kPlayLogName);
  if (log_final.size() % records::kPlayRecordSize != 0) return "a torn record stayed";
  if (read_file(dir / records::kRecordsName) != rebuilt_from(log_final)) {
    return "the records file does not match the log after the next game";
  }
  return "";
}

TEST_P(DiskFault, TheCallerSeesTheErrorAndNothingStoredIsLost) {
  ScratchDir base;
  const std::string result = run_isolated([&] { return run_case(GetParam(), base.path()); });
  if (result.rfind(kSkip, 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DiskFault,
    ::testing::Values(
        Fault{"size limit, append", Strikes::Append, "File too large", "pnvlplay.dat"},
        Fault{"size limit, rewrite", Strikes::Rewrite, "File too large", "pnvlrec.dat"},
        Fault{"full disk, append", Strikes::Append, "No space left", "pnvlplay.dat"},
        Fault{"full disk, rewrite", Strikes::Rewrite, "No space left", "pnvlrec.dat"},
        Fault{"read-only, append", Strikes::Append, "Read-only file system", "pnvlplay.dat"}),
    [](const ::testing::TestParamInfo<Fault>& row) {
      std::string name;
      for (const char* c = row.param.name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      }
      return name;
    });

}  // namespace
}  // namespace reliability
