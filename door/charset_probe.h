// Asking the caller's terminal which character set it draws. A letter that takes two bytes in
// UTF-8 is written at the top left, followed by a cursor position request: a UTF-8 terminal
// draws it in one cell and answers column 2, a CP437 (or any one-byte) terminal draws a glyph
// per byte and answers column 3. No answer in time, or one that makes no sense, means CP437,
// what boards have always been sent.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "door/door.h"
#include "door/dropfile.h"
#include "door/options.h"

namespace door {

// Home, "é" in UTF-8, then the cursor position request (ESC [ 6 n).
inline constexpr std::string_view kCharsetProbe = "\x1b[H\xc3\xa9\x1b[6n";
// Back home and the first row blank again, before anything else is drawn.
inline constexpr std::string_view kCharsetProbeErase = "\x1b[H\x1b[K";
// A terminal answers at once; a second also covers a slow link.
inline constexpr int kCharsetProbeWaitMs = 1000;

// Takes the first cursor position report (ESC [ row ; column R) out of a byte stream. Every
// other byte comes back out, in order, so keys typed meanwhile and telnet commands are kept.
class CursorReportScanner {
 public:
  // Bytes that are not part of the report are appended to `passed`; the bytes of a report that
  // may still be arriving are held back.
  void feed(uint8_t byte, std::string& passed);
  // Gives back whatever is held (the wait is over: it was no report).
  void release(std::string& passed);
  std::optional<int> column() const { return column_; }

 private:
  enum class State { Ground, Escape, Row, Column };
  // Longer than any real report ("ESC [ 9999 ; 9999 R"): the held bytes are something else.
  static constexpr std::size_t kMaxReport = 12;

  void mismatch(uint8_t byte, std::string& passed);

  State state_ = State::Ground;
  std::string held_;
  int row_digits_ = 0;
  int column_value_ = 0;
  int column_digits_ = 0;
  std::optional<int> column_;
};

// What the answer's column says: 2 is UTF-8; anything else, or no answer, CP437.
Encoding encoding_from_column(std::optional<int> column);

// A connection that first hands out the bytes read while probing, then reads the one it wraps.
class ProbedConnection : public Connection {
 public:
  explicit ProbedConnection(std::unique_ptr<Connection> inner);

  int read(uint8_t* buffer, int size, int timeout_ms) override;
  bool write(const uint8_t* data, std::size_t size) override;
  bool end_requested() override { return inner_->end_requested(); }

  // Writes the probe, waits at most wait_ms on `clock` for the answer, keeps every other byte
  // for later reads, and erases the probe. A connection lost meanwhile is reported by the next
  // Read. Returns the encoding the answer shows.
  Encoding probe(Clock& clock, int wait_ms = kCharsetProbeWaitMs);

 private:
  std::unique_ptr<Connection> inner_;
  std::string kept_;
  std::size_t kept_at_ = 0;
  bool lost_ = false;
};

// Whether the session asks the terminal: --charset auto or a server mode with no set given,
// unless the drop file names the set.
bool should_probe_charset(const Options& options, const std::optional<DropData>& drop);

// Sends what the door holds, probes, and switches the door to the encoding found (returned).
Encoding detect_charset(Door& door, ProbedConnection& connection, Clock& clock);

}  // namespace door
