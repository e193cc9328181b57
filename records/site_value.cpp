#include "records/site_value.h"

#include <fcntl.h>

#include <optional>
#include <string>

#include "base/file_io.h"
#include "engine/random_generator.h"
#include "engine/site_value.h"

namespace records {
namespace {

// Far more than any real "strikes.cfg"; only the first integer matters.
constexpr std::size_t kMaxRead = 64 * 1024;

struct SiteFile {
  bool exists = false;
  int32_t value = 0;  // 0: unreadable, not a number or out of range
};

// The file opened for reading; a closed handle when it is missing or cannot be opened (then
// `exists` tells which). Something other than a regular file at the name (a FIFO, which would
// otherwise never answer) throws NotRegularFile: every deal depends on this value, so none is
// made up in place of a file that is there but is not one.
base::FileHandle open_site_file(const std::filesystem::path& file, bool& exists) {
  exists = true;
  try {
    base::FileHandle handle = base::open_file(file, O_RDONLY, true, base::Links::Follow);
    exists = handle.is_open();
    return handle;
  } catch (const base::NotRegularFile&) {
    throw;
  } catch (const base::IoError&) {
    return base::FileHandle();
  }
}

SiteFile read_site_file(const std::filesystem::path& file) {
  bool exists = false;
  const base::FileHandle handle = open_site_file(file, exists);
  if (!handle.is_open()) return SiteFile{exists, 0};
  try {
    return SiteFile{true, engine::parse_site_value(base::read_start(handle, kMaxRead))};
  } catch (const base::IoError&) {
    return SiteFile{true, 0};
  }
}

// A complete, flushed new file beside "strikes.cfg" holding `text`, or nothing when the
// directory cannot be written. Its name is one no other node (or anyone else) can know ahead.
std::optional<std::filesystem::path> write_temp_file(const std::filesystem::path& file,
                                                     const std::string& text) {
  std::string temp;
  try {
    const base::FileHandle handle = base::create_temporary_beside(file);
    temp = handle.path();
    base::write_at_durably(
        handle, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0);
    return temp;
  } catch (const base::IoError&) {
    if (!temp.empty()) base::discard_file(temp);
    return std::nullopt;
  }
}

// What the game uses after `file` has been given `fresh`: the value that is there now (another
// node's, if it got in first), or `fresh` when it cannot be read back.
int32_t read_back(const std::filesystem::path& file, int32_t fresh) {
  const int32_t value = read_site_file(file).value;
  return value != 0 ? value : fresh;
}

// Puts `text` in place of a "strikes.cfg" that exists but holds no value. Several nodes may
// find it so at once, each with a value of its own; only one may replace it, or nodes would deal
// the same date from different values. So each locks the file it found and, holding the lock,
// looks again: the first to get the lock replaces the file, and every later one finds that
// value there. The lock belongs to the old file, which the rename takes out of the directory,
// so it is never left behind.
int32_t replace_damaged(const std::filesystem::path& file, const std::string& text, int32_t fresh) {
  bool exists = false;
  const base::FileHandle held = open_site_file(file, exists);
  if (held.is_open()) {
    try {
      base::lock_for_replacing(held);
    } catch (const base::LockNotTaken&) {
      throw;
    } catch (const base::IoError&) {
      // Without a lock (a file system that has none) the rename below still gives a whole file.
    }
  }
  int32_t result = read_site_file(file).value;
  if (result == 0) {
    try {
      base::replace_file(file, text);
      result = read_back(file, fresh);
    } catch (const base::IoError&) {
      result = kFallbackSiteValue;
    }
  }
  return result;
}

}  // namespace

int32_t LoadSiteValue(const std::filesystem::path& dir, const engine::TimeOfDay& now) {
  const std::filesystem::path file = dir / kSiteValueName;
  const SiteFile found = read_site_file(file);
  if (found.value != 0) return found.value;

  engine::RandomizeSeed(now);
  const int32_t fresh = engine::Random(89999) + 10000;
  const std::string text = std::to_string(fresh) + "\r\n";

  if (!found.exists) {
    const auto temp = write_temp_file(file, text);
    if (!temp) return kFallbackSiteValue;
    // Several nodes may get here at once. link() never replaces an existing file (nor follows a
    // link planted at the name), so exactly one of them publishes its value and every other one
    // reads that value back.
    std::optional<base::NewName> linked;
    try {
      linked = base::link_new_name(*temp, file);
    } catch (const base::IoError&) {
      // As when the temporary file cannot be made: the fallback value.
    }
    base::discard_file(*temp);
    if (!linked) return kFallbackSiteValue;
    if (linked == base::NewName::Made) return read_back(file, fresh);
    if (linked == base::NewName::Taken) {
      const int32_t winner = read_site_file(file).value;
      if (winner != 0) return winner;
      // What got there first holds no value either: replace it like any other bad file.
    }
    // NoLinks (a file system without hard links): replacing the file is the best that can be done.
  }

  // A file holding 0 or no number is overwritten; the replacement is renamed into place in one
  // step, so a reader sees either the old file or the complete new one.
  return replace_damaged(file, text, fresh);
}

}  // namespace records
