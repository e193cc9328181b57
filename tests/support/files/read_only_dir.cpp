/*
 * Forks a child, takes away its right to write to the directory, runs the body there and sends the
 * resulting string back through a pipe. The parent reads to the end of the pipe, reaps the child,
 * restores the directory and only then interprets the reply. Since the body runs in a copy of the
 * process, changes it makes to variables are lost; only its returned string comes back.
 */
#include "tests/support/files/read_only_dir.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace test_support {

namespace {

// Serves as both the user and the group id.
constexpr uid_t kNobody = 65534;

// Reads errno, so it must be called straight after the call that failed.
std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// In the child: makes `dir` read-only for this process; empty when done, else why not.
std::string make_read_only(const std::filesystem::path& dir) {
  if (::geteuid() != 0) {
    return ::chmod(dir.c_str(), 0555) == 0 ? "" : errno_text("chmod " + dir.string());
  }
  // The order matters. The private namespace comes first, and marking every mount private keeps
  // the next ones from spreading to the rest of the system. The directory is then bound onto
  // itself to make it a mount point, and a second call makes that mount read-only, because a plain
  // bind ignores the read-only flag.
  if (::unshare(CLONE_NEWNS) == 0 &&
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
      ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
      ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) {
    return "";
  }
  // The text is taken now because the calls below may overwrite errno.
  const std::string no_namespace = errno_text("no private mount namespace");
  // setuid comes last: once root is given up, the other calls would be refused.
  if (::chown(dir.c_str(), kNobody, kNobody) != 0 || ::chmod(dir.c_str(), 0555) != 0 ||
      ::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
    return no_namespace + "; " + errno_text("and cannot run as nobody");
  }
  return "";
}

// In the child: whether a new file can still be made in `dir`.
bool still_writable(const std::filesystem::path& dir) {
  const std::filesystem::path probe = dir / ".write-probe";
  const int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

// A pipe may take only part of the bytes, so it goes on from `done`. On an error other than EINTR
// it stops, and the parent sees a shorter reply or none.
void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

ReadOnlyRun run_with_read_only_dir(const std::filesystem::path& dir,
                                   const std::function<std::string()>& body) {
  // Taken before the fork, while the owner and mode are still the original ones.
  struct stat before {};
  if (::stat(dir.c_str(), &before) != 0) return {std::nullopt, errno_text("stat " + dir.string())};
  int fds[2];
  if (::pipe(fds) != 0) return {std::nullopt, errno_text("pipe")};
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return {std::nullopt, errno_text("fork")};
  }
  if (pid == 0) {
    ::close(fds[0]);
    // The first byte says what follows: 'O' the body's output, 'S' why it could not run.
    std::string reply;
    std::string why = make_read_only(dir);
    if (why.empty() && still_writable(dir)) why = dir.string() + " stays writable";
    if (!why.empty()) {
      reply = "S" + why;
    } else {
      try {
        reply = "O" + body();
      } catch (const std::exception& e) {
        reply = std::string("Oexception: ") + e.what();
      }
    }
    write_all(fds[1], reply);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string reply;
  char buffer[4096];
  // The pipe is read to its end before waitpid: a child with more output than the pipe holds would
  // block in its write while the parent waited for it to exit.
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The child may have handed the directory to nobody or changed its mode: take it back.
  [[maybe_unused]] const int owner_back = ::chown(dir.c_str(), before.st_uid, before.st_gid);
  // The mode is set after the owner, since chown can clear the set-id bits. The mask drops the
  // file type from st_mode.
  [[maybe_unused]] const int mode_back = ::chmod(dir.c_str(), before.st_mode & 07777);
  // A body that returns an empty string still sends "O", so no bytes at all means that the child
  // ended before it could reply.
  if (reply.empty()) return {std::nullopt, "the child ended without a word"};
  if (reply[0] == 'S') return {std::nullopt, reply.substr(1)};
  return {reply.substr(1), ""};
}

}  // namespace test_support
