// The character set probe: the cursor report scanner on its own, then the whole probe against
// libvterm playing a UTF-8 terminal, a CP437 terminal and one that answers nothing, with keys
// typed around the answer reaching the door in order.
#include "door/charset_probe.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "tests/support/fake_door.h"
#include "tests/support/terminal.h"

namespace {

using namespace std::string_literals;
using door::Encoding;
using test_support::FakeClock;
using test_support::Terminal;

TEST(CursorReportScannerTest, TakesOutTheFirstReportAndPassesEverythingElse) {
  struct Case {
    std::string input;
    std::optional<int> column;
    std::string passed;
  };
  const Case cases[] = {
      {"\x1b[1;2R", 2, ""},
      {"ab\x1b[12;3Rcd", 3, "abcd"},
      {"\x1b[A\x1b[1;2R", 2, "\x1b[A"},        // an arrow typed before the answer
      {"\x1b\x1b[5;2R", 2, "\x1b"},            // a lone Esc, then the answer
      {"\x1b[1;2R\x1b[1;3R", 2, "\x1b[1;3R"},  // only the first is the answer
      {"\xff\xfb\x01\x1b[1;2R"s, 2, "\xff\xfb\x01"s},
      {"\x1b[;2R", std::nullopt, "\x1b[;2R"},
      {"\x1b[1;R", std::nullopt, "\x1b[1;R"},
      {"\x1b[12345;2R", std::nullopt, "\x1b[12345;2R"},
      {"\x1b[1;2", std::nullopt, "\x1b[1;2"},  // cut short: given back when the wait ends
      {"\x1b[?1;2R", std::nullopt, "\x1b[?1;2R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    door::CursorReportScanner scanner;
    std::string passed;
    for (char ch : c.input) scanner.feed(static_cast<uint8_t>(ch), passed);
    scanner.release(passed);
    EXPECT_EQ(scanner.column(), c.column);
    EXPECT_EQ(passed, c.passed);
  }
}

TEST(CursorReportScannerTest, ColumnTwoMeansUtf8AndAnythingElseCp437) {
  EXPECT_EQ(door::encoding_from_column(2), Encoding::Utf8);
  for (std::optional<int> column : {std::optional<int>(), std::optional<int>(1),
                                    std::optional<int>(3), std::optional<int>(4)}) {
    EXPECT_EQ(door::encoding_from_column(column), Encoding::Cp437);
  }
}

// The caller's side: every byte the door writes goes into libvterm (decoded as UTF-8 or, one
// glyph per byte, as CP437), and what the terminal answers comes back as input, between the
// keys typed before and after it.
class TerminalLine : public door::Connection {
 public:
  TerminalLine(FakeClock& clock, Terminal& terminal, bool utf8, bool answers)
      : clock_(clock), terminal_(terminal), utf8_(utf8), answers_(answers) {}

  int read(uint8_t* buffer, int size, int timeout_ms) override {
    if (input_.empty()) {
      clock_.advance(timeout_ms);
      return 0;
    }
    const int n = std::min(size, static_cast<int>(input_.size()));
    std::copy_n(input_.begin(), n, buffer);
    input_.erase(0, static_cast<std::size_t>(n));
    return n;
  }
  bool write(const uint8_t* data, std::size_t size) override {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (utf8_) {
      terminal_.feed_utf8(bytes);
    } else {
      terminal_.feed(bytes);
    }
    const std::string answer = terminal_.take_answers();
    if (answers_ && !answer.empty()) input_ += typed_before + answer + typed_after;
    return true;
  }

  std::string typed_before;
  std::string typed_after;

 private:
  FakeClock& clock_;
  Terminal& terminal_;
  bool utf8_;
  bool answers_;
  std::string input_;
};

struct ProbeCase {
  const char* terminal;
  bool utf8;
  bool answers;
  Encoding expected;
};

class CharsetProbeTest : public testing::TestWithParam<ProbeCase> {};

TEST_P(CharsetProbeTest, TerminalIsAskedAndTheProbeErasedBeforeAnythingIsDrawn) {
  const ProbeCase& c = GetParam();
  Terminal terminal;
  terminal.feed_utf8("\x1b[1;1Hboard's last screen");
  FakeClock clock;
  auto line = std::make_unique<TerminalLine>(clock, terminal, c.utf8, c.answers);
  TerminalLine& caller = *line;
  caller.typed_before = "\x1b[A";
  caller.typed_after = "q";
  door::ProbedConnection probed(std::move(line));
  door::DoorConfig config;
  config.echo_messages_to_stderr = false;
  door::Door d(probed, clock, config, {"Ann", "Ann", 1});

  EXPECT_EQ(door::detect_charset(d, probed, clock), c.expected);

  // The wait lasts a second only when nothing answers.
  EXPECT_EQ(clock.monotonic_ms(), c.answers ? 0 : door::kCharsetProbeWaitMs);
  EXPECT_EQ(terminal.row(1), std::string(80, ' '));
  EXPECT_EQ(terminal.cursor_column(), 1);
  EXPECT_EQ(terminal.cursor_row(), 1);

  // Box lines come out right on every terminal that answered, and on a silent CP437 one.
  d.WriteText("\xc4\xc4\xb3");
  d.flush();
  if (c.answers || !c.utf8) {
    EXPECT_EQ(terminal.text(1, 1, 3), "\u2500\u2500\u2502");
  }

  // The keys typed around the answer are kept, in order; the answer itself is no key.
  if (c.answers) {
    EXPECT_EQ(d.ReadKey(), 'H');
    EXPECT_TRUE(d.LastKeyExtended());
    EXPECT_EQ(d.ReadKey(), 'q');
  }
  EXPECT_THROW(d.ReadKey(), door::SessionEnded);  // nothing more: the idle limit
}

INSTANTIATE_TEST_SUITE_P(Terminals, CharsetProbeTest,
                         testing::Values(ProbeCase{"Utf8", true, true, Encoding::Utf8},
                                         ProbeCase{"Cp437", false, true, Encoding::Cp437},
                                         ProbeCase{"SilentCp437", false, false, Encoding::Cp437},
                                         ProbeCase{"SilentUtf8", true, false, Encoding::Cp437}),
                         [](const testing::TestParamInfo<ProbeCase>& param) {
                           return std::string(param.param.terminal);
                         });

TEST(CharsetProbeTest, LostLineDuringTheWaitEndsTheSessionAtTheNextRead) {
  class Dropped : public door::Connection {
   public:
    int read(uint8_t*, int, int) override { return -1; }
    bool write(const uint8_t*, std::size_t) override { return true; }
  };
  FakeClock clock;
  door::ProbedConnection probed(std::make_unique<Dropped>());
  EXPECT_EQ(probed.probe(clock), Encoding::Cp437);
  uint8_t byte = 0;
  EXPECT_EQ(probed.read(&byte, 1, 0), -1);
}

}  // namespace
