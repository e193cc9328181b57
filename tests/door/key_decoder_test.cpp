// Input bytes to keys: arrows in both forms, dropped sequences, the lone-ESC timeout, every form
// of Enter (also split across reads), Backspace, and bounded sequences.
#include "door/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using door::Key;
using door::KeyDecoder;

// One read: its bytes, then the milliseconds that pass before the next one.
struct Chunk {
  std::string bytes;
  // The waits of successive chunks add up, so an empty chunk just passes time: 499 ms and then 1
  // ms reach the 500 ms at which a lone ESC becomes a key.
  int64_t then_ms = 0;
};

// One decoder serves the whole list, so a sequence begun in one chunk can finish in the next. Keys
// are taken out after the wait, so a key released by the timeout lands ahead of the next chunk's
// keys.
std::vector<Key> Decode(const std::vector<Chunk>& chunks) {
  KeyDecoder d;
  std::vector<Key> keys;
  for (const Chunk& c : chunks) {
    for (char b : c.bytes) d.feed(static_cast<uint8_t>(b));
    d.elapse(c.then_ms);
    while (d.has_key()) keys.push_back(d.pop());
  }
  return keys;
}

Key K(char c) { return Key{c, false}; }
// Arrows carry the second byte of the DOS extended key: H up, P down, M right, K left.
Key X(char c) { return Key{c, true}; }

struct Case {
  const char* name;
  std::vector<Chunk> chunks;
  std::vector<Key> keys;
};

TEST(KeyDecoderTest, Table) {
  // The 200 digits must fit within kMaxSequence, since the table expects this sequence to vanish
  // whole.
  const std::string long_csi = "\x1b[" + std::string(200, '1') + "A";
  // Fixes the limit to the byte: the decoder must give up on the last '1'. One byte earlier a '1'
  // would come out as a key, one byte later the '9' would be swallowed.
  const std::string overlong_csi = "\x1b[" + std::string(KeyDecoder::kMaxSequence + 1, '1') + "9A";
  const Case cases[] = {
      {"plain keys", {{"aZ5 "}}, {K('a'), K('Z'), K('5'), K(' ')}},
      {"CSI arrows", {{"\x1b[A\x1b[B\x1b[C\x1b[D"}}, {X('H'), X('P'), X('M'), X('K')}},
      {"SS3 arrows", {{"\x1bOA\x1bOB\x1bOC\x1bOD"}}, {X('H'), X('P'), X('M'), X('K')}},
      {"arrow split across reads", {{"\x1b", 10}, {"[", 10}, {"A"}}, {X('H')}},
      {"other CSI dropped whole", {{"\x1b[3~\x1b[H\x1b[1;5A\x1b[?25hq"}}, {K('q')}},
      {"other SS3 dropped", {{"\x1bOPq"}}, {K('q')}},
      {"lone ESC after half a second", {{"\x1b", 499}, {"", 1}}, {K(27)}},
      {"ESC not yet settled", {{"\x1b", 499}}, {}},
      {"ESC then a letter", {{"\x1bx"}}, {K(27), K('x')}},
      {"ESC ESC", {{"\x1b\x1b", 500}}, {K(27), K(27)}},
      {"ESC then a late bracket", {{"\x1b", 600}, {"[A"}}, {K(27), K('['), K('A')}},
      {"CR LF", {{"\r\n"}}, {K(13)}},
      {"CR NUL", {{"\r", 5}, {std::string("\0", 1)}}, {K(13)}},
      {"CR then LF in the next read", {{"\r", 5}, {"\n"}}, {K(13)}},
      {"lone CR, lone LF", {{"\r"}, {"x\n"}}, {K(13), K('x'), K(13)}},
      {"CR CR", {{"\r\r"}}, {K(13), K(13)}},
      {"LF LF", {{"\n\n"}}, {K(13), K(13)}},
      {"CR swallows only one LF", {{"\r\n\n"}}, {K(13), K(13)}},
      {"stray NUL ignored", {{std::string("a\0b", 3)}}, {K('a'), K('b')}},
      {"BS and DEL are Backspace", {{"\x08\x7f"}}, {K(8), K(8)}},
      {"long CSI dropped whole", {{long_csi + "q"}}, {K('q')}},
      {"overlong CSI given up", {{overlong_csi}}, {K('9'), K('A')}},
      {"CSI broken by a control", {{"\x1b[1\rz"}}, {K(13), K('z')}},
      {"CSI cut short times out", {{"\x1b[12", 500}, {"y"}}, {K('y')}},
      {"arrow then ESC timeout", {{"\x1b[A\x1b", 500}}, {X('H'), K(27)}},
      {"high bytes pass", {{"\x82\xff"}}, {K('\x82'), K('\xff')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Key> keys = Decode(c.chunks);
    // A size mismatch ends the test here, before the loop could index past the shorter list.
    ASSERT_EQ(keys.size(), c.keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i].code, c.keys[i].code) << "key " << i;
      EXPECT_EQ(keys[i].extended, c.keys[i].extended) << "key " << i;
    }
  }
}

TEST(KeyDecoderTest, TimeoutIsCountedFromTheLastByteOfTheSequence) {
  KeyDecoder d;
  d.feed(27);
  d.elapse(300);
  EXPECT_TRUE(d.waiting());
  EXPECT_EQ(d.ms_until_timeout(), 200);
  d.feed('[');
  // The '[' starts the 500 ms afresh; otherwise just the 200 ms left over from the ESC would
  // remain.
  EXPECT_EQ(d.ms_until_timeout(), 500);
  d.feed('B');
  EXPECT_FALSE(d.waiting());
  ASSERT_TRUE(d.has_key());
  EXPECT_EQ(d.pop(), X('P'));
}

TEST(KeyDecoderTest, FloodsNeitherGrowTheQueueNorStickTheDecoder) {
  KeyDecoder d;
  // An endless run of parameter bytes: the decoder gives up on the sequence and reads on.
  d.feed(27);
  d.feed('[');
  for (int i = 0; i < 100000; ++i) d.feed(';');
  EXPECT_LE(d.queued(), KeyDecoder::kMaxQueued);
  while (d.has_key()) d.pop();
  d.feed('k');
  // The semicolons may be keys now, but 'k' is still read, and the queue stays bounded.
  for (int i = 0; i < 10000; ++i) d.feed('a');
  // An exact count, not just an upper bound: 10001 keys went in and none were taken out, so the
  // queue must be full.
  EXPECT_EQ(d.queued(), KeyDecoder::kMaxQueued);
}

}  // namespace
