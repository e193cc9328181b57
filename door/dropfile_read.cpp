// Finding and reading the drop file: a file, a directory to search, or a path from the
// environment. Only regular files of a drop file's size are read, so a FIFO or a device named
// by mistake cannot hang or flood the door.
#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "base/file_io.h"
#include "base/text.h"
#include "door/dropfile.h"

namespace door {
namespace {

namespace fs = std::filesystem;

// The entries of `dir` whose lower-cased name is `wanted`, the first by byte order when the
// directory holds several spellings (DOOR32.SYS and door32.sys).
std::optional<fs::path> find_any_case(const std::vector<fs::path>& entries,
                                      const std::string& wanted) {
  std::optional<fs::path> found;
  for (const fs::path& entry : entries) {
    if (base::lower_ascii(entry.filename().string()) != wanted) continue;
    if (!found || entry.filename().string() < found->filename().string()) found = entry;
  }
  return found;
}

std::variant<fs::path, DropFileError> search_directory(const fs::path& dir,
                                                       std::optional<int> node) {
  std::vector<fs::path> entries;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_regular_file(type_ec)) entries.push_back(it->path());
  }
  if (ec) return DropFileError{dir.string(), 0, "cannot list the directory: " + ec.message()};

  std::vector<std::string> wanted = {"door32.sys", "door.sys"};
  // Another node's DORINFO would hand us another caller: only this node's file or DORINFO1.
  if (node && *node != 1) wanted.push_back("dorinfo" + std::to_string(*node) + ".def");
  wanted.push_back("dorinfo1.def");
  for (const std::string& name : wanted) {
    if (std::optional<fs::path> found = find_any_case(entries, name)) return *found;
  }
  std::string looked_for;
  for (const std::string& name : wanted) {
    looked_for += (looked_for.empty() ? "" : ", ") + name;
  }
  return DropFileError{
      dir.string(), 0,
      "no drop file in this directory (looked for " + looked_for + ", in any letter case)"};
}

std::variant<DropData, DropFileError> read_file(const fs::path& path) {
  const std::string name = path.string();
  base::FileHandle file;
  try {
    // A board may link its drop file from elsewhere, so a link is followed.
    file = base::open_file(path, O_RDONLY, false, base::Links::Follow);
  } catch (const base::NotRegularFile&) {
    return DropFileError{name, 0, "not a regular file"};
  } catch (const base::IoError& e) {
    return DropFileError{name, 0, "cannot open the drop file: " + e.reason()};
  }
  std::string text;
  try {
    // One byte past the limit tells an oversized file from one of exactly the limit.
    text = base::read_start(file, kMaxDropFileBytes + 1);
  } catch (const base::IoError& e) {
    return DropFileError{name, 0, "cannot read the drop file: " + e.reason()};
  }
  return parse_drop_text(name, text);
}

}  // namespace

std::variant<DropData, DropFileError> read_drop_file(const fs::path& path) {
  return read_drop_file(path, std::nullopt);
}

std::variant<DropData, DropFileError> read_drop_file(const fs::path& path,
                                                     std::optional<int> node) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    std::variant<fs::path, DropFileError> found = search_directory(path, node);
    if (auto* error = std::get_if<DropFileError>(&found)) return *error;
    return read_file(std::get<fs::path>(found));
  }
  return read_file(path);
}

std::optional<fs::path> drop_file_from_environment(const EnvLookup& lookup) {
  for (const char* variable : {"DOORDROP_INI", "DROPFILE_INI", "BBSDEV_DRP"}) {
    const char* value = lookup(variable);
    if (value != nullptr && *value != '\0') return fs::path(value);
  }
  return std::nullopt;
}

std::optional<fs::path> drop_file_from_environment() {
  return drop_file_from_environment([](const char* name) { return std::getenv(name); });
}

}  // namespace door
