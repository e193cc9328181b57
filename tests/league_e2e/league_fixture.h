// A league of real data directories for the end-to-end tests: each board made with the built
// door's own commands (--league-keygen, --league-sign-roster, --league-coordinator-key), play
// logs generated or played through the door on a pty, and the packets carried between file
// boxes as a transport would (a temporary name, then a rename).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "league/league_tables.h"
#include "tests/support/pty_process.h"

namespace league_test {

namespace fs = std::filesystem;

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// A program with args, its standard output and error captured; waits at most 20 s, then kills
// it (the exit code is then 128 + 9).
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {});
// The same for the built door.
RunResult run_pinvale(const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {});

// Whether a line of run's standard output starts with `start` and holds `part`.
bool has_line(const RunResult& run, const std::string& start, const std::string& part = "");

// One game as the league log and the play log both hold it.
using Game = std::tuple<int, std::string, double, int32_t, int32_t>;  // board, name, date, ...

// The league's first month and the whole-day value of a date in it.
inline constexpr int kStartYear = 2026;
inline constexpr int kStartMonth = 1;
double day_of_start_month(int day);

struct BoardSpec {
  int number = 0;
  int uplink = 0;
};

enum class Transport { FileBoxes, Binkley };

class League {
 public:
  // Boards 1..n (board 1 the centre); uplinks as given. Every board gets league.cfg, a key and
  // the signed roster.
  League(const std::vector<BoardSpec>& boards, Transport transport = Transport::FileBoxes);

  // A board that joins once the league is running, on day `joined_day` of the start month (its
  // league.cfg says Joined): its key, its line added to the roster and a new serial signed by
  // board 1, the coordinator key recorded, and league.nodes copied from board 1 only when
  // copy_roster (else it comes in board 1's next packet).
  void add_board(const BoardSpec& board, int joined_day, bool copy_roster);

  fs::path dir(int board) const;
  fs::path inbound(int board) const { return dir(board) / "in"; }
  std::string address(int board) const { return "2:250/" + std::to_string(board); }
  // The file box a board's packets for `to` are written to.
  fs::path box(int from, int to) const;
  const fs::path& root() const { return root_.path(); }

  RunResult exchange(int board) const;
  RunResult status(int board) const;

  // Appends generated games to a board's play log: `count` games of the start month (and two of
  // the month before, which the league never sees).
  void generate_games(int board, int count, uint32_t seed) const;
  // One game quit at once through the real door on a pty (score 0, last frame 1) by `name`,
  // on 15 January 2026. The door's own exchange after the caller runs; this waits for it.
  void play_through_door(int board, const std::string& name) const;

  // Moves every packet in every file box to the inbound of the board it is addressed to.
  // Returns the number moved.
  int carry_file_boxes() const;

  // The games of a board's league log, sorted; the league's games of every play log (of a board
  // that joined late, those from the day it joined), sorted.
  std::vector<Game> league_log(int board) const;
  std::vector<Game> union_of_play_logs() const;
  // The league's tables of the start month: as a board's league log gives them, and as the
  // union of the play logs gives them.
  records::LeagueTables tables(int board) const;
  records::LeagueTables tables_of_union() const;

 private:
  test_support::TempDir root_;
  std::vector<BoardSpec> boards_;
  Transport transport_;
  mutable std::set<Game> generated_;
  std::string roster_lines_;         // the roster as board 1 signs it
  std::map<int, double> first_day_;  // boards that joined late: the day they joined

  void make_board(const BoardSpec& board, const std::string& extra);
  void sign_roster() const;
  void record_coordinator(int board, bool copy_roster) const;
};

// Writes bytes as a transport does (temporary name, then rename).
void deliver(const fs::path& inbound, const std::string& name, const std::string& bytes);

}  // namespace league_test
