/*
 * Turns tab-separated text into a list of lines and back, and looks up or changes one name's entry
 * in it. A lookup parses the file afresh and takes no lock. A change takes the lock first, reads
 * the file under it, edits the list in memory and writes the whole list back, so the read must
 * stay after the lock. Lines that do not parse as entries travel along as text, with only their
 * line ends made uniform.
 */
#include "records/accounts.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "records/file_io.h"

namespace records {
namespace {

constexpr int64_t kMaxLockSeconds = 60;

// Empty fields are kept, so "A<TAB>B<TAB>" gives three fields and an empty line gives one. The
// views point into the caller's text and must not outlive it.
std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// The whole field must be one number that fits T and is not negative: "", "12x" and "-1" all fail.
template <typename T>
bool parse_number(std::string_view text, T& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && out >= 0;
}

std::optional<Credential> parse_entry(std::string_view line) {
  if (line.empty() || line[0] == '#') return std::nullopt;
  const std::vector<std::string_view> fields = split_tabs(line);
  // The two counts come together or not at all, so a line with three fields is no entry.
  if (fields.size() != 2 && fields.size() != 4) return std::nullopt;
  if (fields[0].empty() || fields[1].empty()) return std::nullopt;
  // Names are stored cleaned and hashes are printable, so a control byte marks a damaged line.
  if (std::any_of(line.begin(), line.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b != '\t' && (b < 0x20 || b == 0x7F);
      })) {
    return std::nullopt;
  }
  Credential c{std::string(fields[0]), std::string(fields[1]), 0, 0};
  if (fields.size() == 4 &&
      (!parse_number(fields[2], c.failures) || !parse_number(fields[3], c.locked_until))) {
    return std::nullopt;
  }
  return c;
}

// With both counts at zero only name and hash are written, which parse_entry reads back as zeros.
std::string format_entry(const Credential& c) {
  std::string line = c.name + "\t" + c.hash;
  // A lock still running is kept even where the count was reset by hand.
  if (c.failures > 0 || c.locked_until > 0) {
    line += "\t" + std::to_string(c.failures) + "\t" + std::to_string(c.locked_until);
  }
  return line;
}

std::string read_whole(const std::filesystem::path& path) {
  const FileHandle file = open_file(path, O_RDONLY, true);
  if (!file.is_open()) return {};
  std::string text(file_size(file), '\0');
  const std::size_t n = read_at(file, reinterpret_cast<uint8_t*>(text.data()), text.size(), 0);
  // Cuts the text to what was really read, so a short read leaves no zero bytes at the end for the
  // parser.
  text.resize(n);
  return text;
}

// The first match wins if a name stands twice. A line returned here has its entry set, which is
// why callers use it unchecked; the pointer is good only until the vector grows.
CredentialLine* find_line(std::vector<CredentialLine>& lines, std::string_view name) {
  for (CredentialLine& line : lines) {
    if (line.entry && same_name(line.entry->name, name)) return &line;
  }
  return nullptr;
}

// Holds the lock file's exclusive lock for one read-change-write.
class Locked {
 public:
  explicit Locked(const std::filesystem::path& lock)
      : handle_(open_file(lock, O_RDWR | O_CREAT, false)) {
    lock_whole_file(handle_, true);
  }

 private:
  FileHandle handle_;
};

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// '@' is not among the allowed characters, so the last '@' of a name built with a valid tag is
// where the tag starts.
bool valid_board_tag(std::string_view tag) {
  return !tag.empty() && tag.size() <= kMaxBoardTag &&
         std::all_of(tag.begin(), tag.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
         });
}

std::string board_player_name(std::string_view name, std::string_view tag) {
  constexpr std::size_t kStoredName = 40;
  // One character goes to '@' and the rest is shared with the tag: a 16-character tag leaves 40 -
  // 1 - 16 = 23 for the name. The inner min keeps the unsigned subtraction from wrapping for a tag
  // longer than 39.
  std::string player(name.substr(0, kStoredName - 1 - std::min(tag.size(), kStoredName - 1)));
  while (!player.empty() && player.back() == ' ') player.pop_back();
  return (player + "@" + std::string(tag)).substr(0, kStoredName);
}

int64_t lock_seconds(int failures) {
  if (failures <= 0) return 0;
  // Returns before the shift, which would be undefined for the larger counts note_failure can
  // store. Six failures give 32 seconds; seven give 64, cut to 60.
  if (failures > 7) return kMaxLockSeconds;
  return std::min<int64_t>(int64_t{1} << (failures - 1), kMaxLockSeconds);
}

std::vector<CredentialLine> parse_credentials(std::string_view text) {
  std::vector<CredentialLine> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A newline ends a line rather than starting another, so "a" and "a<LF>" both give one line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Every CR before the line end goes (a file copied through two CR LF conversions has two),
    // so a line written back reads the same again.
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(CredentialLine{parse_entry(line), std::string(line)});
  }
  return lines;
}

std::string format_credentials(const std::vector<CredentialLine>& lines) {
  std::string text;
  for (const CredentialLine& line : lines) {
    // For an entry the text as read is ignored, so a change must be made in the entry to reach the
    // file.
    text += line.entry ? format_entry(*line.entry) : line.text;
    text += '\n';
  }
  return text;
}

// lock_ is built from file_, not from the moved-from parameter, so file_ must stay declared before
// lock_.
CredentialFile::CredentialFile(std::filesystem::path file)
    : file_(std::move(file)), lock_(file_.string() + ".lck") {}

std::vector<CredentialLine> CredentialFile::read() const {
  return parse_credentials(read_whole(file_));
}

void CredentialFile::write(const std::vector<CredentialLine>& lines) const {
  replace_private_file(file_, format_credentials(lines));
}

std::optional<Credential> CredentialFile::find(std::string_view name) const {
  std::vector<CredentialLine> lines = read();
  const CredentialLine* line = find_line(lines, name);
  return line != nullptr ? line->entry : std::nullopt;
}

bool CredentialFile::add(const std::string& name, const std::string& hash) {
  const Locked locked(lock_);
  std::vector<CredentialLine> lines = read();
  // Checked under the same lock as the write, so two callers adding one name cannot both find it
  // free.
  if (find_line(lines, name) != nullptr) return false;
  lines.push_back(CredentialLine{Credential{name, hash, 0, 0}, {}});
  write(lines);
  return true;
}

bool CredentialFile::set_hash(std::string_view name, const std::string& hash) {
  const Locked locked(lock_);
  std::vector<CredentialLine> lines = read();
  CredentialLine* line = find_line(lines, name);
  if (line == nullptr) return false;
  line->entry->hash = hash;
  line->entry->failures = 0;
  line->entry->locked_until = 0;
  write(lines);
  return true;
}

int64_t CredentialFile::note_failure(std::string_view name, int64_t now) {
  const Locked locked(lock_);
  std::vector<CredentialLine> lines = read();
  CredentialLine* line = find_line(lines, name);
  if (line == nullptr) return now;
  Credential& c = *line->entry;
  c.failures = std::min(c.failures + 1, 1000);
  // The new lock counts from now and replaces the earlier one: a third failure at 1000 gives 1000
  // + 4 = 1004. An unknown name has returned above with now, so it is never locked.
  c.locked_until = now + lock_seconds(c.failures);
  write(lines);
  return c.locked_until;
}

void CredentialFile::note_success(std::string_view name) {
  const Locked locked(lock_);
  std::vector<CredentialLine> lines = read();
  CredentialLine* line = find_line(lines, name);
  // Both fields are tested because a lock can still be set where the count is zero.
  if (line == nullptr || (line->entry->failures == 0 && line->entry->locked_until == 0)) return;
  line->entry->failures = 0;
  line->entry->locked_until = 0;
  write(lines);
}

}  // namespace records
