// Drop files that boards leave for the door: DOOR32.SYS, DOOR.SYS (31 or 52 lines),
// DORINFOx.DEF, DOORDROP.INI and BBSDEV.DRP. Pure parsing of text into DropData, plus the
// lookup of a drop file in a directory. Names are cleaned here (cut to 40, no control bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "door/types.h"

namespace door {

// A drop file is a few hundred bytes; anything this large is not one.
constexpr std::size_t kMaxDropFileBytes = 64 * 1024;
// Time left is clamped to this range before anyone does arithmetic with it: boards write
// "unlimited" as 32767 minutes and the like, and a zero or negative value still gets a minute.
constexpr int64_t kMinTimeLeftSeconds = 60;
constexpr int64_t kMaxTimeLeftSeconds = 24 * 60 * 60;
constexpr int kMaxDropNode = 9999;

enum class DropFormat { Door32, DoorSys, Dorinfo, DoorDropIni, BbsDevDrp };

struct DropData {
  DropFormat format = DropFormat::Door32;
  std::string alias;      // cleaned
  std::string real_name;  // cleaned
  int node = 1;
  int64_t time_left_seconds = 60 * 60;  // clamped to a sane range
  int comm_type = 0;                    // DOOR32.SYS line 1: 0 local, 1 serial, 2 telnet
  int comm_handle = -1;                 // DOOR32.SYS line 2, or COMM_HANDLE
  std::optional<Encoding> charset;      // when the file states it
};

struct DropFileError {
  std::string file;
  int line = 0;  // 0 when the problem is not one line (missing file, unknown format)
  std::string message;
  std::string describe() const;  // "FILE, line N: message"
};

// Parses the text of a drop file. The format is taken from the file name when it is a known
// one and from the content otherwise.
std::variant<DropData, DropFileError> parse_drop_text(std::string_view file_name,
                                                      std::string_view text);
// Reads and parses a file, or searches a directory for door32.sys, door.sys, dorinfo*.def
// (any letter case). Refuses files that are not regular files or exceed kMaxDropFileBytes.
std::variant<DropData, DropFileError> read_drop_file(const std::filesystem::path& path);
// The same; in a directory, `node` (when known, e.g. from -N) picks dorinfoN.def before
// dorinfo1.def.
std::variant<DropData, DropFileError> read_drop_file(const std::filesystem::path& path,
                                                     std::optional<int> node);

// The drop file a board names through the environment: DOORDROP_INI, then the older
// DROPFILE_INI, then BBSDEV_DRP. Unset and empty variables are skipped. `lookup` stands in for
// getenv (tests pass their own).
using EnvLookup = std::function<const char*(const char*)>;
std::optional<std::filesystem::path> drop_file_from_environment(const EnvLookup& lookup);
std::optional<std::filesystem::path> drop_file_from_environment();

}  // namespace door
