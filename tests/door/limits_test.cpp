// The session's limits while waiting for keys: lost carrier, idle time, time used up. Each ends
// with the message and SessionEnded at once; the pause that keeps the message on the screen
// comes after, from hold_end_message. The fake clock stands in for real time.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_door.h"

namespace {

using door::EndReason;
using door::SessionEnded;
using test_support::FakeDoor;

door::DoorConfig Limits(int idle_s, int64_t time_s) {
  door::DoorConfig c;
  c.idle_limit_seconds = idle_s;
  c.time_limit_seconds = time_s;
  c.echo_messages_to_stderr = false;
  return c;
}

EndReason EndOf(door::Door& d) {
  try {
    for (;;) d.ReadKey();
  } catch (const SessionEnded& e) {
    return e.reason();
  }
}

TEST(LimitsTest, EachLimitEndsTheSessionWithItsMessage) {
  struct Case {
    const char* name;
    int idle_s;
    int64_t time_s;
    EndReason reason;
    int64_t ends_at_ms;  // when the limit is seen, before the 2.5 s pause
    const char* message;
    bool standalone = false;  // the door's own server, no board in front
    bool signing_in = false;
  };
  const Case cases[] = {
      {"idle", 5, 60, EndReason::IdleLimit, 5000,
       "  Idle Time Limit Exceeded.  Returning To BBS..."},
      {"time", 300, 3, EndReason::TimeLimit, 3000, "  Your Time Has Expired.  Returning To BBS..."},
      {"no time left at all", 300, 0, EndReason::TimeLimit, 0,
       "  Your Time Has Expired.  Returning To BBS..."},
      {"a board's caller is signed in already", 300, 3, EndReason::TimeLimit, 3000,
       "  Your Time Has Expired.  Returning To BBS...", false, true},
      {"idle, no board", 5, 60, EndReason::IdleLimit, 5000, "  Idle Time Limit Exceeded.  Goodbye.",
       true},
      {"time, no board", 300, 3, EndReason::TimeLimit, 3000, "  Your Time Has Expired.  Goodbye.",
       true},
      {"time, no board, at the sign-in", 300, 3, EndReason::TimeLimit, 3000,
       "  The Time To Sign In Has Run Out.  Goodbye.", true, true},
      {"idle, no board, at the sign-in", 5, 60, EndReason::IdleLimit, 5000,
       "  Idle Time Limit Exceeded.  Goodbye.", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    door::DoorConfig config = Limits(c.idle_s, c.time_s);
    config.standalone = c.standalone;
    FakeDoor fake(config);
    fake.door().set_signing_in(c.signing_in);
    fake.door().GotoXY(10, 4);
    fake.door().SetAttr(0x00);  // even black on black, the message must show
    fake.door().WriteText("abc");
    EXPECT_EQ(EndOf(fake.door()), c.reason);
    // Nothing waits before the throw: a game in progress is saved first.
    EXPECT_EQ(fake.clock().monotonic_ms(), c.ends_at_ms);
    fake.clock().advance(400);  // the save and the bulletin take their time
    fake.door().hold_end_message();
    EXPECT_EQ(fake.clock().monotonic_ms(), c.ends_at_ms + 2500);
    fake.door().hold_end_message();  // once only
    EXPECT_EQ(fake.clock().monotonic_ms(), c.ends_at_ms + 2500);
    // On a fresh line, in a colour that shows.
    const std::string message = c.message;
    EXPECT_EQ(fake.screen().text(1, 5, static_cast<int>(message.size())), message);
    EXPECT_EQ(fake.screen().at(3, 5).attr(), 0x07);
  }
}

TEST(LimitsTest, TheMessagePauseCountsFromTheMomentTheLimitWasReached) {
  FakeDoor fake(Limits(5, 600));
  fake.clock().advance(5700);  // noticed 0.7 s after the idle limit
  EXPECT_EQ(EndOf(fake.door()), EndReason::IdleLimit);
  fake.door().hold_end_message();
  EXPECT_EQ(fake.clock().monotonic_ms(), 5000 + 2500);
}

TEST(LimitsTest, MessageStaysOnTheLineWhenAlreadyAtItsStart) {
  FakeDoor fake(Limits(1, 60));
  fake.door().GotoXY(1, 7);
  EndOf(fake.door());
  EXPECT_EQ(fake.screen().text(1, 7, 11), "  Idle Time");
}

TEST(LimitsTest, KeysRestartTheIdleClock) {
  FakeDoor fake(Limits(5, 600));
  door::Door& d = fake.door();
  fake.clock().advance(4000);
  fake.type("a");
  EXPECT_EQ(d.ReadKey(), 'a');
  fake.clock().advance(4000);
  fake.type("b");
  EXPECT_EQ(d.ReadKey(), 'b');
  EXPECT_EQ(EndOf(d), EndReason::IdleLimit);
  EXPECT_EQ(fake.clock().monotonic_ms(), 8000 + 5000);
}

TEST(LimitsTest, KeyPressedWatchesTheLimitsToo) {
  FakeDoor fake(Limits(2, 600));
  door::Door& d = fake.door();
  int polls = 0;
  try {
    // An animation loop: look for a key, pause, draw again.
    for (; polls < 1000; ++polls) {
      EXPECT_FALSE(d.KeyPressed());
      d.pause(100);
    }
    FAIL() << "the idle limit never ended the loop";
  } catch (const SessionEnded& e) {
    EXPECT_EQ(e.reason(), EndReason::IdleLimit);
  }
  EXPECT_EQ(polls, 20);
}

TEST(LimitsTest, LostCarrierShowsNothingToTheCaller) {
  FakeDoor fake(Limits(300, 600));
  door::Door& d = fake.door();
  fake.type("q");
  fake.connection().drop();
  d.WriteText("before");
  EXPECT_EQ(d.ReadKey(), 'q');
  EXPECT_EQ(EndOf(d), EndReason::CarrierLost);
  EXPECT_EQ(fake.connection().sent(), "before");
  // No one is there to read a message: the door does not wait for nothing.
  d.hold_end_message();
  EXPECT_EQ(fake.clock().monotonic_ms(), 0);
  // After the end nothing more goes out.
  d.WriteText("after");
  d.flush();
  EXPECT_EQ(fake.connection().sent(), "before");
}

// A connection whose writes fail, as on a broken pipe.
class BrokenConnection : public door::Connection {
 public:
  int read(uint8_t*, int, int) override { return 0; }
  bool write(const uint8_t*, std::size_t) override {
    ++writes;
    return false;
  }
  int writes = 0;
};

TEST(LimitsTest, FailedWriteIsALostCarrier) {
  test_support::FakeClock clock;
  BrokenConnection connection;
  door::Door d(connection, clock, Limits(300, 600), {});
  d.WriteText("hello");
  EXPECT_EQ(EndOf(d), EndReason::CarrierLost);
  EXPECT_EQ(connection.writes, 1);
}

// A connection the board has told to end (SIGHUP or SIGTERM) from the given moment of the
// clock on.
class EndingConnection : public door::Connection {
 public:
  EndingConnection(test_support::FakeClock& clock, int64_t end_at_ms)
      : clock_(clock), end_at_ms_(end_at_ms) {}
  // Nothing is typed: a wait for a key takes its whole time.
  int read(uint8_t*, int, int timeout_ms) override {
    if (end_requested()) return -1;
    clock_.advance(timeout_ms);
    return 0;
  }
  bool write(const uint8_t*, std::size_t) override { return !end_requested(); }
  bool end_requested() override { return clock_.monotonic_ms() >= end_at_ms_; }

 private:
  test_support::FakeClock& clock_;
  int64_t end_at_ms_;
};

// Pauses end the session too: a signal before or during one ends it within a slice, with no
// end-of-session pause after it; a connection already lost ends it before the pause.
TEST(LimitsTest, PausesGiveWayToTheEnd) {
  struct Case {
    const char* what;
    int64_t end_at_ms;  // when the signal comes
    int64_t ended_by_ms;
  };
  const Case cases[] = {
      {"signal before the pause", 0, 0},
      {"signal during the pause", 1000, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::FakeClock clock;
    EndingConnection connection(clock, c.end_at_ms);
    door::Door d(connection, clock, Limits(300, 600), {});
    try {
      d.pause(3000);
      ADD_FAILURE() << "the pause went on";
    } catch (const SessionEnded& e) {
      EXPECT_EQ(e.reason(), EndReason::CarrierLost);
    }
    EXPECT_GE(clock.monotonic_ms(), c.end_at_ms);
    EXPECT_LE(clock.monotonic_ms(), c.ended_by_ms);
  }
  test_support::FakeClock clock;
  BrokenConnection broken;
  door::Door d(broken, clock, Limits(300, 600), {});
  d.WriteText("hello");
  try {
    d.pause(3000);
    ADD_FAILURE() << "the pause went on";
  } catch (const SessionEnded& e) {
    EXPECT_EQ(e.reason(), EndReason::CarrierLost);
  }
  d.hold_end_message();
  EXPECT_EQ(clock.monotonic_ms(), 0) << "no pause: the connection is gone, nobody reads a message";
}

// The end-of-session message's pause gives way to a signal as well.
TEST(LimitsTest, EndOfSessionPauseGivesWayToASignal) {
  test_support::FakeClock clock;
  EndingConnection connection(clock, 300 * 1000 + 1000);  // 1 s into the pause
  door::Door d(connection, clock, Limits(300, 600), {});
  EXPECT_EQ(EndOf(d), EndReason::IdleLimit);
  EXPECT_LE(clock.monotonic_ms(), 300 * 1000 + 1200);
}

TEST(LimitsTest, LocalPlayEndsAtEndOfInputWithoutPause) {
  door::DoorConfig c = Limits(1, 1);
  c.limits = false;
  FakeDoor fake(c);
  fake.clock().advance(10000);  // past both limits: they do not apply
  fake.type("k");
  EXPECT_EQ(fake.door().ReadKey(), 'k');
  fake.connection().drop();
  EXPECT_EQ(EndOf(fake.door()), EndReason::CarrierLost);
  EXPECT_EQ(fake.clock().monotonic_ms(), 10000);
}

TEST(LimitsTest, SessionEndedSaysWhy) {
  EXPECT_STREQ(SessionEnded(EndReason::IdleLimit).what(), "idle time limit exceeded");
  EXPECT_STREQ(SessionEnded(EndReason::CarrierLost).what(), "caller dropped carrier");
  EXPECT_STREQ(SessionEnded(EndReason::TimeLimit).what(), "time has expired");
}

}  // namespace
