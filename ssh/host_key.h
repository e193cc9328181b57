// The SSH server's host key: an Ed25519 key made at the first start in the data directory and
// kept there (ssh_host_ed25519_key, mode 0600, in OpenSSH's private key format). Callers' clients
// remember its fingerprint, so it is never replaced: a key file that is a link, is not the
// owner's alone or cannot be read stops the server instead.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace ssh {

inline constexpr const char* kHostKeyFile = "ssh_host_ed25519_key";

struct HostKeyError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct HostKey {
  std::string private_key;  // the file's text (OpenSSH's format)
  std::string fingerprint;  // "SHA256:..." as ssh shows it
  bool made = false;        // made just now
};

// The data directory's host key, made first when there is none. Throws HostKeyError.
HostKey load_or_make_host_key(const std::filesystem::path& data_dir);
// The data directory's host key as it is; throws HostKeyError when there is none.
HostKey read_host_key(const std::filesystem::path& data_dir);

// Whether a caller's public key ("ssh-ed25519" and its base64 text, as in a .pub file) is one
// the SSH library can use to check a sign-in.
bool valid_public_key(const std::string& type, const std::string& base64);

}  // namespace ssh
