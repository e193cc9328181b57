// The league's settings in "league.cfg", written by the sysop: which league and board this is,
// the league's deal and the month it starts, and where packets come in and go out. Also the one
// rule for which site value deals a date, so every place that deals (the game, the house player,
// maintenance) deals the same cards.
#pragma once

#include <bitset>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/calendar_date.h"
#include "engine/random_generator.h"

namespace records {

inline constexpr const char* kLeagueConfigName = "league.cfg";

struct LeagueConfig {
  int league = 0;          // 1 to 999
  int board = 0;           // this board's number, 1 to 999; board 1 is the coordinator
  int32_t site_value = 0;  // the league's deal, in place of strikes.cfg from the Start month on
  int start_year = 0;      // the league's first month, dealt by site_value on every board
  int start_month = 0;
  // The first day this board deals by site_value and sends its games: the day it joined the
  // league ("Joined"), the first day of the Start month when not given. Before it the board
  // keeps its own deal, and its games there are not the league's.
  engine::CalendarDate joined = 0;
  // Plain file boxes and a binkp mailer's Binkley-style outbound; relative paths in the file are
  // taken relative to the data directory, so these are ready to open. Empty when not given.
  std::filesystem::path inbound, outbound, bso_outbound;
  std::string uplink;  // "Z:N/F[.P]" as written (checked); empty when not given
  // The links that read bundles ("Bundles"): what this board sends one of them in a run goes in
  // one bundle; every other link gets each packet as a file of its own. None when not given.
  std::bitset<1000> bundles;
  bool sends_bundles_to(int link) const {
    return link >= 1 && link <= 999 && bundles.test(static_cast<std::size_t>(link));
  }
};

struct LeagueConfigResult {
  std::optional<LeagueConfig> config;  // empty when there is no file or it is malformed
  std::string error;                   // empty when fine; else "league.cfg line N: ..."
};

// The settings in `text` (the file's bytes); relative directories are made relative to data_dir.
// Keywords are case-insensitive; '#' at the start of a line or after a blank starts a comment.
// Every fault (an unknown keyword, a value out of range or malformed, a keyword given twice, a
// required one missing) gives no config and an error naming the line and what is wrong.
LeagueConfigResult parse_league_config(std::string_view text,
                                       const std::filesystem::path& data_dir);

// "league.cfg" in data_dir, parsed. No file: no config and no error (the board plays alone).
// A file that cannot be read (or is no regular file) is an error like a malformed one.
LeagueConfigResult read_league_config(const std::filesystem::path& data_dir);

// Whether data_dir holds a "league.cfg" (well-formed or not; start-up refuses a malformed one).
bool league_configured(const std::filesystem::path& data_dir);

// A league.cfg that is malformed or unreadable when a date's deal is asked for. The door stops
// at start-up on one, so a session sees this only when the file is damaged while it runs.
class LeagueConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first day of the league's Start month: no game of the league is dated before it.
engine::CalendarDate league_first_day(const LeagueConfig& league);

// Whether this board joined the league after its Start month began (a Joined day after it).
bool joined_late(const LeagueConfig& league);

// Whether `date` is dealt by the league at this board: it lies on its Joined day or later.
bool league_deals(const LeagueConfig& league, engine::CalendarDate date);

// The site value that deals `date`: the league's from the board's Joined day on (the Start
// month unless it joined later), else the board's own
// (board_site_value gives it, called only when it is needed, so a league board never makes a
// strikes.cfg it does not use).
template <typename BoardValue>
int32_t deal_site_value(const std::optional<LeagueConfig>& league, engine::CalendarDate date,
                        BoardValue board_site_value) {
  if (league && league_deals(*league, date)) return league->site_value;
  return board_site_value();
}

// The site value `date` is dealt with at the board in data_dir: the league's SiteValue from the
// board's Joined day on, else strikes.cfg's value (LoadSiteValue, which may make the file; `now`
// seeds a new value). Throws LeagueConfigError for a malformed or unreadable league.cfg (never
// deals from a guess), and whatever LoadSiteValue throws.
int32_t date_site_value(const std::filesystem::path& data_dir, engine::CalendarDate date,
                        const engine::TimeOfDay& now);

// The seed of `date`'s deal at the board in data_dir: engine::DailySeed of the date with
// date_site_value. Every place that deals a date uses this (or date_site_value where it needs
// the site value itself), so the game, the house player and any replay deal the same cards.
int32_t date_seed(const std::filesystem::path& data_dir, engine::CalendarDate date,
                  const engine::TimeOfDay& now);

}  // namespace records
