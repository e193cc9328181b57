#include "app/account_commands.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "door/secret_prompt.h"
#include "records/accounts.h"
#include "records/password_hash.h"
#include "screens/login.h"

namespace app {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "pinvale: %s\n", message.c_str());
  return 1;
}

// The new password, asked twice at a terminal; empty after telling why not.
std::optional<std::string> NewPassword(const std::string& what) {
  std::optional<std::string> first = door::ReadSecretLine("New password for " + what + ": ");
  if (!first || first->empty()) {
    Fail("no password given");
    return std::nullopt;
  }
  if (first->size() < screens::kMinPasswordLength || first->size() > screens::kMaxPasswordLength) {
    records::WipeSecret(*first);
    Fail("a password has " + std::to_string(screens::kMinPasswordLength) + " to " +
         std::to_string(screens::kMaxPasswordLength) + " characters");
    return std::nullopt;
  }
  if (door::SecretInputIsTerminal()) {
    std::optional<std::string> again = door::ReadSecretLine("Once more: ");
    const bool same = again && *again == *first;
    if (again) records::WipeSecret(*again);
    if (!same) {
      records::WipeSecret(*first);
      Fail("the two passwords did not match; nothing was changed");
      return std::nullopt;
    }
  }
  return first;
}

int ResetPassword(const std::string& name) {
  records::CredentialFile accounts(records::kAccountsFile);
  const std::optional<records::Credential> account = accounts.Find(name);
  if (!account) {
    return Fail("no caller named \"" + name + "\" in " + std::string(records::kAccountsFile));
  }
  std::optional<std::string> password = NewPassword("\"" + account->name + "\"");
  if (!password) return 1;
  const std::string hash = records::HashPassword(*password);
  records::WipeSecret(*password);
  if (!accounts.SetHash(account->name, hash)) return Fail("the account went away meanwhile");
  std::fprintf(stderr, "pinvale: new password set for \"%s\"\n", account->name.c_str());
  return 0;
}

// Adds a board that may send callers over RLogin, or gives a known one a new password.
int AddBoard(const std::string& tag) {
  if (!records::ValidBoardTag(tag)) {
    return Fail("a board tag has 1 to " + std::to_string(records::kMaxBoardTag) +
                " letters, digits, '-' or '_'");
  }
  records::CredentialFile boards(records::kBoardsFile);
  const std::optional<records::Credential> known = boards.Find(tag);
  std::optional<std::string> password =
      NewPassword("board \"" + (known ? known->name : tag) + "\"");
  if (!password) return 1;
  const std::string hash = records::HashPassword(*password);
  records::WipeSecret(*password);
  if (known && boards.SetHash(known->name, hash)) {
    std::fprintf(stderr, "pinvale: board \"%s\" has a new password\n", known->name.c_str());
    return 0;
  }
  if (!boards.Add(tag, hash)) return Fail("board \"" + tag + "\" was added meanwhile");
  std::fprintf(stderr, "pinvale: board \"%s\" added to %s\n", tag.c_str(), records::kBoardsFile);
  return 0;
}

}  // namespace

int RunAccountCommand(const door::Options& options) {
  try {
    switch (options.account_command) {
      case door::AccountCommand::ResetPassword:
        return ResetPassword(options.account_name);
      case door::AccountCommand::AddBoard:
        return AddBoard(options.account_name);
      case door::AccountCommand::None:
        break;
    }
    return 0;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

}  // namespace app
