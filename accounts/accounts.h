// Names with passwords, kept as Argon2id hashes in a text file of the data directory: the
// callers of a server with no board in front (pnvlacct.dat) and the boards that send callers
// over RLogin (boards.cfg). One line each:
//
//   NAME <TAB> HASH [<TAB> FAILURES <TAB> LOCKED-UNTIL]
//
// NAME is matched with letter case ignored; FAILURES counts wrong passwords in a row and
// LOCKED-UNTIL (seconds since 1970, with up to three decimals) is when the next one may be
// tried. Lines starting with '#' and lines that are not entries are kept as they are. The file
// and its lock file beside it are 0600, and every change replaces the file whole under that
// lock, so two callers signing up at once cannot lose each other's line, and two checking a
// password for one name take turns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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
  int64_t locked_until_ms = 0;  // milliseconds since 1970
};

// Names that differ only in ASCII letter case are one name.
bool same_name(std::string_view a, std::string_view b);

// The name with no blank at either end and none doubled: the form a new name takes, so that no
// name lists like another (" Ann" like "Ann", or "Ann" and a row of blanks like "Ann").
std::string tidy_blanks(std::string_view name);

// A board's tag in boards.cfg and in RLogin's "[tag]name": 1 to 16 letters, digits, '-' or '_'.
inline constexpr std::size_t kMaxBoardTag = 16;
bool valid_board_tag(std::string_view tag);
// The name a board's caller plays under, "name@tag": callers of different boards never share a
// name. The name is cut so that the tag always fits the 40 characters of a stored name.
std::string board_player_name(std::string_view name, std::string_view tag);

// A wrong password locks the name for a while that doubles with each one in a row, up to a
// minute: 1, 2, 4 ... 60 seconds (given in milliseconds). No password is checked for the name
// while its lock runs, however many connections try at once.
int64_t lock_ms(int failures);
// While one password check for a name is in flight the name is held for at most this long: a
// checker that died mid-check frees it then.
inline constexpr int64_t kCheckClaimMs = 20000;

struct CredentialLine {
  std::optional<Credential> entry;  // empty: a comment or a line that is no entry
  std::string text;                 // the line as read (used for the others)
};
std::vector<CredentialLine> parse_credentials(std::string_view text);
std::string format_credentials(const std::vector<CredentialLine>& lines);

// The verdict of CredentialFile::check_password.
struct PasswordCheck {
  std::string name;  // as first given
  bool right = false;
  int64_t locked_until_ms = 0;  // when the name may be tried again
};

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

  // The turn of one password check for `name` at `now_ms`: none is given while the name's lock
  // runs or another check for it is in flight (in any process). A check claimed holds the name
  // until settle_check, or kCheckClaimMs.
  struct Claim {
    std::optional<Credential> entry;  // empty: no such name
    bool claimed = false;             // the check may run now, against entry->hash
    int64_t wait_ms = 0;              // not claimed: how long the name is held yet
    bool after_failures = false;      // not claimed: wrong passwords were given lately
  };
  Claim claim_check(std::string_view name, int64_t now_ms);
  // Ends a claimed check at `now_ms`: a right password forgets the failures; a wrong one counts
  // and locks the name for lock_ms(failures). Returns when the name may be tried again.
  int64_t settle_check(std::string_view name, bool right, int64_t now_ms);
  // One password check for `name`, in its turn with every other connection's: waits (through
  // `wait`, given how long the name is held yet and whether wrong passwords were given lately;
  // it returns to look again, or throws to give up) while the name is locked or checked
  // elsewhere, then checks `password` against the hash and notes the verdict. Empty when there
  // is no such name. `now_ms` is the wall clock, in milliseconds since 1970.
  std::optional<PasswordCheck> check_password(std::string_view name, std::string_view password,
                                              const std::function<int64_t()>& now_ms,
                                              const std::function<void(int64_t, bool)>& wait);

 private:
  std::vector<CredentialLine> read() const;
  void write(const std::vector<CredentialLine>& lines) const;

  std::filesystem::path file_;
  std::filesystem::path lock_;
};

// The public keys that accounts' owners registered for signing in over SSH, beside the
// accounts in pnvlsshk.dat, one line each:
//
//   NAME <TAB> TYPE <SPACE> BASE64 [<SPACE> COMMENT]
//
// the key as OpenSSH writes it in a .pub file after the account's name. Lines that are not keys
// are kept and ignored. Private to the owner (0600) like the accounts file.
inline constexpr const char* kPublicKeysFile = "pnvlsshk.dat";
inline constexpr std::size_t kMaxPublicKeyLine = 16 * 1024;

struct PublicKey {
  std::string name;     // the account (empty in a .pub line)
  std::string type;     // "ssh-ed25519", "ecdsa-sha2-nistp256", "ssh-rsa"...
  std::string base64;   // the key itself
  std::string comment;  // "ann@laptop"; may be empty
};

// A key as OpenSSH writes it ("TYPE BASE64 [COMMENT]"): the type a word of letters, digits, '-',
// '@' and '.', the key base64 text, the comment printable ASCII. Empty when the line is not one.
// The key's bytes are checked by the SSH library, not here.
std::optional<PublicKey> parse_public_key(std::string_view line);
// Every entry of a pnvlsshk.dat text (lines that are none are skipped).
std::vector<PublicKey> parse_public_keys(std::string_view text);

class PublicKeyFile {
 public:
  explicit PublicKeyFile(std::filesystem::path file);
  // Whether name (letter case ignored) has this key. A missing file holds none.
  bool holds(std::string_view name, std::string_view type, std::string_view base64) const;
  // Adds key for key.name; false (nothing written) when the account has it already.
  bool add(const PublicKey& key);

 private:
  std::filesystem::path file_;
  std::filesystem::path lock_;
};

}  // namespace records
