// Keys through the whole door: decoder, ESC timeout against the clock, LastKeyExtended, the
// telnet filter in front of it, and output flushed before each wait.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_door.h"

namespace {

using test_support::FakeDoor;
using namespace std::string_literals;

// Only the echo to stderr is changed. Telnet keeps its default, and the byte 255 test below relies
// on that default being off.
door::DoorConfig Quiet() {
  door::DoorConfig c;
  c.echo_messages_to_stderr = false;
  return c;
}

TEST(DoorInputTest, ArrowsAreFlaggedUntilTheNextKey) {
  FakeDoor fake(Quiet());
  door::Door& d = fake.door();
  // Both arrow forms are covered: ESC [ A gives 'H' and ESC O D gives 'K'. The plain x between
  // them shows that an ordinary key clears the flag.
  fake.type("\x1b[Ax\x1bOD\r\n");
  EXPECT_EQ(d.ReadKey(), 'H');
  EXPECT_TRUE(d.LastKeyExtended());
  EXPECT_EQ(d.ReadKey(), 'x');
  EXPECT_FALSE(d.LastKeyExtended());
  EXPECT_EQ(d.ReadKey(), 'K');
  EXPECT_TRUE(d.LastKeyExtended());
  EXPECT_EQ(d.ReadKey(), 13);
  EXPECT_FALSE(d.LastKeyExtended());
}

TEST(DoorInputTest, LoneEscComesAfterHalfASecond) {
  FakeDoor fake(Quiet());
  fake.type("\x1b");
  EXPECT_EQ(fake.door().ReadKey(), 27);
  // An ESC may be the start of a sequence, so 27 is handed over only once 500 ms have passed on
  // the fake clock with nothing following.
  EXPECT_EQ(fake.clock().monotonic_ms(), 500);
}

TEST(DoorInputTest, KeyPressedSeesTypedKeysWithoutTakingThem) {
  FakeDoor fake(Quiet());
  door::Door& d = fake.door();
  EXPECT_FALSE(d.KeyPressed());
  fake.type("p");
  EXPECT_TRUE(d.KeyPressed());
  EXPECT_TRUE(d.KeyPressed());
  EXPECT_EQ(d.ReadKey(), 'p');
  EXPECT_FALSE(d.KeyPressed());
}

TEST(DoorInputTest, OutputIsFlushedBeforeWaiting) {
  FakeDoor fake(Quiet());
  door::Door& d = fake.door();
  d.WriteText("prompt");
  // WriteText only buffers; nothing reaches the connection until a wait or a flush.
  EXPECT_EQ(fake.connection().sent(), "");
  fake.type("k");
  d.ReadKey();
  EXPECT_EQ(fake.connection().sent(), "prompt");
  d.WriteText(" more");
  d.pause(10);
  EXPECT_EQ(fake.connection().sent(), "prompt more");
  d.WriteText("!");
  // Even a poll that finds no key flushes, so a loop on KeyPressed still shows its output.
  d.KeyPressed();
  EXPECT_EQ(fake.connection().sent(), "prompt more!");
}

TEST(DoorInputTest, TelnetCommandsAreStrippedAndAnswered) {
  door::DoorConfig c = Quiet();
  c.telnet = true;
  FakeDoor fake(c);
  // In order: a, IAC DO 24, a window size subnegotiation (80 by 24), b, then CR NUL, which is a
  // single Enter. The s suffix keeps the zero bytes, and splitting the literal stops \xf0 from
  // absorbing the b.
  fake.type(
      "a\xff\xfd\x18\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"
      "b\r\0"s);
  door::Door& d = fake.door();
  EXPECT_EQ(d.ReadKey(), 'a');
  EXPECT_EQ(d.ReadKey(), 'b');
  EXPECT_EQ(d.ReadKey(), 13);
  EXPECT_FALSE(d.KeyPressed());
  // DO 24 is refused with WONT 24; the subnegotiation gets no reply.
  EXPECT_EQ(fake.connection().sent(), "\xff\xfc\x18");
}

TEST(DoorInputTest, TelnetServerOffersEchoAndSuppressGoAhead) {
  door::DoorConfig c = Quiet();
  c.telnet = true;
  c.telnet_server = true;
  FakeDoor fake(c);
  // DO 1 (echo) and DO 3 (suppress go-ahead) are each met with WILL.
  fake.type("\xff\xfd\x01\xff\xfd\x03z");
  EXPECT_EQ(fake.door().ReadKey(), 'z');
  EXPECT_EQ(fake.connection().sent(), "\xff\xfb\x01\xff\xfb\x03");
}

TEST(DoorInputTest, WithoutTelnetByte255IsAKey) {
  FakeDoor fake(Quiet());
  fake.type("\xff\xfd\x18");
  EXPECT_EQ(fake.door().ReadKey(), '\xff');
  EXPECT_EQ(fake.door().ReadKey(), '\xfd');
  EXPECT_EQ(fake.connection().sent(), "");
}

TEST(DoorInputTest, PlayerNameIsAliasOrRealName) {
  FakeDoor with_alias(Quiet(), {"Ace", "Real Name", 1});
  EXPECT_EQ(with_alias.door().PlayerName(), "Ace");
  // An empty alias falls back to the real name.
  FakeDoor without_alias(Quiet(), {"", "Real Name", 1});
  EXPECT_EQ(without_alias.door().PlayerName(), "Real Name");
}

}  // namespace
