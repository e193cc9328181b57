#include "app/sign_in.h"

#include <ctime>
#include <optional>
#include <string>

#include "door/dropfile.h"
#include "door/open_door.h"
#include "records/accounts.h"
#include "records/password_hash.h"
#include "screens/login.h"

namespace app {
namespace {

// A refused board's caller is not told which of tag or password was wrong; the sysop's log is.
constexpr const char* kRefused =
    "This board may not send callers here (unknown board, or a wrong password). "
    "Please tell its sysop.";
// Each refusal takes this long, so guessing a board's password over many connections is slow.
constexpr int kRefusalPauseMs = 2000;

void refuse(screens::Context& ctx, const door::RloginUser& user, const std::string& why) {
  const std::string tag = records::valid_board_tag(user.tag) ? user.tag : "?";
  door::write_error_line("pinvale: RLogin caller \"" +
                         screens::display_name(door::clean_name(user.name)) + "\" of board \"" +
                         tag + "\" refused: " + why);
  door::Door& door = ctx.door;
  door.SetAttr(0x0C);
  door.WriteText("\r\n");
  for (const std::string& line : screens::wrap_words(kRefused, door::kScreenColumns - 1)) {
    door.WriteText(line + "\r\n");
  }
  door.SetAttr(0x07);
  door.pause(kRefusalPauseMs);
}

bool sign_in_from_board(screens::Context& ctx, const door::RloginUser& user) {
  records::CredentialFile boards(ctx.data_file(records::kBoardsFile));
  std::optional<records::Credential> board;
  if (records::valid_board_tag(user.tag)) board = boards.find(user.tag);
  if (!board) {
    refuse(ctx, user, "no such board tag in " + std::string(records::kBoardsFile));
    return false;
  }
  std::string password = user.password;
  const bool right = records::password_matches(board->hash, password);
  records::wipe_secret(password);
  if (!right) {
    refuse(ctx, user, "wrong board password");
    return false;
  }
  const std::string name = door::clean_name(user.name);
  if (name.empty()) {
    refuse(ctx, user, "no caller name after the tag");
    return false;
  }
  const std::string player = records::board_player_name(name, board->name);
  ctx.door.DropInfo.Alias = player;
  ctx.door.DropInfo.RealName = player;
  return true;
}

}  // namespace

bool sign_in(screens::Context& ctx, const door::Options& options,
             const std::optional<door::RloginUser>& rlogin) {
  if (rlogin) return sign_in_from_board(ctx, *rlogin);
  if (!door::is_server_mode(options)) return true;
  ctx.door.set_signing_in(true);
  const std::optional<std::string> name =
      screens::log_in(ctx, [] { return static_cast<int64_t>(std::time(nullptr)); });
  ctx.door.set_signing_in(false);
  if (!name) return false;
  ctx.door.DropInfo.Alias = *name;
  ctx.door.DropInfo.RealName = *name;
  return true;
}

}  // namespace app
