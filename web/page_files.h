// What the web front door answers, by request path: the page's own files (a fixed list of names
// in one directory, so no path a client sends can reach another file), the standings, and the
// WebSocket that carries a door session. Pure: no file is opened here.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace web {

enum class Route {
  File,           // one of the page's files, `file` in the page directory
  Standings,      // the month's standings as a web page
  StandingsJson,  // the same as the JSON export's document
  Door,           // the WebSocket of a door session (an upgrade request only)
};

struct Target {
  Route route = Route::File;
  std::string_view file;       // for File: the name in the page directory
  std::string_view mime_type;  // for File
};

// The path of a request ("/", "/xterm.js?v=6", "/standings"), up to any query or fragment.
// Empty for every other path: dot segments, percent escapes, doubled slashes and unknown names
// are not served.
std::optional<Target> route_for(std::string_view request_path);

// The page's files as installed, for checks that each is in place.
struct PageFile {
  std::string_view path;  // as requested ("/" for the page itself)
  std::string_view file;
  std::string_view mime_type;
};
extern const PageFile kPageFiles[];
extern const std::size_t kPageFileCount;

// Where the page's files are: share/pinvale/web beside the program (the build tree), else under
// its installation prefix (bin/../share/pinvale/web), which is also the answer when neither is.
std::filesystem::path page_directory();
// The names of the page's files that dir lacks.
std::vector<std::string> missing_page_files(const std::filesystem::path& dir);

// The WebSocket path the page connects to, and the subprotocol both sides name.
inline constexpr std::string_view kDoorPath = "/door";
inline constexpr const char* kDoorProtocol = "pinvale-door";

}  // namespace web
