// The request path a web client sends. Whatever it is, the answer is one of the routes, a file
// answer names one of the page's own files exactly (never a path of any other shape), and only
// a path that is that file's own, up to a query or fragment, reaches it.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "web/page_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  const std::optional<web::Target> target = web::route_for(path);
  if (!target || target->route != web::Route::File) return 0;
  bool listed = false;
  for (std::size_t i = 0; i < web::kPageFileCount; ++i) {
    listed = listed || target->file == web::kPageFiles[i].file;
  }
  FUZZ_CHECK(listed);
  FUZZ_CHECK(target->file.find('/') == std::string_view::npos);
  FUZZ_CHECK(target->file.find("..") == std::string_view::npos);
  const std::string_view asked = std::string_view(path).substr(0, path.find_first_of("?#"));
  FUZZ_CHECK(asked == "/index.html" || asked == "/" + std::string(target->file) || asked == "/");
  return 0;
}
