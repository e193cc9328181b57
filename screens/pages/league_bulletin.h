// The league bulletin: the league's standings and boards' ranking of the month as "pnvllwin.ans"
// (ANSI colour) and "pnvllwin.asc" (plain text), written beside the board's own bulletin and in
// its form. The file images are pure functions of the tables; write_league_bulletin puts them
// in place.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "engine/calendar_date.h"
#include "league/league_roster.h"
#include "league/league_tables.h"

namespace screens {

inline constexpr const char* kLeagueBulletinAnsiName = "pnvllwin.ans";
inline constexpr const char* kLeagueBulletinPlainName = "pnvllwin.asc";
inline constexpr std::size_t kLeagueBulletinRows = 10;  // players, and boards, in the bulletin

// The file images for league number `league` in a month: the top ten players (name, board,
// total, days) and the top ten boards (best three totals summed, players).
std::string league_bulletin_ansi(const records::LeagueTables& tables,
                                 std::span<const records::RosterEntry> roster, int league,
                                 int month, int year);
std::string league_bulletin_plain(const records::LeagueTables& tables,
                                  std::span<const records::RosterEntry> roster, int league,
                                  int month, int year);

// Writes both files in dir for today's month when dir holds a league.cfg; each is replaced whole.
// False (nothing written) without a league.cfg. Throws records::LeagueConfigError for a
// malformed one and base::IoError when a file cannot be read or written.
bool write_league_bulletin(const std::filesystem::path& dir, engine::CalendarDate today);

}  // namespace screens
