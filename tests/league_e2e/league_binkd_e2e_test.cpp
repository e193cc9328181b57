// The league over a real binkp mailer: Debian's binkd, one node per board with a session password
// per link, board 1 the hub answering on a loopback port and the members calling it. The door
// writes each packet into the Binkley-style outbound with a ".flo" line; binkd polls carry them;
// the three league logs end equal to the union of the three play logs. Skipped, saying why, where
// binkd is not installed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "tests/league_e2e/league_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using league_test::League;
using league_test::RunResult;
using league_test::Transport;

std::string binkd_program() {
  for (const char* path : {"/usr/sbin/binkd", "/usr/bin/binkd", "/usr/local/sbin/binkd"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

// A loopback port nothing listens on at the moment.
int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// A link in a binkd.cfg: its board, where it answers ("-" when it never does: it calls this
// node) and the session password both sides hold.
struct Link {
  int board;
  std::string host;
  std::string password;
};

// One board's binkd: the configuration docs/league.md gives (with this test's directories, a
// log and a pid file), as a server answering calls for the whole test (the hub, `binkd -s`) or
// for one-shot polls of its uplink (a member, `binkd -p -P`).
class BinkdNode {
 public:
  BinkdNode(const League& league, int board, const std::vector<Link>& links, int serve_port = 0)
      : league_(league), board_(board), config_(league.dir(board) / "binkd.cfg") {
    const fs::path dir = league.dir(board);
    fs::create_directories(league.inbound(board));  // binkd needs its inbound before it starts
    fs::create_directories(dir / "in.tmp");
    fs::create_directories(dir / "outbound");
    std::ofstream out(config_);
    out << "domain fidonet " << (dir / "outbound").string() << " 2\n"
        << "address " << league.address(board) << "@fidonet\n"
        << "sysname \"Board Number " << board << "\"\nsysop \"Sysop\"\nlocation \"Loopback\"\n"
        << "nodeinfo 115200,TCP,BINKP\n"
        << "inbound " << league.inbound(board).string() << "\n"
        << "temp-inbound " << (dir / "in.tmp").string() << "\n";
    for (const Link& link : links) {
      out << "node " << league.address(link.board) << "@fidonet " << link.host << " "
          << link.password << "\n";
    }
    if (serve_port != 0) out << "iport " << serve_port << "\n";
    out << "log " << (dir / "binkd.log").string() << "\nloglevel 4\n"
        << "pid-file " << (dir / "binkd.pid").string() << "\n";
    out.close();
    if (serve_port == 0) return;
    std::string program = binkd_program();
    std::vector<std::string> args = {program, "-s", "-q", config_.string()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&server_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      server_ = -1;
    }
    for (int i = 0; i < 250 && !accepts(serve_port); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~BinkdNode() {
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      int status = 0;
      ::waitpid(server_, &status, 0);
    }
  }
  BinkdNode(const BinkdNode&) = delete;
  BinkdNode& operator=(const BinkdNode&) = delete;

  // A session with `link`: sends what waits for it, takes what it holds for this board.
  RunResult poll(int link) const {
    return league_test::run_program(binkd_program(),
                                    {"-p", "-q", "-P", league_.address(link), config_.string()});
  }
  std::string log() const { return test_support::read_file(league_.dir(board_) / "binkd.log"); }

 private:
  const League& league_;
  int board_;
  fs::path config_;
  pid_t server_ = -1;
};

// Loose packets, or every board sending bundles (binkd carries a bundle as a plain file).
class LeagueBinkd : public ::testing::TestWithParam<bool> {};

TEST_P(LeagueBinkd, ThreeBoardsOverBinkdEndWithTheUnionOfTheirPlayLogs) {
  if (binkd_program().empty()) GTEST_SKIP() << "binkd is not installed (apt-get install binkd)";
  const bool bundles = GetParam();
  const League league({{1, 0}, {2, 1}, {3, 1}}, Transport::Binkley);
  if (bundles) {
    for (int board = 1; board <= 3; ++board) {
      std::ofstream(league.dir(board) / "league.cfg", std::ios::app) << "Bundles all\n";
    }
  }
  bool listed_bundle = false;
  // The hub only answers (its members' hosts are "-"); each member calls it.
  const int hub_port = free_port();
  const BinkdNode hub(league, 1, {{2, "-", "Secret12"}, {3, "-", "Secret13"}}, hub_port);
  const std::string hub_host = "127.0.0.1:" + std::to_string(hub_port);
  const BinkdNode second(league, 2, {{1, hub_host, "Secret12"}});
  const BinkdNode third(league, 3, {{1, hub_host, "Secret13"}});

  for (int board = 1; board <= 3; ++board) {
    league.generate_games(board, 300 * board, 10u + static_cast<uint32_t>(board));
  }
  ASSERT_NO_FATAL_FAILURE(league.play_through_door(3, "Door Caller"));
  // Each round: every board exchanges, then each member polls the hub. A game of board 2 reaches
  // board 3 in the second round (the hub applies and passes it on in between).
  for (int round = 0; round < 3; ++round) {
    for (int board : {1, 2, 3}) {
      const RunResult run = league.exchange(board);
      ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
      listed_bundle = listed_bundle || league_test::has_line(run, "sent pnvl-007-001-", ".lpb to");
    }
    for (const BinkdNode* member : {&second, &third}) {
      const RunResult polled = member->poll(1);
      ASSERT_EQ(polled.exit_code, 0) << polled.err << member->log();
    }
  }
  for (int board : {1, 2, 3}) ASSERT_EQ(league.exchange(board).exit_code, 0);

  const std::vector<league_test::Game> expected = league.union_of_play_logs();
  ASSERT_EQ(expected.size(), 300u + 600u + 900u + 1u);
  for (int board = 1; board <= 3; ++board) {
    SCOPED_TRACE(board);
    EXPECT_EQ(league.league_log(board), expected);
    EXPECT_EQ(league.tables(board), league.tables_of_union());
  }
  EXPECT_EQ(league.tables_of_union().standings.size(), 20u);
  EXPECT_EQ(listed_bundle, bundles);
  // The mailer took every packet and deleted it after sending, as the ^ mark asks.
  for (int board = 1; board <= 3; ++board) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(league.dir(board) / "league.sent", error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      EXPECT_FALSE(it->is_regular_file()) << it->path();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Transport, LeagueBinkd, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                           return row.param ? "Bundles" : "LoosePackets";
                         });

// Without a mailer: the .flo line the door writes, and a link whose .bsy file says another
// program is at work on it.
TEST(LeagueBinkleyOutbound, ListsEachPacketForDeletionAfterSendingAndHonoursBusyFlags) {
  const League league({{1, 0}, {2, 1}}, Transport::Binkley);
  league.generate_games(2, 5, 1);
  const fs::path outbound = league.dir(2) / "outbound";
  fs::create_directories(outbound);
  league_test::deliver(outbound, "00fa0001.bsy", "");
  const RunResult busy = league.exchange(2);
  EXPECT_EQ(busy.exit_code, 0);
  EXPECT_NE(busy.out.find("busy board 1 (2:250/1): 00fa0001.bsy is there; 1 packet waits"),
            std::string::npos)
      << busy.out;
  EXPECT_FALSE(fs::exists(outbound / "00fa0001.flo"));

  fs::remove(outbound / "00fa0001.bsy");
  const RunResult sent = league.exchange(2);
  EXPECT_EQ(sent.exit_code, 0);
  const fs::path packet =
      fs::absolute(league.dir(2) / "league.sent" / "001" / "pnvl-007-002-0000000001.lpk");
  EXPECT_EQ(test_support::read_file(outbound / "00fa0001.flo"), "^" + packet.string() + "\n");
  EXPECT_TRUE(fs::exists(packet));
  EXPECT_FALSE(fs::exists(outbound / "00fa0001.bsy")) << "its own flag is removed after";
}

}  // namespace

namespace {

// A process id that no process has: one of a child that has been waited for.
std::string pid_of_a_finished_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return std::to_string(child);
}

// A .bsy flag names its owner's process id: one whose owner runs (or that names none) holds the
// link and is never touched; one left by a process that no longer runs (killed while it held
// the link) is taken over, so the link is not skipped until the mailer's own timeout.
TEST(LeagueBinkleyOutbound, BusyFlagOfAProcessThatNoLongerRunsIsTakenOver) {
  struct Case {
    const char* what;
    std::string flag;
    bool taken_over;
  };
  const Case cases[] = {
      {"naming no process", "", false},
      {"of a process that runs", std::to_string(::getpid()) + "\n", false},
      {"of a process that no longer runs", " " + pid_of_a_finished_process() + "\n", true},
  };
  uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const League league({{1, 0}, {2, 1}}, Transport::Binkley);
    league.generate_games(2, 3, seed++);
    const fs::path outbound = league.dir(2) / "outbound";
    fs::create_directories(outbound);
    league_test::deliver(outbound, "00fa0001.bsy", c.flag);
    const RunResult run = league.exchange(2);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("busy board 1") == std::string::npos, c.taken_over) << run.out;
    EXPECT_EQ(fs::exists(outbound / "00fa0001.flo"), c.taken_over);
    if (c.taken_over) {
      EXPECT_FALSE(fs::exists(outbound / "00fa0001.bsy")) << "the flag taken over goes after";
    } else {
      EXPECT_EQ(test_support::read_file(outbound / "00fa0001.bsy"), c.flag) << "left as it was";
    }
  }
}

}  // namespace
