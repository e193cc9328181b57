// --verify and --repair on small data directories: a sound log, a torn tail, odd values, a
// records file that is missing, short or wrong, and files that cannot be read or written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "records/dailyplay.h"
#include "records/journal.h"
#include "tests/maint/maint_fixture.h"
#include "tests/support/records/tracker_steps.h"

namespace maint_test {
namespace {

using app::Maintenance;
using Lines = std::vector<std::string>;

// --verify's problem lines, after the summary that opens its report on stderr.
Lines problem_lines(const Result& r) {
  Lines lines = r.err_lines();
  // Erasing from an empty list is undefined, and a run that found nothing leaves stderr empty.
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

// Starts from a log and a records file that agree, which each test then disturbs. The helpers are
// public because the table in RecordsFileStates calls them from plain functions through a
// VerifyTest reference.
class VerifyTest : public MaintTest {
 public:
  // Ann 120 and Bob 150 on 13 September, Ann 100 on 14 September.
  void sound_log() {
    // Ann totals 220 over two days and Bob 150, so Ann leads the month while Bob holds the best
    // day. The game on 14 September is a day ahead of the fixture's clock, which is within the
    // month that is allowed.
    write_log({raw_play_record("Ann", date(2025, 9, 13), 120),
               raw_play_record("Bob", date(2025, 9, 13), 150),
               raw_play_record("Ann", date(2025, 9, 14), 100)});
  }
  // An ASSERT in a helper leaves only the helper: the test is marked as failed but carries on.
  void rebuild() { ASSERT_EQ(run(Maintenance::RebuildRecords).code, app::kExitOk); }
};

TEST_F(VerifyTest, SoundFilesGiveOneSummaryLine) {
  sound_log();
  rebuild();
  const Result r = run(Maintenance::Verify);
  EXPECT_EQ(r.code, app::kExitOk);
  EXPECT_EQ(r.out_lines(),
            Lines{"All sound: pnvlplay.dat holds 3 games; pnvlrec.dat matches a rebuild."});
  EXPECT_EQ(r.err, "");
}

TEST_F(VerifyTest, NoFilesAtAllIsSound) {
  const Result r = run(Maintenance::Verify);
  EXPECT_EQ(r.code, app::kExitOk);
  EXPECT_EQ(r.out_lines(), Lines{"All sound: no play log (pnvlplay.dat) yet, nothing to check."});
  // Checking must not create either file.
  EXPECT_TRUE(files().empty());
}

TEST_F(VerifyTest, ReportsEachFaultyRecordAndATornTailWithoutChangingAnything) {
  // A control byte in the name and frame 0 in the same record, to show that one record can give
  // two problem lines.
  Bytes bad_name = raw_play_record("Cy\x07", date(2025, 9, 13), 90, 0);
  write_log({raw_play_record("Ann", date(2025, 9, 13), 120),
             raw_play_record("Bob", date(2025, 9, 13), 301), bad_name,
             raw_play_record("Di", date(2031, 1, 1), 80)},
            Bytes(17, 0xAB));
  // Builds the records file from the faulty log itself, so that the two agree and every problem
  // expected below is about the log.
  rebuild();
  const Bytes log_before = read_bytes(log_path());
  const Bytes records_before = read_bytes(records_path());

  const Result r = run(Maintenance::Verify);
  EXPECT_EQ(r.code, app::kExitProblems);
  // All of it on stderr, so `--verify >/dev/null` in cron still mails the details.
  EXPECT_EQ(r.out_lines(), Lines{});
  // Five problems: one for Bob, two for Cy, one for Di and one for the torn tail. Records are
  // counted from 0, so Ann is 0, Di is 3 and the 17 loose bytes are record 4. The limit of
  // 2025-10-13 is the fixture's date plus one month.
  EXPECT_EQ(r.err_lines(),
            (Lines{
                "pinvale: --verify found 5 problems in the data files in " + dir_.string() + ":",
                "pnvlplay.dat record 1 (\"Bob\", 2025-09-13): score 301 is outside 0 to 300",
                "pnvlplay.dat record 2 (\"Cy\\x07\", 2025-09-13): name has a control byte (0x07 "
                "at character 3)",
                "pnvlplay.dat record 2 (\"Cy\\x07\", 2025-09-13): frame 0 is outside 1 to 10",
                "pnvlplay.dat record 3 (\"Di\", 2031-01-01): date 2031-01-01 is later than "
                "2025-10-13 (a month from today)",
                "pnvlplay.dat record 4 is torn, 17 of 64 bytes (a write cut short); --repair "
                "cuts it",
            }));
  EXPECT_EQ(read_bytes(log_path()), log_before);
  EXPECT_EQ(read_bytes(records_path()), records_before);
}

TEST_F(VerifyTest, RecordsFileStates) {
  // Each row puts the records file, or the log, into one state and gives the exit code and lines
  // expected. prepare is a plain function pointer, so the lambdas capture nothing and reach the
  // test through their argument.
  const struct {
    const char* what;
    void (*prepare)(VerifyTest&);  // after the sound log is written
    int code;
    Lines lines;
  } cases[] = {
      {"missing: the door rebuilds it",
       [](VerifyTest&) {},
       app::kExitOk,
       {"All sound: pnvlplay.dat holds 3 games; pnvlrec.dat is missing (the door rebuilds it at "
        "its next start)."}},
      {"short",
       [](VerifyTest& t) { write_bytes(t.records_path(), Bytes(1100, 0)); },
       app::kExitProblems,
       {"pnvlrec.dat is 1100 bytes, not 1200; --repair rebuilds it"}},
      {"empty",
       [](VerifyTest& t) { write_bytes(t.records_path(), {}); },
       app::kExitProblems,
       {"pnvlrec.dat is 0 bytes, not 1200; --repair rebuilds it"}},
      {"a total changed by hand",
       [](VerifyTest& t) {
         t.rebuild();
         Bytes bytes = read_bytes(t.records_path());
         // Replaces Ann's 220, the highest monthly total, with 999 and leaves the length at 1200,
         // so only a comparison of contents can find it.
         poke_i32(bytes, 580, 999);  // MonthTotals[1]
         write_bytes(t.records_path(), bytes);
       },
       app::kExitProblems,
       {"pnvlrec.dat monthly entry 1 holds \"Ann\" 999 in 2025-09, a rebuild gives \"Ann\" 220 "
        "in 2025-09; --repair rebuilds it"}},
      {"too long",
       [](VerifyTest& t) { write_bytes(t.records_path(), Bytes(5000, 0)); },
       app::kExitProblems,
       {"pnvlrec.dat is 5000 bytes, not 1200; --repair rebuilds it"}},
      {"records but no log",
       [](VerifyTest& t) {
         // The order matters: with the log already gone, the rebuild would leave pnvlrec.dat alone
         // and there would be no records to complain about.
         t.rebuild();
         std::filesystem::remove(t.log_path());
       },
       app::kExitProblems,
       {"pnvlrec.dat holds records, but there is no play log (pnvlplay.dat) they could come "
        "from"}},
      {"padding bytes carry no meaning",
       [](VerifyTest& t) {
         t.rebuild();
         Bytes bytes = read_bytes(t.records_path());
         // The names end at 578 and the totals start at 580, so this byte belongs to neither.
         bytes[578] = 0x55;        // padding after MonthNames
         // Byte 0 is the length and bytes 1 to 3 hold "Bob", so byte 14 lies in the unused rest of
         // the name.
         bytes[1 + 3 + 10] = 'z';  // after the end of BestDays[1]'s name
         write_bytes(t.records_path(), bytes);
       },
       app::kExitOk,
       {"All sound: pnvlplay.dat holds 3 games; pnvlrec.dat matches a rebuild."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All rows share one directory, so both files go before the next state is built. Removing a
    // file that does not exist is no error, which covers the first row.
    std::filesystem::remove(log_path());
    std::filesystem::remove(records_path());
    sound_log();  // every state starts from a sound log
    c.prepare(*this);
    const Result r = run(Maintenance::Verify);
    EXPECT_EQ(r.code, c.code);
    // A sound result speaks on stdout only and a faulty one on stderr only; each branch also
    // checks that the other stream is silent.
    if (c.code == app::kExitOk) {
      EXPECT_EQ(r.out_lines(), c.lines);
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.out_lines(), Lines{});
      EXPECT_EQ(problem_lines(r), c.lines);
    }
  }
}

TEST_F(VerifyTest, GameByGameUpdatesWithTiesAreSound) {
  // A 20, B 10, C 20, D 30: the door's updates leave A above C, a rebuild puts C above A.
  records::TDailyTracker tracker([] { return date(2025, 9, 13); }, dir_);
  // Played in this order, C's 20 goes in below the 20 that A already has, and D then goes on top:
  // D, A, C, B.
  const std::pair<const char*, int> games[] = {{"A", 20}, {"B", 10}, {"C", 20}, {"D", 30}};
  for (const auto& [name, score] : games) {
    // Each game is logged first and then entered in the records, so the file grows by single
    // updates and is not the product of a rebuild.
    records::TrackerSteps::RecordPlay(tracker, name, score, date(2025, 9, 13), 10);
    records::TrackerSteps::UpdateRecords(tracker, name, score, date(2025, 9, 13));
  }
  const Result r = run(Maintenance::Verify);
  EXPECT_EQ(r.code, app::kExitOk) << r.out;
  EXPECT_EQ(r.out_lines(), Lines{"All sound: pnvlplay.dat holds 4 games; pnvlrec.dat agrees with "
                                 "a rebuild (equal totals in another order, as game-by-game "
                                 "updates leave them)."});
}

TEST_F(VerifyTest, ALogThatIsNotAFileIsAnError) {
  std::filesystem::create_directory(log_path());
  const Result r = run(Maintenance::Verify);
  // The exit code is the one for a failed command, not the one for problems found: with a
  // directory in the log's place, nothing could be checked.
  EXPECT_EQ(r.code, app::kExitFailed);
  EXPECT_NE(r.err.find("pnvlplay.dat: not a regular file"), std::string::npos) << r.err;
}

TEST_F(VerifyTest, ReportsEverySecondGameOfANameOnADay) {
  // Record 0 is Ann's first game on the 13th. Record 2 has half a day added but still falls on
  // that day, so it is reported twice, for the fraction and for the repeat. Record 3 is "ann" in
  // lower case and counts as another name, and record 4 is on another day. Record 5 repeats again
  // and is traced to record 0, not to record 2.
  write_log({raw_play_record("Ann", date(2025, 9, 13), 120),
             raw_play_record("Bob", date(2025, 9, 13), 150),
             raw_play_record("Ann", date(2025, 9, 13) + 0.5, 90),
             raw_play_record("ann", date(2025, 9, 13), 80),
             raw_play_record("Ann", date(2025, 9, 14), 100),
             raw_play_record("Ann", date(2025, 9, 13), 70)});
  rebuild();
  const Result r = run(Maintenance::Verify);
  EXPECT_EQ(r.code, app::kExitProblems);
  EXPECT_EQ(problem_lines(r),
            (Lines{"pnvlplay.dat record 2 (\"Ann\", 2025-09-13): date 45913.5 is not a whole day",
                   "pnvlplay.dat record 2 (\"Ann\", 2025-09-13): another game of this name on "
                   "this day, after record 0",
                   "pnvlplay.dat record 5 (\"Ann\", 2025-09-13): another game of this name on "
                   "this day, after record 0"}));
}

// A journal as a node that was killed mid-game leaves it: the lock is gone, the file stays.
void write_journal(const std::filesystem::path& path, const records::JournalEntry& game) {
  // Writes the same encoded game into both slots, one after the other, so either slot is enough to
  // recover it.
  const auto slot = records::encode_journal_slot(game);
  Bytes bytes(2 * slot.size());
  std::copy(slot.begin(), slot.end(), bytes.begin());
  std::copy(slot.begin(), slot.end(), bytes.begin() + static_cast<std::ptrdiff_t>(slot.size()));
  write_bytes(path, bytes);
}

TEST_F(VerifyTest, EntersTheGamesOfDeadNodesJournalsFirst) {
  // Three journals, three outcomes. Cy has no game on the 13th, so the one in progress is added to
  // the log. Bob already has 150 that day, so his journal is only removed. The third is filler
  // that holds no game and has to stay for the sysop to look at.
  sound_log();
  rebuild();
  write_journal(path("pnvljrn0123456789abcdef"), {"Cy", date(2025, 9, 13), 57, 3, 4});
  write_journal(path("pnvljrn00000000000000aa"), {"Bob", date(2025, 9, 13), 10, 2, 1});
  write_bytes(path("pnvljrn00000000000000bb"), Bytes(160, 0x5a));
  const Result r = run(Maintenance::Verify);
  EXPECT_EQ(r.code, app::kExitProblems) << r.out;
  const Lines lines = r.out_lines();
  // Guards the subtraction below: size() is unsigned, and with fewer than two lines the index
  // would wrap round.
  ASSERT_GE(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[lines.size() - 2],
            "Entered the game in progress of \"Cy\" on 2025-09-13 (score 57, frame 3) from the "
            "journal of a node that stopped.");
  EXPECT_EQ(lines[lines.size() - 1],
            "Removed the journal of \"Bob\" on 2025-09-13 (score 10, frame 2): pnvlplay.dat "
            "already holds that day's game.");
  // The unreadable journal is the only problem. Nothing is said about pnvlrec.dat, although Cy's
  // game came in after the rebuild.
  EXPECT_EQ(problem_lines(r), Lines{"journal pnvljrn00000000000000bb: neither slot holds a sound "
                                    "game; delete it once no node runs the door"});
  const Bytes log = read_bytes(log_path());
  ASSERT_EQ(log.size(), 4u * 64u);
  // The three games of sound_log take 3 * 64 = 192 bytes, so Cy's record is the fourth, from 192
  // to 256, with the score and frame of the journal.
  EXPECT_EQ(Bytes(log.begin() + 192, log.end()), raw_play_record("Cy", date(2025, 9, 13), 57, 3));
  // The journals of Cy and Bob are gone once they are dealt with; the unreadable one is kept.
  EXPECT_EQ(files(),
            (std::vector<std::string>{"pnvljrn00000000000000bb", "pnvlplay.dat", "pnvlrec.dat"}));
}

// The backup names end in the fixture's clock, 13 September 2025 at 14:05:09, so they can be
// written out in full here.
class RepairTest : public MaintTest {
 public:
  const std::string backup_ = "pnvlplay.dat.bak-20250913-140509";
  const std::string records_backup_ = "pnvlrec.dat.bak-20250913-140509";
};

TEST_F(RepairTest, CutsATornTailSetsAsideWhatCannotBeAGameAndKeepsOddRecords) {
  const Bytes ann = raw_play_record("Ann", date(2025, 9, 13), 120);
  const Bytes bob = raw_play_record("Bob", date(2025, 9, 13), 301);
  const Bytes di = raw_play_record("Di", date(2031, 1, 1), 80);  // a node's clock far ahead
  // Three whole records and 17 loose bytes, 209 bytes in all: one record to keep, one to set
  // aside, one that is odd but possible, and a tail to cut.
  write_log({ann, bob, di}, Bytes(17, 0xAB));
  // The right length with no content, so the copy can be told from the file that is rebuilt later.
  write_bytes(records_path(), Bytes(1200, 0));  // stale
  const Bytes log_before = read_bytes(log_path());

  const Result r = run(Maintenance::Repair);
  EXPECT_EQ(r.code, app::kExitOk) << r.err;
  // The order of the lines is part of the test: both backups come before the first change to the
  // log. Numbers follow the log as it stands at each step, so Bob is record 1 when set aside, and
  // Di, at first record 2, is record 1 once Bob is gone.
  EXPECT_EQ(r.out_lines(),
            (Lines{
                "Backed up pnvlplay.dat to " + backup_ + ".",
                "Backed up pnvlrec.dat to " + records_backup_ + ".",
                "Cut the torn record 3 (17 of 64 bytes) off pnvlplay.dat.",
                "Set aside pnvlplay.dat record 1 (\"Bob\", 2025-09-13): score 301 is outside 0 "
                "to 300",
                "Moved 1 record to pnvlplay.bad and rewrote pnvlplay.dat without them.",
                "Rebuilt pnvlrec.dat from 2 games.",
                "Kept pnvlplay.dat record 1 (\"Di\", 2031-01-01): date 2031-01-01 is later than "
                "2025-10-13 (a month from today)",
                "Repair done; the odd values above are kept as they are (they may come from real "
                "games; the play log is the board's history).",
            }));
  // The backup has the torn tail as well, since it was made before anything was cut.
  EXPECT_EQ(read_bytes(path(backup_)), log_before);
  EXPECT_EQ(read_bytes(path(records_backup_)), Bytes(1200, 0));
  Bytes want = ann;
  want.insert(want.end(), di.begin(), di.end());
  EXPECT_EQ(read_bytes(log_path()), want);
  // The file of set-aside records holds the 64 bytes as they were, with no header or note, so they
  // could be put back.
  EXPECT_EQ(read_bytes(path("pnvlplay.bad")), bob);

  // What is left is the odd date, which only the sysop may decide about.
  const Result check = run(Maintenance::Verify);
  // Repair ended with success, but verify still counts the date it kept as a problem, so the two
  // exit codes differ on purpose.
  EXPECT_EQ(check.code, app::kExitProblems);
  EXPECT_EQ(problem_lines(check),
            Lines{"pnvlplay.dat record 1 (\"Di\", 2031-01-01): date 2031-01-01 is later than "
                  "2025-10-13 (a month from today)"});
}

TEST_F(RepairTest, QuarantineTakesEveryRecordThatCannotBeAGame) {
  Bytes long_length = raw_play_record("Eve", date(2025, 9, 13), 50);
  long_length[0] = 41;
  // One way each in which a record cannot come from a game: a score over or under the range, a
  // control byte (0x7f counts as one), a date that is NaN or far beyond any calendar, and a length
  // byte of 41.
  const Bytes impossible[] = {
      raw_play_record("Bob", date(2025, 9, 13), 301),
      raw_play_record("Bo", date(2025, 9, 13), -1),
      raw_play_record("Cy\x07", date(2025, 9, 13), 90),
      raw_play_record("Cy\x7f", date(2025, 9, 13), 90),
      raw_play_record("Dee", std::nan(""), 70),
      raw_play_record("Dee", 1e300, 70),
      long_length,
  };
  // Two ordinary records and two that verify would report, to mark where repair stops: it takes
  // out only what cannot be a game.
  const Bytes sound[] = {
      raw_play_record("Ann", date(2025, 9, 13), 120),
      raw_play_record("Al", date(2025, 9, 14), 300, 1),
      raw_play_record("Old", date(1999, 12, 31), 10),    // implausible, but a calendar date: kept
      raw_play_record("Odd", date(2025, 9, 13), 10, 0),  // frame 0: the game still counts
  };
  // Interleaved, so the compaction moves records across several gaps.
  std::vector<Bytes> log;
  Bytes want_log;
  Bytes want_bad(64, 0xEE);  // a record set aside by an earlier repair stays
  write_bytes(path("pnvlplay.bad"), want_bad);
  // Seven bad and four good records alternate until the good ones run out: bad, good, four times
  // over, then three bad in a row. The expected contents of both files are built in the same loop,
  // so they also fix the order of the records.
  for (std::size_t i = 0; i < std::size(impossible); ++i) {
    log.push_back(impossible[i]);
    want_bad.insert(want_bad.end(), impossible[i].begin(), impossible[i].end());
    if (i < std::size(sound)) {
      log.push_back(sound[i]);
      want_log.insert(want_log.end(), sound[i].begin(), sound[i].end());
    }
  }
  write_log(log);

  const Result r = run(Maintenance::Repair);
  ASSERT_EQ(r.code, app::kExitOk) << r.err;
  EXPECT_EQ(read_bytes(log_path()), want_log);
  // The old 64 bytes must still come first, so repair has to append to this file and not replace
  // it.
  EXPECT_EQ(read_bytes(path("pnvlplay.bad")), want_bad);
  EXPECT_NE(r.out.find("Moved 7 records to pnvlplay.bad"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Rebuilt pnvlrec.dat from 4 games."), std::string::npos) << r.out;
  // 7 + 4 = 11 records: the backup still holds those that were moved out.
  EXPECT_EQ(read_bytes(path(backup_)).size(), 11u * 64);

  // A second repair finds nothing more to move.
  const Result again = run(Maintenance::Repair);
  // The bad records left the log the first time, so a second run must not add them to pnvlplay.bad
  // again.
  EXPECT_EQ(again.out.find("Moved"), std::string::npos) << again.out;
  EXPECT_EQ(read_bytes(path("pnvlplay.bad")), want_bad);
}

TEST_F(RepairTest, SoundLogIsBackedUpAndRecordsRebuilt) {
  write_log({raw_play_record("Ann", date(2025, 9, 13), 120)});
  const Result r = run(Maintenance::Repair);
  EXPECT_EQ(r.code, app::kExitOk);
  // Only one backup line, as there was no records file to copy yet, and a plain "Repair done."
  // because no odd value was kept.
  EXPECT_EQ(r.out_lines(), (Lines{"Backed up pnvlplay.dat to " + backup_ + ".",
                                  "Rebuilt pnvlrec.dat from 1 game.", "Repair done."}));
  EXPECT_EQ(files(), (std::vector<std::string>{"pnvlplay.dat", backup_, "pnvlrec.dat"}));
  EXPECT_EQ(run(Maintenance::Verify).code, app::kExitOk);
}

TEST_F(RepairTest, KeepsASecondGameOfADayAndEntersJournals) {
  // Record 1 cannot be a game and is set aside, so the second game of Ann is record 1 after.
  write_log({raw_play_record("Ann", date(2025, 9, 13), 120),
             raw_play_record("Ann", date(2025, 9, 13), 301),
             raw_play_record("Ann", date(2025, 9, 13), 90)});
  // Cy has no game in the log on that day, so this one is entered and not discarded.
  write_journal(path("pnvljrn0123456789abcdef"), {"Cy", date(2025, 9, 13), 57, 3, 4});
  const Result r = run(Maintenance::Repair);
  EXPECT_EQ(r.code, app::kExitOk) << r.err;
  EXPECT_NE(r.out.find(
                "Entered the game in progress of \"Cy\" on 2025-09-13 (score 57, frame 3) from the "
                "journal of a node that stopped.\n"),
            std::string::npos)
      << r.out;
  // Ann's 90 was record 2 before the repair. It is kept although it repeats the day, because it
  // may well have been played.
  EXPECT_NE(r.out.find("Kept pnvlplay.dat record 1 (\"Ann\", 2025-09-13): another game of this "
                       "name on this day, after record 0"),
            std::string::npos)
      << r.out;
  // Three records, less the one set aside, plus Cy's from the journal: three again, or 192 bytes.
  EXPECT_EQ(read_bytes(log_path()).size(), 3u * 64u);
}

TEST_F(RepairTest, NeverOverwritesAnEarlierBackup) {
  write_log({raw_play_record("Ann", date(2025, 9, 13), 120)});
  write_file(path(backup_), "older");
  // With the plain name and "-2" both taken, the search has to go on to "-3", not stop after one
  // try.
  write_file(path(backup_ + "-2"), "older still");
  const Result r = run(Maintenance::Repair);
  EXPECT_EQ(r.code, app::kExitOk);
  EXPECT_EQ(read_file(path(backup_)), "older");
  EXPECT_EQ(read_file(path(backup_ + "-2")), "older still");
  // The log was sound and the repair left it as it was, so the new backup can be compared with the
  // current log.
  EXPECT_EQ(read_bytes(path(backup_ + "-3")), read_bytes(log_path()));
  EXPECT_EQ(r.out_lines()[0], "Backed up pnvlplay.dat to " + backup_ + "-3.");
}

TEST_F(RepairTest, NoLogNothingToRepair) {
  const Result r = run(Maintenance::Repair);
  EXPECT_EQ(r.code, app::kExitOk);
  EXPECT_EQ(r.out_lines(),
            Lines{"No play log (pnvlplay.dat): nothing to repair; pnvlrec.dat is left as it is."});
  // With no log there is nothing to copy, so not even a backup may appear.
  EXPECT_TRUE(files().empty());
}

TEST_F(RepairTest, AFailureStopsBeforeTheLogIsChanged) {
  // The 5 loose bytes give the repair something to cut. On a sound log the final comparison would
  // pass even if the failure came too late.
  write_log({raw_play_record("Ann", date(2025, 9, 13), 120)}, Bytes(5, 1));
  std::filesystem::create_directory(records_path());  // cannot be copied nor replaced
  const Bytes log_before = read_bytes(log_path());
  const Result r = run(Maintenance::Repair);
  EXPECT_EQ(r.code, app::kExitFailed);
  EXPECT_NE(r.err.find("pnvlrec.dat: not a regular file"), std::string::npos) << r.err;
  // The tail is still there, so the trouble with pnvlrec.dat stopped the command before its first
  // change to the log.
  EXPECT_EQ(read_bytes(log_path()), log_before);
}

TEST_F(RepairTest, UnwritableDirectoryFailsCleanly) {
  // A directory's mode stops new files, not writes to a file already in it, so the torn tail might
  // still be cut there. That the log stays the same shows that the repair gives up when it cannot
  // make its backup.
  write_log({raw_play_record("Ann", date(2025, 9, 13), 120)}, Bytes(5, 1));
  const Bytes log_before = read_bytes(log_path());
  std::string why_not;
  const std::optional<Result> r = run_in_read_only_dir(Maintenance::Repair, why_not);
  if (!r) GTEST_SKIP() << why_not;
  EXPECT_EQ(r->code, app::kExitFailed);
  // A mode refuses with EACCES, a read-only mount (as root) with EROFS.
  EXPECT_TRUE(r->err.find("Permission denied") != std::string::npos ||
              r->err.find("Read-only file system") != std::string::npos)
      << r->err;
  // Read in the parent process, from the same directory the child worked in.
  EXPECT_EQ(read_bytes(log_path()), log_before);
}

}  // namespace
}  // namespace maint_test
