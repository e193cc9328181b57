// The program's side of --web: the checks before it listens, the standings the web front door
// serves (read from the data directory at each request), and each connection handed to the web
// server.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "door/caller_slots.h"
#include "door/options.h"
#include "web/web_server.h"

namespace app {

class WebFrontDoor : public web::StandingsSource {
 public:
  // In the listening process, before it listens: an error line when it cannot serve (the page's
  // files missing, a certificate that cannot be used), else empty; the start-up line on `log`.
  std::string prepare(const door::Options& options, std::FILE* log);
  // How many connections the listener lets in at once: a page opens a few for its files.
  int connections_at_once(const door::Options& options) const;
  // In a connection's process, which owns connection_fd: the descriptor a door session speaks
  // to, or -1 when this process is done and exits with exit_code.
  int take(int connection_fd, int& exit_code);

  std::string standings_page() override;
  std::string standings_json() override;

 private:
  std::filesystem::path data_dir_;
  web::WebSettings settings_;
  std::unique_ptr<door::CallerSlots> slots_;
};

}  // namespace app
