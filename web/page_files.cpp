/*
 * Maps a request path to a Target by exact, case-sensitive comparison, first with the fixed routes
 * and then with the file table. The views in a File target point at string literals, so they
 * outlive the request.
 */
#include "web/page_files.h"

#include <iterator>

namespace web {

const PageFile kPageFiles[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/pinvale.js", "pinvale.js", "text/javascript; charset=utf-8"},
    {"/pinvale.css", "pinvale.css", "text/css; charset=utf-8"},
    {"/xterm.js", "xterm.js", "text/javascript; charset=utf-8"},
    {"/xterm.css", "xterm.css", "text/css; charset=utf-8"},
    {"/LICENSE.xterm.txt", "LICENSE.xterm.txt", "text/plain; charset=utf-8"},
};
const std::size_t kPageFileCount = std::size(kPageFiles);

std::optional<Target> route_for(std::string_view request_path) {
  // Without a ? or #, end is npos and substr keeps the whole path; "/xterm.js?v=6.0.0" becomes
  // "/xterm.js".
  const std::size_t end = request_path.find_first_of("?#");
  const std::string_view path = request_path.substr(0, end);
  if (path == "/standings") return Target{Route::Standings, {}, {}};
  if (path == "/standings.json") return Target{Route::StandingsJson, {}, {}};
  if (path == kDoorPath) return Target{Route::Door, {}, {}};
  for (const PageFile& page : kPageFiles) {
    if (path == page.path) return Target{Route::File, page.file, page.mime_type};
  }
  // This alias reads entry 0, so "/" must stay first in kPageFiles.
  if (path == "/index.html")
    return Target{Route::File, kPageFiles[0].file, kPageFiles[0].mime_type};
  return std::nullopt;
}

}  // namespace web
