// The league's months "pnvllmon.dat": the finished tables of every month that has a game in the
// league log, so the [L]eague pages, the league bulletin and the JSON export read the month they
// show and not the log's whole history. Derived from the league log alone and never the source
// of truth: it carries the mark of the log it was made from (the whole packets' length, their
// first and last record), and a reader that finds another mark, a damaged or short file, or none
// works the month out from the log as before. The exchange brings it up to date, under the
// log's exclusive lock, after it has applied its packets; it is replaced whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "league/league_log.h"
#include "league/league_tables.h"

namespace records {

inline constexpr const char* kLeagueMonthsName = "pnvllmon.dat";
// Beside it, one file per month of the tally its tables were made from (every player's total),
// so a refresh adds the games past the file's mark to the months they fall in and re-reads no
// older games.
inline constexpr const char* kLeagueTallyDir = "league.tally";

// Rewrites pnvllmon.dat for the league log as log holds it (its lock held). When the file was
// made from an earlier length of the same log, only the records past its mark are read: each
// month they fall in takes them onto its kept tally, and every other month is kept as it is. A
// file that cannot be used (or a log that is not the one it was made from) is made anew from
// the whole log, as is a month whose tally file is missing or not the one the file names.
void refresh_league_months(const std::filesystem::path& data_dir, const LeagueLogWriter& log);

// The tables of one month from pnvllmon.dat when its mark is mark (the league log as it stands,
// read under the log's lock); none when the file is missing, damaged or made from another log.
// A month the file lacks had no game: its tables are those of no games.
std::optional<LeagueTables> stored_league_month(const std::filesystem::path& data_dir,
                                                const LeagueLogMark& mark, int year, int month);

}  // namespace records
