// ReadInput over a whole Door: the caller's bytes arrive in fuzzer-chosen pieces after
// fuzzer-chosen pauses (through the telnet filter when it is on), and every field the door edits
// is checked on a real terminal emulator: the accepted text stands at the field's start, only
// blanks follow it, and nothing lands outside the field.
//
// Input: a flags byte (bit 0 telnet, bit 1 UTF-8 output, bit 2 no echo), then for each field
// four bytes (column, row, width and maximum, mask and allowed set and default), then the
// caller's bytes cut into pieces. The fields are edited one after another until the caller
// hangs up or a limit ends the session.
#include <cstdint>
#include <string>
#include <vector>

#include "door/door.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/terminal.h"

namespace {

constexpr const char* kAllowed[] = {"", "1234567890", "YyNn", "abc "};
constexpr const char* kDefaults[] = {"", "7", "12", "Q"};

struct Field {
  int column = 1;
  int row = 1;
  int width = 0;
  int maximum = 0;
  char mask = 0;
  std::string allowed;
  std::string default_text;
};

Field read_field(fuzz::ByteReader& in) {
  Field f;
  f.width = in.byte() % 41;
  f.maximum = in.byte() % 41;
  // The field and all the text it can hold stay left of column 80, where terminals disagree
  // about the cursor after the last cell.
  const int span = std::max(f.width, f.maximum);
  f.column = 1 + in.byte() % (79 - span);
  const uint8_t choice = in.byte();
  f.row = 1 + choice % 24;
  f.mask = (choice & 0x80) != 0 ? '*' : 0;
  f.allowed = kAllowed[(choice >> 5) & 3];
  f.default_text = kDefaults[(choice >> 3) & 3];
  return f;
}

bool printable(char c) {
  const auto byte = static_cast<uint8_t>(c);
  return byte >= 32 && byte != 127 && byte != 255;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::ByteReader in(data, size);
  const uint8_t flags = in.byte();
  door::DoorConfig config;
  config.telnet = (flags & 1) != 0;
  config.encoding = (flags & 2) != 0 ? door::Encoding::Utf8 : door::Encoding::Cp437;
  config.echo_input = (flags & 4) == 0;
  config.echo_messages_to_stderr = false;
  std::vector<Field> fields;
  for (int i = 0; i < 4; ++i) fields.push_back(read_field(in));

  test_support::Terminal terminal;
  const bool utf8 = config.encoding == door::Encoding::Utf8;
  auto on_write = [&](std::string_view bytes) {
    if (!bytes.empty() && static_cast<uint8_t>(bytes[0]) == 0xFF) {
      FUZZ_CHECK(config.telnet && bytes.size() % 3 == 0);  // telnet answers go to the peer
      return;
    }
    if (utf8) {
      terminal.feed_utf8(bytes);
    } else {
      FUZZ_CHECK(bytes.find('\xFF') == std::string_view::npos);
      terminal.feed(bytes);
    }
  };
  fuzz::ScriptClock clock;
  fuzz::ScriptConnection connection(clock, fuzz::split_into_pieces(in), on_write);
  door::Door door(connection, clock, config, door::TDoorDropInfo{"Fuzz", "Fuzz", 1});

  try {
    for (std::size_t n = 0;; ++n) {
      const Field& f = fields[n % fields.size()];
      door.ClearScreen();
      door.GotoXY(f.column, f.row);
      std::string result = "unset";
      door.ReadInput(f.default_text, f.allowed, f.mask, f.width, f.maximum, 0x1F, result);
      door.flush();
      if (result == f.default_text) continue;  // Esc, or an accepted text equal to it

      // Accepted: at most `maximum` printable characters; what follows the part of the default
      // still standing was typed, so it is allowed.
      FUZZ_CHECK(result.size() <= static_cast<std::size_t>(f.maximum));
      std::size_t kept = 0;
      while (kept < result.size() && kept < f.default_text.size() &&
             result[kept] == f.default_text[kept]) {
        ++kept;
      }
      for (std::size_t i = 0; i < result.size(); ++i) {
        FUZZ_CHECK(printable(result[i]));
        if (i >= kept && !f.allowed.empty()) {
          FUZZ_CHECK(f.allowed.find(result[i]) != std::string::npos);
        }
      }
      if (!config.echo_input) continue;
      const std::string shown = f.mask != 0 ? std::string(result.size(), f.mask) : result;
      const int length = static_cast<int>(shown.size());
      FUZZ_CHECK(terminal.text(f.column, f.row, length) == test_support::cp437_to_utf8(shown));
      for (int i = 0; i < length; ++i) {
        FUZZ_CHECK(terminal.at(f.column + i, f.row).attr() == 0x1F);
      }
      const int span = std::max(f.width, f.maximum);
      for (int column = 1; column <= 80; ++column) {
        if (column >= f.column && column < f.column + length) continue;
        FUZZ_CHECK(terminal.at(column, f.row).ch == U' ');
      }
      FUZZ_CHECK(f.column + span <= 80);
    }
  } catch (const door::SessionEnded&) {
    // The caller hung up or a limit ran out: the normal end of every run.
  }
  return 0;
}
