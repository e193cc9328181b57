// The input side below the door: the telnet filter and the key decoder, fed the fuzzer's bytes
// in fuzzer-chosen pieces after fuzzer-chosen pauses, as Door's poll loop feeds them.
//
// First byte: bit 0 telnet filtering on, bit 1 the filter is the telnet server, bit 2 the keys
// are taken out after every piece (else they pile up). The rest is cut into pieces.
#include <cstdint>
#include <string>
#include <vector>

#include "door/key_decoder.h"
#include "door/telnet_filter.h"
#include "fuzz/fuzz_support.h"

namespace {

std::vector<door::Key> drain(door::KeyDecoder& decoder) {
  std::vector<door::Key> keys;
  while (decoder.has_key()) keys.push_back(decoder.pop());
  return keys;
}

void check_key(const door::Key& key) {
  if (key.extended) {
    FUZZ_CHECK(key.code == 'H' || key.code == 'P' || key.code == 'K' || key.code == 'M');
  } else {
    // NUL is dropped, LF becomes (or joins) an Enter, DEL becomes Backspace.
    FUZZ_CHECK(key.code != 0 && key.code != '\n' && key.code != 127);
  }
}

// Answers are whole three-byte option commands.
void check_reply(const std::string& reply) {
  FUZZ_CHECK(reply.size() % 3 == 0);
  for (std::size_t i = 0; i < reply.size(); i += 3) {
    FUZZ_CHECK(static_cast<uint8_t>(reply[i]) == door::telnet::kIac);
    const auto verb = static_cast<uint8_t>(reply[i + 1]);
    FUZZ_CHECK(verb >= door::telnet::kWill && verb <= door::telnet::kDont);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::ByteReader in(data, size);
  const uint8_t flags = in.byte();
  const bool telnet = (flags & 1) != 0;
  const bool server = (flags & 2) != 0;
  const bool take_keys = (flags & 4) != 0;
  const auto pieces = fuzz::split_into_pieces(in);

  door::TelnetFilter filter(server);
  std::string all_replies = filter.greeting();
  check_reply(all_replies);
  door::KeyDecoder timed;    // sees the pauses
  door::KeyDecoder chunked;  // sees the pieces without pauses
  std::string data_bytes;    // what came through the filter
  std::vector<door::Key> chunked_keys;

  std::size_t bytes_in = 0;
  for (const fuzz::Piece& piece : pieces) {
    const bool was_waiting = timed.waiting();
    timed.elapse(piece.pause_ms);
    if (was_waiting && piece.pause_ms >= door::KeyDecoder::kEscTimeoutMs) {
      FUZZ_CHECK(!timed.waiting());
    }
    for (char c : piece.bytes) {
      const auto byte = static_cast<uint8_t>(c);
      ++bytes_in;
      uint8_t key_byte = byte;
      if (telnet) {
        std::string reply;
        const auto out = filter.feed(byte, reply);
        check_reply(reply);
        FUZZ_CHECK(reply.size() <= 3);
        all_replies += reply;
        if (!out) continue;
        key_byte = *out;
      }
      data_bytes += static_cast<char>(key_byte);
      timed.feed(key_byte);
      chunked.feed(key_byte);
      FUZZ_CHECK(timed.queued() <= door::KeyDecoder::kMaxQueued);
      const int64_t until = timed.ms_until_timeout();
      FUZZ_CHECK(until >= 0 && until <= door::KeyDecoder::kEscTimeoutMs);
      FUZZ_CHECK(timed.waiting() || until == 0);
    }
    // The filter never makes data: what comes out is at most what went in.
    FUZZ_CHECK(data_bytes.size() <= bytes_in);
    chunked.elapse(0);
    for (const door::Key& key : drain(chunked)) chunked_keys.push_back(key);
    if (take_keys) {
      for (const door::Key& key : drain(timed)) check_key(key);
    }
  }
  for (const door::Key& key : drain(timed)) check_key(key);
  // Without a peer pushing new offers, every option is refused at most once per direction, so
  // no exchange of messages can go on for ever.
  if (!server) FUZZ_CHECK(all_replies.size() <= 2 * 256 * 3);

  // Where a read ends does not change the keys: the same bytes in one piece give the same keys.
  door::KeyDecoder whole;
  std::vector<door::Key> whole_keys;
  for (char c : data_bytes) {
    whole.feed(static_cast<uint8_t>(c));
    for (const door::Key& key : drain(whole)) whole_keys.push_back(key);
  }
  FUZZ_CHECK(whole_keys == chunked_keys);
  for (const door::Key& key : whole_keys) check_key(key);
  return 0;
}
