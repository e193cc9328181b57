// Floods on the caller's line: megabytes of keys typed ahead, escape sequences that never end,
// telnet sub-negotiations that never end. The input side keeps a bounded state (at most
// kMaxQueued keys, no bytes of a sequence stored) and reads the next real key afterwards.
#include <gtest/gtest.h>

#include <string>

#include "door/key_decoder.h"
#include "door/telnet_filter.h"

namespace {

constexpr std::size_t kFlood = 2 * 1024 * 1024;

struct Flood {
  const char* name;
  std::string start;  // sent once
  char repeat;        // then this, kFlood times
};

TEST(InputFlood, MegabytesOfInputKeepTheStateBoundedAndTheNextKeyComesThrough) {
  const Flood floods[] = {
      {"keys typed ahead", "", '5'},
      {"an escape sequence that never ends", "\x1b[", ';'},
      {"escapes one after another", "", '\x1b'},
      {"a telnet sub-negotiation that never ends", "\xff\xfa\x18", 'x'},
      {"telnet commands one after another", "", '\xff'},
  };
  for (const Flood& flood : floods) {
    SCOPED_TRACE(flood.name);
    door::TelnetFilter filter;
    door::KeyDecoder decoder;
    std::size_t largest_queue = 0;
    std::size_t replies = 0;
    auto feed = [&](char c) {
      std::string reply;
      if (const auto byte = filter.feed(static_cast<uint8_t>(c), reply)) decoder.feed(*byte);
      replies += reply.size();
      largest_queue = std::max(largest_queue, decoder.queued());
    };
    for (char c : flood.start) feed(c);
    // Read in pieces of 512 bytes as the door does, with a little time passing between them,
    // and the program taking a key now and then.
    for (std::size_t i = 0; i < kFlood; ++i) {
      feed(flood.repeat);
      if (i % 512 == 511) {
        decoder.elapse(1);
        if (decoder.has_key()) decoder.pop();
      }
    }
    EXPECT_LE(largest_queue, door::KeyDecoder::kMaxQueued);
    EXPECT_LE(replies, 3u * 256) << "answers to a flood of commands";

    // The caller stops; what is left settles, and a real key then comes through.
    decoder.elapse(door::KeyDecoder::kEscTimeoutMs);
    while (decoder.has_key()) decoder.pop();
    for (char c : std::string("\xff\xf0\r")) feed(c);  // whatever state: end it, then Enter
    decoder.elapse(door::KeyDecoder::kEscTimeoutMs);
    while (decoder.has_key()) decoder.pop();
    feed('Q');
    ASSERT_TRUE(decoder.has_key());
    EXPECT_EQ(decoder.pop().code, 'Q');
    EXPECT_FALSE(decoder.waiting());
  }
}

}  // namespace
