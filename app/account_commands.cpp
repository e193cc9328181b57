/*
 * Sets the password of one caller or one board from the command line, writing the messages to
 * stderr. run_account_command picks the command by options.account_command and turns a
 * std::exception into exit code 1. Both commands take the same path: look the name up in a
 * CredentialFile under dir, get a password from new_password, hash it, wipe the plain text, then
 * store the hash. The file can change while the sysop is typing, so the result of the store is
 * checked as well as the lookup.
 */
#include "app/account_commands.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "door/secret_prompt.h"
#include "records/accounts.h"
#include "records/password_hash.h"
#include "screens/login.h"

namespace app {
namespace {

// Returns 1, so that a command can print its message and end with that exit code in one statement.
int fail(const std::string& message) {
  std::fprintf(stderr, "pinvale: %s\n", message.c_str());
  return 1;
}

// The new password, asked twice at a terminal; empty after telling why not.
std::optional<std::string> new_password(const std::string& what) {
  // The caller owns the returned text and has to wipe it once it is hashed; the rejected passwords
  // are wiped here.
  std::optional<std::string> first = door::read_secret_line("New password for " + what + ": ");
  if (!first || first->empty()) {
    fail("no password given");
    return std::nullopt;
  }
  // Both limits are allowed lengths. They are the login screen's own constants, so the two agree
  // on what can be typed there.
  if (first->size() < screens::kMinPasswordLength || first->size() > screens::kMaxPasswordLength) {
    records::wipe_secret(*first);
    fail("a password has " + std::to_string(screens::kMinPasswordLength) + " to " +
         std::to_string(screens::kMaxPasswordLength) + " characters");
    return std::nullopt;
  }
  // Input that is no terminal, such as a pipe, is read once, so a script supplies one line.
  if (door::secret_input_is_terminal()) {
    std::optional<std::string> again = door::read_secret_line("Once more: ");
    // No second line counts as a mismatch, since same is false when again is empty.
    const bool same = again && *again == *first;
    if (again) records::wipe_secret(*again);
    if (!same) {
      records::wipe_secret(*first);
      fail("the two passwords did not match; nothing was changed");
      return std::nullopt;
    }
  }
  return first;
}

int reset_password(const std::filesystem::path& dir, const std::string& name) {
  records::CredentialFile accounts(dir / records::kAccountsFile);
  // Looked up before the prompt, so an unknown name fails without a password being typed. From
  // here on the name as stored is used.
  const std::optional<records::Credential> account = accounts.find(name);
  if (!account) {
    return fail("no caller named \"" + name + "\" in " + std::string(records::kAccountsFile));
  }
  std::optional<std::string> password = new_password("\"" + account->name + "\"");
  if (!password) return 1;
  const std::string hash = records::hash_password(*password);
  records::wipe_secret(*password);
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
  // When the known board vanished during the prompt, set_hash fails and the code goes on to add it
  // under the typed tag.
  if (known && boards.set_hash(known->name, hash)) {
    std::fprintf(stderr, "pinvale: board \"%s\" has a new password\n", known->name.c_str());
    return 0;
  }
  if (!boards.add(tag, hash)) return fail("board \"" + tag + "\" was added meanwhile");
  std::fprintf(stderr, "pinvale: board \"%s\" added to %s\n", tag.c_str(), records::kBoardsFile);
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
      case AccountCommand::None:
        break;
    }
    return 0;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace app
