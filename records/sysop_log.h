// The sysop log's file: text lines appended by every node, each written whole.
#pragma once

#include <filesystem>
#include <string_view>

namespace records {

// Appends line and a line feed to path (made when missing, mode 0666 less the umask) in one
// write(2) made under an exclusive lock on the file, so lines of nodes writing at once never
// interleave. The file is opened for each line: a log that logrotate has moved away is followed
// by a new one at the name, with no signal to send. Anything but a regular file at path (a
// FIFO, a directory) is refused without waiting on it. Throws IoError naming path.
void append_log_line(const std::filesystem::path& path, std::string_view line);

}  // namespace records
