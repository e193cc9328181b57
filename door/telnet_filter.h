// Telnet on a raw socket: takes IAC commands and sub-negotiations out of the input stream and
// answers option requests. A byte-at-a-time state machine, so a command split across two reads
// is still recognised. It refuses every option except, when the door runs as its own telnet
// server (--telnet), ECHO and SUPPRESS-GO-AHEAD, which it then offers itself at the start.
// It answers only requests that would change an option's state, so no negotiation can loop.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace door {

namespace telnet {
inline constexpr uint8_t kSe = 240;
inline constexpr uint8_t kSb = 250;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kIac = 255;
inline constexpr uint8_t kEcho = 1;
inline constexpr uint8_t kSuppressGoAhead = 3;
}  // namespace telnet

class TelnetFilter {
 public:
  // Sub-negotiation data is skipped, never stored. Past this many bytes an unterminated one is
  // given up on, so a peer that never sends IAC SE cannot swallow the caller's keys.
  static constexpr int kMaxSubnegotiation = 4096;

  // `server`: we are the telnet server ourselves and offer ECHO and SUPPRESS-GO-AHEAD.
  explicit TelnetFilter(bool server = false);

  // The offer to send before anything else (empty unless `server`).
  std::string greeting();
  // Feeds one received byte; returns it when it is caller data. Answers go to `reply`.
  std::optional<uint8_t> feed(uint8_t byte, std::string& reply);

 private:
  enum class State { Data, Iac, Option, Sub, SubIac };
  enum class Ours : uint8_t { Off, Offered, On };

  bool supported(uint8_t option) const;
  void command(uint8_t verb, uint8_t option, std::string& reply);
  std::optional<uint8_t> after_iac(uint8_t byte);

  bool server_;
  State state_ = State::Data;
  uint8_t verb_ = 0;
  int sub_length_ = 0;
  std::array<Ours, 256> ours_{};
  std::array<bool, 256> refused_do_{};    // we answered DO x with WONT x
  std::array<bool, 256> refused_will_{};  // we answered WILL x with DONT x
};

}  // namespace door
