// The scanner that takes the terminal's cursor position report out of the caller's input while
// the door asks which character set the terminal draws. Whatever comes in, every byte comes back
// out in order except the one report taken, and a report taken has its exact form.
#include <cstdint>
#include <string>

#include "door/charset_probe.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  door::CursorReportScanner scanner;
  std::string passed;
  for (char c : input) scanner.feed(static_cast<uint8_t>(c), passed);
  scanner.release(passed);

  FUZZ_CHECK(passed.size() <= input.size());
  if (!scanner.column()) {
    FUZZ_CHECK(passed == input);
    return 0;
  }
  // The input is the bytes passed with one report put back somewhere between them. Where the
  // report starts is not always where passed and input first differ (a byte passed after the
  // report may equal the report's first byte), so every place is tried.
  const std::size_t taken = input.size() - passed.size();
  FUZZ_CHECK(taken >= 6 && taken <= 12);
  bool found = false;
  for (std::size_t at = 0; at <= passed.size() && !found; ++at) {
    found = input.compare(0, at, passed, 0, at) == 0 &&
            input.compare(at + taken, std::string::npos, passed, at) == 0 &&
            input.compare(at, 2, "\x1b[") == 0 && input[at + taken - 1] == 'R';
  }
  FUZZ_CHECK(found);
  FUZZ_CHECK(*scanner.column() >= 0 && *scanner.column() <= 9999);
  return 0;
}
