/*
 * Loads, creates and checks Ed25519 host keys through libssh. A load goes through read_key_file,
 * which vets the file and returns its text or nothing when there is none, and then from_text,
 * which parses that text and works out the fingerprint. When nothing is found, make_key_file puts
 * a new key at the final name and the same read and parse run again, so a new key passes the same
 * checks as an old one. Failures leave as HostKeyError through fail, with the path in the message;
 * valid_public_key instead answers false.
 */
#include "ssh/host_key.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <system_error>

#include "base/file_io.h"

namespace ssh {
namespace {

namespace fs = std::filesystem;

// Far more than an Ed25519 key file takes (about 400 bytes).
constexpr std::size_t kMaxKeyFile = 16 * 1024;

struct KeyDeleter {
  void operator()(ssh_key key) const { ssh_key_free(key); }
};
using Key = std::unique_ptr<ssh_key_struct, KeyDeleter>;

[[noreturn]] void fail(const fs::path& path, const std::string& why) {
  throw HostKeyError("SSH host key " + path.string() + ": " + why);
}

// Both buffers are allocated by libssh and each has its own release call. The text is copied into
// a std::string before it is freed.
std::string sha256_fingerprint(const fs::path& path, ssh_key key) {
  unsigned char* hash = nullptr;
  size_t length = 0;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK) {
    fail(path, "cannot work out its fingerprint");
  }
  char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
  // Released before the null check, so the failing path does not leak the hash.
  ssh_clean_pubkey_hash(&hash);
  if (text == nullptr) fail(path, "cannot work out its fingerprint");
  std::string fingerprint = text;
  ssh_string_free_char(text);
  return fingerprint;
}

// The parsed key only serves to check the type and compute the fingerprint; what the caller gets
// back is the text itself.
HostKey from_text(const fs::path& path, std::string text) {
  ssh_key raw = nullptr;
  if (ssh_pki_import_privkey_base64(text.c_str(), nullptr, nullptr, nullptr, &raw) != SSH_OK) {
    fail(path, "not a private key libssh can read (the file is damaged?)");
  }
  Key key(raw);
  if (ssh_key_type(key.get()) != SSH_KEYTYPE_ED25519) fail(path, "not an Ed25519 key");
  HostKey host;
  host.fingerprint = sha256_fingerprint(path, key.get());
  host.private_key = std::move(text);
  return host;
}

// The key file read whole: refused when it is a link, not a regular file, or readable or
// writable by anyone but its owner (this user).
std::optional<std::string> read_key_file(const fs::path& path) {
  base::FileHandle file;
  try {
    file = base::open_file(path, O_RDONLY, true, base::Links::Refuse);
  } catch (const base::NotRegularFile& e) {
    std::error_code ec;
    // Asked only after the open was refused, to give a link its own message; the refusal itself
    // does not depend on this second look.
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
      fail(path, "is a symbolic link; the key must be a file of its own");
    }
    fail(path, e.reason());
  } catch (const base::IoError& e) {
    fail(path, e.reason());
  }
  // No file at all is the one case that is not an error: the callers decide whether to make a key
  // or to complain.
  if (!file.is_open()) return std::nullopt;
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) fail(path, std::strerror(errno));
  // Any group or other bit refuses the file: 0640 & 077 leaves 040, while 0600 and 0400 leave 0.
  if ((st.st_mode & 077) != 0 || st.st_uid != ::geteuid()) {
    fail(path, "others may read it; it must belong to this user with mode 0600 (chmod 600 " +
                   path.string() + ")");
  }
  if (static_cast<std::size_t>(st.st_size) > kMaxKeyFile) fail(path, "too large to be a key");
  try {
    return base::read_start(file, kMaxKeyFile);
  } catch (const base::IoError& e) {
    fail(path, e.reason());
  }
}

// Writes a new key beside the final name (0600 from the start), flushes it, and links it in
// place: if another process made one meanwhile, theirs stays and is the key.
void make_key_file(const fs::path& path) {
  ssh_key raw = nullptr;
  if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &raw) != SSH_OK) fail(path, "cannot make a key");
  Key key(raw);
  char* exported = nullptr;
  if (ssh_pki_export_privkey_base64(key.get(), nullptr, nullptr, nullptr, &exported) != SSH_OK) {
    fail(path, "cannot write out the new key");
  }
  std::string text = exported;
  ssh_string_free_char(exported);
  // Made new (never opened through anything planted at its name) and private from the start.
  base::FileHandle file;
  try {
    file = base::create_temporary_beside(path, 0600);
  } catch (const base::IoError& e) {
    fail(path, "cannot create it: " + e.reason());
  }
  // The name is copied now because the handle is replaced below, before the file is linked and
  // discarded.
  const std::string temporary = file.path();
  // The error is held back rather than thrown on at once, so the clean-up below runs on both
  // paths.
  std::optional<std::string> write_error;
  try {
    base::write_all_at(file, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                       0);
    base::sync_file(file);
  } catch (const base::IoError& e) {
    write_error = e.reason();
  }
  file = base::FileHandle();
  std::fill(text.begin(), text.end(), '\0');
  if (write_error) {
    base::discard_file(temporary);
    fail(path, "cannot write it: " + *write_error);
  }
  std::optional<base::NewName> linked;
  std::string link_error = "the file system has no hard links";
  try {
    linked = base::link_new_name(temporary, path);
  } catch (const base::IoError& e) {
    link_error = e.reason();
  }
  base::discard_file(temporary);
  // An empty optional compares unequal to both values, so an exception above ends here too, with
  // its own reason in link_error.
  if (linked != base::NewName::Made && linked != base::NewName::Taken) {
    fail(path, "cannot put it in place: " + link_error);
  }
  try {
    // A bare file name has an empty parent path, which stands for the current directory.
    base::sync_directory(path.parent_path().empty() ? fs::path(".") : path.parent_path());
  } catch (const base::IoError&) {
    // The key is in place; a directory that cannot be flushed only risks making it again.
  }
}

}  // namespace

HostKey load_or_make_host_key(const fs::path& data_dir) {
  const fs::path path = data_dir / kHostKeyFile;
  if (std::optional<std::string> text = read_key_file(path)) return from_text(path, *text);
  make_key_file(path);
  // Read back from the final name, since the key there may be another process's and not the one
  // just generated.
  std::optional<std::string> text = read_key_file(path);
  if (!text) fail(path, "went away just after it was made");
  HostKey host = from_text(path, std::move(*text));
  host.made = true;
  return host;
}

// The key type is stated by name and also carried inside the base64 data; both must agree.
bool valid_public_key(const std::string& type, const std::string& base64) {
  const enum ssh_keytypes_e kind = ssh_key_type_from_name(type.c_str());
  if (kind == SSH_KEYTYPE_UNKNOWN) return false;
  ssh_key raw = nullptr;
  if (ssh_pki_import_pubkey_base64(base64.c_str(), kind, &raw) != SSH_OK) return false;
  const Key key(raw);
  return ssh_key_type(key.get()) == kind;
}

HostKey read_host_key(const fs::path& data_dir) {
  const fs::path path = data_dir / kHostKeyFile;
  std::optional<std::string> text = read_key_file(path);
  if (!text) fail(path, "there is none yet; the first start with --ssh makes it");
  return from_text(path, std::move(*text));
}

}  // namespace ssh
