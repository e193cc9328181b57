/*
 * Carries out the sysop's account commands: setting passwords, registering boards and SSH keys,
 * and showing the server's SSH fingerprint. run_account_command picks one handler and returns its
 * exit code. The handlers that take a name look it up before asking for input, then leave the
 * locked file change to the accounts classes. Passwords are hashed here and the clear text is
 * wiped right after. An exception from any handler ends as a message on standard error and code 1.
 */
#include "app/account_commands.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "accounts/accounts.h"
#include "accounts/password_hash.h"
#include "door/secret_prompt.h"
#include "screens/login.h"
#include "ssh/host_key.h"

namespace app {
namespace {

// Returns the exit code so that a handler can report and leave in one statement.
int fail(const std::string& message) {
  std::fprintf(stderr, "pinvale: %s\n", message.c_str());
  return 1;
}

// The new password, asked twice at a terminal; empty after telling why not.
std::optional<std::string> new_password(const std::string& what) {
  std::optional<std::string> first = door::read_secret_line("New password for " + what + ": ");
  if (!first || first->empty()) {
    fail("no password given");
    return std::nullopt;
  }
  if (first->size() < screens::kMinPasswordLength || first->size() > screens::kMaxPasswordLength) {
    records::wipe_secret(*first);
    fail("a password has " + std::to_string(screens::kMinPasswordLength) + " to " +
         std::to_string(screens::kMaxPasswordLength) + " characters");
    return std::nullopt;
  }
  // Only typed input is asked for twice; from a pipe, one line is enough.
  if (door::secret_input_is_terminal()) {
    std::optional<std::string> again = door::read_secret_line("Once more: ");
    // An end of input at the second prompt counts as a mismatch.
    const bool same = again && *again == *first;
    if (again) records::wipe_secret(*again);
    if (!same) {
      records::wipe_secret(*first);
      fail("the two passwords did not match; nothing was changed");
      return std::nullopt;
    }
  }
  // The clear text now belongs to the caller, who must wipe it once it is hashed; the refusals
  // above have already wiped theirs.
  return first;
}

int reset_password(const std::filesystem::path& dir, const std::string& name) {
  records::CredentialFile accounts(dir / records::kAccountsFile);
  const std::optional<records::Credential> account = accounts.find(name);
  if (!account) {
    return fail("no caller named \"" + name + "\" in " + std::string(records::kAccountsFile));
  }
  std::optional<std::string> password = new_password("\"" + account->name + "\"");
  if (!password) return 1;
  const std::string hash = records::hash_password(*password);
  records::wipe_secret(*password);
  // set_hash looks the name up again under the lock, since the account may have been removed while
  // the password was typed.
  if (!accounts.set_hash(account->name, hash)) return fail("the account went away meanwhile");
  std::fprintf(stderr, "pinvale: new password set for \"%s\"\n", account->name.c_str());
  return 0;
}

// Adds a board that may send callers over RLogin, or gives a known one a new password.
int add_board(const std::filesystem::path& dir, const std::string& tag) {
  if (!records::valid_board_tag(tag)) {
    return fail("a board tag has 1 to " + std::to_string(records::kMaxBoardTag) +
                " letters, digits, '-' or '_'");
  }
  records::CredentialFile boards(dir / records::kBoardsFile);
  const std::optional<records::Credential> known = boards.find(tag);
  std::optional<std::string> password =
      new_password("board \"" + (known ? known->name : tag) + "\"");
  if (!password) return 1;
  const std::string hash = records::hash_password(*password);
  records::wipe_secret(*password);
  // If a known board was removed meanwhile, set_hash returns false and control falls through to
  // add, which writes it as a new one. add in turn refuses only a tag that has appeared since the
  // lookup.
  if (known && boards.set_hash(known->name, hash)) {
    std::fprintf(stderr, "pinvale: board \"%s\" has a new password\n", known->name.c_str());
    return 0;
  }
  if (!boards.add(tag, hash)) return fail("board \"" + tag + "\" was added meanwhile");
  std::fprintf(stderr, "pinvale: board \"%s\" added to %s\n", tag.c_str(), records::kBoardsFile);
  return 0;
}

// Reads the caller's public key (a line of their .pub file) from standard input and lets the
// account sign in over SSH with it.
int add_ssh_key(const std::filesystem::path& dir, const std::string& name) {
  records::CredentialFile accounts(dir / records::kAccountsFile);
  const std::optional<records::Credential> account = accounts.find(name);
  if (!account) {
    return fail("no caller named \"" + name + "\" in " + std::string(records::kAccountsFile) +
                ": the caller signs up first");
  }
  std::string line;
  std::optional<records::PublicKey> key;
  // Empty lines and '#' lines are skipped and the first other line decides: if it is no key, later
  // lines are not tried.
  while (!key && std::getline(std::cin, line)) {
    if (line.empty() || line[0] == '#') continue;
    key = records::parse_public_key(line);
    if (!key) break;
  }
  if (!key || !ssh::valid_public_key(key->type, key->base64)) {
    return fail(
        "standard input holds no public key (give the caller's .pub file: "
        "pinvale --add-ssh-key NAME < id_ed25519.pub)");
  }
  // The stored spelling of the name goes into the key file, not the one given on the command line.
  key->name = account->name;
  if (!records::PublicKeyFile(dir / records::kPublicKeysFile).add(*key)) {
    std::fprintf(stderr, "pinvale: \"%s\" has that key already\n", account->name.c_str());
    // A key that is already there counts as done, so the exit code is 0.
    return 0;
  }
  std::fprintf(stderr, "pinvale: %s key added for \"%s\" to %s\n", key->type.c_str(),
               account->name.c_str(), records::kPublicKeysFile);
  return 0;
}

// The fingerprint callers' ssh shows for this server, to tell them or to compare.
int ssh_fingerprint(const std::filesystem::path& dir) {
  const ssh::HostKey key = ssh::read_host_key(dir.empty() ? "." : dir);
  // The only result sent to standard output, so a script can capture the fingerprint by itself.
  std::printf("%s\n", key.fingerprint.c_str());
  return 0;
}

}  // namespace

int run_account_command(const AppOptions& options, const std::filesystem::path& dir) {
  try {
    switch (options.account_command) {
      case AccountCommand::ResetPassword:
        return reset_password(dir, options.account_name);
      case AccountCommand::AddBoard:
        return add_board(dir, options.account_name);
      case AccountCommand::AddSshKey:
        return add_ssh_key(dir, options.account_name);
      case AccountCommand::SshFingerprint:
        return ssh_fingerprint(dir);
      case AccountCommand::None:
        break;
    }
    return 0;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace app
