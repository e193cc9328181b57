#include "records/data_dir_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "records/dailyplay.h"

namespace records {
namespace {

// The probe's name says what it is, so a sysop who finds one left by a node killed at that
// instant knows it may go.
constexpr const char* kProbePattern = "pnvlprobe.tmp.XXXXXX";

std::string quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

}  // namespace

std::optional<std::string> check_data_directory(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::path shown = std::filesystem::absolute(dir, ec);
  if (ec) shown = dir;
  shown = shown.lexically_normal();
  if (shown.has_filename() == false && shown.has_parent_path()) shown = shown.parent_path();

  std::string probe = (dir / kProbePattern).string();
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) {
    return "the data directory " + quoted(shown) + " cannot be written: " + std::strerror(errno);
  }
  ::close(fd);
  ::unlink(probe.c_str());

  const std::filesystem::path log = dir / kPlayLogName;
  struct stat st {};
  if (::stat(log.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const int log_fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
  if (log_fd < 0) {
    return "the play log " + quoted(shown / kPlayLogName) +
           " cannot be added to: " + std::strerror(errno);
  }
  ::close(log_fd);
  return std::nullopt;
}

}  // namespace records
