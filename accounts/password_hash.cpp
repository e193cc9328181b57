#include "accounts/password_hash.h"

#include <sodium.h>

#include <stdexcept>

namespace records {
namespace {

void start_sodium() {
  if (sodium_init() < 0) throw std::runtime_error("cannot start libsodium");
}

}  // namespace

std::string hash_password(std::string_view password) {
  start_sodium();
  // Interactive costs (64 MiB, two passes): a login takes a fraction of a second, while a
  // stolen file costs an attacker as much per guess.
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw std::runtime_error("not enough memory to hash a password");
  }
  return out;
}

bool password_matches(const std::string& hash, std::string_view password) {
  start_sodium();
  if (hash.size() >= crypto_pwhash_STRBYTES) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void spend_one_check(std::string_view password) {
  // Made by hash_password (interactive costs); whatever it matches, the answer is not used.
  static const std::string kNobody =
      "$argon2id$v=19$m=65536,t=2,p=1$QvUE1KQd0ImBlFVT0L/lBg$"
      "uPZ8DP1FilOGCPJcyIsyvwANEGGwOmFaWZjPRRLWvTE";
  (void)password_matches(kNobody, password);
}

void wipe_secret(std::string& secret) {
  if (!secret.empty()) sodium_memzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace records
