// The SSH server mode: `pinvale --ssh` on loopback with Debian's OpenSSH client on a pty, its own
// known_hosts and no configuration of the user's. A new name signs up in the session and plays a
// whole game, saved with the score the engine gives for the keys typed; the caller comes back
// with the password; wrong passwords are refused and lock the name; a registered key signs in
// without one; the client refuses a server whose host key changed; one --max-callers count holds
// telnet and SSH callers together.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts/accounts.h"
#include "accounts/password_hash.h"
#include "engine/calendar_date.h"
#include "engine/daily_seed.h"
#include "engine/deck.h"
#include "engine/pinvale.h"
#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::ListeningServer;
using test_support::ProcessSetup;
using test_support::PtyProcess;
using test_support::TempDir;
using Ms = PtyProcess::Ms;

// Key exchanges and Argon2id hashes on a loaded machine.
constexpr Ms kSlow(20000);
constexpr char kSshLabel[] = "for SSH";

// One caller's machine: a scratch directory with its known_hosts, its keys, and the askpass
// program that gives ssh the password (noting that it was asked).
class Client {
 public:
  Client() {
    dir_.write("askpass",
               "#!/bin/sh\necho asked >> \"$(dirname \"$0\")/asked\"\n"
               "printf '%s\\n' \"$PINVALE_TEST_PASSWORD\"\n");
    fs::permissions(dir_.path() / "askpass", fs::perms::owner_all);
  }
  fs::path path(const std::string& name) const { return dir_.path() / name; }
  bool password_asked() const { return fs::exists(path("asked")); }
  // A new Ed25519 key pair, `name` and `name`.pub.
  void make_key(const std::string& name) const {
    ProcessSetup setup;
    setup.program = "/usr/bin/ssh-keygen";
    setup.args = {"-q", "-t", "ed25519", "-N", "", "-C", "test", "-f", path(name).string()};
    PtyProcess keygen(setup);
    EXPECT_EQ(keygen.wait_for_exit(kSlow), 0);
  }

 private:
  TempDir dir_{"ssh-client"};
};

struct Call {
  Call(std::string user_name, std::string given_password = "", std::string key_name = "",
       std::string checking = "accept-new")
      : user(std::move(user_name)),
        password(std::move(given_password)),
        key(std::move(key_name)),
        host_keys(std::move(checking)) {}
  std::string user;
  std::string password;   // given at every password prompt; empty: none offered
  std::string key;        // a key of the client's to sign in with; empty: none
  std::string host_keys;  // StrictHostKeyChecking
};

std::unique_ptr<PtyProcess> Ssh(const Client& client, const std::string& port, const Call& call) {
  ProcessSetup setup;
  setup.program = "/usr/bin/ssh";
  setup.args = {"-F",
                "/dev/null",
                "-tt",
                "-p",
                port,
                "-o",
                "UserKnownHostsFile=" + client.path("known_hosts").string(),
                "-o",
                "GlobalKnownHostsFile=/dev/null",
                "-o",
                "StrictHostKeyChecking=" + call.host_keys,
                "-o",
                "IdentityAgent=none",
                "-o",
                "NumberOfPasswordPrompts=3",
                "-o",
                "ConnectTimeout=20"};
  if (call.key.empty()) {
    setup.args.insert(setup.args.end(), {"-o", "PubkeyAuthentication=no"});
  } else {
    setup.args.insert(setup.args.end(), {"-i", client.path(call.key).string(), "-o",
                                         "IdentitiesOnly=yes", "-o", "PasswordAuthentication=no"});
  }
  setup.args.push_back(call.user + "@127.0.0.1");
  setup.env = {"SSH_ASKPASS=" + client.path("askpass").string(), "SSH_ASKPASS_REQUIRE=force",
               "PINVALE_TEST_PASSWORD=" + call.password};
  setup.utf8 = true;
  setup.answer_requests = true;
  return std::make_unique<PtyProcess>(setup);
}

// The whole of today's game, worked out on the same deal: each card on the first pin that
// takes it. The keys, and the score they make.
struct ModelGame {
  std::string keys;
  int score = 0;
};
ModelGame PlayModelGame() {
  engine::TPinvale game{engine::TDeck(engine::DailySeed(engine::encode_date(2025, 9, 13), 12345))};
  ModelGame model;
  while (!game.GameOver) {
    int pin = 1;
    while (pin <= 10 && !game.CanPlace(pin)) ++pin;
    if (pin <= 10) {
      model.keys += test_support::digit_keys_to_pin(pin) + "5";
      game.PlaceCard(pin);
    } else {
      model.keys += " ";
      game.TakeMiss();
    }
  }
  model.score = game.TotalScore;
  return model;
}

int32_t I32At(const std::string& bytes, std::size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    v = (v << 8) | static_cast<uint8_t>(bytes[offset + static_cast<std::size_t>(i)]);
  }
  return static_cast<int32_t>(v);
}

// A program's output with its exit code, run to its end.
struct Ran {
  int code = -1;
  std::string output;
};
Ran RunToEnd(ProcessSetup setup) {
  PtyProcess p(std::move(setup));
  Ran ran;
  ran.code = p.wait_for_exit(kSlow);
  ran.output = p.screen_text();
  return ran;
}

std::string Line(const std::string& text, std::string_view starting) {
  const std::size_t at = text.find(starting);
  if (at == std::string::npos) return "";
  return text.substr(at, text.find('\n', at) - at);
}

class SshE2E : public ::testing::Test {
 protected:
  SshE2E() { test_support::write_board_data(data_); }
  void AddAccount(const std::string& name, const std::string& password) {
    ASSERT_TRUE(records::CredentialFile(data_.path() / records::kAccountsFile)
                    .add(name, records::hash_password(password)));
  }
  std::optional<records::Credential> Account(const std::string& name) {
    return records::CredentialFile(data_.path() / records::kAccountsFile).find(name);
  }
  TempDir data_;
  Client client_;
};

TEST_F(SshE2E, NewNameSignsUpPlaysAWholeGameAndComesBackWithItsPassword) {
  ListeningServer server(data_, {"--ssh", "127.0.0.1:0"});
  const std::string port = server.port(kSshLabel);
  ASSERT_FALSE(port.empty());
  const std::string made = Line(server.process().stderr_output(), "pinvale: made the SSH host key");
  ASSERT_NE(made.find("SHA256:"), std::string::npos) << server.process().stderr_output();
  const std::string fingerprint = made.substr(made.find("SHA256:"));

  // No account has the name: ssh lets the caller in at once, and the door's sign-up follows.
  std::unique_ptr<PtyProcess> ann = Ssh(client_, port, {"Ann"});
  ASSERT_TRUE(test_support::take_steps(*ann,
                                       {{"", "Ann is new here."},
                                        {"", "New password:"},
                                        {"ann-secret\r", "Once more:"},
                                        {"ann-secret\r", "Press any key to continue"}},
                                       kSlow));
  EXPECT_FALSE(client_.password_asked());
  // The charset probe went over the channel: the terminal draws UTF-8, and so does the door.
  EXPECT_EQ(ann->screen().text(20, 10, 1), "\u2554");
  ASSERT_TRUE(test_support::reach_menu(*ann));
  ASSERT_TRUE(test_support::start_todays_game(*ann));
  const ModelGame model = PlayModelGame();
  ann->type(model.keys);
  ASSERT_TRUE(ann->wait_for_text("Final Score:", kSlow));
  const std::string log = test_support::read_file(data_.path() / "pnvlplay.dat");
  ASSERT_EQ(log.size(), 64u);
  EXPECT_EQ(log.substr(1, static_cast<uint8_t>(log[0])), "Ann");
  EXPECT_EQ(I32At(log, 56), model.score);
  ann->type(" ");
  ASSERT_TRUE(ann->wait_for_text("(COMPLETED)"));
  ann->type("q");
  EXPECT_EQ(ann->wait_for_exit(kSlow), 0) << ann->screen_text();

  // The host key the client now trusts is the one the server named, and --ssh-fingerprint
  // shows it in the same form.
  ProcessSetup keygen;
  keygen.program = "/usr/bin/ssh-keygen";
  keygen.args = {"-l", "-F", "[127.0.0.1]:" + port, "-f", client_.path("known_hosts").string()};
  EXPECT_NE(RunToEnd(keygen).output.find(fingerprint), std::string::npos) << fingerprint;
  const Ran shown =
      RunToEnd(test_support::door_process({"--ssh-fingerprint", "--data", data_.path().string()}));
  EXPECT_EQ(shown.code, 0);
  EXPECT_EQ(Line(shown.output, "SHA256:"), fingerprint);
  struct stat st {};
  ASSERT_EQ(::lstat((data_.path() / "ssh_host_ed25519_key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Back with the password, the name in other letters, the host key checked: straight to the
  // title, and the day is played.
  std::unique_ptr<PtyProcess> again = Ssh(client_, port, {"ann", "ann-secret", "", "yes"});
  ASSERT_TRUE(again->wait_for_text("Press any key to continue", kSlow));
  EXPECT_TRUE(client_.password_asked());
  again->type(" ");
  ASSERT_TRUE(again->wait_for_text("(COMPLETED)"));
  again->type("q");
  EXPECT_EQ(again->wait_for_exit(kSlow), 0);
  EXPECT_EQ(test_support::read_file(data_.path() / "pnvlplay.dat").size(), 64u);
}

TEST_F(SshE2E, WrongPasswordsAreRefusedAndLockTheName) {
  AddAccount("Ann", "ann-secret");
  ListeningServer server(data_, {"--ssh", "127.0.0.1:0"});
  const std::string port = server.port(kSshLabel);
  ASSERT_FALSE(port.empty());

  // Three wrong passwords: each is refused, and the connection ends after the third.
  std::unique_ptr<PtyProcess> guesser = Ssh(client_, port, {"Ann", "not-hers"});
  EXPECT_EQ(guesser->wait_for_exit(Ms(40000)), 255);
  EXPECT_NE(guesser->screen_text().find("Permission denied"), std::string::npos)
      << guesser->screen_text();
  EXPECT_TRUE(server.log_shows("\"Ann\": too many wrong passwords"));
  const std::optional<records::Credential> locked = Account("Ann");
  ASSERT_TRUE(locked);
  EXPECT_EQ(locked->failures, 3);
  EXPECT_GT(locked->locked_until_ms, 0);
  EXPECT_EQ(server.process().stderr_output().find("not-hers"), std::string::npos);

  // The right password waits out the lock, then lets her in and clears it.
  std::unique_ptr<PtyProcess> ann = Ssh(client_, port, {"Ann", "ann-secret", "", "yes"});
  ASSERT_TRUE(ann->wait_for_text("Press any key to continue", kSlow));
  EXPECT_EQ(Account("Ann")->failures, 0);
  EXPECT_FALSE(fs::exists(data_.path() / "pnvlplay.dat"));
}

TEST_F(SshE2E, ARegisteredKeySignsInWithoutAPassword) {
  AddAccount("Ann", "ann-secret");
  client_.make_key("ann_key");
  client_.make_key("other_key");
  ProcessSetup add;
  add.program = "/bin/sh";
  add.args = {"-c", "exec \"$0\" --add-ssh-key ann --data \"$1\" < \"$2\"", PINVALE_BINARY,
              data_.path().string(), client_.path("ann_key.pub").string()};
  const Ran added = RunToEnd(add);
  EXPECT_EQ(added.code, 0) << added.output;
  EXPECT_NE(added.output.find("ssh-ed25519 key added for \"Ann\""), std::string::npos)
      << added.output;

  ListeningServer server(data_, {"--ssh", "127.0.0.1:0"});
  const std::string port = server.port(kSshLabel);
  ASSERT_FALSE(port.empty());
  std::unique_ptr<PtyProcess> ann = Ssh(client_, port, {"Ann", "", "ann_key"});
  ASSERT_TRUE(ann->wait_for_text("Press any key to continue", kSlow));
  EXPECT_FALSE(client_.password_asked());
  ann->hang_up();

  // Another key of hers, never registered, does not sign in.
  std::unique_ptr<PtyProcess> other = Ssh(client_, port, {"Ann", "", "other_key", "yes"});
  EXPECT_EQ(other->wait_for_exit(kSlow), 255);
  EXPECT_NE(other->screen_text().find("Permission denied"), std::string::npos)
      << other->screen_text();
}

// A name that cannot be an account is told so in the session, in words that fit the screen:
// each row holds whole words, so "again" and "with" stay as they are.
TEST_F(SshE2E, ANameThatCannotBeAnAccountIsToldSoBetweenWords) {
  ListeningServer server(data_, {"--ssh", "127.0.0.1:0"});
  const std::string port = server.port(kSshLabel);
  ASSERT_FALSE(port.empty());
  std::unique_ptr<PtyProcess> ann = Ssh(client_, port, {"Ann@bbs2"});
  ASSERT_TRUE(ann->wait_for_text("(ssh NAME@host).", kSlow)) << ann->screen_text();
  const std::string screen = ann->screen_text();
  EXPECT_NE(screen.find("Ann@bbs2 cannot be a name here"), std::string::npos) << screen;
  EXPECT_LE(Line(screen, "Ann@bbs2 cannot").size(), 79u) << screen;
  EXPECT_NE(screen.find("\nwith another name (ssh NAME@host)."), std::string::npos) << screen;
  ann->wait_for_exit(kSlow);
}

TEST_F(SshE2E, AChangedHostKeyIsRefusedByTheClientAndAnUnsafeOneByTheServer) {
  ListeningServer server(data_, {"--ssh", "127.0.0.1:0"});
  const std::string port = server.port(kSshLabel);
  ASSERT_FALSE(port.empty());
  // The client knows another key for this server.
  client_.make_key("impostor");
  const std::string impostor = test_support::read_file(client_.path("impostor.pub"));
  test_support::write_file(client_.path("known_hosts"), "[127.0.0.1]:" + port + " " + impostor);
  std::unique_ptr<PtyProcess> ann = Ssh(client_, port, {"Ann", "", "", "yes"});
  EXPECT_EQ(ann->wait_for_exit(kSlow), 255);
  EXPECT_NE(ann->screen_text().find("Host key verification failed"), std::string::npos)
      << ann->screen_text();
  EXPECT_FALSE(fs::exists(data_.path() / records::kAccountsFile));

  // A host key others may read stops the server at its start; it is not replaced.
  const fs::path key = data_.path() / "ssh_host_ed25519_key";
  const std::string before = test_support::read_file(key);
  fs::permissions(key, fs::perms::group_read, fs::perm_options::add);
  ProcessSetup second =
      test_support::door_process({"--ssh", "127.0.0.1:0", "--data", data_.path().string()});
  second.separate_stderr = true;
  PtyProcess refused(second);
  EXPECT_EQ(refused.wait_for_exit(kSlow), 1);
  EXPECT_NE(refused.stderr_output().find("others may read it"), std::string::npos)
      << refused.stderr_output();
  EXPECT_EQ(test_support::read_file(key), before);
}

TEST_F(SshE2E, MaxCallersCountsTelnetAndSshCallersTogether) {
  ListeningServer server(data_,
                         {"--serve", "127.0.0.1:0", "--ssh", "127.0.0.1:0", "--max-callers", "1"});
  const std::string telnet_port = server.port();
  const std::string ssh_port = server.port(kSshLabel);
  ASSERT_FALSE(telnet_port.empty());
  ASSERT_FALSE(ssh_port.empty());
  ProcessSetup telnet;
  telnet.program = "/usr/bin/telnet";
  telnet.args = {"127.0.0.1", telnet_port};
  PtyProcess first(telnet);
  ASSERT_TRUE(first.wait_for_text("Name or handle:", kSlow));

  // The one line is taken: the SSH caller is let go after the key exchange, and its ssh says
  // why.
  std::unique_ptr<PtyProcess> second = Ssh(client_, ssh_port, {"Bob", "bob-secret"});
  EXPECT_EQ(second->wait_for_exit(kSlow), 255);
  EXPECT_NE(second->screen_text().find("Every line is busy right now"), std::string::npos)
      << second->screen_text();
  EXPECT_TRUE(server.log_shows("turned away: 1 callers already"));

  // Once the telnet caller has gone, the SSH caller gets the line.
  first.hang_up();
  first.wait_for_exit(kSlow);
  ASSERT_TRUE(server.log_shows(" ended (exit 0)"));
  std::unique_ptr<PtyProcess> third = Ssh(client_, ssh_port, {"Bob"});
  EXPECT_TRUE(third->wait_for_text("Bob is new here.", kSlow));
}

// What inetd and systemd (Accept=yes) do for --ssh-inetd: the test listens, accepts the SSH
// client's connection and starts the door with it as standard input (and output, as inetd
// does). The caller signs up and the door speaks nothing but SSH on the connection.
TEST_F(SshE2E, InetdHandsOverOneSshCallerOnStandardInput) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));

  std::unique_ptr<PtyProcess> cy = Ssh(client_, port, {"Cy"});
  pollfd ready{listener, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, static_cast<int>(kSlow.count())), 1);
  const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
  ASSERT_GE(connection, 0);
  ProcessSetup setup = test_support::door_process({"--ssh-inetd", "--data", data_.path().string()});
  setup.given_stdin = connection;
  PtyProcess door(setup);
  ::close(connection);

  ASSERT_TRUE(test_support::take_steps(*cy,
                                       {{"", "Cy is new here."},
                                        {"cy-secret\r", "Once more:"},
                                        {"cy-secret\r", "Press any key to continue"}},
                                       kSlow));
  ASSERT_TRUE(test_support::reach_menu(*cy));
  cy->type("q");
  EXPECT_EQ(cy->wait_for_exit(kSlow), 0) << cy->screen_text();
  EXPECT_EQ(door.wait_for_exit(kSlow), 0) << door.screen_text();
  EXPECT_TRUE(Account("Cy"));
  EXPECT_TRUE(fs::exists(data_.path() / "ssh_host_ed25519_key"));
}

}  // namespace
