// The SSH host key in the data directory: made once, 0600 from the start, read back the same;
// never replaced, and refused when it is a link, is not the owner's alone or is damaged.
#include "ssh/host_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/files/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

TEST(HostKey, MadeOncePrivateAndReadBackTheSame) {
  TempDir dir("hostkey");
  const ssh::HostKey made = ssh::load_or_make_host_key(dir.path());
  EXPECT_TRUE(made.made);
  // OpenSSH's form: "SHA256:" and 43 characters of unpadded base64.
  EXPECT_EQ(made.fingerprint.rfind("SHA256:", 0), 0u) << made.fingerprint;
  EXPECT_EQ(made.fingerprint.size(), 7u + 43u) << made.fingerprint;
  struct stat st {};
  ASSERT_EQ(::lstat((dir.path() / ssh::kHostKeyFile).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  const ssh::HostKey again = ssh::load_or_make_host_key(dir.path());
  EXPECT_FALSE(again.made);
  EXPECT_EQ(again.fingerprint, made.fingerprint);
  EXPECT_EQ(ssh::read_host_key(dir.path()).fingerprint, made.fingerprint);
}

// Each spoils the key file one way; the server must stop rather than use it or make a new one.
TEST(HostKey, AnUnsafeOrDamagedKeyIsRefusedAndKept) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& key, const fs::path& dir)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"group may read", [](const fs::path& key, const fs::path&) { ::chmod(key.c_str(), 0640); },
       "others may read it"},
      {"others may write", [](const fs::path& key, const fs::path&) { ::chmod(key.c_str(), 0602); },
       "others may read it"},
      {"a link",
       [](const fs::path& key, const fs::path& dir) {
         fs::rename(key, dir / "elsewhere");
         fs::create_symlink(dir / "elsewhere", key);
       },
       "symbolic link"},
      {"damaged",
       [](const fs::path& key, const fs::path&) {
         test_support::write_file(key, "-----BEGIN OPENSSH PRIVATE KEY-----\nxx\n");
         ::chmod(key.c_str(), 0600);
       },
       "not a private key"},
      {"a directory",
       [](const fs::path& key, const fs::path&) {
         fs::remove(key);
         fs::create_directory(key);
       },
       "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir("hostkey");
    const fs::path key = dir.path() / ssh::kHostKeyFile;
    ssh::load_or_make_host_key(dir.path());
    c.spoil(key, dir.path());
    const auto before = fs::symlink_status(key).type();
    try {
      ssh::load_or_make_host_key(dir.path());
      ADD_FAILURE() << "accepted";
    } catch (const ssh::HostKeyError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(fs::symlink_status(key).type(), before);
  }
}

TEST(HostKey, FingerprintCommandNeedsAKeyMadeBefore) {
  TempDir dir("hostkey");
  EXPECT_THROW(ssh::read_host_key(dir.path()), ssh::HostKeyError);
  EXPECT_FALSE(fs::exists(dir.path() / ssh::kHostKeyFile));
}

TEST(PublicKey, OnlyKeysTheLibraryCanUseAreValid) {
  // An Ed25519 key as ssh-keygen writes it.
  EXPECT_TRUE(ssh::valid_public_key(
      "ssh-ed25519", "AAAAC3NzaC1lZDI1NTE5AAAAIMziijWsRB0JyyfDDpmpIrLifydDGurZ6yIb9Zd2QMt1"));
  EXPECT_FALSE(ssh::valid_public_key("ssh-ed25519", "AAAA"));
  EXPECT_FALSE(ssh::valid_public_key(
      "ssh-rsa", "AAAAC3NzaC1lZDI1NTE5AAAAIMziijWsRB0JyyfDDpmpIrLifydDGurZ6yIb9Zd2QMt1"));
  EXPECT_FALSE(ssh::valid_public_key("ssh-foo", "AAAA"));
}

}  // namespace
