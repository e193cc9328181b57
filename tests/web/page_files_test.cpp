// What the web front door answers by path: the page's files by their exact names only, the
// standings, the door's WebSocket; nothing else, whatever the path's shape.
#include "web/page_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A nullopt route marks a path that must be refused. The file stays "" for standings and door
// rows, matching the empty view route_for leaves in their Target.
struct RouteCase {
  const char* path;
  std::optional<web::Route> route;
  const char* file = "";
};

TEST(PageFiles, RoutesOnlyTheExactNamesOfWhatIsServed) {
  using web::Route;
  const RouteCase cases[] = {
      {"/", Route::File, "index.html"},
      {"/index.html", Route::File, "index.html"},
      {"/xterm.js", Route::File, "xterm.js"},
      {"/xterm.js?v=6.0.0", Route::File, "xterm.js"},
      {"/pinvale.css#top", Route::File, "pinvale.css"},
      {"/LICENSE.xterm.txt", Route::File, "LICENSE.xterm.txt"},
      {"/standings", Route::Standings},
      {"/standings?month=2025-09", Route::Standings},
      {"/standings.json", Route::StandingsJson},
      {"/door", Route::Door},
      {"", std::nullopt},
      {"xterm.js", std::nullopt},
      {"//xterm.js", std::nullopt},
      {"/./xterm.js", std::nullopt},
      {"/../xterm.js", std::nullopt},
      {"/%2e%2e/etc/passwd", std::nullopt},
      {"/xterm.js/", std::nullopt},
      {"/XTERM.JS", std::nullopt},
      {"/standings/", std::nullopt},
      {"/node_modules/@xterm/xterm/lib/xterm.js", std::nullopt},
      {"/CMakeLists.txt", std::nullopt},
      {"/xterm.js.map", std::nullopt},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<web::Target> target = web::route_for(c.path);
    // This must be an ASSERT: it stops the test when only one side has a value, so past the
    // continue below both optionals are known to be set and can be dereferenced.
    ASSERT_EQ(target.has_value(), c.route.has_value());
    if (!target) continue;
    EXPECT_EQ(target->route, *c.route);
    // Target::file is a string_view, so this compares characters, not pointers.
    EXPECT_EQ(target->file, c.file);
  }
}

TEST(PageFiles, EveryFileHasATypeWithItsCharacterSet) {
  for (std::size_t i = 0; i < web::kPageFileCount; ++i) {
    const web::PageFile& page = web::kPageFiles[i];
    SCOPED_TRACE(std::string(page.file));
    EXPECT_NE(page.mime_type.find("charset=utf-8"), std::string_view::npos);
    // The dereference relies on every listed path being routable. route_for searches this same
    // table after cutting at ? or #, so a path added here must contain neither.
    EXPECT_EQ(web::route_for(page.path)->file, page.file);
  }
}

}  // namespace
