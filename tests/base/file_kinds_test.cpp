// What the program opens: only regular files, never waiting on a FIFO, links followed only
// where the sysop may set them up; and a lock wait that gives up when told to stop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "base/file_io.h"
#include "tests/support/files/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using base::Links;
using test_support::TempDir;

struct Planted {
  const char* what;
  std::function<void(const fs::path&)> plant;
  int flags;
  base::Links links;
  const char* said;  // "" when the open succeeds
};

TEST(FileKinds, OnlyRegularFilesAreOpenedAndNothingWaits) {
  TempDir other;
  test_support::write_bytes(other / "target", {1, 2, 3});
  const auto fifo = [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); };
  const auto directory = [](const fs::path& at) { fs::create_directory(at); };
  const auto link_out = [&](const fs::path& at) { fs::create_symlink(other / "target", at); };
  const auto socket_at = [](const fs::path& at) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, at.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  };
  const Planted cases[] = {
      {"FIFO read", fifo, O_RDONLY, base::Links::Follow, "a FIFO"},
      // Without O_NONBLOCK both of these opens would wait for the other end for ever.
      {"FIFO written", fifo, O_WRONLY | O_CREAT, base::Links::Refuse, "a FIFO"},
      {"FIFO read and written", fifo, O_RDWR | O_CREAT, base::Links::Follow, "a FIFO"},
      {"directory", directory, O_RDWR | O_CREAT, base::Links::Follow, "a directory"},
      {"directory read", directory, O_RDONLY, base::Links::Follow, "a directory"},
      {"socket", socket_at, O_RDONLY, base::Links::Follow, "a socket"},
      {"device through a link", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
       O_RDONLY, base::Links::Follow, "a device"},
      {"refused link", link_out, O_WRONLY | O_CREAT, base::Links::Refuse, "a symbolic link"},
      {"followed link", link_out, O_RDONLY, base::Links::Follow, ""},
  };
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path at = dir / "data.dat";
    c.plant(at);
    if (*c.said == '\0') {
      const base::FileHandle file = base::open_file(at, c.flags, false, c.links);
      EXPECT_EQ(base::file_size(file), 3u);
      EXPECT_NO_THROW(base::refuse_non_regular(at, c.links));
      continue;
    }
    try {
      base::open_file(at, c.flags, false, c.links);
      ADD_FAILURE() << "opened";
    } catch (const base::NotRegularFile& e) {
      EXPECT_EQ(std::string(e.what()), at.string() + ": not a regular file (" + c.said + ")");
    }
    EXPECT_THROW(base::refuse_non_regular(at, c.links), base::NotRegularFile);
  }
  // Nothing at the name is no refusal.
  TempDir empty;
  EXPECT_NO_THROW(base::refuse_non_regular(empty / "data.dat", base::Links::Refuse));
  EXPECT_FALSE(base::open_file(empty / "data.dat", O_RDONLY, true).is_open());
}

int stop_asked = 0;
bool stop_after_a_few_asks() { return ++stop_asked > 3; }

TEST(FileKinds, ALockWaitGivesUpWhenToldToStop) {
  struct Lock {
    const char* name;
    void (*take)(const base::FileHandle&);
  };
  const Lock locks[] = {
      {"play log lock", [](const base::FileHandle& f) { base::lock_whole_file(f, true); }},
      {"lock before a replacement", base::lock_for_replacing},
  };
  for (const Lock& lock : locks) {
    SCOPED_TRACE(lock.name);
    TempDir dir;
    test_support::write_bytes(dir / "log", {});
    const base::FileHandle waiter = base::open_file(dir / "log", O_RDWR, false);
    {
      // Locks of two opens exclude each other even in one process.
      const base::FileHandle holder = base::open_file(dir / "log", O_RDWR, false);
      lock.take(holder);

      stop_asked = 0;
      base::set_lock_wait_stop(&stop_after_a_few_asks);
      const auto start = std::chrono::steady_clock::now();
      EXPECT_THROW(lock.take(waiter), base::LockNotTaken);
      base::set_lock_wait_stop(nullptr);
      EXPECT_GT(stop_asked, 3);
      // Far inside the bound: the stop function ended the wait.
      EXPECT_LT(std::chrono::steady_clock::now() - start,
                std::chrono::seconds(base::kLockWaitSeconds / 2));
    }
    // Once the holder lets go, the lock is taken.
    EXPECT_NO_THROW(lock.take(waiter));
  }
}

}  // namespace
