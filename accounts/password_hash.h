// Passwords kept only as salted, slow hashes: Argon2id through libsodium's crypto_pwhash_str.
// The stored string carries its own salt and cost settings, so a hash made today still verifies
// after the costs are raised.
#pragma once

#include <string>
#include <string_view>

namespace records {

// Throws std::runtime_error when libsodium cannot start or the memory for hashing is not there.
std::string hash_password(std::string_view password);
// False for a wrong password and for a stored hash that is not one (damaged line).
bool password_matches(const std::string& hash, std::string_view password);
// Checks `password` against a fixed hash of hash_password's costs and drops the answer: for a
// name with no hash, so that turning it away takes as long as a wrong password.
void spend_one_check(std::string_view password);
// Overwrites a secret in memory before it is let go.
void wipe_secret(std::string& secret);

}  // namespace records
