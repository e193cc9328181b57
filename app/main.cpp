// Program entry: open the caller session, enter the games of nodes that died mid-game, rebuild
// missing records, title screen, main menu, bulletin, close. A lost connection or an exhausted
// limit ends the session through door::SessionEnded: the game in progress saves itself on its
// way out, the bulletin is written if a game was saved, and the door exits 0.
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/account_commands.h"
#include "app/app_options.h"
#include "app/league_commands.h"
#include "app/maintenance.h"
#include "app/server.h"
#include "app/sign_in.h"
#include "base/file_io.h"
#include "door/fd_connection.h"
#include "door/open_door.h"
#include "engine/random_generator.h"
#include "league/league_config.h"
#include "records/dailyplay.h"
#include "records/data_dir_check.h"
#include "records/journal.h"
#include "records/site_value.h"
#include "records/sysop_log.h"
#include "screens/palette.h"
#include "screens/screens.h"
#include "screens/sysop_log.h"

namespace {

constexpr const char* kProgramName = "Pinvale v2025.9.13";
// What a caller of the door's own server reads when the game cannot start, or stopped.
constexpr const char* kUnavailable =
    "Sorry, the game is unavailable right now. Please call again later.";
constexpr const char* kStopped = "Sorry, the game stopped on an error. Please call again later.";

// A missing records file, or one that may miss a game because a node died while saving it, is
// made again from the play log before the title screen. The check reads no log.
void rebuild_missing_records(screens::Context& ctx) {
  records::TDailyTracker tracker = ctx.tracker();
  if (!tracker.records_may_lag()) return;
  door::Door& door = ctx.door;
  door.ClearScreen();
  door.GotoXY(20, 12);
  door.SetAttr(screens::palette::kYellow);
  door.WriteText("Building all-time records from history...");
  door.flush();
  tracker.RebuildRecords();
}

// Something other than a regular file at a data file's name (a FIFO, a device, a socket, a
// directory) would hang this node, or under the play log's lock every node; the door refuses to
// go on before anything is shown or written. The opens refuse them as well, should one appear
// later.
void refuse_irregular_data_files(const screens::Context& ctx) {
  ctx.tracker().check_file_kinds();
  base::refuse_non_regular(ctx.data_file(records::kSiteValueName), base::Links::Follow);
}

// The menu, then the bulletin whatever way the menu ended, except when the session itself
// ended (the caller is gone: main decides what still runs).
void run_menu_then_bulletin(screens::Context& ctx) {
  try {
    screens::MainMenu(ctx);
  } catch (const door::SessionEnded&) {
    throw;
  } catch (...) {
    try {
      screens::WriteBulletin(ctx.data_dir, ctx.today());
    } catch (const std::exception& e) {
      door::write_error_line(std::string("pinvale: could not write the bulletin: ") + e.what());
    }
    throw;
  }
  screens::WriteBulletin(ctx.data_dir, ctx.today());
}

// When the caller is gone: the bulletin if this session saved a game (it must show it), then
// what is left of the end message's pause. A failure here is the sysop's, on stderr.
void finish_ended_session(screens::Context& ctx) {
  if (ctx.saved_a_game) {
    try {
      screens::WriteBulletin(ctx.data_dir, ctx.today());
    } catch (const std::exception& e) {
      door::write_error_line(std::string("pinvale: could not write the bulletin: ") + e.what());
    }
  }
  ctx.door.hold_end_message();
}

// The sysop log's writer. A line that cannot be written is reported on stderr (the board's log)
// and the session goes on: the log is for the sysop, the game is for the caller.
std::function<void(const std::string&)> sysop_log_writer(std::string path) {
  return [path = std::move(path)](const std::string& line) {
    try {
      records::append_log_line(path, line);
    } catch (const std::exception& e) {
      door::write_error_line(std::string("pinvale: could not write the sysop log: ") + e.what());
    }
  };
}

// The failure in one line on the caller's screen for a moment, then the door closed and the
// same on stderr, written once the terminal is back in its normal mode (in raw mode the lines
// would run into each other). A caller who leaves meanwhile does not stop the sysop's line.
// On the door's own server the caller may be anyone: they read only that the game cannot be
// played now (`for_caller`), and the reason, which names the sysop's files, goes to the log.
void report_failure(door::DoorSession& session, const std::string& headline,
                    const std::string& what, const char* for_caller) {
  door::Door& door = *session.door;
  try {
    if (door.standalone()) {
      door.ClearScreen();
      screens::DrawHeader(door);
      screens::CenterAt(door, 12, screens::palette::kLightRed, for_caller);
      door.GotoXY(1, 14);
    } else {
      door.SetAttr(screens::palette::kLightRed);
      door.GotoXY(1, 23);
      door.WriteText(headline + what);
    }
    door.SetAttr(screens::palette::kGrey);
    door.WriteText("\r\n");
    door.pause(3000);  // cut short, ending the session, by a hang-up or terminate signal
  } catch (const door::SessionEnded&) {
  }
  door::CloseDoor(session);
  door::write_error_line("pinvale: " + what);
}

// A league board sends the caller's games on at once; what goes wrong there is the sysop's.
void send_games_after_caller(const screens::Context& ctx) {
  app::exchange_after_caller(ctx.data_dir, [&](const std::string& line) {
    if (ctx.sysop_log) {
      ctx.sysop_log(line);
    } else {
      door::write_error_line("pinvale: " + line);
    }
  });
}

}  // namespace

// Every step below catches and reports the errors it can meet (std::exception) itself; what could
// still escape is a failed allocation or a fault, which ends the program as std::terminate does.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  // A hang-up or terminate signal gives up a wait for another node's lock.
  base::set_lock_wait_stop(&door::hangup_signalled);
  app::AppSwitches app_switches;
  door::OpenOutcome outcome = door::OpenDoor(argc, argv, &app_switches);
  const app::AppOptions& app_options = app_switches.options();
  std::optional<ssh::Caller> ssh_caller;
  if (outcome.listen) {
    // The listening parent stays in here until it is stopped; each caller's process goes on.
    std::variant<int, app::ServerCall> call = app::run_server(outcome);
    if (const int* code = std::get_if<int>(&call)) return *code;
    app::ServerCall& answered = std::get<app::ServerCall>(call);
    outcome = std::move(answered.outcome);
    ssh_caller = std::move(answered.ssh);
  }
  if (!outcome.session) {
    // Without --data, the current directory as an empty path, so messages name the files alone.
    const std::filesystem::path command_dir = outcome.options.data_dir.value_or("");
    if (!outcome.run_program_command) return outcome.exit_code;
    if (app_options.league_command != app::LeagueCommand::None) {
      return app::run_league_command(app_options, outcome.options.data_dir.value_or("."),
                                     std::time(nullptr), std::cout, std::cerr);
    }
    if (app_options.account_command != app::AccountCommand::None) {
      return app::run_account_command(app_options, command_dir);
    }
    return app::run_maintenance(app_options, command_dir);
  }

  door::DoorSession& session = *outcome.session;
  door::Door& door = *session.door;
  door.ProgramName = kProgramName;
  // The data directory as the sysop gave it, or the one the board started us in: every data
  // file is found under it, and messages name them that way.
  const std::filesystem::path data_dir = outcome.options.data_dir.value_or(".");
  screens::Context ctx{door, data_dir, app_options.contact.value_or("")};
  // A relative log path is in the data directory.
  if (outcome.options.log_file) {
    ctx.sysop_log = sysop_log_writer(ctx.data_file(outcome.options.log_file->c_str()).string());
  }
  if (!door::stderr_is_terminal()) {
    ctx.sysop_warning = [](const std::string& line) { door::write_error_line("pinvale: " + line); };
  }

  // Before the title or any card: a directory where the game could not be saved would only
  // let the caller play it and lose it.
  if (const std::optional<std::string> problem = records::check_data_directory(ctx.data_dir)) {
    screens::log_session_ended(ctx, "error: " + *problem);
    report_failure(session, "Pinvale cannot start: ", *problem, kUnavailable);
    return 1;
  }
  // A league board must deal the league's cards: a league.cfg it cannot read stops the door
  // before any card is dealt from a guess.
  if (const records::LeagueConfigResult league = records::read_league_config(ctx.data_dir);
      !league.error.empty()) {
    screens::log_session_ended(ctx, "error: " + league.error);
    report_failure(session, "Pinvale cannot start: ", league.error, kUnavailable);
    return 1;
  }

  try {
    refuse_irregular_data_files(ctx);
    if (!app::sign_in(ctx, outcome.options, session.rlogin, ssh_caller)) {
      door::CloseDoor(session);
      return 0;
    }
    // Before anything reads the log: a game a node was playing when it died counts.
    // Their games go in the sysop log too, as entered by this node.
    for (const records::JournalEntry& game : records::sweep_journals(ctx.tracker()).entered) {
      screens::log_game_saved(ctx, game.PlayerName, game.PlayDate, game.Score, game.LastFrame);
    }
    rebuild_missing_records(ctx);
    engine::RandomizeSeed(ctx.time_of_day());
    screens::TitleScreen(ctx);
    run_menu_then_bulletin(ctx);
    screens::log_session_ended(ctx, "quit");
    door::CloseDoor(session);
    send_games_after_caller(ctx);
    return 0;
  } catch (const door::SessionEnded& ended) {
    screens::log_session_ended(ctx, screens::ended_text(ended.reason()));
    finish_ended_session(ctx);
    send_games_after_caller(ctx);
    return 0;  // the door showed its message; DoorSession restores the terminal
  } catch (const std::exception& e) {
    screens::log_session_ended(ctx, std::string("error: ") + e.what());
    report_failure(session, "Pinvale stopped: ", e.what(), kStopped);
    return 1;
  }
}
