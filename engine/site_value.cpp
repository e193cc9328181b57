// The installation's site value in "strikes.cfg": read it, or make one and publish it so that
// nodes starting together all settle on the same value.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/cardgame.h"

namespace engine {
namespace {

constexpr const char* kSiteFile = "strikes.cfg";
// Used for the game when no value can be written, so an installation whose directory is read-only
// still deals the same cards every time.
constexpr int32_t kFallbackSiteValue = 12345;
// Far more than any real "strikes.cfg"; only the first integer matters.
constexpr std::size_t kMaxRead = 64 * 1024;

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

struct SiteFile {
  bool exists = false;
  int32_t value = 0;  // 0: unreadable, not a number or out of range
};

SiteFile read_site_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SiteFile{errno != ENOENT, 0};
  std::string text;
  char buffer[4096];
  while (text.size() < kMaxRead) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      text.clear();
      break;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return SiteFile{true, ParseSiteValue(text)};
}

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A complete, flushed file beside "strikes.cfg" holding `text`, or nothing when the directory
// cannot be written. Created exclusively under a name of this process, so two nodes never
// write into the same temporary file; the mode follows the umask like any other data file.
std::optional<std::filesystem::path> write_temp_file(const std::filesystem::path& dir,
                                                     const std::string& text) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path temp =
        dir / (std::string(kSiteFile) + "." + std::to_string(::getpid()) + "." +
               std::to_string(counter++) + ".tmp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    const bool written = write_all(fd, text) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written) {
      ::unlink(temp.c_str());
      return std::nullopt;
    }
    return temp;
  }
  return std::nullopt;
}

// link() fails this way on file systems without hard links; replacing the file is then the
// best that can be done.
bool links_unsupported(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

// What the game uses after `file` has been given `fresh`: the value that is there now (another
// node's, if it got in first), or `fresh` when it cannot be read back.
int32_t read_back(const std::filesystem::path& file, int32_t fresh) {
  const int32_t value = read_site_file(file).value;
  return value != 0 ? value : fresh;
}

// Puts `temp` in place of a "strikes.cfg" that exists but holds no value. Several nodes may
// find it so at once, each with a value of its own; only one may replace it, or nodes would deal
// the same date from different values. So each locks the file it found and, holding the lock,
// looks again: the first to get the lock replaces the file, and every later one finds that
// value there. The lock belongs to the old file, which the rename takes out of the directory,
// so it is never left behind.
int32_t replace_damaged(const std::filesystem::path& file, const std::filesystem::path& temp,
                        int32_t fresh) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    // Without a lock (a file system that has none) the rename below still gives a whole file.
    while (::flock(fd, LOCK_EX) < 0 && errno == EINTR) {
    }
  }
  int32_t result = read_site_file(file).value;
  if (result != 0) {
    ::unlink(temp.c_str());
  } else if (::rename(temp.c_str(), file.c_str()) != 0) {
    ::unlink(temp.c_str());
    result = kFallbackSiteValue;
  } else {
    result = read_back(file, fresh);
  }
  if (fd >= 0) ::close(fd);
  return result;
}

}  // namespace

int32_t ParseSiteValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t first_digit = i;
  int64_t magnitude = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > int64_t{1} << 31) return 0;  // out of range
    ++i;
  }
  if (i == first_digit) return 0;  // no digits: not a number
  // The number must end the token: "123abc" is not a number. Ctrl-Z is the DOS end of text.
  if (i < text.size() && !is_blank(text[i]) && text[i] != '\x1a') return 0;
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return 0;
  return static_cast<int32_t>(value);
}

int32_t LoadSiteValue(const std::filesystem::path& dir, const TimeOfDay& now) {
  const std::filesystem::path file = dir / kSiteFile;
  const SiteFile found = read_site_file(file);
  if (found.value != 0) return found.value;

  RandomizeSeed(now);
  const int32_t fresh = Random(89999) + 10000;
  const auto temp = write_temp_file(dir, std::to_string(fresh) + "\r\n");
  if (!temp) return kFallbackSiteValue;

  if (!found.exists) {
    // Several nodes may get here at once. link() never replaces an existing file, so exactly
    // one of them publishes its value and every other one reads that value back.
    if (::link(temp->c_str(), file.c_str()) == 0) {
      ::unlink(temp->c_str());
      return read_back(file, fresh);
    }
    const int error = errno;
    if (error == EEXIST) {
      const int32_t winner = read_site_file(file).value;
      if (winner != 0) {
        ::unlink(temp->c_str());
        return winner;
      }
      // What got there first holds no value either: replace it like any other bad file.
    } else if (!links_unsupported(error)) {
      ::unlink(temp->c_str());
      return kFallbackSiteValue;
    }
  }

  // A file holding 0 or no number is overwritten; rename() replaces it in one step, so a reader
  // sees either the old file or the complete new one.
  return replace_damaged(file, *temp, fresh);
}

}  // namespace engine
