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
#include <random>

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

std::string sha256_fingerprint(const fs::path& path, ssh_key key) {
  unsigned char* hash = nullptr;
  size_t length = 0;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK) {
    fail(path, "cannot work out its fingerprint");
  }
  char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
  ssh_clean_pubkey_hash(&hash);
  if (text == nullptr) fail(path, "cannot work out its fingerprint");
  std::string fingerprint = text;
  ssh_string_free_char(text);
  return fingerprint;
}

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
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    if (errno == ELOOP) fail(path, "is a symbolic link; the key must be a file of its own");
    fail(path, std::strerror(errno));
  }
  struct stat st {};
  std::string text;
  std::string problem;
  if (::fstat(fd, &st) != 0) {
    problem = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    problem = "not a regular file";
  } else if ((st.st_mode & 077) != 0 || st.st_uid != ::geteuid()) {
    problem = "others may read it; it must belong to this user with mode 0600 (chmod 600 " +
              path.string() + ")";
  } else if (static_cast<std::size_t>(st.st_size) > kMaxKeyFile) {
    problem = "too large to be a key";
  } else {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) problem = std::strerror(errno);
      if (n <= 0 || text.size() > kMaxKeyFile) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  if (!problem.empty()) fail(path, problem);
  return text;
}

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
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
  std::random_device random;
  const fs::path temporary =
      path.string() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(random());
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) fail(path, std::string("cannot create it: ") + std::strerror(errno));
  const bool written = write_all(fd, text) && ::fsync(fd) == 0;
  const int write_error = errno;
  ::close(fd);
  std::fill(text.begin(), text.end(), '\0');
  if (!written) {
    ::unlink(temporary.c_str());
    fail(path, std::string("cannot write it: ") + std::strerror(write_error));
  }
  const bool linked = ::link(temporary.c_str(), path.c_str()) == 0;
  const int link_error = errno;
  ::unlink(temporary.c_str());
  if (!linked && link_error != EEXIST) {
    fail(path, std::string("cannot put it in place: ") + std::strerror(link_error));
  }
  const int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

HostKey load_or_make_host_key(const fs::path& data_dir) {
  const fs::path path = data_dir / kHostKeyFile;
  if (std::optional<std::string> text = read_key_file(path)) return from_text(path, *text);
  make_key_file(path);
  std::optional<std::string> text = read_key_file(path);
  if (!text) fail(path, "went away just after it was made");
  HostKey host = from_text(path, std::move(*text));
  host.made = true;
  return host;
}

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
