#include "screens/login.h"

#include <algorithm>
#include <string>

#include "accounts/accounts.h"
#include "accounts/password_hash.h"
#include "screens/palette.h"

namespace screens {
namespace {

constexpr uint8_t kText = palette::kGrey;
constexpr uint8_t kPrompt = palette::kLightCyan;
constexpr uint8_t kField = palette::kWhite;
constexpr uint8_t kWarning = palette::kLightRed;
// A caller waiting for a name's turn looks again this often (another connection's check may end
// sooner than the lock it holds).
constexpr int64_t kLookAgainMs = 200;

// The text on lines of their own, broken between words before the screen's last column.
void say(door::Door& door, uint8_t attr, const std::string& text) {
  for (const std::string& line : wrap_words(text, door::kScreenColumns - 1)) {
    door.SetAttr(attr);
    door.WriteText(line);
    door.SetAttr(kText);
    door.WriteText("\r\n");
  }
}

// A welcome the caller can read before the title takes the screen.
constexpr int kWelcomePauseMs = 1500;

void ask(door::Door& door, const char* prompt) {
  door.SetAttr(kPrompt);
  door.WriteText(prompt);
  door.SetAttr(kText);
}

// Typing that shows nothing at all, not even its length. Enter ends it, Backspace takes back a
// character, Ctrl-Y starts again; arrows and control keys are ignored.
std::string read_secret(door::Door& door) {
  std::string secret;
  for (;;) {
    const char key = door.ReadKey();
    // Tells about the key just read, so it must come after ReadKey; an extended key's code could
    // otherwise pass for a typed character.
    if (door.LastKeyExtended()) continue;
    if (key == 13) break;
    if (key == 8) {
      if (!secret.empty()) secret.pop_back();
      continue;
    }
    if (key == 25) {
      records::wipe_secret(secret);
      continue;
    }
    // Bytes 128 to 255 are negative in a signed char and would fail the test for 32 or more
    // without this cast. Keys past kMaxPasswordLength are dropped without a sign.
    const auto byte = static_cast<unsigned char>(key);
    if (byte >= 32 && byte != 127 && secret.size() < kMaxPasswordLength) secret.push_back(key);
  }
  door.WriteText("\r\n");
  return secret;
}

// The name typed, cleaned; empty to ask again (a name with a character the game cannot show
// is refused with a word).
std::string ask_name(door::Door& door) {
  ask(door, "Name or handle: ");
  std::string typed;
  door.ReadInput("", "", 0, static_cast<int>(door::kCleanNameLength),
                 static_cast<int>(door::kCleanNameLength), kField, typed);
  if (door.typed_unshowable()) {
    say(door, kWarning,
        "That name has a character the game cannot show (it shows the PC character set).");
    return {};
  }
  return door::clean_name(typed);
}

// A password typed, wiped from memory on every way out.
struct TypedSecret {
  std::string text;
  ~TypedSecret() { records::wipe_secret(text); }
};

// A new name: the password twice. The account's name, or nothing when Enter was pressed instead
// (`enter_does` says what that does) or no password was set.
std::optional<std::string> sign_up(door::Door& door, records::CredentialFile& accounts,
                                   const std::string& name, const std::string& enter_does) {
  say(door, kText,
      display_name(name) + " is new here. Choose a password for it (" +
          std::to_string(kMinPasswordLength) + " to " + std::to_string(kMaxPasswordLength) +
          " characters), or press Enter " + enter_does + ".");
  for (int tries = 0; tries < kMaxWrongPasswords; ++tries) {
    ask(door, "New password: ");
    std::string first = read_secret(door);
    if (first.empty()) return std::nullopt;
    if (first.size() < kMinPasswordLength) {
      records::wipe_secret(first);
      say(door, kWarning, "That is too short.");
      continue;
    }
    ask(door, "Once more: ");
    std::string second = read_secret(door);
    const bool same = first == second;
    records::wipe_secret(second);
    if (!same) {
      records::wipe_secret(first);
      say(door, kWarning, "The two did not match.");
      continue;
    }
    const std::string hash = records::hash_password(first);
    records::wipe_secret(first);
    if (!accounts.add(name, hash)) {
      say(door, kWarning, "Someone has just taken that name.");
      return std::nullopt;
    }
    say(door, kPrompt, "Account made. Welcome, " + display_name(name) + "!");
    door.pause(kWelcomePauseMs);
    return name;
  }
  return std::nullopt;
}

void show_sign_in_header(door::Door& door) {
  door.ClearScreen();
  DrawHeader(door);
  door.GotoXY(1, 5);
}

}  // namespace

std::optional<std::string> sign_up_as(Context& ctx, const std::string& name) {
  door::Door& door = ctx.door;
  records::CredentialFile accounts(ctx.data_file(records::kAccountsFile));
  show_sign_in_header(door);
  std::optional<std::string> made = sign_up(door, accounts, name, "to leave");
  if (!made) {
    say(door, kText, "No account was made. Goodbye.");
    door.pause(1500);
  }
  return made;
}

std::optional<std::string> log_in(Context& ctx, const std::function<int64_t()>& epoch_ms) {
  door::Door& door = ctx.door;
  records::CredentialFile accounts(ctx.data_file(records::kAccountsFile));
  show_sign_in_header(door);
  say(door, kText, "Sign in with your name and password. A new name makes a new account.");
  door.WriteText("\r\n");

  int wrong = 0;
  for (;;) {
    std::string name = ask_name(door);
    if (name.empty()) continue;
    // Callers sent by a board play as "name@board"; no account here may look like one.
    if (name.find('@') != std::string::npos) {
      say(door, kWarning, "A name here cannot hold \"@\".");
      continue;
    }
    std::optional<records::Credential> account = accounts.find(name);
    if (!account) {
      // A new name is made without stray blanks, so it cannot list like another; an account
      // made before with them is still found as it was typed.
      name = records::tidy_blanks(name);
      account = accounts.find(name);
    }
    if (!account) {
      if (std::optional<std::string> made = sign_up(door, accounts, name, "to give another name"))
        return made;
      continue;
    }
    while (wrong < kMaxWrongPasswords) {
      ask(door, "Password: ");
      TypedSecret secret{read_secret(door)};
      bool told = false;
      // Every connection trying this name takes its turn: none while a wrong password's lock
      // runs, and one at a time.
      const std::optional<records::PasswordCheck> check = accounts.check_password(
          account->name, secret.text, epoch_ms, [&](int64_t wait_ms, bool after_failures) {
            if (after_failures && !told) {
              say(door, kText, "Wrong passwords were given for this name lately: one moment...");
              told = true;
            }
            door.pause(static_cast<int>(std::min<int64_t>(wait_ms, kLookAgainMs)));
            door.KeyPressed();  // the limits hold while waiting
          });
      if (!check) break;  // the account was removed meanwhile: the name is asked again
      if (check->right) {
        say(door, kPrompt, "Welcome back, " + display_name(check->name) + "!");
        door.pause(kWelcomePauseMs);
        return check->name;
      }
      ++wrong;
      say(door, kWarning, "Wrong password.");
    }
    if (wrong < kMaxWrongPasswords) continue;
    say(door, kWarning, "Too many wrong passwords. Goodbye.");
    door.pause(1500);
    return std::nullopt;
  }
}

}  // namespace screens
