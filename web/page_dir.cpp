/*
 * Finds the page directory from the running executable's location and checks a directory against
 * the kPageFiles table. Filesystem queries take an error_code, so a failed lookup counts as absent
 * instead of throwing.
 */
#include <system_error>

#include "web/page_files.h"

namespace web {

std::filesystem::path page_directory() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path bin =
      error ? std::filesystem::current_path(error) : program.parent_path();
  std::filesystem::path beside = bin / "share" / "pinvale" / "web";
  if (std::filesystem::is_directory(beside, error)) return beside;
  // Normalizing is purely textual: /usr/bin gives /usr/share/pinvale/web, whether or not that
  // exists.
  return (bin / ".." / "share" / "pinvale" / "web").lexically_normal();
}

std::vector<std::string> missing_page_files(const std::filesystem::path& dir) {
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < kPageFileCount; ++i) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(dir / std::string(kPageFiles[i].file), error)) {
      missing.emplace_back(kPageFiles[i].file);
    }
  }
  return missing;
}

}  // namespace web
