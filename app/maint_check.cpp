// --verify and --repair: the play log checked record by record, and the all-time records file
// checked against what the log says.
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/maint_commands.h"
#include "app/maint_compare.h"
#include "app/maint_log.h"
#include "app/maint_text.h"
#include "base/file_io.h"
#include "records/count_text.h"
#include "records/dailyplay.h"
#include "records/journal.h"
#include "records/name_key.h"
#include "records/record_codec.h"
#include "records/record_tables.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using records::plural;

// Copies made once at start-up, where only a failed allocation could throw, and nothing could run.
const std::string kLog = records::kPlayLogName;      // NOLINT(cert-err58-cpp)
const std::string kRecords = records::kRecordsName;  // NOLINT(cert-err58-cpp)

// One pass over a locked log: the faults of its records, and what a rebuild makes of it.
struct LogCheck {
  uint64_t games = 0;
  std::vector<std::string> odd_records;  // "record 5 (...): score 301 is outside 0 to 300"
  std::vector<uint64_t> impossible;      // the records that cannot be games, ascending
  // Their faults, and the faults of the records that stay, numbered as they will be once the
  // impossible ones are gone.
  std::vector<std::string> impossible_faults;
  std::vector<std::string> remaining_faults;
  records::TAllTimeRecords rebuild;
  LogTruth truth;
};

// One record's name (numbered by a NameTable) and calendar day in one word, and its index.
struct NameDay {
  uint64_t key;
  uint64_t index;
};

LogCheck check_log(const LockedPlayLog& log, engine::CalendarDate today) {
  LogCheck check;
  check.games = log.whole_records();
  const engine::CalendarDate latest = latest_plausible_date(today);
  records::RecordsTally tally;
  records::NameTable names;
  std::vector<NameDay> name_days;
  name_days.reserve(check.games);
  log.for_each_record([&](uint64_t index, const uint8_t* bytes) {
    const bool impossible = cannot_be_a_game(bytes);
    const uint64_t index_after = index - check.impossible.size();
    if (impossible) check.impossible.push_back(index);
    for (const std::string& problem : record_problems(bytes, latest)) {
      check.odd_records.push_back(describe_record(index, bytes) + ": " + problem);
      if (impossible) {
        check.impossible_faults.push_back(check.odd_records.back());
      } else {
        check.remaining_faults.push_back(describe_record(index_after, bytes) + ": " + problem);
      }
    }
    const records::PlayView record = records::view_play_record(bytes);
    tally.add(record.Name, record.Score, record.PlayDate);
    check.truth.add(record.Name, record.Score, record.PlayDate);
    const engine::Ymd day = engine::decode_date(record.PlayDate);
    if (impossible || day.year == 0) return;  // reported above, and no game of any day
    const records::NameKey name = records::name_key_of_field(bytes + records::kPlayNameAt);
    const uint64_t hash = records::hash_name_key(name);
    uint32_t number = names.find(name, hash);
    if (number == records::NameTable::kAbsent) number = names.add(name, hash);
    const uint64_t day_number = static_cast<uint64_t>(day.year) * 512 +
                                static_cast<uint64_t>(day.month) * 32 +
                                static_cast<uint64_t>(day.day);
    name_days.push_back(NameDay{(uint64_t{number} << 24) | day_number, index});
  });
  check.rebuild = tally.finish();

  // One name plays a date once: every later game of a name on a day its earlier one holds would
  // count twice in the totals. Sorted by name and day, then file order, so each run's first is
  // the game that stands.
  std::sort(name_days.begin(), name_days.end(), [](const NameDay& a, const NameDay& b) {
    return a.key != b.key ? a.key < b.key : a.index < b.index;
  });
  std::map<uint64_t, uint64_t> first_of_duplicate;
  for (std::size_t i = 1, run = 0; i < name_days.size(); ++i) {
    if (name_days[i].key != name_days[run].key) {
      run = i;
    } else {
      first_of_duplicate[name_days[i].index] = name_days[run].index;
    }
  }
  // Numbered as they are now, and as they will be once the impossible records are gone.
  const auto after_set_aside = [&](uint64_t index) {
    return index - static_cast<uint64_t>(
                       std::lower_bound(check.impossible.begin(), check.impossible.end(), index) -
                       check.impossible.begin());
  };
  if (!first_of_duplicate.empty()) {
    log.for_each_record([&](uint64_t index, const uint8_t* bytes) {
      const auto found = first_of_duplicate.find(index);
      if (found == first_of_duplicate.end()) return;
      const std::string why = ": another game of this name on this day, after record ";
      check.odd_records.push_back(describe_record(index, bytes) + why +
                                  std::to_string(found->second));
      check.remaining_faults.push_back(describe_record(after_set_aside(index), bytes) + why +
                                       std::to_string(after_set_aside(found->second)));
    });
  }
  return check;
}

std::string torn_text(const LockedPlayLog& log) {
  return "record " + std::to_string(log.whole_records()) + " is torn, " +
         std::to_string(log.tail_bytes()) + " of 64 bytes (a write cut short)";
}

// The records file: its size, and its first 1200 bytes (all that is ever read of it, whatever
// has been put in its place).
struct RecordsFileBytes {
  uint64_t size = 0;
  std::vector<uint8_t> bytes;
};

std::optional<RecordsFileBytes> read_records_file(const fs::path& dir) {
  const base::FileHandle file =
      base::open_file(dir / kRecords, O_RDONLY, true, base::Links::Follow);
  if (!file.is_open()) return std::nullopt;
  RecordsFileBytes got;
  got.size = base::file_size(file);
  got.bytes.resize(records::kRecordsFileSize);
  got.bytes.resize(base::read_at(file, got.bytes.data(), got.bytes.size(), 0));
  return got;
}

bool all_zero(const std::vector<uint8_t>& bytes) {
  for (const uint8_t b : bytes) {
    if (b != 0) return false;
  }
  return true;
}

std::string game_text(const records::JournalEntry& game) {
  return quoted_name(game.PlayerName) + " on " + date_text(game.PlayDate) + " (score " +
         std::to_string(game.Score) + ", frame " + std::to_string(game.LastFrame) + ")";
}

// The games of nodes that died mid-game go into the log first, as the door's next start would
// enter them, so the checks see the log as the door will. Returns the journals that could not be
// read ("pnvljrn...: why").
std::vector<std::string> enter_journals(const MaintenanceContext& ctx) {
  const engine::CalendarDate today = date_of(ctx.now);
  const records::SweepReport report =
      records::sweep_journals(records::TDailyTracker([today] { return today; }, ctx.dir));
  for (const records::JournalEntry& game : report.entered) {
    ctx.out << "Entered the game in progress of " << game_text(game)
            << " from the journal of a node that stopped.\n";
  }
  for (const records::JournalEntry& game : report.already_saved) {
    ctx.out << "Removed the journal of " << game_text(game) << ": " << kLog
            << " already holds that day's game.\n";
  }
  return report.unreadable;
}

}  // namespace

int verify_command(const MaintenanceContext& ctx) {
  std::vector<std::string> problems;
  std::string records_state;
  uint64_t games = 0;
  for (const std::string& unreadable : enter_journals(ctx)) {
    problems.push_back("journal " + unreadable + "; delete it once no node runs the door");
  }
  {
    // Held to the end of the checks: the door writes the records file only under this lock,
    // so the file and the log are seen as they belong together.
    const LockedPlayLog log = LockedPlayLog::open(ctx.dir, false);
    const auto file = read_records_file(ctx.dir);
    if (!log.exists()) {
      if (file && !all_zero(file->bytes)) {
        problems.push_back(kRecords + " holds records, but there is no play log (" + kLog +
                           ") they could come from");
      } else {
        ctx.out << "All sound: no play log (" << kLog << ") yet, nothing to check.\n";
        return kExitOk;
      }
    } else {
      const LogCheck check = check_log(log, date_of(ctx.now));
      games = check.games;
      for (const std::string& odd : check.odd_records) {
        // One line of the report a record, said plainly rather than appended piece by piece.
        // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
        problems.push_back(kLog + " " + odd);
      }
      if (log.tail_bytes() != 0) {
        problems.push_back(kLog + " " + torn_text(log) + "; --repair cuts it");
      }
      if (!file) {
        records_state = kRecords + " is missing (the door rebuilds it at its next start)";
      } else if (file->size != records::kRecordsFileSize) {
        problems.push_back(kRecords + " is " + plural(file->size, "byte", "bytes") +
                           ", not 1200; --repair rebuilds it");
      } else {
        const records::TAllTimeRecords held = records::decode_all_time_records(file->bytes.data());
        const RecordsComparison cmp = compare_with_rebuild(held, check.rebuild, check.truth);
        for (const RecordsDifference& d : cmp.differences) {
          problems.push_back(kRecords + " " + d.where + " holds " + d.holds + ", a rebuild gives " +
                             d.gives + "; --repair rebuilds it");
        }
        records_state = cmp.identical ? kRecords + " matches a rebuild"
                                      : kRecords +
                                            " agrees with a rebuild (equal totals in another "
                                            "order, as game-by-game updates leave them)";
      }
    }
  }
  if (problems.empty()) {
    ctx.out << "All sound: " << kLog << " holds " << plural(games, "game", "games") << "; "
            << records_state << ".\n";
    return kExitOk;
  }
  // Everything about the problems goes to stderr, so a cron job that drops stdout still mails
  // the whole report.
  ctx.out.flush();
  ctx.err << "pinvale: --verify found " << plural(problems.size(), "problem", "problems")
          << " in the data files in " << absolute_data_directory(ctx) << ":\n";
  for (const std::string& problem : problems) ctx.err << problem << "\n";
  return kExitProblems;
}

int repair_command(const MaintenanceContext& ctx) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", ctx.now.year, ctx.now.month,
                ctx.now.day, ctx.now.hours, ctx.now.minutes, ctx.now.seconds);
  std::vector<std::string> kept;
  uint64_t games = 0;
  for (const std::string& unreadable : enter_journals(ctx)) {
    ctx.out << "Left journal " << unreadable << "; delete it once no node runs the door.\n";
  }
  {
    LockedPlayLog log = LockedPlayLog::open(ctx.dir, true);
    if (!log.exists()) {
      ctx.out << "No play log (" << kLog << "): nothing to repair; " << kRecords
              << " is left as it is.\n";
      return kExitOk;
    }
    // Both copies are made before anything changes, while no node can write either file.
    const fs::path log_backup = log.back_up(ctx.dir, stamp);
    ctx.out << "Backed up " << kLog << " to " << log_backup.string() << ".\n";
    const fs::path records_backup = back_up_file(ctx.dir, kRecords, stamp);
    if (!records_backup.empty()) {
      ctx.out << "Backed up " << kRecords << " to " << records_backup.string() << ".\n";
    }
    if (log.tail_bytes() != 0) {
      const uint64_t torn = log.whole_records();
      const uint64_t bytes = log.tail_bytes();
      log.cut_tail();
      ctx.out << "Cut the torn record " << torn << " (" << bytes << " of 64 bytes) off " << kLog
              << ".\n";
    }
    const LogCheck check = check_log(log, date_of(ctx.now));
    if (!check.impossible.empty()) {
      log.set_aside(ctx.dir, check.impossible);
      for (const std::string& fault : check.impossible_faults) {
        ctx.out << "Set aside " << kLog << " " << fault << "\n";
      }
      ctx.out << "Moved " << plural(check.impossible.size(), "record", "records") << " to "
              << kQuarantineName << " and rewrote " << kLog << " without them.\n";
    }
    kept = check.remaining_faults;
    games = log.whole_records();
  }
  // The rebuild takes the log's lock itself, so this one has been released.
  const engine::CalendarDate today = date_of(ctx.now);
  records::TDailyTracker([today] { return today; }, ctx.dir).RebuildRecords();
  ctx.out << "Rebuilt " << kRecords << " from " << plural(games, "game", "games") << ".\n";

  // Values that are odd but could come from a real game are the board's history as it was
  // written: reported, never moved.
  for (const std::string& odd : kept) ctx.out << "Kept " << kLog << " " << odd << "\n";
  if (kept.empty()) {
    ctx.out << "Repair done.\n";
  } else {
    ctx.out << "Repair done; the odd values above are kept as they are (they may come from real "
               "games; the play log is the board's history).\n";
  }
  return kExitOk;
}

}  // namespace app
