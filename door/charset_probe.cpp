/*
 * Finds out how the caller's terminal draws by reading its answer to a cursor position request,
 * without losing input that arrives in between. The probe writes straight to the wrapped
 * connection and feeds each byte read through a scanner, which lifts out the first report and
 * passes the rest to a kept buffer. Later reads drain that buffer before they touch the wrapped
 * connection again, so the probe has to run before the session's normal reading.
 */
#include "door/charset_probe.h"

#include <algorithm>
#include <cstring>

namespace door {

// The state is back at Ground before the byte is fed again, and Ground never calls this, so the
// recursion is one level deep. After ESC ESC, the first ESC is passed on and the second is held as
// a new start.
void CursorReportScanner::mismatch(uint8_t byte, std::string& passed) {
  passed += held_;
  held_.clear();
  state_ = State::Ground;
  row_digits_ = column_digits_ = column_value_ = 0;
  feed(byte, passed);  // it may start a report of its own
}

void CursorReportScanner::feed(uint8_t byte, std::string& passed) {
  // Only one report is taken; a later one passes through as ordinary input.
  if (column_) {
    passed += static_cast<char>(byte);
    return;
  }
  const auto put = [&] { held_ += static_cast<char>(byte); };
  const bool digit = byte >= '0' && byte <= '9';
  switch (state_) {
    case State::Ground:
      if (byte == 27) {
        put();
        state_ = State::Escape;
      } else {
        passed += static_cast<char>(byte);
      }
      return;
    case State::Escape:
      if (byte != '[') return mismatch(byte, passed);
      put();
      state_ = State::Row;
      return;
    case State::Row:
      if (digit && row_digits_ < 4) {
        put();
        ++row_digits_;
      } else if (byte == ';' && row_digits_ > 0) {
        put();
        state_ = State::Column;
      } else {
        return mismatch(byte, passed);
      }
      return;
    case State::Column:
      if (digit && column_digits_ < 4) {
        put();
        ++column_digits_;
        // At most four digits get here, so the value stays within 9999. For ESC [ 1 ; 3 R it ends
        // as 3.
        column_value_ = column_value_ * 10 + (byte - '0');
      } else if (byte == 'R' && column_digits_ > 0) {
        column_ = column_value_;
        held_.clear();
        state_ = State::Ground;
      } else {
        return mismatch(byte, passed);
      }
      return;
  }
}

void CursorReportScanner::release(std::string& passed) {
  passed += held_;
  held_.clear();
  state_ = State::Ground;
  row_digits_ = column_digits_ = column_value_ = 0;
}

Encoding encoding_from_column(std::optional<int> column) {
  return column == 2 ? Encoding::Utf8 : Encoding::Cp437;
}

ProbedConnection::ProbedConnection(std::unique_ptr<Connection> inner) : inner_(std::move(inner)) {}

int ProbedConnection::read(uint8_t* buffer, int size, int timeout_ms) {
  // Kept bytes come before the lost check, so keys typed before a hang-up are still delivered.
  if (kept_at_ < kept_.size() && size > 0) {
    const std::size_t n = std::min(kept_.size() - kept_at_, static_cast<std::size_t>(size));
    std::memcpy(buffer, kept_.data() + kept_at_, n);
    kept_at_ += n;
    if (kept_at_ == kept_.size()) {
      kept_.clear();
      kept_at_ = 0;
    }
    return static_cast<int>(n);
  }
  if (lost_) return -1;
  return inner_->read(buffer, size, timeout_ms);
}

bool ProbedConnection::write(const uint8_t* data, std::size_t size) {
  return inner_->write(data, size);
}

Encoding ProbedConnection::probe(Clock& clock, int wait_ms) {
  auto send = [this](std::string_view bytes) {
    return inner_->write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  };
  if (!send(kCharsetProbe)) {
    lost_ = true;
    return Encoding::Cp437;
  }
  CursorReportScanner scanner;
  const int64_t deadline = clock.monotonic_ms() + wait_ms;
  while (!scanner.column()) {
    // The deadline covers all reads together, so a caller who keeps typing cannot stretch the
    // wait.
    const int64_t left = deadline - clock.monotonic_ms();
    if (left <= 0) break;
    uint8_t buffer[256];
    const int n = inner_->read(buffer, sizeof buffer, static_cast<int>(left));
    if (n < 0) {
      lost_ = true;
      break;
    }
    // The loop runs on past the report, so keys behind it in the same read are kept too.
    for (int i = 0; i < n; ++i) scanner.feed(buffer[i], kept_);
  }
  scanner.release(kept_);
  if (!lost_ && !send(kCharsetProbeErase)) lost_ = true;
  return encoding_from_column(scanner.column());
}

bool should_probe_charset(const Options& options, const std::optional<DropData>& drop) {
  // The web page's terminal is UTF-8 and is never asked.
  const bool server = door::is_server_mode(options);
  if (options.web) return false;
  return (options.detect_charset || server) && !options.encoding && !(drop && drop->charset);
}

Encoding detect_charset(Door& door, ProbedConnection& connection, Clock& clock) {
  // Pending output must go out first, as the probe bypasses the door's buffer and moves the
  // cursor.
  door.flush();
  const Encoding found = connection.probe(clock);
  door.set_encoding(found);
  return found;
}

}  // namespace door
