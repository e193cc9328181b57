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
  for (char c : input) scanner.Feed(static_cast<uint8_t>(c), passed);
  scanner.Release(passed);

  FUZZ_CHECK(passed.size() <= input.size());
  if (!scanner.Column()) {
    FUZZ_CHECK(passed == input);
    return 0;
  }
  // The input is the bytes passed with one report put back where they part.
  const std::size_t taken = input.size() - passed.size();
  FUZZ_CHECK(taken >= 6 && taken <= 12);
  std::size_t same = 0;
  while (same < passed.size() && passed[same] == input[same]) ++same;
  FUZZ_CHECK(input.compare(same + taken, std::string::npos, passed, same) == 0);
  const std::string report = input.substr(same, taken);
  FUZZ_CHECK(report.compare(0, 2, "\x1b[") == 0 && report.back() == 'R');
  FUZZ_CHECK(*scanner.Column() >= 0 && *scanner.Column() <= 9999);
  return 0;
}
