// The site value: parse_site_value over any text, and LoadSiteValue over a "strikes.cfg" holding
// that text. A value read is the number the text starts with; a file without one is replaced by
// a fresh value in range, which is then what the file holds.
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/site_value.h"
#include "fuzz/fuzz_support.h"
#include "records/site_value.h"

namespace {

namespace fs = std::filesystem;

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int32_t value = engine::parse_site_value(text);
  if (value != 0) {
    // The text starts (after blanks) with exactly this number, which ends at a blank, a Ctrl-Z
    // or the end of the text.
    std::size_t i = 0;
    while (i < text.size() && blank(text[i])) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    int32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), parsed);
    FUZZ_CHECK(error == std::errc() && parsed == value);
    FUZZ_CHECK(end == text.data() + text.size() || blank(*end) || *end == '\x1a');
  }

  const fs::path dir = fuzz::scratch_directory() / "site";
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    std::ofstream out(dir / "strikes.cfg", std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  const int32_t loaded = records::LoadSiteValue(dir, engine::TimeOfDay{1, 2, 3, 4});
  if (value != 0) {
    FUZZ_CHECK(loaded == value);
    FUZZ_CHECK(read_all(dir / "strikes.cfg") == text);  // a good file is never touched
  } else {
    FUZZ_CHECK(loaded >= 10000 && loaded <= 99998);
    FUZZ_CHECK(engine::parse_site_value(read_all(dir / "strikes.cfg")) == loaded);
  }
  return 0;
}
