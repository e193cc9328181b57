// The public keys file (pnvlsshk.dat), which a sysop may edit by hand, and the .pub line that
// --add-ssh-key reads: any text parses; every key taken holds only the characters its fields
// allow, and written back as the file writes it, reads the same again.
#include <cstdint>
#include <string>

#include "accounts/accounts.h"
#include "fuzz/fuzz_support.h"

namespace {

bool only(const std::string& text, bool (*allowed)(char)) {
  for (const char c : text) {
    if (!allowed(c)) return false;
  }
  return true;
}

bool printable(char c) { return c >= 0x20 && c < 0x7F; }
bool no_space(char c) { return printable(c) && c != ' '; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const records::PublicKey& key : records::parse_public_keys(text)) {
    FUZZ_CHECK(!key.name.empty() && only(key.name, printable));
    FUZZ_CHECK(!key.type.empty() && only(key.type, no_space));
    FUZZ_CHECK(!key.base64.empty() && only(key.base64, no_space));
    FUZZ_CHECK(only(key.comment, printable));
    std::string line = key.name + "\t" + key.type + " " + key.base64;
    if (!key.comment.empty()) line += " " + key.comment;
    const auto again = records::parse_public_keys(line);
    FUZZ_CHECK(again.size() == 1);
    FUZZ_CHECK(again[0].name == key.name && again[0].type == key.type);
    FUZZ_CHECK(again[0].base64 == key.base64 && again[0].comment == key.comment);
  }
  if (const auto key = records::parse_public_key(text)) {
    FUZZ_CHECK(key->name.empty());
    FUZZ_CHECK(!key->type.empty() && !key->base64.empty());
  }
  return 0;
}
