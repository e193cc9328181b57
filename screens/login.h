// Signing in on a server with no board in front: the caller gives a name and a password, or
// picks a new name and sets a password for it. Accounts live in pnvlacct.dat in the data
// directory (accounts/accounts.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "screens/screens.h"

namespace screens {

// Wrong passwords one connection may give before it is closed.
inline constexpr int kMaxWrongPasswords = 3;
inline constexpr std::size_t kMinPasswordLength = 6;
inline constexpr std::size_t kMaxPasswordLength = 64;

// Returns the account's name as it was first given, or nothing once the caller has given too
// many wrong passwords (and been told). `epoch_ms` is the wall clock in milliseconds since 1970,
// which the locks on names guessed at are kept in.
std::optional<std::string> log_in(Context& ctx, const std::function<int64_t()>& epoch_ms);

// For a caller who came with a name no account has yet (the SSH user name): the sign-up for that
// name. The account's name, or nothing when the caller made none (and was told).
std::optional<std::string> sign_up_as(Context& ctx, const std::string& name);

}  // namespace screens
