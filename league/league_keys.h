// The league's keys (Ed25519, through libsodium): this board's key pair in "board.key" (owner
// only), and the coordinator's public key in "league.coordinator", recorded once. Every packet
// is signed with the board's key and every roster with the coordinator's.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace records {

inline constexpr const char* kBoardKeyName = "board.key";
inline constexpr const char* kCoordinatorKeyName = "league.coordinator";
inline constexpr std::size_t kPublicKeySize = 32;
inline constexpr std::size_t kSignatureSize = 64;

using PublicKey = std::array<uint8_t, kPublicKeySize>;
using Signature = std::array<uint8_t, kSignatureSize>;

// A key file or key text that cannot be used; the message says why and what to do.
class KeyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A board's key pair. The secret half lives in locked memory that is wiped when it goes, and
// there is no way to print it.
class BoardKey {
 public:
  BoardKey();
  ~BoardKey();
  BoardKey(const BoardKey&) = delete;
  BoardKey& operator=(const BoardKey&) = delete;
  BoardKey(BoardKey&& other) noexcept;
  BoardKey& operator=(BoardKey&&) = delete;

  static BoardKey generate();
  const PublicKey& public_key() const { return public_; }
  Signature sign(std::span<const uint8_t> message) const;

  // The key file's text (holds the secret: only for writing board.key).
  std::string file_text() const;
  static BoardKey from_file_text(std::string_view text);  // throws KeyError

 private:
  uint8_t* secret_;  // libsodium's 64-byte secret key, in sodium_malloc memory
  PublicKey public_{};
};

bool verify_signature(const PublicKey& key, std::span<const uint8_t> message,
                      const Signature& signature);

std::string key_to_hex(const PublicKey& key);
std::optional<PublicKey> key_from_hex(std::string_view hex);  // exactly 64 hexadecimal digits
std::string signature_to_hex(const Signature& signature);
std::optional<Signature> signature_from_hex(std::string_view hex);  // exactly 128 digits

// Writes a new board.key in data_dir, readable by its owner alone, and returns its key. Throws
// KeyError when a board.key is there already (a key is never replaced silently: every board of
// the league knows it), IoError on a failure to write.
BoardKey create_board_key(const std::filesystem::path& data_dir);

// Reads board.key. Throws KeyError when it is missing, damaged, or readable or writable by
// anyone but its owner (a secret others could read is no secret).
BoardKey read_board_key(const std::filesystem::path& data_dir);

// The recorded coordinator key; empty when none is recorded. Throws KeyError on a damaged file.
std::optional<PublicKey> read_coordinator_key(const std::filesystem::path& data_dir);

// Records the coordinator's key. Recording the same key again changes nothing (false); a
// different key is refused with KeyError, since it would let someone else sign the roster.
bool record_coordinator_key(const std::filesystem::path& data_dir, const PublicKey& key);

}  // namespace records
