// The password files' lines (pnvlacct.dat, boards.cfg), which a sysop edits by hand and a crash
// or a bad copy can damage: any text parses, writing it back keeps every line, and what is
// written back reads the same again.
#include <cstdint>
#include <string>

#include "accounts/accounts.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto lines = records::parse_credentials(text);
  const std::string written = records::format_credentials(lines);
  const auto again = records::parse_credentials(written);
  FUZZ_CHECK(again.size() == lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    FUZZ_CHECK(again[i].entry.has_value() == lines[i].entry.has_value());
    if (!lines[i].entry) continue;
    FUZZ_CHECK(again[i].entry->name == lines[i].entry->name);
    FUZZ_CHECK(again[i].entry->hash == lines[i].entry->hash);
    FUZZ_CHECK(again[i].entry->failures == lines[i].entry->failures);
    FUZZ_CHECK(again[i].entry->locked_until_ms == lines[i].entry->locked_until_ms);
  }
  FUZZ_CHECK(records::format_credentials(again) == written);
  return 0;
}
