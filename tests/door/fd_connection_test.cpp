// The real connections: a pty as standard input (raw mode set and put back, end of input as a
// lost carrier), a socketpair as the board's socket, the descriptor checks, and the signals.
#include "door/fd_connection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

namespace {

using door::FdConnection;

// Short waits only: data is already there, or the other side is already closed.
constexpr int kWaitMs = 200;

class Pty {
 public:
  Pty() { EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
  ~Pty() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
  void CloseMaster() {
    ::close(master);
    master = -1;
  }
  std::string ReadMaster() {
    std::string out;
    char buf[256];
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, 20) > 0) {
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  int master = -1;
  int slave = -1;
};

std::string ReadAll(door::Connection& c, int expected) {
  std::string got;
  uint8_t buf[64];
  for (int tries = 0; tries < 20 && static_cast<int>(got.size()) < expected; ++tries) {
    const int n = c.read(buf, sizeof buf, kWaitMs);
    if (n < 0) break;
    got.append(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n));
  }
  return got;
}

TEST(RawTerminalTest, RawModeIsSetAndPutBack) {
  Pty pty;
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
  ASSERT_NE(before.c_lflag & ECHO, 0u);  // a fresh pty is cooked
  {
    door::RawTerminal raw(pty.slave);
    EXPECT_TRUE(raw.active());
    termios now{};
    ASSERT_EQ(::tcgetattr(pty.slave, &now), 0);
    EXPECT_EQ(now.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(now.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(now.c_oflag & OPOST, 0u);
    raw.restore();
    raw.restore();  // twice is harmless
    ASSERT_EQ(::tcgetattr(pty.slave, &now), 0);
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(now.c_iflag, before.c_iflag);
  }
  { door::RawTerminal raw(pty.slave); }  // the destructor puts it back too
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST(RawTerminalTest, NotATtyIsLeftAlone) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  door::RawTerminal raw(fds[0]);
  EXPECT_FALSE(raw.active());
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(FdConnectionTest, PtyCarriesBytesUnchangedAndEndsAsLost) {
  Pty pty;
  door::RawTerminal raw(pty.slave);
  FdConnection c(pty.slave, pty.slave, FdConnection::Kind::Stream);
  uint8_t buf[16];
  EXPECT_EQ(c.read(buf, sizeof buf, 0), 0);  // nothing typed yet
  ASSERT_EQ(::write(pty.master, "a\r\x03\x7f", 4), 4);
  EXPECT_EQ(ReadAll(c, 4), "a\r\x03\x7f");  // no CR translation, Ctrl-C is a key
  const std::string out = "x\r\n\xff";
  ASSERT_TRUE(c.write(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
  EXPECT_EQ(pty.ReadMaster(), out);  // no output processing, and no echo of the input
  pty.CloseMaster();
  EXPECT_EQ(c.read(buf, sizeof buf, kWaitMs), -1);
  EXPECT_EQ(c.read(buf, sizeof buf, kWaitMs), -1);  // and stays lost
}

TEST(FdConnectionTest, PipeEndOfInputIsLost) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  FdConnection c(fds[0], -1, FdConnection::Kind::Stream);
  ASSERT_EQ(::write(fds[1], "k", 1), 1);
  ::close(fds[1]);
  EXPECT_EQ(ReadAll(c, 1), "k");
  uint8_t buf[4];
  EXPECT_EQ(c.read(buf, sizeof buf, kWaitMs), -1);
  ::close(fds[0]);
}

TEST(FdConnectionTest, WriteToAClosedPipeFailsWithoutKillingUs) {
  door::install_signal_handlers();  // SIGPIPE ignored
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  FdConnection c(-1, fds[1], FdConnection::Kind::Stream);
  const uint8_t b = 'x';
  EXPECT_FALSE(c.write(&b, 1));
  ::close(fds[1]);
}

TEST(FdConnectionTest, SocketpairBothWaysThenPeerGone) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  const int flags_before = ::fcntl(sv[0], F_GETFL);
  {
    FdConnection c(sv[0], sv[0], FdConnection::Kind::Socket);
    EXPECT_NE(::fcntl(sv[0], F_GETFD) & FD_CLOEXEC, 0);
    ASSERT_EQ(::send(sv[1], "hi", 2, 0), 2);
    EXPECT_EQ(ReadAll(c, 2), "hi");
    const uint8_t out[] = {'o', 'k'};
    ASSERT_TRUE(c.write(out, 2));
    char got[2];
    ASSERT_EQ(::recv(sv[1], got, 2, 0), 2);
    EXPECT_EQ(std::string(got, 2), "ok");
    ::close(sv[1]);
    uint8_t buf[4];
    EXPECT_EQ(c.read(buf, sizeof buf, kWaitMs), -1);
    EXPECT_FALSE(c.write(out, 2));  // MSG_NOSIGNAL: a failure, not SIGPIPE
  }
  // The board's socket is left open and in its blocking mode.
  EXPECT_EQ(::fcntl(sv[0], F_GETFL), flags_before);
  ::close(sv[0]);
}

TEST(FdConnectionTest, HangupSignalEndsTheConnection) {
  door::install_signal_handlers();
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  FdConnection c(sv[0], sv[0], FdConnection::Kind::Socket);
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    door::clear_hangup_signal();
    ::raise(sig);
    EXPECT_TRUE(door::hangup_signalled());
    uint8_t buf[4];
    EXPECT_EQ(c.read(buf, sizeof buf, 0), -1);
  }
  door::clear_hangup_signal();
  ::close(sv[0]);
  ::close(sv[1]);
}

// A line whose other end takes nothing: a pty whose master is never read, a pipe and a socket
// nobody reads from. Writing more than the line holds ends, with the connection lost, once the
// stall time has passed; the stream is left in the blocking mode it had.
TEST(FdConnectionTest, CallerThatTakesNothingIsGoneAfterTheStallTime) {
  door::install_signal_handlers();
  door::clear_hangup_signal();
  const std::string big(1 << 20, 'x');
  const auto* bytes = reinterpret_cast<const uint8_t*>(big.data());
  constexpr int kStallMs = 300;
  {
    SCOPED_TRACE("pty");
    Pty pty;
    door::RawTerminal raw(pty.slave);
    const int flags = ::fcntl(pty.slave, F_GETFL);
    FdConnection c(pty.slave, pty.slave, FdConnection::Kind::Stream, kStallMs);
    EXPECT_FALSE(c.write(bytes, big.size()));
    EXPECT_EQ(::fcntl(pty.slave, F_GETFL), flags);
    EXPECT_FALSE(c.write(bytes, 1)) << "stays lost";
    EXPECT_FALSE(pty.ReadMaster().empty()) << "what fitted was written";
  }
  {
    SCOPED_TRACE("pipe");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    FdConnection c(-1, fds[1], FdConnection::Kind::Stream, kStallMs);
    EXPECT_FALSE(c.write(bytes, big.size()));
    EXPECT_EQ(::fcntl(fds[1], F_GETFL) & O_NONBLOCK, 0);
    ::close(fds[0]);
    ::close(fds[1]);
  }
  {
    SCOPED_TRACE("socket");
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    FdConnection c(sv[0], sv[0], FdConnection::Kind::Socket, kStallMs);
    EXPECT_FALSE(c.write(bytes, big.size()));
    ::close(sv[0]);
    ::close(sv[1]);
  }
}

// A caller that reads slowly is not stalled: each byte taken starts the stall time again.
TEST(FdConnectionTest, SlowReaderGetsEverything) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const int pipe_size = ::fcntl(fds[1], F_GETPIPE_SZ);
  ASSERT_GT(pipe_size, 0);
  const std::string data(static_cast<std::size_t>(pipe_size) * 3, 'y');
  std::size_t taken = 0;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
      taken += static_cast<std::size_t>(n);
      ::usleep(2000);
    }
  });
  {
    FdConnection c(-1, fds[1], FdConnection::Kind::Stream, 1000);
    EXPECT_TRUE(c.write(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
  }
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(taken, data.size());
}

// SIGHUP or SIGTERM during a write that waits for room ends it (the stall time here is far
// longer than any test may take), and leaves the connection lost.
TEST(FdConnectionTest, HangupSignalStopsAWriteThatWaits) {
  door::install_signal_handlers();
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    door::clear_hangup_signal();
    Pty pty;
    FdConnection c(pty.slave, pty.slave, FdConnection::Kind::Stream, 600000);
    const std::string big(1 << 20, 'x');
    std::thread signaller([sig] {
      ::usleep(100000);
      ::kill(::getpid(), sig);
    });
    EXPECT_FALSE(c.write(reinterpret_cast<const uint8_t*>(big.data()), big.size()));
    signaller.join();
    EXPECT_TRUE(door::hangup_signalled());
    EXPECT_TRUE(c.end_requested());
  }
  door::clear_hangup_signal();
}

// A line for the sysop on a terminal still in raw mode gets CR LF; a full one does not hold us.
TEST(WriteLineNoWaitTest, EndsTheLineForTheTerminalAndNeverWaitsLong) {
  {
    Pty pty;
    door::write_line_no_wait(pty.slave, "cooked");
    {
      door::RawTerminal raw(pty.slave);
      door::write_line_no_wait(pty.slave, "raw");
    }
    EXPECT_EQ(pty.ReadMaster(), "cooked\r\nraw\r\n");  // the cooked line's LF became CR LF
  }
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
  const std::string fill(1 << 16, 'z');
  while (::write(fds[1], fill.data(), fill.size()) > 0) {
  }
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, 0), 0);
  door::write_line_no_wait(fds[1], "lost");  // returns although nobody reads
  door::write_line_no_wait(fds[0] + 1000, "bad descriptor");
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(DescriptorChecksTest, OnlyAConnectedSocketIsASocket) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const int unconnected = ::socket(AF_INET, SOCK_STREAM, 0);
  const int closed = ::dup(fds[0]);
  ::close(closed);
  EXPECT_TRUE(door::is_connected_socket(sv[0]));
  EXPECT_FALSE(door::is_connected_socket(fds[0]));
  EXPECT_FALSE(door::is_connected_socket(unconnected));
  EXPECT_FALSE(door::is_connected_socket(closed));
  EXPECT_FALSE(door::is_connected_socket(-1));
  EXPECT_FALSE(door::is_connected_socket(0));

  EXPECT_TRUE(door::stdin_is_caller(sv[0]));
  EXPECT_FALSE(door::stdin_is_caller(fds[0]));
  const int devnull = ::open("/dev/null", O_RDONLY);
  EXPECT_FALSE(door::stdin_is_caller(devnull));
  Pty pty;
  EXPECT_TRUE(door::stdin_is_caller(pty.slave));
  for (int fd : {sv[0], sv[1], fds[0], fds[1], unconnected, devnull}) ::close(fd);
}

}  // namespace
