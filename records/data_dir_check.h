// The start-up check that games can be saved at all: a data directory the door cannot write
// would otherwise let a caller play a whole game and lose it at the save.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace records {

// Whether `dir` takes the tournament's writes: a new file can be made there and a block of data
// written to it and flushed (a probe, made with O_EXCL under an unpredictable name and removed
// at once), the disk has room for a game's files (64 KiB), and the play log, when it is there
// as a regular file, opens for appending. No file is changed. Nothing when all is well,
// else one line naming the directory (or the play log in it) and the system's reason. A play
// log that is not a regular file is left to the play log's own checks.
std::optional<std::string> check_data_directory(const std::filesystem::path& dir);

}  // namespace records
