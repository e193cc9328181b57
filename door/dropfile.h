// Drop files that boards leave for the door: DOOR32.SYS, DOOR.SYS (31 or 52 lines),
// DORINFOx.DEF, DOORDROP.INI and BBSDEV.DRP. Pure parsing of text into DropData, plus the
// lookup of a drop file in a directory. Names are cleaned here (cut to 40, no control bytes).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "door/door.h"

namespace door {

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
  std::string Describe() const;  // "FILE, line N: message"
};

// Cut to 40 characters after removing bytes 0-31 and 127 and trailing blanks.
std::string CleanName(std::string_view raw);

// Parses the text of a drop file. The format is taken from the file name when it is a known
// one and from the content otherwise.
std::variant<DropData, DropFileError> ParseDropText(std::string_view file_name,
                                                    std::string_view text);
// Reads and parses a file, or searches a directory for door32.sys, door.sys, dorinfo*.def
// (any letter case).
std::variant<DropData, DropFileError> ReadDropFile(const std::filesystem::path& path);

}  // namespace door
