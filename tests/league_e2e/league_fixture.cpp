/*
 * Sets up numbered boards as directories under one temporary root and drives a built program
 * against them as child processes. Setup runs in a fixed order: each board's config and key, then
 * the roster signed in board 1's directory, then the coordinator key and roster copy for the
 * others. Play logs are filled directly or by a session on a pty, an exchange is run, and packets
 * are moved from file boxes to inbound directories. A test can then compare a board's league log
 * with the union of the play logs, which is worked out without any league log.
 */
#include "tests/league_e2e/league_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

#include "engine/calendar_date.h"
#include "league/league_log.h"
#include "records/record_codec.h"
#include "tests/support/door_e2e.h"

extern char** environ;

namespace league_test {
namespace {

using test_support::PtyProcess;
using Ms = PtyProcess::Ms;

// Creates the missing parent directories first; make_board relies on this to bring a board's
// directory into being.
void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  test_support::write_file(path, text);
}

// Skips the seven characters of "Public " and takes the 64 after them. The key file has to exist,
// so --league-keygen comes first.
std::string public_key_of(const fs::path& dir) {
  const std::string text = test_support::read_file(dir / "board.key");
  const std::size_t at = text.find("Public ");
  return text.substr(at + 7, 64);
}

}  // namespace

// Both pipes are drained in one poll loop, so the child can't block on a full stderr pipe while
// stdout is being read, or the reverse. The loop ends at end of file on both pipes, not at the
// child's exit, so a background process that inherited them keeps it going.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env) {
  int out_pipe[2];
  int err_pipe[2];
  // Close-on-exec keeps the original pipe ends out of the started program; the copies that dup2
  // makes at 1 and 2 lack the flag and stay open.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  // These pointers borrow the strings' own buffers, so argv_text must not change or go away before
  // the spawn. The same holds for envp and env_text.
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  env_text.insert(env_text.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number instead of setting errno, and does not search PATH, so
  // program must be a path.
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  // The parent's write ends are closed before reading starts: with one still open, read would not
  // report end of file and each run would last until the deadline.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
  RunResult run;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int open_pipes = 2;
  while (open_pipes > 0 && std::chrono::steady_clock::now() < deadline) {
    // The 200 ms limit lets the deadline be checked while the child is silent; a timeout and an
    // interrupted poll both go back to that check.
    if (::poll(fds, 2, 200) <= 0) continue;
    for (pollfd& fd : fds) {
      // A closed pipe may report POLLHUP without POLLIN, so both lead to a read, which returns
      // leftover data first and 0 at the end.
      if (fd.fd < 0 || (fd.revents & (POLLIN | POLLHUP)) == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fd.fd, buffer, sizeof buffer);
      if (got <= 0) {
        ::close(fd.fd);
        // poll ignores negative descriptors, and the cleanup after the loop uses the same mark to
        // tell which pipes are finished.
        fd.fd = -1;
        --open_pipes;
      } else {
        (&fd == &fds[0] ? run.out : run.err).append(buffer, static_cast<std::size_t>(got));
      }
    }
  }
  // A pipe still open here means the deadline passed. The kill comes before waitpid, while the pid
  // still belongs to this child, so a second kill for the second pipe does no harm.
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) {
      ::kill(pid, SIGKILL);
      ::close(fd.fd);
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // An exit by signal becomes 128 plus its number, as in a shell: SIGKILL gives 137.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// Searches standard output alone. An empty `part` matches any line with the right start, and a
// last line without a newline is checked too.
bool has_line(const RunResult& run, const std::string& start, const std::string& part) {
  std::size_t at = 0;
  while (at < run.out.size()) {
    const std::size_t end = run.out.find('\n', at);
    const std::string line = run.out.substr(at, end - at);
    if (line.rfind(start, 0) == 0 && line.find(part) != std::string::npos) return true;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

RunResult run_pinvale(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  return run_program(PINVALE_BINARY, args, env);
}

double day_of_start_month(int day) { return engine::encode_date(kStartYear, kStartMonth, day); }

void deliver(const fs::path& inbound, const std::string& name, const std::string& bytes) {
  fs::create_directories(inbound);
  // The temporary file sits in the inbound directory itself, so the rename stays on one file
  // system and the final name appears with its full contents. A file already there under that name
  // is replaced.
  const fs::path temporary = inbound / (name + ".part");
  write_text(temporary, bytes);
  fs::rename(temporary, inbound / name);
}

// The list must contain board 1, whose directory signs the roster. All keys are made before the
// signing because each roster line carries a public key, and the roster is signed before it is
// copied to the others.
League::League(const std::vector<BoardSpec>& boards, Transport transport)
    : boards_(boards), transport_(transport) {
  for (const BoardSpec& board : boards_) make_board(board, "");
  sign_roster();
  for (const BoardSpec& board : boards_) {
    // Board 1 is left out: it holds the source league.nodes, and copying a file onto itself
    // throws.
    if (board.number != 1) record_coordinator(board.number, true);
  }
}

// Adds the board to roster_lines_ in memory; the change reaches disk at the next sign_roster.
void League::make_board(const BoardSpec& board, const std::string& extra) {
  std::string config = "League 7\nBoard " + std::to_string(board.number) +
                       "\nSiteValue 58213\nStart 2026-01\nInbound in\n" + extra;
  if (transport_ == Transport::FileBoxes) {
    config += "Outbound out\n";
  } else {
    config += "BsoOutbound outbound\n";
    // Board 1 sends to no uplink: its links' addresses are the roster's.
    if (board.uplink != 0) config += "Uplink " + address(board.uplink) + "\n";
  }
  write_text(dir(board.number) / "league.cfg", config);
  const RunResult made = run_pinvale({"--data", dir(board.number).string(), "--league-keygen"});
  if (made.exit_code != 0) throw std::runtime_error("--league-keygen: " + made.err);
  // Board 2 with uplink 1 gives "Node 2 2:250/2 1 <key> Board Number 2".
  roster_lines_ += "Node " + std::to_string(board.number) + " " + address(board.number) + " " +
                   std::to_string(board.uplink) + " " + public_key_of(dir(board.number)) +
                   " Board Number " + std::to_string(board.number) + "\n";
}

// Writes the whole roster afresh from roster_lines_, so a later signing covers the earlier boards
// as well as the new one.
void League::sign_roster() const {
  write_text(root() / "roster.txt", roster_lines_);
  const RunResult signed_roster = run_pinvale(
      {"--data", dir(1).string(), "--league-sign-roster", (root() / "roster.txt").string()});
  if (signed_roster.exit_code != 0)
    throw std::runtime_error("--league-sign-roster: " + signed_roster.err);
}

void League::record_coordinator(int board, bool copy_roster) const {
  const RunResult recorded = run_pinvale(
      {"--data", dir(board).string(), "--league-coordinator-key", public_key_of(dir(1))});
  if (recorded.exit_code != 0)
    throw std::runtime_error("--league-coordinator-key: " + recorded.err);
  // copy_file without an overwrite option throws if the board already has a league.nodes, so this
  // copy works once per board.
  if (copy_roster) fs::copy_file(dir(1) / "league.nodes", dir(board) / "league.nodes");
}

// Follows the constructor's order for one board. The boards already present are not handed the new
// roster here.
void League::add_board(const BoardSpec& board, int joined_day, bool copy_roster) {
  char joined[32];
  std::snprintf(joined, sizeof joined, "Joined %04d-%02d-%02d\n", kStartYear, kStartMonth,
                joined_day);
  make_board(board, joined);
  boards_.push_back(board);
  // union_of_play_logs reads this day to leave out the board's earlier games.
  first_day_[board.number] = day_of_start_month(joined_day);
  sign_roster();
  record_coordinator(board.number, copy_roster);
}

fs::path League::dir(int board) const { return root() / ("board" + std::to_string(board)); }

fs::path League::box(int from, int to) const {
  return dir(from) / "out" / ("2.250." + std::to_string(to) + ".0");
}

RunResult League::exchange(int board) const {
  return run_pinvale({"--data", dir(board).string(), "--league-exchange"});
}

RunResult League::status(int board) const {
  return run_pinvale({"--data", dir(board).string(), "--league-status"});
}

void League::generate_games(int board, int count, uint32_t seed) const {
  std::mt19937 random(seed);
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    const std::string name = "Player " + std::to_string(board) + "-" + std::to_string(i % 37);
    // Each game once: a play log never holds the very same game twice.
    double date = 0;
    int32_t score = 0;
    // Draws again until the game is new. generated_ lasts across calls, so a second call with the
    // same seed adds different games. A name has 28 * 301 = 8428 possible games, so a board's 37
    // names allow 311836 in total; asking for more would loop forever.
    do {
      date = day_of_start_month(1 + static_cast<int>(random() % 28));
      score = static_cast<int32_t>(random() % 301);
    } while (!generated_.insert({board, name, date, score, 10}).second);
    bytes += test_support::play_record(name, date, score, 10);
  }
  bytes += test_support::play_record("Before Start", engine::encode_date(2025, 12, 30), 250, 10);
  bytes += test_support::play_record("Before Start 2", engine::encode_date(2025, 12, 31), 260, 10);
  std::ofstream out(dir(board) / "pnvlplay.dat", std::ios::binary | std::ios::app);
  out << bytes;
}

// A failed ASSERT returns from this function alone, so a caller that must stop has to check for a
// fatal failure itself.
void League::play_through_door(int board, const std::string& name) const {
  const fs::path data = dir(board);
  write_text(data / "intro.ans", test_support::read_file(fs::path(PINVALE_SOURCE_DIR) / "sample" /
                                                         "data" / "intro.ans"));
  write_text(data / "door32.sys", "0\r\n-1\r\n38400\r\nTest BBS\r\n1\r\nTest User\r\n" + name +
                                      "\r\n10\r\n60\r\n1\r\n1\r\n");
  // Measured before the door starts, so that any later growth counts as the new game. file_size
  // throws on a missing file, hence the exists test.
  const uint64_t log_before = fs::exists(data / records::kLeagueLogName)
                                  ? fs::file_size(data / records::kLeagueLogName)
                                  : 0;
  test_support::ProcessSetup setup =
      test_support::local_door(data, test_support::fast_time_env("2026-01-15 12:00:00"));
  setup.separate_stderr = true;
  setup.answer_requests = true;
  PtyProcess p(setup);
  ASSERT_TRUE(test_support::reach_menu(p));
  ASSERT_TRUE(test_support::play_todays_game(p));
  p.type("Q");
  ASSERT_EQ(p.wait_for_exit(Ms(10000)), 0) << p.stderr_output();
  // The door's exchange runs on in the background once the caller is gone; it is done when
  // this board's game is in its league log.
  for (int i = 0; i < 500; ++i) {
    if (fs::exists(data / records::kLeagueLogName) &&
        fs::file_size(data / records::kLeagueLogName) > log_before) {
      return;
    }
    // 500 tries of 20 ms give the background exchange about ten seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  FAIL() << "the door's exchange after the caller never entered the game; stderr: "
         << p.stderr_output();
}

int League::carry_file_boxes() const {
  int moved = 0;
  for (const BoardSpec& from : boards_) {
    for (const BoardSpec& to : boards_) {
      std::error_code error;
      std::vector<fs::path> files;
      // A box that doesn't exist sets error, so the loop is skipped and the pair counts as empty.
      for (fs::directory_iterator it(box(from.number, to.number), error);
           !error && it != fs::directory_iterator(); it.increment(error)) {
        // Paths are gathered before anything is removed, since changing a directory during
        // iteration leaves it unspecified what the iterator still shows.
        files.push_back(it->path());
      }
      for (const fs::path& file : files) {
        // The box's copy goes after delivery, so a delivery that throws leaves the packet in
        // place.
        deliver(inbound(to.number), file.filename().string(), test_support::read_file(file));
        fs::remove(file);
        ++moved;
      }
    }
  }
  return moved;
}

std::vector<Game> League::league_log(int board) const {
  std::vector<Game> games;
  for (const records::LeagueGame& game : records::read_league_log(dir(board))) {
    games.emplace_back(game.board, game.name, game.date, game.score, game.last_frame);
  }
  // Tuple order sorts by board, name, date, score and last frame, as in union_of_play_logs, so the
  // two lists compare directly. Duplicates stay, so a game entered twice shows up as a difference.
  std::sort(games.begin(), games.end());
  return games;
}

std::vector<Game> League::union_of_play_logs() const {
  std::vector<Game> games;
  for (const BoardSpec& board : boards_) {
    const std::string log = test_support::read_file(dir(board.number) / "pnvlplay.dat");
    // Records are 64 bytes each; a shorter tail is ignored.
    for (std::size_t at = 0; at + 64 <= log.size(); at += 64) {
      const records::PlayView view =
          records::view_play_record(reinterpret_cast<const uint8_t*>(log.data() + at));
      const auto joined = first_day_.find(board.number);
      // For a board that joined on day 10, a game of day 9 is dropped and one of day 10 kept.
      // Other boards count from day 1, which drops the December games of generate_games.
      if (view.PlayDate < (joined == first_day_.end() ? day_of_start_month(1) : joined->second)) {
        continue;
      }
      games.emplace_back(board.number, std::string(view.Name), view.PlayDate, view.Score,
                         view.LastFrame);
    }
  }
  std::sort(games.begin(), games.end());
  return games;
}

records::LeagueTables League::tables(int board) const {
  return records::league_tables_of_month(dir(board), kStartYear, kStartMonth);
}

// Gives the expected tables from the play logs alone, for the same month as tables(), so a
// comparison shows whether a board's league log is complete.
records::LeagueTables League::tables_of_union() const {
  std::vector<records::LeagueGame> games;
  for (const auto& [board, name, date, score, last_frame] : union_of_play_logs()) {
    games.push_back({board, name, date, score, last_frame});
  }
  return records::league_tables(games, kStartYear, kStartMonth);
}

}  // namespace league_test
