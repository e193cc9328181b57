#include "door/telnet_filter.h"

namespace door {
namespace {

void send(std::string& reply, uint8_t verb, uint8_t option) {
  reply += static_cast<char>(telnet::kIac);
  reply += static_cast<char>(verb);
  reply += static_cast<char>(option);
}

}  // namespace

TelnetFilter::TelnetFilter(bool server) : server_(server) {}

bool TelnetFilter::supported(uint8_t option) const {
  return server_ && (option == telnet::kEcho || option == telnet::kSuppressGoAhead);
}

std::string TelnetFilter::greeting() {
  std::string out;
  if (!server_) return out;
  for (uint8_t option : {telnet::kEcho, telnet::kSuppressGoAhead}) {
    if (ours_[option] == Ours::Off) {
      send(out, telnet::kWill, option);
      ours_[option] = Ours::Offered;
    }
  }
  return out;
}

std::optional<uint8_t> TelnetFilter::feed(uint8_t byte, std::string& reply) {
  switch (state_) {
    case State::Data:
      if (byte == telnet::kIac) {
        state_ = State::Iac;
        return std::nullopt;
      }
      return byte;
    case State::Iac:
      return after_iac(byte);
    case State::Option:
      state_ = State::Data;
      command(verb_, byte, reply);
      return std::nullopt;
    case State::Sub:
      if (byte == telnet::kIac) {
        state_ = State::SubIac;
      } else if (++sub_length_ > kMaxSubnegotiation) {
        state_ = State::Data;
      }
      return std::nullopt;
    case State::SubIac:
      if (byte == telnet::kSe) {
        state_ = State::Data;
      } else if (byte == telnet::kIac) {
        state_ = ++sub_length_ > kMaxSubnegotiation ? State::Data : State::Sub;  // a doubled 255
      } else {
        // IAC and a command inside a sub-negotiation: the peer ended it without SE.
        return after_iac(byte);
      }
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<uint8_t> TelnetFilter::after_iac(uint8_t byte) {
  state_ = State::Data;
  if (byte == telnet::kIac) return byte;  // IAC IAC is a data byte 255
  if (byte == telnet::kSb) {
    state_ = State::Sub;
    sub_length_ = 0;
  } else if (byte >= telnet::kWill) {
    state_ = State::Option;
    verb_ = byte;
  }
  // NOP, GA, AYT, BRK, a stray SE...: ignored.
  return std::nullopt;
}

void TelnetFilter::command(uint8_t verb, uint8_t option, std::string& reply) {
  switch (verb) {
    case telnet::kDo:
      if (supported(option)) {
        if (ours_[option] == Ours::Off) send(reply, telnet::kWill, option);
        ours_[option] = Ours::On;  // from Offered, this DO is the answer to our offer
      } else if (!refused_do_[option]) {
        send(reply, telnet::kWont, option);
        refused_do_[option] = true;
      }
      break;
    case telnet::kDont:
      if (supported(option)) {
        if (ours_[option] == Ours::On) send(reply, telnet::kWont, option);
        ours_[option] = Ours::Off;  // from Offered, this DONT refuses our offer
      }
      break;
    case telnet::kWill:
      if (!refused_will_[option]) {
        send(reply, telnet::kDont, option);
        refused_will_[option] = true;
      }
      break;
    default:  // WONT: we never asked the peer for anything
      break;
  }
}

}  // namespace door
