#include "records/sysop_log.h"

#include <fcntl.h>

#include <string>

#include "base/file_io.h"

namespace records {

void append_log_line(const std::filesystem::path& path, std::string_view line) {
  // open_file refuses anything but a regular file, never waiting on a FIFO. The path is the
  // sysop's own choice, so a link there (into /var/log, say) is followed.
  const base::FileHandle file =
      base::open_file(path, O_WRONLY | O_APPEND | O_CREAT, false, base::Links::Follow);
  base::lock_whole_file(file, true);

  std::string whole(line);
  whole += '\n';
  // A regular file takes an O_APPEND write whole; a short write only comes from a full disk.
  if (!base::append_whole(file, whole)) throw base::IoError(file.path(), "line cut short");
}

}  // namespace records
