// Turns the caller's input bytes into keys: arrows from ESC [ A-D and ESC O A-D, a lone ESC
// after a pause, one Enter for CR LF, CR NUL, CR or LF, one Backspace for BS or DEL. Pure: it is
// fed bytes and the milliseconds that pass, and keeps its state between reads.
#pragma once

#include <cstdint>
#include <deque>

namespace door {

struct Key {
  char code = 0;
  bool extended = false;  // an arrow: code is 'H' up, 'P' down, 'K' left, 'M' right
  bool operator==(const Key&) const = default;
};

class KeyDecoder {
 public:
  // A terminal sends the bytes of one key together; an ESC with nothing after it for this long
  // was the Esc key itself. Half a second also covers callers on slow, bursty links.
  static constexpr int64_t kEscTimeoutMs = 500;
  // Sequences are dropped whole without being stored. One longer than this is garbage, given up
  // on so that a broken peer cannot hold the input back for ever.
  static constexpr int kMaxSequence = 256;
  // Keys typed ahead beyond this are dropped rather than held without bound.
  static constexpr std::size_t kMaxQueued = 256;

  void feed(uint8_t byte);
  // Tells the decoder that `ms` milliseconds went by since the last call.
  void elapse(int64_t ms);

  bool has_key() const { return !keys_.empty(); }
  Key pop();  // precondition: has_key()
  std::size_t queued() const { return keys_.size(); }
  // kMaxQueued keys wait: a key decoded now would be dropped.
  bool full() const { return keys_.size() >= kMaxQueued; }
  // Inside an unfinished escape sequence; ms_until_timeout says when it will be settled.
  bool waiting() const { return state_ != State::Ground; }
  int64_t ms_until_timeout() const;

 private:
  enum class State { Ground, Escape, Csi, Ss3 };

  void ground(uint8_t byte);
  void push(char code, bool extended = false);

  State state_ = State::Ground;
  int64_t waited_ms_ = 0;
  int sequence_length_ = 0;
  bool sequence_has_params_ = false;
  bool after_cr_ = false;
  std::deque<Key> keys_;
};

}  // namespace door
