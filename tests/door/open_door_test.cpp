// OpenDoor from the command line to a session: usage and errors (with nothing sent to the
// caller), the drop file read before the data directory is entered, stdio and local sessions
// over a real pty, and CloseDoor putting the terminal back.
#include "door/open_door.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "door/fd_connection.h"
#include "tests/support/files/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A drop file with CRLF line ends. The tests read back the sixth line as the real name, the
// seventh as the player's name and the eleventh as node 3. The -1 on the second line leaves a
// session to run on the given descriptors.
constexpr const char* kDoor32 =
    "2\r\n-1\r\n38400\r\nTest BBS\r\n1\r\nReal Person\r\nAce\r\n10\r\n30\r\n1\r\n3\r\n";

// A program with one command of its own that runs without a caller, as the maintenance
// commands do.
class VerifyCommand : public door::ProgramSwitches {
 public:
  std::span<const door::Switch> switches() const override { return kSwitches; }
  // Marks the command as given without looking at which switch came, which holds as long as
  // kSwitches has a single entry.
  std::string apply(const door::Switch&, const std::string&, const std::string&) override {
    given = true;
    return "";
  }
  std::string finish() override { return ""; }
  // True only once apply has run, so the same object still demands a caller when --verify is not
  // on the line.
  bool runs_without_caller() const override { return given; }
  bool given = false;

 private:
  // Static, because switches() hands out a span that does not own its elements; the table has to
  // outlive the call.
  static constexpr door::Switch kSwitches[] = {
      {0, 0, "verify", "", "check the data files", "", "data"}};
};

// Each test works in its own directory and on its own pty. The door gets the slave end as its
// terminal, the test plays the caller on the master end, and two temporary files collect what goes
// to stdout and stderr.
class OpenDoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    fs::create_directories(dir_ / "data");
    // Relative names in the tests, such as "door32.sys" or "data", resolve here, and the tests
    // compare the working directory with dir_ afterwards.
    fs::current_path(dir_);
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    out_ = std::tmpfile();
    err_ = std::tmpfile();
  }
  void TearDown() override {
    // The working directory belongs to the whole process. Without this the next test's SetUp would
    // record this test's temporary directory as the one to go back to.
    fs::current_path(old_cwd_);
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
    std::fclose(out_);
    std::fclose(err_);
  }

  // Runs OpenDoor with the slave as both input and output. env_drop becomes the value of
  // DOORDROP_INI; every other variable reads as unset, so the real environment cannot change a
  // result.
  door::OpenOutcome open(const std::vector<std::string>& args, const char* env_drop = nullptr) {
    door::OpenIo io;
    io.input_fd = slave_;
    io.output_fd = slave_;
    io.out = out_;
    io.err = err_;
    io.env = [env_drop](const char* name) -> const char* {
      return std::string(name) == "DOORDROP_INI" ? env_drop : nullptr;
    };
    // A test may call open more than once. A fresh object keeps a --verify from an earlier call
    // from counting in this one.
    program_ = VerifyCommand{};
    return door::OpenDoor(args, "pinvale", io, &program_);
  }

  // Reads the whole file from its start, however often it is called. The flush and the rewind are
  // needed because a stdio stream may not go from writing straight to reading. Reading stops at
  // the end, so later messages are appended.
  static std::string Contents(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
  }

  // What the door sent to the caller's side of the pty.
  std::string CallerSaw() {
    std::string s;
    char buf[512];
    pollfd p{master_, POLLIN, 0};
    // Collects until 20 ms pass with nothing new, so silence costs one such wait and gives an
    // empty string. What is read is gone from the pty: a second call returns only what was sent
    // since.
    while (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN) != 0) {
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      s.append(buf, static_cast<std::size_t>(n));
    }
    return s;
  }

  // The bytes wait in the pty until the door reads them, so a test can type before it opens a
  // session. The function returns void because ASSERT_EQ needs that; a failure here leaves this
  // function, not the test.
  void Type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Both echo and line mode must be off; a terminal with just one of them cleared does not count
  // as raw.
  bool SlaveIsRaw() {
    termios t{};
    ::tcgetattr(slave_, &t);
    return (t.c_lflag & (ECHO | ICANON)) == 0;
  }

  static void WriteFile(const fs::path& p, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // OpenDoor looks for it.
    std::ofstream(p, std::ios::binary) << text;
  }

  // A member, not a local of open(), because OpenDoor is given its address and tests look at given
  // afterwards.
  VerifyCommand program_;
  fs::path old_cwd_;
  // Must stay above dir_, which is initialised from it: members are built in the order they are
  // declared.
  test_support::TempDir tmp_{"open"};
  fs::path dir_ = tmp_.path();
  int master_ = -1;
  int slave_ = -1;
  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
};

// Help wins over the program's command given before it: the usage, and nothing run.
TEST_F(OpenDoorTest, HelpGoesToStdoutAndExitsZero) {
  const door::OpenOutcome o = open({"--verify", "/?"});
  EXPECT_EQ(o.session, nullptr);
  EXPECT_EQ(o.exit_code, 0);
  // A null session with exit code 0 is also what a maintenance run returns, so this flag is what
  // tells the two apart.
  EXPECT_FALSE(o.run_program_command);
  EXPECT_NE(Contents(out_).find("Usage: pinvale"), std::string::npos);
  EXPECT_NE(Contents(out_).find("--verify"), std::string::npos);  // the program's switches too
  EXPECT_EQ(Contents(err_), "");
}

TEST_F(OpenDoorTest, ErrorsExitTwoWithAMessageAndSendNothing) {
  WriteFile("door32.sys", kDoor32);
  WriteFile("bad.sys", "COM1:\r\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* env_drop;
    std::string message;
  };
  // Each message is a part to be found in stderr. The data directory cases spell out the full line
  // with the system's reason, so a missing directory and a plain file are told apart.
  const Case cases[] = {
      {"unknown switch", {"--bogus"}, nullptr, "Usage: pinvale"},
      {"missing drop file", {"-D", "nosuch.sys"}, nullptr, "nosuch.sys"},
      {"malformed drop file", {"-D", "bad.sys"}, nullptr, "bad.sys"},
      {"missing drop file from the environment", {}, "gone.ini", "gone.ini"},
      {"no drop file at all", {}, nullptr, "no drop file"},
      {"data directory that is not there",
       {"-D", "door32.sys", "--data", "nowhere"},
       nullptr,
       "pinvale: cannot use the data directory \"nowhere\": No such file or directory\n"},
      {"data directory that is a file",
       {"-D", "door32.sys", "--data", "door32.sys"},
       nullptr,
       "pinvale: cannot use the data directory \"door32.sys\": Not a directory\n"},
      {"maintenance in a data directory that is not there",
       {"--verify", "--data", "nowhere"},
       nullptr,
       "pinvale: cannot use the data directory \"nowhere\": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fflush(err_);
    // All cases share err_. Left uncleared, the last case would pass on the identical "nowhere"
    // message of an earlier one. The flush before comes first so that no buffered text lands after
    // the cut, and the rewind keeps the next write from starting beyond the new end.
    ASSERT_EQ(::ftruncate(::fileno(err_), 0), 0);
    std::rewind(err_);
    const door::OpenOutcome o = open(c.args, c.env_drop);
    EXPECT_EQ(o.session, nullptr);
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_FALSE(o.run_program_command);
    EXPECT_NE(Contents(err_).find(c.message), std::string::npos) << Contents(err_);
    EXPECT_EQ(CallerSaw(), "");
    // The slave has to be in its ordinary mode after an error, or the board would get back a
    // terminal without echo.
    EXPECT_FALSE(SlaveIsRaw());
    EXPECT_EQ(fs::current_path(), dir_);
  }
}

TEST_F(OpenDoorTest, NoCallerConnectionIsRefused) {
  WriteFile("door32.sys", kDoor32);  // handle -1: no socket
  door::OpenIo io;
  // Neither a socket nor a terminal, so no caller can be on it. The output is still a working
  // terminal, which shows that the input decides.
  io.input_fd = ::open("/dev/null", O_RDONLY);
  io.output_fd = slave_;
  io.err = err_;
  io.env = [](const char*) -> const char* { return nullptr; };
  const door::OpenOutcome o = door::OpenDoor({"-D", "door32.sys"}, "pinvale", io);
  ::close(io.input_fd);
  EXPECT_EQ(o.session, nullptr);
  EXPECT_EQ(o.exit_code, 2);
  EXPECT_NE(Contents(err_).find("no caller connection"), std::string::npos) << Contents(err_);
}

// The data directory is checked, never entered: the working directory stays where the board
// started the door.
TEST_F(OpenDoorTest, MaintenanceChecksTheDataDirectoryWithoutASession) {
  // No drop file is named, yet this is not the "no drop file" error: the command needs no caller.
  const door::OpenOutcome o = open({"--verify", "--data", "data"});
  EXPECT_EQ(o.session, nullptr);
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_TRUE(program_.given);
  EXPECT_TRUE(o.run_program_command);
  // Handed back as it was typed. It is still relative to the unchanged working directory, so the
  // program has to resolve it from there.
  EXPECT_EQ(o.options.data_dir, "data");
  EXPECT_EQ(fs::current_path(), dir_);
}

// The listening server is the program's to start: OpenDoor checks the line and the data
// directory, opens nothing and sends nothing; a data directory that cannot be used stops it.
TEST_F(OpenDoorTest, ServeLeavesTheListeningToTheProgram) {
  const door::OpenOutcome o = open({"--serve", "127.0.0.1:0", "--data", "data"});
  EXPECT_EQ(o.session, nullptr);
  EXPECT_EQ(o.exit_code, 0);
  // Session and exit code look the same as after help; listen is what tells the program to start
  // its server.
  EXPECT_TRUE(o.listen);
  EXPECT_FALSE(o.run_program_command);
  EXPECT_EQ(CallerSaw(), "");
  const door::OpenOutcome missing = open({"--serve", "127.0.0.1:0", "--data", "nowhere"});
  EXPECT_FALSE(missing.listen);
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(Contents(err_).find("cannot use the data directory"), std::string::npos);
}

TEST_F(OpenDoorTest, StdioSessionReadsARelativeDropFileWhereTheBoardStartedIt) {
  fs::create_directories("board/node3");
  WriteFile("board/node3/DOOR32.SYS", kDoor32);
  // -D names a directory here, and the DOOR32.SYS inside it is found.
  door::OpenOutcome o = open({"-D", "board/node3", "--data", "data"});
  ASSERT_NE(o.session, nullptr) << Contents(err_);
  EXPECT_EQ(fs::current_path(), dir_);
  door::Door& d = *o.session->door;
  EXPECT_EQ(d.PlayerName(), "Ace");
  EXPECT_EQ(d.DropInfo.RealName, "Real Person");
  EXPECT_EQ(d.DropInfo.Node, 3);
  EXPECT_TRUE(SlaveIsRaw());

  Type("q");
  // No Enter follows the q. In line mode the read would go on waiting, so this also proves that
  // raw mode works.
  EXPECT_EQ(d.ReadKey(), 'q');
  d.WriteText("\xC9");  // CP437 by default
  door::CloseDoor(*o.session);
  // The exact bytes: the pending text first, then the colour reset and the sequence that shows the
  // cursor. The typed q is not among them, so nothing echoed it.
  EXPECT_EQ(CallerSaw(), "\xC9\x1b[0m\x1b[?25h");
  EXPECT_FALSE(SlaveIsRaw());
  o.session.reset();  // and the destructor after CloseDoor changes nothing
  EXPECT_FALSE(SlaveIsRaw());
}

TEST_F(OpenDoorTest, DropFileFromTheEnvironmentAndNodeSwitch) {
  WriteFile("door32.sys", kDoor32);
  door::OpenOutcome o = open({"-N", "7", "--utf8"}, "door32.sys");
  ASSERT_NE(o.session, nullptr) << Contents(err_);
  // The switch wins over the file, which says node 3.
  EXPECT_EQ(o.session->door->DropInfo.Node, 7);
  o.session->door->WriteText("\xC9");
  // The session stays open in this test, so the text has to be pushed out before the caller's side
  // is read.
  o.session->door->flush();
  EXPECT_EQ(CallerSaw(), "\u2554");
}

TEST_F(OpenDoorTest, LocalModeAsksForTheName) {
  struct Case {
    const char* name;
    std::string typed;
    std::string player;
  };
  // The prompt starts out holding SYSOP, and \x19 (Ctrl-Y) clears it. The literals are split after
  // \x19 because a hex escape would take the B of Bob as another digit. In the last case A and 50
  // b's make 51 characters, cut to A and 39 b's; the \x01 takes no place.
  const Case cases[] = {
      {"a typed name",
       "\x19"
       "Bob\r",
       "Bob"},
      {"Enter keeps SYSOP", "\r", "SYSOP"},
      {"cleared to nothing is SYSOP", "\x19\r", "SYSOP"},
      {"cut to 40, control bytes kept out",
       "\x19"
       "A\x01" +
           std::string(50, 'b') + "\r",
       "A" + std::string(39, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Typed ahead, because open() waits at the prompt for the name and nothing else runs
    // meanwhile. The switch to raw mode must therefore keep input that is already waiting.
    Type(c.typed);
    door::OpenOutcome o = open({"-L"});
    ASSERT_NE(o.session, nullptr) << Contents(err_);
    EXPECT_EQ(o.session->door->PlayerName(), c.player);
    const std::string saw = CallerSaw();
    EXPECT_NE(saw.find("Name or handle: "), std::string::npos) << saw;
    EXPECT_TRUE(SlaveIsRaw());
    // No CloseDoor here: destroying the session has to restore the terminal by itself, and the
    // next case starts from that mode.
    o.session.reset();
    EXPECT_FALSE(SlaveIsRaw());
  }
}

TEST_F(OpenDoorTest, LocalInputEndingAtThePromptEndsQuietly) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[1]);  // input that has already ended
  door::OpenIo io;
  io.input_fd = fds[0];
  io.output_fd = slave_;
  io.err = err_;
  io.env = [](const char*) -> const char* { return nullptr; };
  // End of input at the prompt counts as the player leaving, so the exit code is 0 and not the 2
  // of an error.
  const door::OpenOutcome o = door::OpenDoor({"-L"}, "pinvale", io);
  ::close(fds[0]);
  EXPECT_EQ(o.session, nullptr);
  EXPECT_EQ(o.exit_code, 0);
}

door::Options Parsed(const std::vector<std::string>& args) {
  auto parsed = door::parse_options(args);
  EXPECT_TRUE(std::holds_alternative<door::Options>(parsed)) << args.front();
  // After a failed parse the defaults are returned, so the test reports the failure and goes on
  // where std::get would throw.
  return std::holds_alternative<door::Options>(parsed) ? std::get<door::Options>(parsed)
                                                       : door::Options{};
}

// The same player as in kDoor32, with its 30 minutes as 1800 seconds. Without a charset the drop
// file has no say in the encoding.
door::DropData Drop(std::optional<door::Encoding> charset = std::nullopt) {
  door::DropData d;
  d.alias = "Ace";
  d.real_name = "Real Person";
  d.node = 3;
  d.time_left_seconds = 1800;
  d.charset = charset;
  return d;
}

TEST(SessionSettingsTest, FromTheOptionsTheDropFileAndTheChannel) {
  using door::ChannelKind;
  using door::Encoding;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<door::DropData> drop;
    ChannelKind channel;
    // telnet and telnet_server vary separately: a board's socket has only the first, inetd on a
    // terminal only the second. In these cases probe is set just for an inetd socket.
    bool telnet, telnet_server, local, probe;
    // A switch beats the drop file's set, and that beats the default, which is CP437 for a remote
    // caller and UTF-8 for local play.
    Encoding encoding;
    // In seconds, while --time-limit takes minutes: 20 becomes 1200. The drop file's 1800 is used
    // when there is one, otherwise 3600.
    int64_t time_limit;
    std::string alias;
    int node;
  };
  // clang-format off
  const Case cases[] = {
      {"board on stdio", {"-D", "x"}, Drop(), ChannelKind::Stdio, false, false, false, false, Encoding::Cp437, 1800, "Ace", 3},
      {"board's socket", {"-D", "x"}, Drop(), ChannelKind::Socket, true, false, false, false, Encoding::Cp437, 1800, "Ace", 3},
      {"drop file names the set", {"-D", "x"}, Drop(Encoding::Utf8), ChannelKind::Stdio, false, false, false, false, Encoding::Utf8, 1800, "Ace", 3},
      {"switch over the drop file's set and node", {"-D", "x", "--cp437", "-N", "7"}, Drop(Encoding::Utf8), ChannelKind::Stdio, false, false, false, false, Encoding::Cp437, 1800, "Ace", 7},
      {"--telnet on stdio", {"-D", "x", "--telnet"}, Drop(), ChannelKind::Stdio, true, true, false, false, Encoding::Cp437, 1800, "Ace", 3},
      {"local without a drop file", {"-L"}, std::nullopt, ChannelKind::Local, false, false, true, false, Encoding::Utf8, 3600, "", 1},
      {"inetd socket probes the set", {"--inetd", "--time-limit", "20"}, std::nullopt, ChannelKind::Socket, true, true, false, true, Encoding::Cp437, 1200, "", 1},
      {"inetd on a terminal", {"--inetd", "--utf8"}, std::nullopt, ChannelKind::Stdio, false, true, false, false, Encoding::Utf8, 3600, "", 1},
      {"rlogin speaks no telnet", {"--inetd", "--rlogin"}, std::nullopt, ChannelKind::Socket, false, false, false, true, Encoding::Cp437, 3600, "", 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const door::SessionSettings s = door::settings_for(Parsed(c.args), c.drop, c.channel);
    EXPECT_EQ(s.config.telnet, c.telnet);
    EXPECT_EQ(s.config.telnet_server, c.telnet_server);
    EXPECT_EQ(s.local, c.local);
    // Local play has a time limit of 3600 in its settings too, but with limits off it does not
    // apply.
    EXPECT_EQ(s.config.limits, !c.local);
    EXPECT_EQ(s.config.echo_messages_to_stderr, !c.local);
    EXPECT_EQ(s.probe_charset, c.probe);
    EXPECT_EQ(s.config.encoding, c.encoding);
    EXPECT_EQ(s.config.time_limit_seconds, c.time_limit);
    EXPECT_EQ(s.info.Alias, c.alias);
    EXPECT_EQ(s.info.Node, c.node);
    EXPECT_FALSE(s.config.sysop_echo);
  }
  const door::SessionSettings quiet = door::settings_for(
      Parsed({"-D", "x", "--no-echo", "--full-redraw"}), Drop(), ChannelKind::Stdio);
  EXPECT_FALSE(quiet.config.echo_input);
  EXPECT_TRUE(quiet.config.full_redraw);
}

TEST(SessionSettingsTest, ChannelFromWhatStandardInputIs) {
  using door::ChannelKind;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    door::StdinFacts in;
    ChannelKind kind;
    // Compared only for sockets; the -1 in the other cases is a filler.
    int socket_fd;
  };
  const Case cases[] = {
      {"inetd socket", {"--inetd"}, {5, true, true}, ChannelKind::Socket, 5},
      {"inetd socket without a peer is still the socket",
       {"--inetd"},
       {5, true, false},
       ChannelKind::Socket,
       5},
      {"inetd tty", {"--inetd"}, {0, false, true}, ChannelKind::Stdio, -1},
      {"inetd pipe", {"--inetd"}, {0, false, false}, ChannelKind::None, -1},
      {"board, caller on stdin", {"-D", "x"}, {0, false, true}, ChannelKind::Stdio, -1},
      {"board, nothing on stdin", {"-D", "x"}, {0, false, false}, ChannelKind::None, -1},
      {"local", {"-L"}, {0, false, false}, ChannelKind::Local, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets a drop file, even --inetd and -L, so the results also show that those
    // switches do not take their channel from it.
    const door::ChannelChoice choice =
        door::channel_for(Parsed(c.args), Drop(), c.in, [](int) { return false; });
    EXPECT_EQ(choice.kind, c.kind);
    if (c.kind == ChannelKind::Socket) {
      EXPECT_EQ(choice.socket_fd, c.socket_fd);
    }
    // An error text comes exactly with ChannelKind::None, so either one can be tested for failure.
    EXPECT_EQ(choice.error.empty(), c.kind != ChannelKind::None) << choice.error;
  }
}

}  // namespace
