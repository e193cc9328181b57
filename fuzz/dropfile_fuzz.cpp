// Drop-file parsing of any text under any of the names boards use. Whatever the text, the parse
// either gives data the door can trust (clean names, a node and a time left in range) or an
// error that names the file; it never crashes.
#include <cstdint>
#include <string>
#include <variant>

#include "door/dropfile.h"
#include "fuzz/fuzz_support.h"

namespace {

// The first input byte picks the name the text arrives under.
constexpr const char* kNames[] = {
    "DOOR32.SYS",   "door32.sys",    "DOOR.SYS",    "door.sys",
    "DORINFO1.DEF", "dorinfo12.def", "DORINFO.DEF", "DOORDROP.INI",
    "DROPFILE.INI", "BBSDEV.DRP",    "drop.txt",    "/bbs/node1/DOOR.SYS",
};

bool clean(const std::string& name) {
  if (name.size() > door::kCleanNameLength) return false;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return false;
  }
  return (name.empty() || name.back() != ' ') && door::clean_name(name) == name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::ByteReader in(data, size);
  const char* name = kNames[in.byte() % std::size(kNames)];
  const std::string_view text = in.rest();

  const auto parsed = door::parse_drop_text(name, text);
  if (const auto* drop = std::get_if<door::DropData>(&parsed)) {
    FUZZ_CHECK(clean(drop->alias));
    FUZZ_CHECK(clean(drop->real_name));
    FUZZ_CHECK(drop->node >= 1 && drop->node <= door::kMaxDropNode);
    FUZZ_CHECK(drop->time_left_seconds >= door::kMinTimeLeftSeconds &&
               drop->time_left_seconds <= door::kMaxTimeLeftSeconds);
  } else {
    const auto& error = std::get<door::DropFileError>(parsed);
    FUZZ_CHECK(error.file == name);
    FUZZ_CHECK(!error.message.empty());
    FUZZ_CHECK(error.line >= 0);
    FUZZ_CHECK(error.describe().rfind(name, 0) == 0);
  }

  // Cleaning any text gives a clean name, and cleaning it again changes nothing.
  const std::string cleaned = door::clean_name(text);
  FUZZ_CHECK(clean(cleaned));
  return 0;
}
