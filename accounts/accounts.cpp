/*
 * Stores names with password hashes, and names with SSH public keys, in tab-separated text files,
 * and runs password checks for one name in turn. A change takes the lock file, reads the whole
 * file, edits the parsed lines or the text, and replaces the file before the lock goes; plain
 * lookups take no lock. A password check runs through claim_check, the slow hash and settle_check.
 * The claim is kept in the file itself, so the turn holds between processes as well as between
 * threads.
 */
#include "accounts/accounts.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "accounts/password_hash.h"
#include "base/file_io.h"
#include "base/text.h"
#include "records/record_codec.h"

namespace records {
namespace {

constexpr int64_t kMaxLockMs = 60000;

std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

template <typename T>
bool parse_number(std::string_view text, T& out) {
  // from_chars stops at the first character that does not fit, so its end must be the end of the
  // text: "12x" is refused, as are an empty text and a number too large for T.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && out >= 0;
}

// Seconds since 1970 with up to three decimals ("1700000000", "1700000000.25"), in ms.
bool parse_time_ms(std::string_view text, int64_t& ms) {
  const std::size_t dot = text.find('.');
  int64_t seconds = 0;
  // The limit leaves room for the multiplication by 1000 and up to 999 ms more, so the sum below
  // cannot overflow.
  if (!parse_number(text.substr(0, dot), seconds) || seconds > INT64_MAX / 1000 - 1) return false;
  int64_t fraction = 0;
  if (dot != std::string_view::npos) {
    std::string_view decimals = text.substr(dot + 1);
    // "-0" would pass parse_number as 0, so the sign is refused by hand. A fourth decimal is
    // refused, not rounded.
    if (decimals.empty() || decimals.size() > 3 || decimals[0] == '-' || decimals[0] == '+' ||
        !parse_number(decimals, fraction)) {
      return false;
    }
    // Scales to thousandths: ".5" reads as 5 and becomes 500, ".25" reads as 25 and becomes 250.
    for (std::size_t i = decimals.size(); i < 3; ++i) fraction *= 10;
  }
  ms = seconds * 1000 + fraction;
  return true;
}

std::string format_time_ms(int64_t ms) {
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    // Adding 1000 keeps leading zeros: 5 ms gives "1005" and so ".005".
    const std::string decimals = std::to_string(1000 + ms % 1000);  // "1250": the digits of .250
    text += "." + decimals.substr(1);
  }
  return text;
}

// Empty means the caller keeps the raw line instead. A name and hash alone stand for no failures
// and no lock; a count without a time makes the line no entry.
std::optional<Credential> parse_entry(std::string_view line) {
  if (line.empty() || line[0] == '#') return std::nullopt;
  const std::vector<std::string_view> fields = split_tabs(line);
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
      (!parse_number(fields[2], c.failures) || !parse_time_ms(fields[3], c.locked_until_ms))) {
    return std::nullopt;
  }
  return c;
}

std::string format_entry(const Credential& c) {
  std::string line = c.name + "\t" + c.hash;
  // A lock still running is kept even where the count was reset by hand.
  if (c.failures > 0 || c.locked_until_ms > 0) {
    line += "\t" + std::to_string(c.failures) + "\t" + format_time_ms(c.locked_until_ms);
  }
  return line;
}

// The first match wins. The result is null or points to a line whose entry is set, which callers
// rely on when they dereference entry. It points into the vector, so it is good only until the
// vector grows.
CredentialLine* find_line(std::vector<CredentialLine>& lines, std::string_view name) {
  for (CredentialLine& line : lines) {
    if (line.entry && same_name(line.entry->name, name)) return &line;
  }
  return nullptr;
}

// Holds the lock file's exclusive lock for one read-change-write. The lock file is private as
// the file it guards is (one made by an older version is made so), so nobody else can open it
// and stall every change by holding a lock of their own on it.
class Locked {
 public:
  explicit Locked(const std::filesystem::path& lock)
      : handle_(base::open_file(lock, O_RDWR | O_CREAT, false)) {
    struct stat st {};
    if (::fstat(handle_.fd(), &st) == 0 && (st.st_mode & 0777) != 0600) {
      (void)base::set_file_mode(handle_, 0600);  // not ours to change: the lock still works
    }
    base::lock_whole_file(handle_, true);
  }

 private:
  // Open for as long as the object lives, so a Locked has to be a named local that outlasts the
  // write.
  base::FileHandle handle_;
};

}  // namespace

bool same_name(std::string_view a, std::string_view b) { return base::equal_ignoring_case(a, b); }

std::string tidy_blanks(std::string_view name) {
  std::string tidy;
  for (char c : name) {
    if (c == ' ' && (tidy.empty() || tidy.back() == ' ')) continue;
    tidy.push_back(c);
  }
  if (!tidy.empty() && tidy.back() == ' ') tidy.pop_back();
  return tidy;
}

bool valid_board_tag(std::string_view tag) {
  return !tag.empty() && tag.size() <= kMaxBoardTag &&
         std::all_of(tag.begin(), tag.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
         });
}

// The name is kept in play records: it fits their name field, tag and all.
std::string board_player_name(std::string_view name, std::string_view tag) {
  // The cut leaves room for the '@' and the tag: a 4-character tag leaves 40 - 1 - 4 = 35
  // characters of name. The inner min keeps the unsigned subtraction from wrapping when a tag has
  // 40 characters or more.
  std::string player(name.substr(0, kNameMax - 1 - std::min(tag.size(), kNameMax - 1)));
  while (!player.empty() && player.back() == ' ') player.pop_back();
  return (player + "@" + std::string(tag)).substr(0, kNameMax);
}

int64_t lock_ms(int failures) {
  if (failures <= 0) return 0;
  // Large counts are answered before the shift, which would overflow for them. Below that, 1
  // failure gives 1000, 3 give 4000 and 6 give 32000; 7 would give 64000 and is cut to 60000.
  if (failures > 7) return kMaxLockMs;
  return std::min<int64_t>((int64_t{1} << (failures - 1)) * 1000, kMaxLockMs);
}

std::vector<CredentialLine> parse_credentials(std::string_view text) {
  std::vector<CredentialLine> lines;
  for (std::string_view line : base::split_lines(text)) {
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
    // An entry is rebuilt from its fields and its stored text ignored, so a change only has to
    // edit entry.
    text += line.entry ? format_entry(*line.entry) : line.text;
    text += '\n';
  }
  return text;
}

CredentialFile::CredentialFile(std::filesystem::path file)
    : file_(std::move(file)), lock_(file_.string() + ".lck") {}

// Takes no lock itself: a method that goes on to write must hold Locked before this call, or a
// change made between its read and its write would be lost.
std::vector<CredentialLine> CredentialFile::read() const {
  return parse_credentials(base::read_whole_file(file_, SIZE_MAX).value_or(""));
}

void CredentialFile::write(const std::vector<CredentialLine>& lines) const {
  base::replace_private_file(file_, format_credentials(lines));
}

std::optional<Credential> CredentialFile::find(std::string_view name) const {
  std::vector<CredentialLine> lines = read();
  const CredentialLine* line = find_line(lines, name);
  return line != nullptr ? line->entry : std::nullopt;
}

bool CredentialFile::add(const std::string& name, const std::string& hash) {
  const Locked locked(lock_);
  std::vector<CredentialLine> lines = read();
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
  line->entry->locked_until_ms = 0;
  write(lines);
  return true;
}

// The claim goes into locked_until_ms, the field that also holds the lock after wrong passwords,
// so one comparison covers both. With now_ms at 5000 a free name is held until 25000, and a second
// caller at 6000 is told to wait 19000. The failure count stays as it is until settle_check.
CredentialFile::Claim CredentialFile::claim_check(std::string_view name, int64_t now_ms) {
  const Locked locked(lock_);
  std::vector<CredentialLine> lines = read();
  CredentialLine* line = find_line(lines, name);
  if (line == nullptr) return Claim{};
  Credential& c = *line->entry;
  if (c.locked_until_ms > now_ms) {
    return Claim{c, false, c.locked_until_ms - now_ms, c.failures > 0};
  }
  c.locked_until_ms = now_ms + kCheckClaimMs;
  write(lines);
  return Claim{c, true, 0, false};
}

int64_t CredentialFile::settle_check(std::string_view name, bool right, int64_t now_ms) {
  const Locked locked(lock_);
  std::vector<CredentialLine> lines = read();
  CredentialLine* line = find_line(lines, name);
  if (line == nullptr) return now_ms;
  Credential& c = *line->entry;
  c.failures = right ? 0 : std::min(c.failures + 1, 1000);
  // Replaces the claim's time with the verdict's: a third wrong password in a row, settled at
  // 10000, holds the name until 14000, while a right one frees it at once.
  c.locked_until_ms = right ? 0 : now_ms + lock_ms(c.failures);
  write(lines);
  return std::max(c.locked_until_ms, now_ms);
}

std::optional<PasswordCheck> CredentialFile::check_password(
    std::string_view name, std::string_view password, const std::function<int64_t()>& now_ms,
    const std::function<void(int64_t, bool)>& wait) {
  Claim claim;
  for (;;) {
    // Each turn reads the file and the clock anew, so a hash changed during the wait is the one
    // checked.
    claim = claim_check(name, now_ms());
    if (!claim.entry) return std::nullopt;
    if (claim.claimed) break;
    wait(claim.wait_ms, claim.after_failures);
  }
  // The file lock is not held during this slow step, so checks for other names go on; the claim
  // alone keeps this name's turn. If it throws, the claim stays in the file and runs out after
  // kCheckClaimMs.
  const bool right = password_matches(claim.entry->hash, password);
  const int64_t until = settle_check(claim.entry->name, right, now_ms());
  return PasswordCheck{claim.entry->name, right, until};
}

namespace {

bool key_type_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '@' || c == '.';
}

bool base64_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '/' || c == '=';
}

bool printable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F;
  });
}

// Takes the word and one space off the front of text. Two spaces in a row make the next word
// empty, which parse_public_key refuses between type and key.
std::string_view next_word(std::string_view& text) {
  const std::size_t end = text.find(' ');
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return word;
}

// "NAME <TAB> key", or nothing.
std::optional<PublicKey> parse_key_entry(std::string_view line) {
  const std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos || tab == 0) return std::nullopt;
  std::optional<PublicKey> key = parse_public_key(line.substr(tab + 1));
  const std::string_view name = line.substr(0, tab);
  if (!key || !printable(name)) return std::nullopt;
  key->name = std::string(name);
  return key;
}

}  // namespace

std::optional<PublicKey> parse_public_key(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) {
    line.remove_suffix(1);
  }
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  if (line.size() > kMaxPublicKeyLine || !printable(line)) return std::nullopt;
  const std::string_view type = next_word(line);
  const std::string_view base64 = next_word(line);
  if (type.empty() || base64.empty() || !std::all_of(type.begin(), type.end(), key_type_char) ||
      !std::all_of(base64.begin(), base64.end(), base64_char)) {
    return std::nullopt;
  }
  // What next_word left over is the comment, inner blanks included. The name stays empty for the
  // caller to fill in.
  return PublicKey{"", std::string(type), std::string(base64), std::string(line)};
}

std::vector<PublicKey> parse_public_keys(std::string_view text) {
  std::vector<PublicKey> keys;
  for (const std::string_view line : base::split_lines(text)) {
    if (std::optional<PublicKey> key = parse_key_entry(line)) keys.push_back(std::move(*key));
  }
  return keys;
}

PublicKeyFile::PublicKeyFile(std::filesystem::path file)
    : file_(std::move(file)), lock_(file_.string() + ".lck") {}

namespace {

// Whether the pnvlsshk.dat text gives name (letter case ignored) this key.
bool text_holds(std::string_view text, std::string_view name, std::string_view type,
                std::string_view base64) {
  const std::vector<PublicKey> keys = parse_public_keys(text);
  return std::any_of(keys.begin(), keys.end(), [&](const PublicKey& key) {
    return same_name(key.name, name) && key.type == type && key.base64 == base64;
  });
}

}  // namespace

bool PublicKeyFile::holds(std::string_view name, std::string_view type,
                          std::string_view base64) const {
  return text_holds(base::read_whole_file(file_, SIZE_MAX).value_or(""), name, type, base64);
}

bool PublicKeyFile::add(const PublicKey& key) {
  const Locked locked(lock_);
  // Edits the raw text and not the parsed keys, so lines that are no keys survive a change as they
  // stand.
  std::string text = base::read_whole_file(file_, SIZE_MAX).value_or("");
  if (text_holds(text, key.name, key.type, key.base64)) return false;
  // Without this, a file whose last line lacks its newline would get the new entry glued to that
  // line.
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += key.name + "\t" + key.type + " " + key.base64;
  if (!key.comment.empty()) text += " " + key.comment;
  text += '\n';
  base::replace_private_file(file_, text);
  return true;
}

}  // namespace records
