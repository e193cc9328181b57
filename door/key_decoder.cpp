/*
 * Runs each input byte through a small state machine and queues the keys it completes. In Ground,
 * feed passes bytes to ground, which queues plain keys and starts a sequence on ESC; the other
 * states consume the sequence and fall back to Ground. A lone ESC looks just like the start of an
 * arrow, so elapse must be told of passing time to settle it. Both add keys through push, and pop
 * takes them in arrival order.
 */
#include "door/key_decoder.h"

#include <algorithm>

namespace door {
namespace {

// Final bytes of the arrow sequences and the key codes they give.
struct ArrowKey {
  char final_byte;
  char code;
};
constexpr ArrowKey kArrows[] = {{'A', 'H'}, {'B', 'P'}, {'C', 'M'}, {'D', 'K'}};

int arrow_code(uint8_t final_byte) {
  for (const ArrowKey& a : kArrows) {
    if (a.final_byte == static_cast<char>(final_byte)) return a.code;
  }
  return -1;
}

}  // namespace

Key KeyDecoder::pop() {
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::push(char code, bool extended) {
  if (keys_.size() < kMaxQueued) keys_.push_back(Key{code, extended});
}

int64_t KeyDecoder::ms_until_timeout() const {
  return waiting() ? std::max<int64_t>(0, kEscTimeoutMs - waited_ms_) : 0;
}

void KeyDecoder::elapse(int64_t ms) {
  if (state_ == State::Ground || ms <= 0) return;
  // Short waits add up, so 200 ms and then 300 ms reach the limit; feed restarts the count when a
  // byte continues the sequence.
  waited_ms_ += ms;
  if (waited_ms_ < kEscTimeoutMs) return;
  if (state_ == State::Escape) {
    push(27);
  } else if (state_ == State::Ss3) {
    push(27);
    push('O');
  }
  // A CSI cut short is dropped: its start alone is no key.
  state_ = State::Ground;
}

void KeyDecoder::feed(uint8_t byte) {
  switch (state_) {
    case State::Ground:
      ground(byte);
      return;
    case State::Escape:
      waited_ms_ = 0;
      if (byte == '[') {
        state_ = State::Csi;
        sequence_length_ = 0;
        sequence_has_params_ = false;
      } else if (byte == 'O') {
        state_ = State::Ss3;
      } else {
        // ESC then x gives two keys, Esc and x; ESC ESC gives one Esc and leaves the second
        // waiting.
        push(27);
        state_ = State::Ground;
        ground(byte);
      }
      return;
    case State::Csi:
      waited_ms_ = 0;
      if (byte >= 0x40 && byte <= 0x7E) {
        const int code = arrow_code(byte);
        // ESC [ A gives 'H', but ESC [ 1 ; 5 A gives no key.
        if (code >= 0 && !sequence_has_params_) push(static_cast<char>(code), true);
        state_ = State::Ground;  // every other sequence (Home, Delete, F-keys...) is dropped
      } else if (byte >= 0x20 && byte <= 0x3F) {
        sequence_has_params_ = true;
        if (++sequence_length_ > kMaxSequence) state_ = State::Ground;
      } else {
        state_ = State::Ground;
        ground(byte);
      }
      return;
    case State::Ss3:
      // Set before ground runs, since an ESC byte there moves the state on to Escape.
      state_ = State::Ground;
      if (byte >= 0x40 && byte <= 0x7E) {
        const int code = arrow_code(byte);
        if (code >= 0) push(static_cast<char>(code), true);
      } else {
        ground(byte);
      }
      return;
  }
}

void KeyDecoder::ground(uint8_t byte) {
  // The flag lasts for one byte, so CR LF LF gives two Enters.
  const bool after_cr = after_cr_;
  after_cr_ = false;
  switch (byte) {
    case 27:
      state_ = State::Escape;
      waited_ms_ = 0;
      return;
    case '\r':
      push(13);
      after_cr_ = true;
      return;
    case '\n':
      if (!after_cr) push(13);
      return;
    case 0:
      return;  // the NUL of CR NUL, or line noise
    case 0x7F:
    case 8:
      push(8);
      return;
    default:
      push(static_cast<char>(byte));
      return;
  }
}

}  // namespace door
