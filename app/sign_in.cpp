#include "app/sign_in.h"

#include <ctime>
#include <optional>
#include <string>

#include "screens/login.h"

namespace app {

bool SignIn(screens::Context& ctx, const door::Options& options) {
  if (!options.serve && !options.inetd) return true;
  const std::optional<std::string> name =
      screens::LogIn(ctx, [] { return static_cast<int64_t>(std::time(nullptr)); });
  if (!name) return false;
  ctx.door.DropInfo.Alias = *name;
  ctx.door.DropInfo.RealName = *name;
  return true;
}

}  // namespace app
