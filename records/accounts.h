// Names with passwords, kept as Argon2id hashes in a text file of the data directory: the
// callers of a server with no board in front (pnvlacct.dat) and the boards that send callers
// over RLogin (boards.cfg). One line each:
//
//   NAME <TAB> HASH [<TAB> FAILURES <TAB> LOCKED-UNTIL]
//
// NAME is matched with letter case ignored; FAILURES counts wrong passwords in a row and
// LOCKED-UNTIL (seconds since 1970) is when the next one may be tried. Lines starting with '#'
// and lines that are not entries are kept as they are. The file is created 0600 and every
// change replaces it whole under a lock file beside it, so two callers signing up at once
// cannot lose each other's line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace records {

inline constexpr const char* kAccountsFile = "pnvlacct.dat";
inline constexpr const char* kBoardsFile = "boards.cfg";

struct Credential {
  std::string name;  // as first given
  std::string hash;  // crypto_pwhash_str output
  int failures = 0;
  int64_t locked_until = 0;
};

// Names that differ only in ASCII letter case are one name.
bool same_name(std::string_view a, std::string_view b);

// A board's tag in boards.cfg and in RLogin's "[tag]name": 1 to 16 letters, digits, '-' or '_'.
inline constexpr std::size_t kMaxBoardTag = 16;
bool valid_board_tag(std::string_view tag);
// The name a board's caller plays under, "name@tag": callers of different boards never share a
// name. The name is cut so that the tag always fits the 40 characters of a stored name.
std::string board_player_name(std::string_view name, std::string_view tag);

// A wrong password locks the name for a while that doubles with each one in a row, up to a
// minute: 1, 2, 4 ... 60 seconds. Guessing slows down however many connections try at once.
int64_t lock_seconds(int failures);

struct CredentialLine {
  std::optional<Credential> entry;  // empty: a comment or a line that is no entry
  std::string text;                 // the line as read (used for the others)
};
std::vector<CredentialLine> parse_credentials(std::string_view text);
std::string format_credentials(const std::vector<CredentialLine>& lines);

class CredentialFile {
 public:
  // `file` is the path; its lock file is the same path with ".lck" added.
  explicit CredentialFile(std::filesystem::path file);

  const std::filesystem::path& path() const { return file_; }
  // A missing file holds nobody. Throws IoError when it cannot be read.
  std::optional<Credential> find(std::string_view name) const;
  // Adds name with hash; false (and nothing written) when the name is taken already.
  bool add(const std::string& name, const std::string& hash);
  // Gives name a new hash and clears its failures; false when there is no such name.
  bool set_hash(std::string_view name, const std::string& hash);
  // One more wrong password for name at `now`; returns when the name may be tried again.
  int64_t note_failure(std::string_view name, int64_t now);
  // A right password: the failures are forgotten (nothing is written when there were none).
  void note_success(std::string_view name);

 private:
  std::vector<CredentialLine> read() const;
  void write(const std::vector<CredentialLine>& lines) const;

  std::filesystem::path file_;
  std::filesystem::path lock_;
};

}  // namespace records
