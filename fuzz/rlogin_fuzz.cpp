// The RLogin handshake a board (or anyone reaching the port) sends first. Whatever comes in, the
// parser settles within the field limits, a finished handshake has no NUL in any field and a tag
// only when the server user starts with one, and a refusal is one line that repeats nothing that
// was sent.
#include <cstdint>
#include <string>

#include "door/rlogin.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  door::RloginHandshake handshake;
  std::size_t fed = 0;
  while (fed < size && handshake.state() == door::RloginHandshake::State::Reading) {
    handshake.feed(data[fed++]);
  }
  // Three fields and four NULs at most before it settles.
  FUZZ_CHECK(fed <= 3 * door::RloginHandshake::kMaxField + 5);
  switch (handshake.state()) {
    case door::RloginHandshake::State::Done: {
      const door::RloginUser& user = handshake.user();
      // No tag: the whole server user is the name (a board not set up for this door).
      FUZZ_CHECK(!user.tag.empty() || user.name.rfind('[', 0) != 0 || user.name.find(']') == 1 ||
                 user.name.find(']') == std::string::npos);
      for (const std::string* field : {&user.password, &user.tag, &user.name, &user.terminal}) {
        FUZZ_CHECK(field->size() <= door::RloginHandshake::kMaxField);
        FUZZ_CHECK(field->find('\0') == std::string::npos);
      }
      FUZZ_CHECK(user.tag.find(']') == std::string::npos);
      break;
    }
    case door::RloginHandshake::State::Bad:
      FUZZ_CHECK(!handshake.error().empty());
      FUZZ_CHECK(handshake.error().find('\n') == std::string::npos);
      FUZZ_CHECK(handshake.error().find('\0') == std::string::npos);
      break;
    case door::RloginHandshake::State::Reading:
      FUZZ_CHECK(fed == size);
      break;
  }
  return 0;
}
