#include "app/sign_in.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "door/dropfile.h"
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

void Refuse(screens::Context& ctx, const door::RloginUser& user, const std::string& why) {
  const std::string tag = records::ValidBoardTag(user.tag) ? user.tag : "?";
  std::fprintf(stderr, "pinvale: RLogin caller \"%s\" of board \"%s\" refused: %s\n",
               screens::DisplayName(door::CleanName(user.name)).c_str(), tag.c_str(), why.c_str());
  std::fflush(stderr);
  door::Door& door = ctx.door;
  door.SetAttr(0x0C);
  door.WriteText("\r\n" + std::string(kRefused) + "\r\n");
  door.SetAttr(0x07);
  door.Pause(kRefusalPauseMs);
}

bool SignInFromBoard(screens::Context& ctx, const door::RloginUser& user) {
  records::CredentialFile boards(ctx.DataFile(records::kBoardsFile));
  std::optional<records::Credential> board;
  if (records::ValidBoardTag(user.tag)) board = boards.Find(user.tag);
  if (!board) {
    Refuse(ctx, user, "no such board tag in " + std::string(records::kBoardsFile));
    return false;
  }
  std::string password = user.password;
  const bool right = records::PasswordMatches(board->hash, password);
  records::WipeSecret(password);
  if (!right) {
    Refuse(ctx, user, "wrong board password");
    return false;
  }
  const std::string name = door::CleanName(user.name);
  if (name.empty()) {
    Refuse(ctx, user, "no caller name after the tag");
    return false;
  }
  const std::string player = records::BoardPlayerName(name, board->name);
  ctx.door.DropInfo.Alias = player;
  ctx.door.DropInfo.RealName = player;
  return true;
}

}  // namespace

bool SignIn(screens::Context& ctx, const door::Options& options,
            const std::optional<door::RloginUser>& rlogin) {
  if (rlogin) return SignInFromBoard(ctx, *rlogin);
  if (!options.serve && !options.inetd) return true;
  const std::optional<std::string> name =
      screens::LogIn(ctx, [] { return static_cast<int64_t>(std::time(nullptr)); });
  if (!name) return false;
  ctx.door.DropInfo.Alias = *name;
  ctx.door.DropInfo.RealName = *name;
  return true;
}

}  // namespace app
