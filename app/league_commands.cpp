/*
 * Carries out one league command of the sysop in a data directory and turns its outcome into an
 * exit code, and also runs the exchange that follows a caller's visit. run_league_command picks
 * the helper; helpers write their results to out and mostly report failure by throwing, which
 * becomes one line on err. The commands share no state in memory, just files in the data
 * directory: keygen creates the board key that sign_roster later reads, so it has to run first.
 * The exchange command and exchange_after_caller both end in records::run_league_exchange.
 */
#include "app/league_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <exception>
#include <optional>

#include "base/file_io.h"
#include "league/league_config.h"
#include "league/league_exchange.h"
#include "league/league_keys.h"
#include "league/league_packet.h"
#include "league/league_roster.h"
#include "records/count_text.h"
#include "records/dailyplay.h"
#include "records/play_log.h"
#include "records/record_checks.h"

namespace app {
namespace {

namespace fs = std::filesystem;

struct LeagueCommandLine {
  LeagueCommand command = LeagueCommand::None;
  std::string argument;  // the key or the file
  fs::path data_dir = ".";
};

// Works on the text of the path, so symbolic links are not resolved; "." in /srv/door comes out as
// "/srv/door/". When the current directory cannot be determined, the path is shown as given.
std::string absolute_text(const fs::path& dir) {
  std::error_code error;
  const fs::path full = fs::absolute(dir, error);
  return error ? dir.string() : full.lexically_normal().string();
}

// The games of the play log dated `from` or later, by the rule the exchange sends games by
// (league_game_problem), and the last of their days: on a board setting up its league.cfg,
// games its own value dealt that the league's would deal again.
struct GamesFrom {
  uint64_t count = 0;
  engine::CalendarDate last = 0;
};

// A log that is not there gives a count of zero, and last then means nothing, so callers test
// count first.
GamesFrom games_dated_from(const fs::path& data_dir, engine::CalendarDate from, int64_t now) {
  GamesFrom found;
  const base::FileHandle log =
      base::open_file(data_dir / records::kPlayLogName, O_RDONLY, true, base::Links::Follow);
  if (!log.is_open()) return found;
  base::lock_whole_file(log, false);
  const engine::CalendarDate latest = records::latest_plausible_date(records::utc_day_of(now));
  records::scan_play_log_blocks(log, [&](const uint8_t* block, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const uint8_t* record = block + i * records::kPlayRecordSize;
      if (!records::league_game_problem(record, from, latest).empty()) continue;
      // The stored date is a double that may carry a fraction; dropping it keeps last a whole day.
      // A record at 45000.75 counts as 45000, and keygen then suggests joining on 45001.
      const double day = std::trunc(records::get_f64_le(record + records::kPlayDateAt));
      ++found.count;
      found.last = std::max(found.last, day);
    }
    return true;
  });
  return found;
}

// Works without a league.cfg too: the key is still made, the roster line shows NUMBER for the
// board, and the coordinator and play log steps are skipped.
int keygen(const LeagueCommandLine& line, int64_t now, std::ostream& out) {
  // A league.cfg with a fault stops here, before any key is made: the board number and the
  // coordinator's part come from it.
  const records::LeagueConfigResult config = records::read_league_config(line.data_dir);
  if (!config.error.empty()) throw std::runtime_error(config.error);
  const records::BoardKey key = records::create_board_key(line.data_dir);
  const std::string hex = records::key_to_hex(key.public_key());
  const std::string board = config.config ? std::to_string(config.config->board) : "NUMBER";
  out << "Wrote " << records::kBoardKeyName << " (mode 0600: it holds the secret key; back it "
      << "up and never send it anywhere).\n";
  out << "This board's line for the roster (fill in ADDRESS, UPLINK and NAME; send it to the "
      << "coordinator):\n";
  out << "Node " << board << " ADDRESS UPLINK " << hex << " NAME\n";
  if (config.config && config.config->board == 1) {
    records::record_coordinator_key(line.data_dir, key.public_key());
    out << "This is board 1, the coordinator: every member records this key with\n"
        << "  pinvale --data DIR --league-coordinator-key " << hex << "\n";
  }
  // This is advice alone: neither the play log nor league.cfg is changed here.
  if (config.config) {
    const GamesFrom played = games_dated_from(line.data_dir, config.config->joined, now);
    if (played.count > 0) {
      out << "Note: " << records::kPlayLogName << " holds "
          << records::plural(played.count, "game", "games") << " dated "
          << records::date_text(config.config->joined)
          << " or later, played on this board's own cards, which the league's would deal "
          << "again: give league.cfg the line \"Joined " << records::date_text(played.last + 1)
          << "\" (docs/league.md, joining a league that has already started).\n";
    }
  }
  return kLeagueOk;
}

// The key text is parsed before anything is recorded, so a mistyped key leaves the directory as it
// was.
int coordinator_key(const LeagueCommandLine& line, std::ostream& out) {
  const std::optional<records::PublicKey> key = records::key_from_hex(line.argument);
  if (!key) throw records::KeyError("a coordinator key is 64 hexadecimal digits");
  if (records::record_coordinator_key(line.data_dir, *key)) {
    out << "Recorded the coordinator key in " << records::kCoordinatorKeyName << ".\n";
  } else {
    out << "The coordinator key is recorded already; nothing changed.\n";
  }
  return kLeagueOk;
}

// The new roster is installed as the last step, after the size, the syntax and board 1's key have
// been checked, so a rejected file leaves the installed roster in place.
int sign_roster(const LeagueCommandLine& line, std::ostream& out, std::ostream& err) {
  const records::LeagueConfigResult config = records::read_league_config(line.data_dir);
  if (!config.error.empty()) throw std::runtime_error(config.error);
  if (!config.config || config.config->board != 1) {
    err << "pinvale: only board 1, the league's coordinator, signs the roster (league.cfg says "
        << (config.config ? "board " + std::to_string(config.config->board) : "no league") << ")\n";
    return kLeagueFailed;
  }
  const records::BoardKey key = records::read_board_key(line.data_dir);
  // Comes before the roster file is opened, so the coordinator key stays recorded even if that
  // file is then rejected.
  records::record_coordinator_key(line.data_dir, key.public_key());
  // One byte past the limit tells an oversized file from one of exactly the limit.
  std::string text;
  try {
    text = base::read_start(base::open_file(line.argument, O_RDONLY, false, base::Links::Follow),
                            records::kMaxRosterSize + 1);
  } catch (const base::IoError& e) {
    throw std::runtime_error(line.argument + ": cannot be read: " + e.reason());
  }
  if (text.size() > records::kMaxRosterSize) {
    throw std::runtime_error(line.argument + ": too large to be a roster");
  }
  records::RosterParse parse =
      records::parse_roster_lines(text, config.config->league, line.argument);
  if (!parse.roster) throw std::runtime_error(parse.error);
  const records::RosterEntry* self = parse.roster->find(1);
  // The signature below is made with board.key, so board 1's line must list the public half of
  // that same key.
  if (self->public_key != key.public_key()) {
    throw std::runtime_error(line.argument + ": board 1's key is not the key in board.key");
  }
  const records::RosterParse current = records::load_roster(line.data_dir);
  // The serial follows the installed roster, whatever the file held: 7 installed gives 8, and no
  // roster loaded gives 1. It has to be set before signed_roster_text builds the text to be
  // signed.
  parse.roster->serial = current.roster ? current.roster->serial + 1 : 1;
  records::install_roster(line.data_dir, records::signed_roster_text(*parse.roster, key));
  out << "Signed " << records::kRosterName << ": serial " << parse.roster->serial << ", "
      << records::plural(parse.roster->boards.size(), "board", "boards")
      << ". The next exchange sends it to every board.\n";
  return kLeagueOk;
}

int exchange(const LeagueCommandLine& line, int64_t now, std::ostream& out) {
  const records::ExchangeReport report = records::run_league_exchange(line.data_dir, now);
  for (const std::string& text : report.lines) out << text << "\n";
  // The lines are printed either way; a fault in the report gives 3, while an exchange that throws
  // ends as 1 in run_league_command.
  return report.fault ? kLeagueRefused : kLeagueOk;
}

int status(const LeagueCommandLine& line, int64_t now, std::ostream& out) {
  for (const std::string& text : records::league_status(line.data_dir, now)) out << text << "\n";
  return kLeagueOk;
}

}  // namespace

int run_league_command(const AppOptions& options, const fs::path& data_dir, int64_t now,
                       std::ostream& out, std::ostream& err) {
  const LeagueCommandLine line{options.league_command, options.league_argument, data_dir};
  // Starts as failed, so a command that no case handles, None included, returns 1.
  int code = kLeagueFailed;
  try {
    out << "Data directory: " << absolute_text(line.data_dir) << "\n";
    switch (line.command) {
      case LeagueCommand::Keygen:
        code = keygen(line, now, out);
        break;
      case LeagueCommand::CoordinatorKey:
        code = coordinator_key(line, out);
        break;
      case LeagueCommand::SignRoster:
        code = sign_roster(line, out, err);
        break;
      case LeagueCommand::Exchange:
        code = exchange(line, now, out);
        break;
      case LeagueCommand::Status:
        code = status(line, now, out);
        break;
      case LeagueCommand::None:
        break;
    }
  } catch (const std::exception& e) {
    // Flushed first so that what the command had already printed comes before the error when both
    // streams go to the same place.
    out.flush();
    err << "pinvale: " << e.what() << "\n";
    return kLeagueFailed;
  }
  out.flush();
  // A full disk or closed pipe turns any result into 1, although the command's work on the files
  // is already done by then.
  if (!out) {
    err << "pinvale: could not write the output\n";
    return kLeagueFailed;
  }
  return code;
}

void exchange_after_caller(const fs::path& data_dir,
                           const std::function<void(const std::string&)>& report) {
  std::error_code error;
  // The error_code form of exists does not throw on a file system error; such an error counts as
  // no key, and no exchange starts.
  if (!records::league_configured(data_dir) ||
      !fs::exists(data_dir / records::kBoardKeyName, error)) {
    return;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    report("league exchange: cannot start: " + std::string(std::strerror(errno)));
    return;
  }
  if (child > 0) {
    int status = 0;
    // A signal can interrupt the wait, so it is repeated on EINTR; the child exits almost at once,
    // so this is short.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return;
  }
  // The child starts the exchange in a grandchild and leaves at once, so the door exits without
  // waiting and no zombie is left behind.
  ::setsid();
  // _exit skips exit handlers and the flushing of stdio buffers copied from the door, which could
  // otherwise be written twice. The grandchild is not a session leader, so it cannot pick up a
  // controlling terminal.
  if (::fork() != 0) ::_exit(0);
  // Nothing of the caller's connection stays open here (the board sees the call end when the
  // door exits): standard input and output go to /dev/null, and so does standard error when it
  // is the caller's socket (inetd hands over one socket as all three).
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  // The copies must be made before close_range, which closes null itself when it is 3 or higher. A
  // standard error that is not a socket is kept, so report can still write there.
  if (null >= 0) {
    ::dup2(null, 0);
    ::dup2(null, 1);
    struct stat st {};
    if (::fstat(2, &st) == 0 && S_ISSOCK(st.st_mode)) ::dup2(null, 2);
  }
  ::close_range(3, ~0u, 0);
  // A hang-up that ended the call must not cut short this exchange's wait for the league lock.
  base::set_lock_wait_stop(nullptr);
  // An exception leaving this block would unwind into the grandchild's copy of main and run the
  // door's closing steps a second time.
  try {
    const records::ExchangeReport result =
        records::run_league_exchange(data_dir, static_cast<int64_t>(std::time(nullptr)));
    // An exchange without a fault is silent here; its lines are passed on just when something went
    // wrong.
    if (result.fault) {
      for (const std::string& line : result.lines) report("league exchange: " + line);
    }
  } catch (const std::exception& e) {
    report(std::string("league exchange: ") + e.what());
  }
  ::_exit(0);
}

}  // namespace app
