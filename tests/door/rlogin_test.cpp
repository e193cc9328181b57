// The RLogin handshake a board sends before its caller's session: the four NUL-ended fields,
// "[tag]name" split (or no tag), what is no RLogin refused with a clear line, and nothing past the
// handshake read, so the caller's first keys are kept.
#include "door/rlogin.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_door.h"

namespace {

using namespace std::string_literals;
using door::RloginHandshake;

TEST(RloginHandshakeTest, FieldsAreSplitAndWhatIsNoRloginRefused) {
  struct Case {
    std::string bytes;
    RloginHandshake::State state;
    std::string password, tag, name, terminal, error;
  };
  const Case cases[] = {
      {"\0s3cret\0[BBS1]Ann Lee\0ansi-bbs/38400\0"s, RloginHandshake::State::Done, "s3cret", "BBS1",
       "Ann Lee", "ansi-bbs/38400", ""},
      {"\0\0[x]\0\0"s, RloginHandshake::State::Done, "", "x", "", "", ""},
      {"\0pw\0[BBS1]Ann\0ansi"s, RloginHandshake::State::Reading, "", "", "", "", ""},
      {"GET / HTTP/1.0\r\n"s, RloginHandshake::State::Bad, "", "", "", "",
       "not an RLogin connection"},
      // No "[tag]": the board is not set up for this door, which the session tells the caller.
      {"\0pw\0Ann\0ansi\0"s, RloginHandshake::State::Done, "pw", "", "Ann", "ansi", ""},
      {"\0pw\0[]Ann\0ansi\0"s, RloginHandshake::State::Done, "pw", "", "[]Ann", "ansi", ""},
      {"\0pw\0[BBS1Ann\0ansi\0"s, RloginHandshake::State::Done, "pw", "", "[BBS1Ann", "ansi", ""},
      {"\0"s + std::string(300, 'p'), RloginHandshake::State::Bad, "", "", "", "", "too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    RloginHandshake handshake;
    for (char byte : c.bytes) handshake.feed(static_cast<uint8_t>(byte));
    EXPECT_EQ(handshake.state(), c.state);
    if (c.state == RloginHandshake::State::Done) {
      EXPECT_EQ(handshake.user().password, c.password);
      EXPECT_EQ(handshake.user().tag, c.tag);
      EXPECT_EQ(handshake.user().name, c.name);
      EXPECT_EQ(handshake.user().terminal, c.terminal);
    }
    if (!c.error.empty()) {
      EXPECT_NE(handshake.error().find(c.error), std::string::npos) << handshake.error();
    }
    EXPECT_EQ(handshake.error().find("pw"), std::string::npos);  // the password is never told
    EXPECT_EQ(handshake.state() == RloginHandshake::State::Bad, !handshake.error().empty());
  }
}

TEST(RloginHandshakeTest, ReadingStopsAtItsEndAndAnswersWithOneNul) {
  test_support::FakeDoor fake;
  test_support::FakeConnection& line = fake.connection();
  // The s suffix keeps the embedded NULs; as a plain literal this would end at its first byte. The
  // q sits directly behind the last NUL, so reading even one byte too many would swallow it.
  line.type("\0pw\0[BBS1]Ann\0vt100/9600\0q"s);
  line.clear_sent();
  const auto result = door::read_rlogin_handshake(line, fake.clock());
  ASSERT_TRUE(std::holds_alternative<door::RloginUser>(result));
  EXPECT_EQ(std::get<door::RloginUser>(result).name, "Ann");
  EXPECT_EQ(line.sent(), "\0"s);
  EXPECT_EQ(fake.door().ReadKey(), 'q');
}

TEST(RloginHandshakeTest, NoHandshakeInTimeOrALostLineIsAnError) {
  test_support::FakeDoor fake;
  // The password's closing NUL never comes, so the reader has to wait until its limit passes on
  // the fake clock.
  fake.type("\0pw"s);
  const auto late = door::read_rlogin_handshake(fake.connection(), fake.clock());
  ASSERT_TRUE(std::holds_alternative<std::string>(late));
  EXPECT_NE(std::get<std::string>(late).find("did not come in time"), std::string::npos);
  EXPECT_GE(fake.clock().monotonic_ms(), door::kRloginHandshakeMs);

  test_support::FakeDoor dropped;
  dropped.type("\0pw"s);
  // The same unfinished bytes as above, but a dropped line must be reported as closed and not as
  // late.
  dropped.connection().drop();
  const auto lost = door::read_rlogin_handshake(dropped.connection(), dropped.clock());
  ASSERT_TRUE(std::holds_alternative<std::string>(lost));
  EXPECT_NE(std::get<std::string>(lost).find("closed"), std::string::npos);
}

}  // namespace
