// The program's view of the door: caller output with colours and cursor control, key and line
// input, the caller's identity, and the idle, time and connection limits. Screens reach the
// caller only through Door. Door itself never touches a file descriptor or the system clock:
// it talks to a Connection and a Clock, so tests drive it with fakes and real sessions with the
// terminal, a pty or a socket (open_door.h).
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The texts for the sysop's console and log (outside text quoted so that it cannot act on a
// terminal), which the screens' log lines use too.
#include "door/console_text.h"
#include "door/types.h"

namespace door {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t monotonic_ms() = 0;  // for idle and time limits and key timeouts
  virtual LocalTime now() = 0;         // the local date and time of day
  virtual void sleep_ms(int ms) = 0;
};

// The caller's byte stream (already free of any pty line discipline).
class Connection {
 public:
  virtual ~Connection() = default;
  // Waits at most timeout_ms (0: do not wait). Returns the number of bytes read (> 0), 0 when
  // nothing came in time, or -1 when the connection is lost (end of input, hang-up, error).
  virtual int read(uint8_t* buffer, int size, int timeout_ms) = 0;
  // Writes all bytes; false when the connection is broken, or the caller takes nothing for too
  // long.
  virtual bool write(const uint8_t* data, std::size_t size) = 0;
  // True once the session has been told to end from outside (the board's hang-up or terminate
  // signal): pauses are cut short, and the session ends as for a lost carrier.
  virtual bool end_requested() { return false; }
};

// Thrown out of KeyPressed/ReadKey (after the message) when the connection is lost or a limit
// is reached. The game in progress catches it to save itself as it stands and passes it on;
// main writes the bulletin if a game was saved, holds the message (Door::hold_end_message) and
// exits 0.
class SessionEnded : public std::exception {
 public:
  explicit SessionEnded(EndReason reason) : reason_(reason) {}
  EndReason reason() const { return reason_; }
  const char* what() const noexcept override;

 private:
  EndReason reason_;
};

struct DoorConfig {
  Encoding encoding = Encoding::Cp437;
  bool telnet = false;  // strip telnet commands from the input (raw socket)
  bool limits = true;   // remote session: watch carrier, idle and time limits
  int idle_limit_seconds = 300;
  int64_t time_limit_seconds = 60 * 60;  // from the drop file; 60 minutes when none
  int end_pause_ms = 2500;               // how long the end-of-session message stays
  bool echo_messages_to_stderr = true;
  bool telnet_server = false;  // with telnet: no board in front, offer ECHO and SGA ourselves
  bool echo_input = true;      // ReadInput echoes keys (off when the host echoes already)
  // Writes the end-of-session message for the sysop (echo_messages_to_stderr); stderr with a
  // line end when empty.
  std::function<void(std::string_view)> sysop_echo;
  // Sends every screen as it is drawn, in full (--full-redraw), instead of only what changed.
  bool full_redraw = false;
  // The door's own server (--serve, --inetd) with no board in front: the words that speak of
  // returning to a board say goodbye instead.
  bool standalone = false;
};

struct TDoorDropInfo {
  std::string Alias;     // already cut to 40 characters and free of control bytes
  std::string RealName;  // the same
  int Node = 1;
};

class Door {
 public:
  Door(Connection& connection, Clock& clock, const DoorConfig& config, TDoorDropInfo info);
  ~Door();  // flushes what it can; never throws

  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // --- output (buffered; flushed before every wait for a key and every pause) ---
  void ClearScreen();                // clears; cursor to column 1, row 1
  void GotoXY(int column, int row);  // from 1
  void SetAttr(uint8_t attr);        // fg = low nibble, bg = bits 4-6; bit 7 ignored
  void SetForeground(int fg);        // 0-15, keeps the background
  void SetBackground(int bg);        // 0-7, keeps the foreground
  // Writes CP437 text at the cursor, no line end. "|" plus two hex digits sets that attribute;
  // any other "|" is written. Escape sequences pass unchanged (SGR ones update the colour the
  // door believes is in force).
  void WriteText(std::string_view text);
  // Starts at column max(1, (kScreenColumns - length) / 2) of the current row.
  void WriteCentered(std::string_view text);
  void flush();
  // Text from now on is sent in `encoding` (set once the caller's terminal has told which).
  void set_encoding(Encoding encoding);
  // The caller's screen may be damaged (a redraw key): the next flush sends all of it.
  void forget_screen();
  // The attribute the next text will be drawn in, when it is known: a screen that writes a line
  // of its own between two redraws of another puts it back, so the redraws draw as they would
  // without that line.
  std::optional<uint8_t> current_attr() const;

  // --- input ---
  bool KeyPressed();  // a key waits; checks the limits
  // Waits for a key. Arrows give 'H' up, 'P' down, 'K' left, 'M' right with LastKeyExtended
  // set; Enter is 13, Backspace 8, a lone ESC (after 0.5 s) 27. Each key restarts the idle clock.
  char ReadKey();
  bool LastKeyExtended() const { return last_extended_; }
  // Edits a field of `width` cells at the cursor in `attr`, holding `default_text` at first.
  // Keys in `allowed` (any printable key when it is empty) are added while shorter than
  // `maximum` and echoed (as `mask` unless 0);
  // Backspace erases; Ctrl-Y clears; Enter gives the text, Esc the default. The first allowed
  // key typed over an untouched default replaces it; Backspace, Ctrl-Y or an arrow first edit
  // it instead. Then restores the colour and writes CR LF.
  void ReadInput(std::string_view default_text, std::string_view allowed, char mask, int width,
                 int maximum, uint8_t attr, std::string& result);
  // On a UTF-8 terminal ReadInput takes each character typed as the CP437 letter that draws it
  // ("é" is 0x82); this tells whether the last entry was typed one that CP437 cannot draw (left
  // out of the text), so the screen can say so.
  bool typed_unshowable() const { return typed_unshowable_; }
  // The call's time limit, in seconds from the door's start: lowered for a while (the sign-in of
  // a server mode) and put back.
  int64_t time_limit_seconds() const { return config_.time_limit_seconds; }
  void set_time_limit_seconds(int64_t seconds) { config_.time_limit_seconds = seconds; }
  // Each line through WriteText, CR LF between lines. Only the first kDisplayFileMax bytes are
  // read; a longer file is shown up to its last whole line within them, with no error. An
  // unreadable file writes Error reading "name": reason, then "Hit a key to continue", and
  // waits for a key.
  static constexpr std::size_t kDisplayFileMax = 64 * 1024;
  void DisplayFile(const std::filesystem::path& name);

  // --- time ---
  // Flushes, then sleeps. A lost connection, or a hang-up or terminate signal (also one during
  // the pause: the line is looked at every 100 ms), ends the session here as at a key wait.
  void pause(int ms);
  // After SessionEnded: sleeps what is left of the end message's pause (end_pause_ms from the
  // moment it was shown), so that a caller still connected can read it. Nothing after a lost
  // connection (no one is there to read it) or without limits, and nothing a second time; a
  // hang-up or terminate signal cuts it short.
  void hold_end_message();
  LocalTime now();

  // No board runs the door (DoorConfig::standalone): screens say "Quit" and "Goodbye" where a
  // board's door returns to the board.
  bool standalone() const { return config_.standalone; }
  // While the caller is at the door's own sign-in, a time limit that runs out says that the
  // time to sign in is up.
  void set_signing_in(bool signing_in) { signing_in_ = signing_in; }

  std::string ProgramName;
  TDoorDropInfo DropInfo;
  // The player name: Alias, or RealName when Alias is empty.
  std::string PlayerName() const;

  // Bytes sent to the caller so far (for measuring redraw costs); output not flushed yet counts
  // as drawn.
  uint64_t bytes_sent() const { return bytes_sent_; }
  // Also hands every flush's bytes as drawn, before only the changes are picked out of them: the
  // stream --full-redraw sends (tests compare the screens the two give).
  void set_full_stream_tap(std::function<void(std::string_view)> tap);

 private:
  struct Impl;
  void poll(int max_wait_ms);  // reads what came in within the wait; checks the limits
  // Reads what comes within wait_ms into the key decoder (answering telnet commands); a lost
  // connection is noted, not acted on.
  void take_input(int wait_ms);
  void check_limits();
  // reached_ms: when the limit was reached, if before now (the end message's pause counts from
  // then).
  [[noreturn]] void end(EndReason reason, std::optional<int64_t> reached_ms = std::nullopt);
  const char* end_message(EndReason reason) const;
  void send_now(const std::string& bytes);  // after what is pending, past the shadow screen
  // Hands `bytes` to the full-stream tap and the connection and counts them as sent; through the
  // shadow screen only the changes they make go out.
  void send(std::string_view bytes, bool through_shadow);
  void count_pending();

  std::unique_ptr<Impl> impl_;  // output writer, key decoder, limit watch (door.cpp)
  Connection& connection_;
  Clock& clock_;
  DoorConfig config_;
  bool last_extended_ = false;
  bool signing_in_ = false;
  bool typed_unshowable_ = false;
  uint64_t bytes_sent_ = 0;
};

}  // namespace door
