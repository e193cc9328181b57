// Door: output through AnsiWriter, input through the telnet filter and KeyDecoder, and the
// carrier, idle and time limits watched while waiting for keys.
#include "door/door.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "base/file_io.h"
#include "door/ansi_writer.h"
#include "door/key_decoder.h"
#include "door/line_editor.h"
#include "door/shadow_screen.h"
#include "door/telnet_filter.h"

namespace door {
namespace {

// The limits are looked at no less often than this while waiting for a key.
constexpr int kLimitCheckMs = 1000;
// Output is sent early when this much piles up between waits.
constexpr std::size_t kFlushThreshold = 16 * 1024;
// Pauses look this often whether the session has been told to end.
constexpr int kPauseSliceMs = 100;

// Sleeps `ms` in slices of kPauseSliceMs, asking `go_on` before each slice and once after the
// last, so a pause notices a hang-up or the board's signal within a slice. False as soon as
// `go_on` answers false.
template <class GoOn>
bool sleep_in_slices(Clock& clock, int ms, GoOn go_on) {
  for (int left = ms;; left -= kPauseSliceMs) {
    if (!go_on()) return false;
    if (left <= 0) return true;
    clock.sleep_ms(std::min(left, kPauseSliceMs));
  }
}

struct EndText {
  EndReason reason;
  const char* message;             // shown to the caller and the sysop when a board runs the door
  const char* standalone_message;  // the same on the door's own server: there is no board
  const char* what;
};
constexpr EndText kEndTexts[] = {
    {EndReason::CarrierLost, "   Caller Dropped Carrier.  Returning To BBS...",
     "   Caller Dropped Carrier.  Goodbye.", "caller dropped carrier"},
    {EndReason::IdleLimit, "  Idle Time Limit Exceeded.  Returning To BBS...",
     "  Idle Time Limit Exceeded.  Goodbye.", "idle time limit exceeded"},
    {EndReason::TimeLimit, "  Your Time Has Expired.  Returning To BBS...",
     "  Your Time Has Expired.  Goodbye.", "time has expired"},
};
// Before the caller has signed in, the time that runs out is the call's, not the caller's.
constexpr const char* kSignInTimeOut = "  The Time To Sign In Has Run Out.  Goodbye.";

const EndText& text_for(EndReason reason) {
  for (const EndText& t : kEndTexts) {
    if (t.reason == reason) return t;
  }
  return kEndTexts[0];
}

}  // namespace

const char* SessionEnded::what() const noexcept { return text_for(reason_).what; }

struct Door::Impl {
  Impl(Encoding encoding, bool telnet_server, bool full_redraw)
      : writer(encoding), telnet(telnet_server) {
    if (!full_redraw) shadow.emplace(encoding);
  }

  AnsiWriter writer;
  std::optional<ShadowScreen> shadow;  // none with --full-redraw
  std::string changes;                 // what the shadow picked out of the last flush
  std::function<void(std::string_view)> full_stream_tap;
  KeyDecoder keys;
  TelnetFilter telnet;
  uint64_t flushed = 0;
  int64_t opened_ms = 0;
  int64_t last_key_ms = 0;
  int64_t last_tick_ms = 0;
  bool lost = false;
  int64_t ended_ms = 0;         // when End showed its message
  bool end_pause_owed = false;  // hold_end_message still has to keep it on the screen
};

Door::Door(Connection& connection, Clock& clock, const DoorConfig& config, TDoorDropInfo info)
    : DropInfo(std::move(info)),
      impl_(std::make_unique<Impl>(config.encoding, config.telnet && config.telnet_server,
                                   config.full_redraw)),
      connection_(connection),
      clock_(clock),
      config_(config) {
  const int64_t now = clock_.monotonic_ms();
  impl_->opened_ms = impl_->last_key_ms = impl_->last_tick_ms = now;
  if (config_.telnet) send_now(impl_->telnet.greeting());
}

Door::~Door() {
  try {
    flush();
  } catch (...) {
  }
}

void Door::count_pending() {
  bytes_sent_ = impl_->flushed + impl_->writer.pending().size();
  if (impl_->writer.pending().size() >= kFlushThreshold) flush();
}

void Door::ClearScreen() {
  impl_->writer.ClearScreen();
  count_pending();
}

void Door::GotoXY(int column, int row) {
  impl_->writer.GotoXY(column, row);
  count_pending();
}

void Door::SetAttr(uint8_t attr) {
  impl_->writer.SetAttr(attr);
  count_pending();
}

std::optional<uint8_t> Door::current_attr() const { return impl_->writer.attr(); }

void Door::SetForeground(int fg) {
  impl_->writer.SetForeground(fg);
  count_pending();
}

void Door::SetBackground(int bg) {
  impl_->writer.SetBackground(bg);
  count_pending();
}

void Door::WriteText(std::string_view text) {
  impl_->writer.WriteText(text);
  count_pending();
}

void Door::WriteCentered(std::string_view text) {
  impl_->writer.WriteCentered(text);
  count_pending();
}

void Door::flush() {
  std::string& pending = impl_->writer.pending();
  if (pending.empty()) return;
  send(pending, /*through_shadow=*/true);
  pending.clear();
}

void Door::set_encoding(Encoding encoding) {
  if (impl_->shadow) {
    flush();  // what is pending was written in the encoding before
    impl_->shadow->set_encoding(encoding);
  }
  impl_->writer.set_encoding(encoding);
}

void Door::forget_screen() {
  if (impl_->shadow) impl_->shadow->forget();
}

void Door::set_full_stream_tap(std::function<void(std::string_view)> tap) {
  impl_->full_stream_tap = std::move(tap);
}

void Door::send_now(const std::string& bytes) {
  if (bytes.empty()) return;
  flush();
  send(bytes, /*through_shadow=*/false);
}

void Door::send(std::string_view bytes, bool through_shadow) {
  std::string_view out = bytes;
  // Once the connection is gone nothing more is tried: the next wait for a key ends the session.
  if (!impl_->lost) {
    if (impl_->full_stream_tap) impl_->full_stream_tap(bytes);
    if (through_shadow && impl_->shadow) {
      impl_->changes.clear();
      impl_->shadow->render(bytes, impl_->changes);
      out = impl_->changes;
    }
    if (!out.empty() &&
        !connection_.write(reinterpret_cast<const uint8_t*>(out.data()), out.size())) {
      impl_->lost = true;
    }
  }
  impl_->flushed += out.size();
  bytes_sent_ = impl_->flushed;
}

bool Door::KeyPressed() {
  flush();
  if (!impl_->keys.has_key()) poll(0);
  return impl_->keys.has_key();
}

char Door::ReadKey() {
  // Everything drawn so far reaches the caller before a key is taken, also when the caller has
  // typed ahead: the screen is then always whole at the moment a key acts on it.
  flush();
  for (;;) {
    if (impl_->keys.has_key()) {
      const Key key = impl_->keys.pop();
      last_extended_ = key.extended;
      return key.code;
    }
    poll(kLimitCheckMs);  // adds nothing to the output it does not send itself
  }
}

void Door::poll(int max_wait_ms) {
  check_limits();
  int64_t wait = max_wait_ms;
  if (impl_->keys.waiting()) wait = std::min(wait, impl_->keys.ms_until_timeout());
  if (config_.limits) {
    // Wake exactly when a limit runs out, so it ends the session on time.
    const int64_t now = clock_.monotonic_ms();
    wait = std::min(wait, impl_->opened_ms + config_.time_limit_seconds * 1000 - now);
    wait = std::min(wait, impl_->last_key_ms + int64_t{config_.idle_limit_seconds} * 1000 - now);
  }
  take_input(static_cast<int>(std::max<int64_t>(wait, 0)));
  check_limits();
}

void Door::take_input(int wait_ms) {
  uint8_t buffer[512];
  const int n = connection_.read(buffer, sizeof buffer, wait_ms);
  const int64_t now = clock_.monotonic_ms();
  impl_->keys.elapse(now - impl_->last_tick_ms);
  impl_->last_tick_ms = now;
  if (n < 0) {
    impl_->lost = true;
  } else {
    const std::size_t keys_before = impl_->keys.queued();
    std::string reply;
    // Keys typed ahead beyond the queue's limit are dropped. Once it is full the rest of this
    // read is not decoded at all, so a flood costs no work per byte; the telnet filter still
    // sees every byte, as the commands among them must be followed and answered.
    for (int i = 0; i < n; ++i) {
      if (config_.telnet) {
        const std::optional<uint8_t> data = impl_->telnet.feed(buffer[i], reply);
        if (data && !impl_->keys.full()) impl_->keys.feed(*data);
      } else {
        if (impl_->keys.full()) break;
        impl_->keys.feed(buffer[i]);
      }
    }
    send_now(reply);
    if (impl_->keys.queued() != keys_before) impl_->last_key_ms = now;
  }
}

void Door::check_limits() {
  if (impl_->lost) end(EndReason::CarrierLost);
  if (!config_.limits) return;
  const int64_t now = clock_.monotonic_ms();
  // Limits are looked at about once a second; the message's pause counts from the moment the
  // limit was reached, so the door is gone as soon after it as after a lost connection.
  const int64_t time_up_ms = impl_->opened_ms + config_.time_limit_seconds * 1000;
  if (now >= time_up_ms) end(EndReason::TimeLimit, time_up_ms);
  const int64_t idle_ms = impl_->last_key_ms + int64_t{config_.idle_limit_seconds} * 1000;
  if (now >= idle_ms) end(EndReason::IdleLimit, idle_ms);
}

const char* Door::end_message(EndReason reason) const {
  const EndText& text = text_for(reason);
  if (!config_.standalone) return text.message;
  if (reason == EndReason::TimeLimit && signing_in_) return kSignInTimeOut;
  return text.standalone_message;
}

void Door::end(EndReason reason, std::optional<int64_t> reached_ms) {
  const char* message = end_message(reason);
  if (!impl_->lost) {
    AnsiWriter& w = impl_->writer;
    w.SetAttr(0x07);
    if (w.column() != 1) w.write_raw("\r\n");
    w.write_raw(message);
    flush();
  }
  impl_->writer.pending().clear();
  if (config_.echo_messages_to_stderr) {
    if (config_.sysop_echo) {
      config_.sysop_echo(message);
    } else {
      std::fprintf(stderr, "%s\n", message);
    }
  }
  // The pause that keeps the message on the caller's screen is taken by hold_end_message, once
  // the game in progress has been saved, so the save does not wait behind it.
  impl_->ended_ms = std::min(clock_.monotonic_ms(), reached_ms.value_or(clock_.monotonic_ms()));
  impl_->end_pause_owed = config_.limits && !impl_->lost;
  throw SessionEnded(reason);
}

void Door::hold_end_message() {
  if (!impl_->end_pause_owed) return;
  impl_->end_pause_owed = false;
  // A board that signals us to stop does not wait for it.
  const int64_t left = config_.end_pause_ms - (clock_.monotonic_ms() - impl_->ended_ms);
  // Input is not looked at: the caller's keys no longer matter, only the board's signal.
  if (left > 0) {
    sleep_in_slices(clock_, static_cast<int>(left),
                    [this] { return !connection_.end_requested(); });
  }
}

void Door::ReadInput(std::string_view default_text, std::string_view allowed, char mask, int width,
                     int maximum, uint8_t attr, std::string& result) {
  AnsiWriter& w = impl_->writer;
  const std::optional<uint8_t> before = w.attr();
  LineEditor editor(default_text, allowed, maximum, w.encoding() == Encoding::Utf8);
  auto shown = [mask](const std::string& text) {
    return mask != 0 ? std::string(text.size(), mask) : text;
  };

  w.SetAttr(attr);
  const std::string& start = editor.text();
  const int field = std::max(width, static_cast<int>(start.size()));
  w.write_raw(shown(start));
  w.write_raw(std::string(static_cast<std::size_t>(field) - start.size(), ' '));
  w.cursor_left(field - static_cast<int>(start.size()));
  count_pending();

  LineEditor::Outcome outcome = LineEditor::Outcome::Editing;
  while (outcome == LineEditor::Outcome::Editing) {
    const char key = ReadKey();
    const std::string old_text = editor.text();
    outcome = editor.apply(key, last_extended_);
    const std::string& text = editor.text();
    if (!config_.echo_input || text == old_text) continue;
    // Redraw only what changed: back to where the texts part, the new tail, blanks for the rest.
    std::size_t same = 0;
    while (same < old_text.size() && same < text.size() && old_text[same] == text[same]) ++same;
    w.cursor_left(static_cast<int>(old_text.size() - same));
    w.write_raw(shown(text.substr(same)));
    if (text.size() < old_text.size()) {
      const int blanks = static_cast<int>(old_text.size() - text.size());
      w.write_raw(std::string(static_cast<std::size_t>(blanks), ' '));
      w.cursor_left(blanks);
    }
    count_pending();
  }
  result = outcome == LineEditor::Outcome::Accepted ? editor.text() : std::string(default_text);
  typed_unshowable_ = editor.refused_a_character();
  w.SetAttr(before.value_or(0x07));
  w.write_raw("\r\n");
  count_pending();
}

void Door::DisplayFile(const std::filesystem::path& name) {
  std::string content;
  std::string problem;
  try {
    // Never more than kDisplayFileMax (and one byte to tell a longer file) is read: a file of
    // gigabytes costs no more than a screenful. Only a regular file is shown: a FIFO would wait
    // for a writer for ever and a device may never end. A missing file is an IoError too.
    content = base::read_start(base::open_file(name, O_RDONLY, false, base::Links::Follow),
                               kDisplayFileMax + 1);
  } catch (const base::NotRegularFile&) {
    std::error_code ec;
    problem =
        std::filesystem::is_directory(name, ec) ? std::strerror(EISDIR) : "not a regular file";
  } catch (const base::IoError& e) {
    problem = e.reason();
  }
  const bool cut = content.size() > kDisplayFileMax;
  if (cut) content.resize(kDisplayFileMax);
  AnsiWriter& w = impl_->writer;
  if (!problem.empty()) {
    w.write_raw("Error reading \"" + name.string() + "\": " + problem);
    w.write_raw("\r\nHit a key to continue");
    count_pending();
    ReadKey();
    return;
  }
  // The file's own sequences are not followed: it goes out as it is, and the screen it leaves is
  // taken as unknown.
  flush();
  if (impl_->shadow) impl_->shadow->set_raw(true);
  // Ctrl-Z ends a DOS text file; what follows (a SAUCE record) is not to be shown.
  std::string_view text(content.data(), std::min(content.size(), content.find('\x1a')));
  if (cut && text.size() == content.size()) {
    // The end of a cut file is no line end: its last line, maybe half an escape sequence, is
    // left out, unless the file has no line end at all.
    const std::size_t last = text.rfind('\n');
    if (last != std::string_view::npos) text = text.substr(0, last + 1);
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    w.WriteText(line);
    if (end == std::string_view::npos) break;
    w.write_raw("\r\n");
    count_pending();
    start = end + 1;
  }
  flush();
  if (impl_->shadow) impl_->shadow->set_raw(false);
}

void Door::pause(int ms) {
  flush();
  // The line is looked at between slices: a caller who hangs up meanwhile ends the session at
  // once rather than after the pause (keys typed meanwhile wait for the next read as ever).
  const bool connected = sleep_in_slices(clock_, ms, [this] {
    if (!impl_->lost) take_input(0);
    return !impl_->lost && !connection_.end_requested();
  });
  if (!connected) end(EndReason::CarrierLost);
}

LocalTime Door::now() { return clock_.now(); }

std::string Door::PlayerName() const {
  return DropInfo.Alias.empty() ? DropInfo.RealName : DropInfo.Alias;
}

}  // namespace door
