// Telnet commands out of the input stream, answers to option requests, and no loops.
#include "door/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using door::TelnetFilter;
using namespace std::string_literals;

// Runs byte streams through TelnetFilter and compares both things that come out: the data left for
// the door and the answers owed to the peer. Filter pushes every chunk through one filter object,
// so a command cut between reads depends on what that object remembers. Each table row therefore
// starts with a fresh filter, and a server row takes its greeting before any input. The last test
// joins two filters to each other to show that their answers end.
struct Result {
  std::string data;
  std::string reply;
};

Result Filter(TelnetFilter& f, const std::vector<std::string>& reads) {
  Result r;
  for (const std::string& chunk : reads) {
    for (char c : chunk) {
      // A byte that belongs to a command gives no value back, while answers gather in r.reply over
      // all the reads.
      if (const auto b = f.feed(static_cast<uint8_t>(c), r.reply)) r.data += static_cast<char>(*b);
    }
  }
  return r;
}

// Bytes written with I for IAC, to keep the table readable.
std::string B(std::string s) {
  for (char& c : s) {
    if (c == 'I') c = '\xff';
  }
  return s;
}

struct Case {
  const char* name;
  bool server;
  std::vector<std::string> reads;
  std::string data;
  std::string reply;
};

TEST(TelnetFilterTest, Table) {
  const std::string sb_long = B("I\xfa\x18") + std::string(600, 'x') + B("I\xf0ok");
  // No IAC SE ends this one: after kMaxSubnegotiation bytes the filter must give up, or it would
  // go on swallowing the caller's keys. The next bytes, "ok", are data again.
  const std::string sb_overlong =
      B("I\xfa\x18") + std::string(TelnetFilter::kMaxSubnegotiation, 'x') + "ok";
  // DO (fd) is refused with WONT (fc) and WILL (fb) with DONT (fe), and a repeated request gets no
  // second answer.
  const Case cases[] = {
      {"plain data", false, {"hello\r\n"}, "hello\r\n", ""},
      {"IAC IAC is data 255",
       false,
       {B("aIIb")},
       "a\xff"
       "b",
       ""},
      {"IAC IAC split",
       false,
       {B("aI"), B("Ib")},
       "a\xff"
       "b",
       ""},
      {"simple commands stripped",
       false,
       {B("aI\xf1"
          "bI\xf6"
          "cI\xf9"
          "d")},
       "abcd",
       ""},
      {"DO split across reads", false, {B("xI"), "\xfd", "\x18y"}, "xy", B("I\xfc\x18")},
      {"DO refused once", false, {B("I\xfd\x18I\xfd\x18")}, "", B("I\xfc\x18")},
      {"WILL refused once", false, {B("I\xfb\x1fI\xfb\x1f")}, "", B("I\xfe\x1f")},
      {"WONT and DONT unanswered", false, {B("I\xfc\x01I\xfe\x01")}, "", ""},
      {"DO ECHO refused without --telnet", false, {B("I\xfd\x01")}, "", B("I\xfc\x01")},
      {"SB stripped, doubled 255 inside",
       false,
       {B("aI\xfa\x18\x00xtIIermI\xf0"s + "b")},
       "ab",
       ""},
      {"SB split across reads",
       false,
       {B("aI\xfa\x1f"), "\x00\x50"s, B("\x00I"s), "\xf0z"},
       "az",
       ""},
      {"SB ended by a command", false, {B("I\xfa\x18zzI\xfd\x18q")}, "q", B("I\xfc\x18")},
      {"long SB stripped whole", false, {sb_long}, "ok", ""},
      {"overlong SB given up", false, {sb_overlong}, "ok", ""},
      {"server: DO answers our offer", true, {B("I\xfd\x01I\xfd\x03")}, "", ""},
      {"server: DONT ECHO, then DO ECHO",
       true,
       {B("I\xfd\x01I\xfe\x01I\xfd\x01")},
       "",
       B("I\xfc\x01I\xfb\x01")},
      {"server: refuses others", true, {B("I\xfd\x18I\xfb\x03")}, "", B("I\xfc\x18I\xfe\x03")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TelnetFilter f(c.server);
    if (c.server) {
      // These are WILL ECHO and WILL SUPPRESS-GO-AHEAD, so a later DO for either one only confirms
      // the offer and needs no reply.
      EXPECT_EQ(f.greeting(), B("I\xfb\x01I\xfb\x03"));
    }
    const Result r = Filter(f, c.reads);
    EXPECT_EQ(r.data, c.data);
    EXPECT_EQ(r.reply, c.reply);
  }
}

TEST(TelnetFilterTest, NoGreetingWithoutTelnetServer) {
  TelnetFilter f(false);
  EXPECT_EQ(f.greeting(), "");
}

TEST(TelnetFilterTest, TwoFiltersTalkingDoNotLoop) {
  // Our answers fed to a second filter as if it were the peer: the exchange must die out.
  TelnetFilter us(true);
  TelnetFilter peer(false);
  std::string to_peer = us.greeting() + B("I\xfb\x18");
  std::string to_us;
  // Ten rounds is only a cap, so that an endless exchange fails the checks below instead of
  // hanging the test.
  for (int round = 0; round < 10 && !(to_peer.empty() && to_us.empty()); ++round) {
    std::string next_to_us;
    for (char c : to_peer) peer.feed(static_cast<uint8_t>(c), next_to_us);
    std::string next_to_peer;
    for (char c : to_us) us.feed(static_cast<uint8_t>(c), next_to_peer);
    // Both sides' answers are collected before either is delivered, so messages cross as they can
    // on a real line.
    to_peer = next_to_peer;
    to_us = next_to_us;
  }
  EXPECT_TRUE(to_peer.empty());
  EXPECT_TRUE(to_us.empty());
}

}  // namespace
