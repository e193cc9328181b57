#include "app/sign_in.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "accounts/accounts.h"
#include "accounts/password_hash.h"
#include "door/dropfile.h"
#include "door/open_door.h"
#include "screens/login.h"
#include "screens/palette.h"

namespace app {
namespace {

// The longest a caller may take to sign in (the rest of the call's time is the game's).
constexpr int64_t kSignInSeconds = 120;

// A refused board's caller is not told which of tag or password was wrong; the sysop's log is.
constexpr const char* kRefused =
    "This board may not send callers here (unknown board, or a wrong password). "
    "Please tell its sysop.";
// A board sent a caller without "[tag]name": its RLogin door is not set up for this one.
constexpr const char* kNoTag =
    "This board is not set up to send callers to this game. Please tell its sysop.";
// Its caller's name holds "@", which would read as the caller of another board here.
constexpr const char* kAtInName =
    "Your name holds \"@\", which a name here cannot hold. Please tell your sysop.";
// A refusal is shown only this long after the check, so guessing a board's password takes that
// long a guess however the connection ends; then it stays on the screen a moment.
constexpr int kVerdictPauseMs = 2000;
constexpr int kRefusalShownMs = 1000;

// A refusal in red, broken between words to fit the screen, left there a moment.
void show_refusal(door::Door& door, const std::string& told) {
  door.SetAttr(screens::palette::kLightRed);
  door.WriteText("\r\n");
  for (const std::string& line : screens::wrap_words(told, door::kScreenColumns - 1)) {
    door.WriteText(line + "\r\n");
  }
  door.SetAttr(screens::palette::kGrey);
  door.pause(kRefusalShownMs);
}

void refuse(screens::Context& ctx, const door::RloginUser& user, const std::string& why,
            const char* told = kRefused) {
  const std::string tag = records::valid_board_tag(user.tag) ? user.tag : "?";
  door::write_error_line("pinvale: RLogin caller \"" +
                         screens::display_name(door::clean_name(user.name)) + "\" of board \"" +
                         tag + "\" refused: " + why);
  ctx.door.pause(kVerdictPauseMs);
  show_refusal(ctx.door, told);
}

void play_as(screens::Context& ctx, const std::string& name) {
  ctx.door.DropInfo.Alias = name;
  ctx.door.DropInfo.RealName = name;
}

bool sign_in_from_board(screens::Context& ctx, const door::RloginUser& user) {
  if (user.tag.empty()) {
    refuse(ctx, user, "the RLogin server user names no board tag (it should be \"[tag]name\")",
           kNoTag);
    return false;
  }
  records::CredentialFile boards(ctx.data_file(records::kBoardsFile));
  std::optional<records::Credential> board;
  if (records::valid_board_tag(user.tag)) board = boards.find(user.tag);
  // An unknown tag costs the same hash check as a known one, so the time of the refusal does
  // not tell which tags exist.
  std::string password = user.password;
  bool right = false;
  if (board) {
    right = records::password_matches(board->hash, password);
  } else {
    records::spend_one_check(password);
  }
  records::wipe_secret(password);
  if (!board) {
    refuse(ctx, user, "no such board tag in " + std::string(records::kBoardsFile));
    return false;
  }
  if (!right) {
    refuse(ctx, user, "wrong board password");
    return false;
  }
  // Blanks tidied, so that no run of them pushes the board's tag out of a name column.
  const std::string name = records::tidy_blanks(door::clean_name(user.name));
  if (name.empty()) {
    refuse(ctx, user, "no caller name after the tag");
    return false;
  }
  if (name.find('@') != std::string::npos) {
    refuse(ctx, user, "the caller's name holds \"@\"", kAtInName);
    return false;
  }
  play_as(ctx, records::board_player_name(name, board->name));
  return true;
}

bool sign_in_over_ssh(screens::Context& ctx, const ssh::Caller& caller) {
  switch (caller.sign_in) {
    case ssh::SignIn::Account: {
      // The account's name as it was first given, whatever letter case ssh was given.
      const std::optional<records::Credential> account =
          records::CredentialFile(ctx.data_file(records::kAccountsFile)).find(caller.name);
      play_as(ctx, account ? account->name : caller.name);
      return true;
    }
    case ssh::SignIn::NewName:
      if (const std::optional<std::string> made = screens::sign_up_as(ctx, caller.name)) {
        play_as(ctx, *made);
        return true;
      }
      return false;
    case ssh::SignIn::BadName:
      break;
  }
  show_refusal(ctx.door, screens::display_name(door::clean_name(caller.name)) +
                             " cannot be a name here: letters, digits and spaces, no \"@\". "
                             "Call again with another name (ssh NAME@host).");
  return false;
}

}  // namespace

int64_t epoch_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool sign_in(screens::Context& ctx, const door::Options& options,
             const std::optional<door::RloginUser>& rlogin,
             const std::optional<ssh::Caller>& ssh_caller) {
  if (!rlogin && !ssh_caller && !door::is_server_mode(options)) return true;
  // A caller who never signs in must not hold a line for the whole call's time.
  door::Door& door = ctx.door;
  const int64_t call_limit = door.time_limit_seconds();
  door.set_time_limit_seconds(std::min(call_limit, kSignInSeconds));
  door.set_signing_in(true);
  bool signed_in = false;
  if (rlogin) {
    signed_in = sign_in_from_board(ctx, *rlogin);
  } else if (ssh_caller) {
    signed_in = sign_in_over_ssh(ctx, *ssh_caller);
  } else if (const std::optional<std::string> name = screens::log_in(ctx, epoch_ms)) {
    play_as(ctx, *name);
    signed_in = true;
  }
  door.set_signing_in(false);
  door.set_time_limit_seconds(call_limit);
  return signed_in;
}

}  // namespace app
