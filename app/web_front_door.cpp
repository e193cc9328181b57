#include "app/web_front_door.h"

#include <sstream>

#include "app/maint_commands.h"
#include "app/maintenance.h"
#include "web/page_files.h"

namespace app {
namespace {

// A page opens a few connections at once for its files besides the one its WebSocket stays
// on; they close within seconds. The listener lets in this many beyond the callers.
constexpr int kPageConnections = 16;

// The tables as the data files hold them at this moment: every request reads them afresh.
ExportData export_data_now(const std::filesystem::path& data_dir) {
  std::ostringstream unused;
  const MaintenanceContext ctx{data_dir, system_local_time(), unused, unused};
  return gather_export(ctx);
}

}  // namespace

std::string WebFrontDoor::prepare(const door::Options& options, std::FILE* log) {
  data_dir_ = options.data_dir.value_or("");
  settings_.page_dir = web::page_directory();
  const std::vector<std::string> missing = web::missing_page_files(settings_.page_dir);
  if (!missing.empty()) {
    std::string names;
    for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
    return "--web: the web page's files are not all in " + settings_.page_dir.string() +
           " (missing " + names +
           "): build with xterm.js in www/node_modules (npm ci in www/) "
           "and install with cmake --install";
  }
  if (options.tls_cert) {
    if (const std::optional<std::string> error =
            web::check_tls_files(*options.tls_cert, *options.tls_key)) {
      return "--web: " + *error;
    }
    settings_.tls_cert = *options.tls_cert;
    settings_.tls_key = *options.tls_key;
  }
  slots_ = std::make_unique<door::CallerSlots>(options.max_callers);
  settings_.slots = slots_.get();
  settings_.standings = this;
  settings_.log = log;
  std::fprintf(log, "pinvale: the web page is %s, %s\n",
               options.tls_cert ? "on HTTPS" : "on plain HTTP",
               options.tls_cert || options.web->host != "127.0.0.1"
                   ? "open to every caller who can reach the address"
                   : "for this machine only (name an address, or give --tls-cert and "
                     "--tls-key, to take callers from elsewhere)");
  std::fflush(log);
  return {};
}

int WebFrontDoor::connections_at_once(const door::Options& options) const {
  return options.max_callers + kPageConnections;
}

int WebFrontDoor::take(int connection_fd, int& exit_code) {
  const web::WebOutcome outcome = web::serve_web_connection(connection_fd, settings_);
  exit_code = outcome.exit_code;
  return outcome.door_fd;
}

std::string WebFrontDoor::standings_page() {
  return app::standings_page(export_data_now(data_dir_));
}

std::string WebFrontDoor::standings_json() {
  return export_json(export_data_now(data_dir_), DirectoryMember::LeftOut);
}

}  // namespace app
