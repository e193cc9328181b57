// Shared pieces of the fuzz targets: a reader that turns the fuzzer's bytes into choices, a
// check that stops the run with a message when an invariant breaks, and a scripted connection
// and clock that deliver input in fuzzer-chosen pieces after fuzzer-chosen pauses.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

#include "door/door.h"

// Stops the run when an invariant does not hold. libFuzzer and the replay runner both see the
// abort and keep the input that caused it.
#define FUZZ_CHECK(condition)                                                                \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

namespace fuzz {

// Takes values off the front of the input; past its end every value reads as zero.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ >= size_; }
  std::size_t remaining() const { return size_ - std::min(at_, size_); }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Up to n bytes (fewer at the end of the input).
  std::string_view bytes(std::size_t n) {
    n = std::min(n, remaining());
    const std::string_view out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
  }
  std::string_view rest() { return bytes(remaining()); }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Pauses that matter to the input side: none, a few ms, just under and at the 500 ms escape
// timeout, a second, and past the 300 s idle limit.
inline constexpr int64_t kPauseMs[8] = {0, 0, 5, 60, 499, 500, 1000, 301000};

struct Piece {
  std::string bytes;
  int64_t pause_ms = 0;  // quiet time before the bytes arrive
};

// The input cut into pieces: each piece starts with a header byte whose low 5 bits give its
// length (1 to 32) and whose high 3 bits pick the pause before it.
inline std::deque<Piece> split_into_pieces(ByteReader& in) {
  std::deque<Piece> pieces;
  while (!in.empty()) {
    const uint8_t header = in.byte();
    Piece piece;
    piece.pause_ms = kPauseMs[header >> 5];
    piece.bytes = std::string(in.bytes((header & 0x1F) + 1u));
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

class ScriptClock : public door::Clock {
 public:
  int64_t monotonic_ms() override { return ms_; }
  door::LocalTime now() override { return door::LocalTime{2025, 9, 13, 12, 0, 0, 0}; }
  void sleep_ms(int ms) override { ms_ += std::max(ms, 0); }
  void advance(int64_t ms) { ms_ += ms; }

 private:
  int64_t ms_ = 0;
};

// Delivers the pieces as a caller's link would: each after its pause, in reads no larger than
// the door asks for. When the pieces run out the caller hangs up. Output goes to `on_write`.
template <class OnWrite>
class ScriptConnection : public door::Connection {
 public:
  ScriptConnection(ScriptClock& clock, std::deque<Piece> pieces, OnWrite on_write)
      : clock_(clock), pieces_(std::move(pieces)), on_write_(on_write) {}

  int read(uint8_t* buffer, int size, int timeout_ms) override {
    FUZZ_CHECK(size > 0 && timeout_ms >= 0);
    if (pieces_.empty()) return -1;
    Piece& next = pieces_.front();
    if (next.pause_ms > timeout_ms) {
      next.pause_ms -= timeout_ms;
      clock_.advance(timeout_ms);
      return 0;
    }
    clock_.advance(next.pause_ms);
    next.pause_ms = 0;
    const std::size_t n = std::min<std::size_t>(next.bytes.size(), static_cast<std::size_t>(size));
    std::copy_n(next.bytes.data(), n, buffer);
    next.bytes.erase(0, n);
    if (next.bytes.empty()) pieces_.pop_front();
    return static_cast<int>(n);
  }

  bool write(const uint8_t* data, std::size_t size) override {
    on_write_(std::string_view(reinterpret_cast<const char*>(data), size));
    return true;
  }

 private:
  ScriptClock& clock_;
  std::deque<Piece> pieces_;
  OnWrite on_write_;
};

// A private scratch directory for targets that work on files, made once per process on a
// memory file system when there is one (the records layer flushes every write). libFuzzer ends
// some runs with _Exit, which skips any clean-up, so each process names its directory after its
// id and first removes those of processes that are gone.
inline const std::filesystem::path& scratch_directory() {
  static const std::filesystem::path dir = [] {
    namespace fs = std::filesystem;
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    if (const char* tmp = std::getenv("PINVALE_FUZZ_TMP")) base = tmp;
    const std::string prefix = "pinvale-fuzz-";
    std::error_code error;
    for (fs::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (name.compare(0, prefix.size(), prefix) != 0) continue;
      const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
      }
    }
    const fs::path made = base / (prefix + std::to_string(::getpid()));
    fs::remove_all(made, error);
    if (!fs::create_directories(made, error)) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch_directory(), ignored);
    });
    return made;
  }();
  return dir;
}

}  // namespace fuzz
