/*
 * Makes Ed25519 keys, signs and verifies with them, and keeps them in small text files of "Keyword
 * VALUE" lines with hex values. A new board key goes through file_text to write_new_file; reading
 * it back passes read_small_file, an owner and mode check, and from_file_text, which derives the
 * pair again from the seed. The coordinator's public key uses the same file helpers without the
 * privacy check. libsodium must be started before its secure memory or signing is used, which
 * new_secret and verify_signature see to.
 */
#include "league/league_keys.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/file_io.h"
#include "base/text.h"
#include "records/dailyplay.h"

namespace records {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSecretSize = crypto_sign_SECRETKEYBYTES;
// Key and signature arrays go to libsodium as bare pointers, so a size other than the library's
// own could make it run past their end.
static_assert(crypto_sign_PUBLICKEYBYTES == kPublicKeySize);
static_assert(crypto_sign_BYTES == kSignatureSize);

constexpr std::size_t kMaxKeyFile = 4096;

void start_sodium() {
  if (sodium_init() < 0) throw std::runtime_error("cannot start libsodium");
}

// The caller owns this memory and must release it with sodium_free, not free or delete.
uint8_t* new_secret() {
  start_sodium();
  auto* secret = static_cast<uint8_t*>(sodium_malloc(kSecretSize));
  if (secret == nullptr) throw std::runtime_error("not enough memory for a key");
  return secret;
}

std::string hex_of(const uint8_t* bytes, std::size_t size) {
  // sodium_bin2hex also writes a terminating NUL, so 32 bytes need a buffer of 65 characters, and
  // pop_back leaves the 64 digits.
  std::string hex(2 * size + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();
  return hex;
}

bool bytes_from_hex(std::string_view hex, uint8_t* out, std::size_t size) {
  // A wrong length is refused before out is touched, but a bad digit further on can leave out
  // partly filled, so use it only when the result is true.
  if (hex.size() != 2 * size) return false;
  std::size_t got = 0;
  return sodium_hex2bin(out, size, hex.data(), hex.size(), nullptr, &got, nullptr) == 0 &&
         got == size;
}

// The value of the line "Keyword VALUE" in text, or empty.
std::string_view value_of(std::string_view text, std::string_view keyword) {
  for (std::string_view line : base::split_lines(text)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The size test keeps line[keyword.size()] in range, and the space test stops "Seed" from
    // matching a line that begins "Seeds". The first matching line wins.
    if (line.size() > keyword.size() && line.substr(0, keyword.size()) == keyword &&
        line[keyword.size()] == ' ') {
      return line.substr(keyword.size() + 1);
    }
  }
  return {};
}

// A small file read whole, refused past kMaxKeyFile; empty optional when it is missing.
std::optional<std::string> read_small_file(const fs::path& path, struct stat* st_out = nullptr) {
  const base::FileHandle file = base::open_file(path, O_RDONLY, true);
  if (!file.is_open()) return std::nullopt;
  struct stat st {};
  // Size, mode and owner come from the open descriptor, so they describe the very file being read
  // even if the path is replaced meanwhile.
  if (::fstat(file.fd(), &st) != 0) base::throw_io_error(path.string(), errno);
  if (st_out != nullptr) *st_out = st;
  if (st.st_size > static_cast<off_t>(kMaxKeyFile)) {
    throw KeyError(path.string() + ": too large to be a key file");
  }
  return base::read_start(file, kMaxKeyFile);
}

void write_new_file(const fs::path& path, std::string_view text, mode_t mode) {
  const base::FileHandle file = base::create_new_file(path, mode);
  if (!file.is_open()) {
    throw KeyError(path.string() + " exists already; it is left as it is (remove it first to " +
                   "make a new one)");
  }
  // The umask may only narrow the mode; a key file is made exactly as private as asked.
  if (!base::set_file_mode(file, mode)) base::throw_io_error(path.string(), errno);
  base::write_at_durably(file,
                         std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0);
  // Flushing the file does not make its new directory entry durable, so the directory is synced
  // too. A bare file name has an empty parent, hence the ".".
  base::sync_directory(path.parent_path().empty() ? fs::path(".") : path.parent_path());
}

// Wipes a text that held a secret key when it goes, on every way out.
class WipeOnExit {
 public:
  // Declare the guard after the text it refers to, so that it is destroyed first, while the
  // reference is still valid.
  explicit WipeOnExit(std::string& text) : text_(text) {}
  ~WipeOnExit() { sodium_memzero(text_.data(), text_.size()); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string& text_;
};

}  // namespace

// sodium_malloc does not hand out zeroed memory. A default key is all zeros and cannot serve as a
// pair until generate or from_file_text fills both halves.
BoardKey::BoardKey() : secret_(new_secret()) { sodium_memzero(secret_, kSecretSize); }

BoardKey::~BoardKey() {
  if (secret_ != nullptr) sodium_free(secret_);  // wipes the memory first
}

// The other key is left with a null secret, so its destructor frees nothing and the memory is
// released once. It must not sign afterwards.
BoardKey::BoardKey(BoardKey&& other) noexcept
    : secret_(std::exchange(other.secret_, nullptr)), public_(other.public_) {}

BoardKey BoardKey::generate() {
  BoardKey key;
  crypto_sign_keypair(key.public_.data(), key.secret_);
  return key;
}

Signature BoardKey::sign(std::span<const uint8_t> message) const {
  Signature signature{};
  crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secret_);
  return signature;
}

std::string BoardKey::file_text() const {
  // Only the 32-byte seed is stored; the rest of libsodium's secret key is the public key.
  std::string text =
      "# Pinvale board key: the secret half signs this board's league packets. Keep it to the\n"
      "# owner (mode 0600), back it up, never send it anywhere.\n";
  text += "Seed " + hex_of(secret_, crypto_sign_SEEDBYTES) + "\n";
  text += "Public " + key_to_hex(public_) + "\n";
  return text;
}

BoardKey BoardKey::from_file_text(std::string_view text) {
  // Built first because its constructor starts libsodium, which has to happen before the
  // sodium_malloc for the seed.
  BoardKey key;
  uint8_t* seed = static_cast<uint8_t*>(sodium_malloc(crypto_sign_SEEDBYTES));
  if (seed == nullptr) throw std::runtime_error("not enough memory for a key");
  const bool read = bytes_from_hex(value_of(text, "Seed"), seed, crypto_sign_SEEDBYTES);
  if (read) crypto_sign_seed_keypair(key.public_.data(), key.secret_, seed);
  // Freed before either throw below, so a damaged file leaks no seed memory. A missing Public line
  // counts as damage just as a wrong one does.
  sodium_free(seed);
  if (!read) throw KeyError("board.key: no valid Seed line");
  const std::optional<PublicKey> stated = key_from_hex(value_of(text, "Public"));
  if (!stated || *stated != key.public_) {
    throw KeyError("board.key: its Public line does not belong to its Seed (the file is damaged)");
  }
  return key;
}

bool verify_signature(const PublicKey& key, std::span<const uint8_t> message,
                      const Signature& signature) {
  start_sodium();
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                     key.data()) == 0;
}

std::string key_to_hex(const PublicKey& key) { return hex_of(key.data(), key.size()); }

std::optional<PublicKey> key_from_hex(std::string_view hex) {
  PublicKey key{};
  if (!bytes_from_hex(hex, key.data(), key.size())) return std::nullopt;
  return key;
}

std::string signature_to_hex(const Signature& signature) {
  return hex_of(signature.data(), signature.size());
}

std::optional<Signature> signature_from_hex(std::string_view hex) {
  Signature signature{};
  if (!bytes_from_hex(hex, signature.data(), signature.size())) return std::nullopt;
  return signature;
}

BoardKey create_board_key(const fs::path& data_dir) {
  BoardKey key = BoardKey::generate();
  std::string text = key.file_text();
  const WipeOnExit wipe(text);
  write_new_file(data_dir / kBoardKeyName, text, 0600);
  return key;
}

BoardKey read_board_key(const fs::path& data_dir) {
  const fs::path path = data_dir / kBoardKeyName;
  struct stat st {};
  std::optional<std::string> text = read_small_file(path, &st);
  if (!text) {
    throw KeyError(path.string() + ": no board key; make one with --league-keygen");
  }
  const WipeOnExit wipe(*text);
  // The mask picks out the group and other bits: 0640 & 077 is 040 and is refused, while 0600 and
  // 0400 give 0. The wipe guard is already in place, so this throw clears the text as well.
  if ((st.st_mode & 077) != 0 || st.st_uid != ::geteuid()) {
    throw KeyError(path.string() + ": others may read or change it; it must belong to this " +
                   "user with mode 0600 (chmod 600 " + path.string() + ")");
  }
  return BoardKey::from_file_text(*text);
}

std::optional<PublicKey> read_coordinator_key(const fs::path& data_dir) {
  const fs::path path = data_dir / kCoordinatorKeyName;
  const std::optional<std::string> text = read_small_file(path);
  if (!text) return std::nullopt;
  const std::optional<PublicKey> key = key_from_hex(value_of(*text, "Coordinator"));
  if (!key) throw KeyError(path.string() + ": no valid Coordinator line (the file is damaged)");
  return key;
}

bool record_coordinator_key(const fs::path& data_dir, const PublicKey& key) {
  // A damaged file makes read_coordinator_key throw here, so it is not mistaken for an unrecorded
  // key.
  if (const std::optional<PublicKey> recorded = read_coordinator_key(data_dir)) {
    if (*recorded == key) return false;
    throw KeyError(std::string(kCoordinatorKeyName) + " holds a different coordinator key " +
                   "already; it is left as it is (remove the file first if the league's " +
                   "coordinator really changed)");
  }
  write_new_file(data_dir / kCoordinatorKeyName,
                 "# The league coordinator's public key: rosters must be signed by it.\n"
                 "Coordinator " +
                     key_to_hex(key) + "\n",
                 0644);
  return true;
}

}  // namespace records
