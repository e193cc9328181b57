// Every page of the door and the entry points the menu dispatches to. Screens talk to the caller
// only through door::Door, and read or write tournament data only through records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "engine/calendar_date.h"
#include "engine/random_generator.h"
#include "records/dailyplay.h"

namespace screens {

// What every screen needs: the door, where the data files live, and what the sysop set.
struct Context {
  door::Door& door;
  std::filesystem::path data_dir;  // "." for the directory the board started the door in
  std::string contact;  // the about page's contact line, from --contact; empty when unset
  // A game was saved in this session, so the bulletin is written on every way out, also when
  // the caller is gone.
  bool saved_a_game = false;
  // Appends one line to the sysop log (--log); empty when there is none. Set by main, which
  // also decides what a failure to write it means (it never ends the session).
  std::function<void(const std::string&)> sysop_log = {};
  // Tells the sysop, whether or not there is a log, of a fault the session plays on through
  // (standard error when that is not the caller's own screen); empty for none. Set by main.
  std::function<void(const std::string&)> sysop_warning = {};

  engine::CalendarDate today() const;      // the local date from the door's clock
  engine::TimeOfDay time_of_day() const;   // the local time of day from the door's clock
  records::TDailyTracker tracker() const;  // a fresh tracker over data_dir with today's date
  std::string player() const { return door.PlayerName(); }
  // A data file by name: "intro.ans" itself when the data lives in the current directory (so
  // messages name the file as the sysop knows it), else data_dir / name (an absolute name is
  // itself).
  std::filesystem::path data_file(const char* name) const;
};

// --- shared routines (shared.cpp) ---
void DrawHeader(door::Door& door);
void CenterAt(door::Door& door, int row, uint8_t attr, std::string_view text);
// A menu item in the usual colours: "[" and "]" light cyan, the hot key yellow, the rest white.
void draw_menu_item(door::Door& door, char hot_key, std::string_view rest);
int Min(int a, int b);
std::string CompiledForText();  // "Compiled for Linux (x86_64)"
// printf-style formatting of one value, for fixed-width fields such as "%3d".
std::string fmt(const char* format, int value);
// A stored name as other callers may see it. A damaged log can hold any byte and a board any
// printable one, so control bytes become '?' and every '|' becomes the box line that looks like
// it: a name can neither send a sequence nor start one of WriteText's attribute codes (or a
// board's pipe codes, in the bulletin).
std::string display_name(std::string_view name);
// A name field of width w: the name as display_name shows it followed by w blanks, cut to w
// characters.
std::string name_field(std::string_view name, int width);
// `text` in lines of at most `width` characters, broken at blanks (a word longer than a line
// is cut), so that no line runs past the screen's edge and breaks a word there.
std::vector<std::string> wrap_words(std::string_view text, int width);

// --- start-up and menu (menu.cpp) ---
void MainMenu(Context& ctx);
void single_day_prompt(Context& ctx);

// --- playing (game.cpp, help.cpp) ---
void PlayDay(Context& ctx, engine::CalendarDate date);
void ShowHelp(Context& ctx);
void ShowAbout(Context& ctx);

// --- tournament pages (calendar.cpp, standings.cpp, dayscores.cpp, title.cpp) ---
void ShowCalendar(Context& ctx);
void ShowDailyWinners(Context& ctx);
void ShowMonthlyChampions(Context& ctx);
void ShowRecentChampions(Context& ctx);
void ShowDayScores(Context& ctx, engine::CalendarDate date);
void ShowAllTimeChampions(Context& ctx);
void TitleScreen(Context& ctx);

// --- the league (pages/league.cpp): the league's daily winners, standings and boards' ranking
// in turn, one key each; the menu offers it when league.cfg exists ---
void show_league(Context& ctx);

// --- bulletin (bulletin.cpp): "pnvlwin.ans" and "pnvlwin.asc" in dir for today's month, and on
// a league board the league bulletin "pnvllwin.ans" and "pnvllwin.asc" (league_bulletin.h) ---
void WriteBulletin(const std::filesystem::path& dir, engine::CalendarDate today);

}  // namespace screens
