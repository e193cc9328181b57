// Game journals: the slot layout, claiming a date (one game per name and date across sessions),
// the sweep that enters the games of sessions that died, and the save that never appends a
// second game of one name and date.
#include "records/journal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "records/record_codec.h"
#include "tests/records/records_fixture.h"

namespace {

using records::DayClaim;
using records::JournalEntry;
using records_test::Bytes;
using records_test::date;
using records_test::read_bytes;
using records_test::RecordsTest;
using records_test::write_bytes;

// Ann, 13 September 2025, score 123 in frame 4, write 7: laid out by hand, with the CRC-32 of
// bytes 0-75 as zlib computes it.
Bytes AnnSlot() {
  // Bytes left at zero are part of the layout: the padding after the name and the gap before the
  // checksum must be zero for the encoder's output to match.
  Bytes b(80, 0);
  const char tag[] = "PNVLJRN1";
  // The literal's terminating zero stays out, as byte 8 already is the name length.
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(tag[i]);
  b[8] = 3;
  b[9] = 'A';
  b[10] = 'n';
  b[11] = 'n';
  // The write number decides which of a journal's two slots is the newer.
  b[52] = 7;
  // The date is a double with its low byte first, so 0x40E66B2000000000 appears reversed.
  const uint8_t day[] = {0x00, 0x00, 0x00, 0x00, 0x20, 0x6b, 0xe6, 0x40};  // 45913.0
  for (int i = 0; i < 8; ++i) b[56 + i] = day[i];
  b[64] = 123;
  b[68] = 4;
  const uint8_t crc[] = {0x7f, 0xee, 0x09, 0x22};  // 0x2209ee7f
  for (int i = 0; i < 4; ++i) b[76 + i] = crc[i];
  return b;
}

const JournalEntry kAnn{"Ann", 45913.0, 123, 4, 7};

TEST(JournalSlot, LayoutIsTheByteTable) {
  const auto encoded = records::encode_journal_slot(kAnn);
  EXPECT_EQ(Bytes(encoded.begin(), encoded.end()), AnnSlot());
  EXPECT_EQ(records::decode_journal_slot(AnnSlot().data()), kAnn);
}

TEST(JournalSlot, TheNewestSoundSlotIsTheGame) {
  const Bytes ann = AnnSlot();
  JournalEntry newer = kAnn;
  // Write 8 follows write 7, so this slot wins whenever it is sound; when its checksum fails, the
  // game falls back to write 7 with score 123.
  newer.Sequence = 8;
  newer.Score = 150;
  const auto newer_slot = records::encode_journal_slot(newer);
  Bytes torn(newer_slot.begin(), newer_slot.end());
  torn[70] ^= 0x01;  // one damaged byte fails the checksum
  Bytes long_name = ann;
  long_name[8] = 41;

  struct Case {
    const char* name;
    Bytes first, second;
    std::optional<JournalEntry> expected;
  };
  // Position in the file does not count, only soundness and the write number. A file with a single
  // slot still gives its game, and two bad slots give none.
  const Case cases[] = {
      {"newer second", ann, Bytes(newer_slot.begin(), newer_slot.end()), newer},
      {"newer first", Bytes(newer_slot.begin(), newer_slot.end()), ann, newer},
      {"newer torn", ann, torn, kAnn},
      {"both bad", torn, Bytes(80, 0), std::nullopt},
      {"a length byte above 40", long_name, Bytes(80, 0), std::nullopt},
      {"one slot only", ann, Bytes(), kAnn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = c.first;
    file.insert(file.end(), c.second.begin(), c.second.end());
    EXPECT_EQ(records::decode_journal(file), c.expected);
  }
}

class Journals : public RecordsTest {
 protected:
  std::vector<std::string> journal_files() const { return journals_in(dir_.path()); }
  // Names come in whatever order the directory yields, so sort them before comparing more than
  // one.
  static std::vector<std::string> journals_in(const std::filesystem::path& dir) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      // Searching from position 0 backwards can match only at the start, which makes this a prefix
      // test.
      if (name.rfind(records::kJournalPrefix, 0) == 0) found.push_back(name);
    }
    return found;
  }
  std::size_t games() const { return games_in(dir_.path()); }
  static std::size_t games_in(const std::filesystem::path& dir) {
    const std::filesystem::path log = dir / records::kPlayLogName;
    // A missing log counts as no games, and the division drops a partly written last record.
    return std::filesystem::exists(log) ? std::filesystem::file_size(log) / records::kPlayRecordSize
                                        : 0;
  }
  // The index must be below games(), since the record is read straight from the loaded bytes at
  // that offset.
  records::TPlayRecord game(std::size_t index) const {
    const Bytes log = read_bytes(log_path());
    return records::decode_play_record(log.data() + index * records::kPlayRecordSize);
  }
};

TEST_F(Journals, AClaimIsRefusedForADateTakenByTheSameName) {
  const std::string forty(40, 'x');
  struct Case {
    const char* name;
    bool in_log;  // the other game is saved; otherwise another session is playing it
    std::string other_name;
    double other_date;
    std::string name_asked;
    DayClaim expected;
  };
  const double today = date(2025, 9, 13);
  // Dates clash by whole day and names by their first 40 characters, letter case included. So a
  // game at today + 0.75 blocks today, while one at today - 1 does not.
  const Case cases[] = {
      {"saved", true, "Ann", today, "Ann", DayClaim::AlreadyPlayed},
      {"playing", false, "Ann", today, "Ann", DayClaim::PlayingElsewhere},
      {"playing, later that day", false, "Ann", today + 0.75, "Ann", DayClaim::PlayingElsewhere},
      {"playing another day", false, "Ann", today - 1, "Ann", DayClaim::Granted},
      {"another name", false, "Bob", today, "Ann", DayClaim::Granted},
      {"letter case differs", false, "ann", today, "Ann", DayClaim::Granted},
      {"same first 40", false, forty, today, forty + "y", DayClaim::PlayingElsewhere},
      {"saved, same first 40", true, forty + "z", today, forty + "y", DayClaim::AlreadyPlayed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const records_test::TempDir dir;
    records::TDailyTracker tracker([today] { return today; }, dir.path());
    // Declared outside the branch so that the other session's journal, and with it the lock, lasts
    // through the claim below. Were it destroyed earlier, the claim's sweep would take that
    // session for dead and enter its game.
    std::optional<records::GameJournal> other;
    if (c.in_log) {
      ASSERT_TRUE(tracker.record_game(c.other_name, 90, c.other_date, 10));
    } else {
      other = records::claim_day(tracker, c.other_name, c.other_date).journal;
      ASSERT_TRUE(other.has_value());
    }
    const std::size_t before = games_in(dir.path());
    records::ClaimResult claim = records::claim_day(tracker, c.name_asked, today);
    EXPECT_EQ(claim.outcome, c.expected);
    EXPECT_EQ(claim.journal.has_value(), c.expected == DayClaim::Granted);
    // A refused claim leaves no journal of its own: in the "playing" case one file remains, the
    // other session's, while "another name" ends with two.
    EXPECT_EQ(journals_in(dir.path()).size(), (other ? 1u : 0u) + (claim.journal ? 1u : 0u));
    // The other session is live, so the sweep inside the claim must not enter its unfinished game.
    EXPECT_EQ(games_in(dir.path()), before);
  }
}

TEST_F(Journals, AClaimedJournalIsOnTheDiskWithItsGameAtTheStart) {
  records::ClaimResult claim = records::claim_day(tracker_, "Ann", date(2025, 9, 13));
  ASSERT_TRUE(claim.journal);
  const std::vector<std::string> files = journal_files();
  ASSERT_EQ(files.size(), 1u);
  // Seven characters of prefix, then sixteen lowercase hex digits.
  EXPECT_EQ(files[0].size(), 7u + 16u);
  EXPECT_EQ(files[0].find_first_not_of("0123456789abcdef", 7), std::string::npos);
  const Bytes bytes = read_bytes(dir_ / files[0]);
  EXPECT_EQ(bytes.size(), records::kJournalFileSize);
  // The claim itself writes the opening state, score 0 in frame 1 as write 0, so a session that
  // dies before any update still leaves a game to enter.
  EXPECT_EQ(records::decode_journal(bytes), (JournalEntry{"Ann", date(2025, 9, 13), 0, 1, 0}));
  // Finishing deletes the file; merely dropping the journal object would leave it for a later
  // sweep.
  claim.journal->finish();
  EXPECT_EQ(journal_files(), std::vector<std::string>{});
}

TEST_F(Journals, TheSweepEntersTheGameOfADeadSessionAsItStood) {
  {
    records::ClaimResult claim = records::claim_day(tracker_, "Ann", date(2025, 9, 13));
    ASSERT_TRUE(claim.journal);
    // This equals the state the claim wrote, so the write number stays 0. The changes to 30 and 57
    // raise it to 1 and 2, which is why four calls end at 2.
    claim.journal->update(0, 1);
    claim.journal->update(30, 2);
    claim.journal->update(30, 2);  // unchanged: nothing written
    claim.journal->update(57, 3);
    EXPECT_EQ(claim.journal->entry().Sequence, 2u);
    // Gone without Finish, as a killed node goes: the lock is released, the file stays.
  }
  records::ClaimResult live = records::claim_day(tracker_, "Bob", date(2025, 9, 13));
  ASSERT_TRUE(live.journal);
  ASSERT_EQ(games(), 1u) << "the claim sweeps first";

  // Nothing is left to enter: Ann's journal is gone, and Bob's is held by a live session, so it is
  // counted and left alone.
  const records::SweepReport again = records::sweep_journals(tracker_);
  EXPECT_TRUE(again.entered.empty());
  EXPECT_EQ(again.live, 1u);

  const records::TPlayRecord entered = game(0);
  EXPECT_EQ(entered.PlayerName, "Ann");
  EXPECT_EQ(entered.PlayDate, date(2025, 9, 13));
  // The game is entered as of the last write, score 57 in frame 3, though it never reached frame
  // 10.
  EXPECT_EQ(entered.Score, 57);
  EXPECT_EQ(entered.LastFrame, 3);
  records::TAllTimeRecords all_time;
  // Entering a dead session's game also brings the all-time records up to date, not just the log.
  tracker_.LoadRecords(all_time);
  EXPECT_EQ(all_time.LifeNames[0], "Ann");
  EXPECT_EQ(all_time.LifeTotals[0], 57);
  EXPECT_TRUE(tracker_.HasPlayed("Ann", date(2025, 9, 13)));
  EXPECT_EQ(journal_files(), std::vector<std::string>{live.journal->path().filename().string()});
}

TEST_F(Journals, TheSweepLeavesNoSecondGameAndNoJunkBehind) {
  // The endings aa to dd fix the sorted order, so the checks below can address the names by index.
  const std::string ann = std::string(records::kJournalPrefix) + "00000000000000aa";
  const std::string empty = std::string(records::kJournalPrefix) + "00000000000000bb";
  const std::string garbage = std::string(records::kJournalPrefix) + "00000000000000cc";
  const std::string link = std::string(records::kJournalPrefix) + "00000000000000dd";
  // Ann's session saved its game and died before removing its journal.
  ASSERT_TRUE(tracker_.record_game("Ann", 123, 45913.0, 10));
  // Two equal slots make a sound journal of Ann's game, used once under a journal name and once
  // behind the link.
  Bytes two = AnnSlot();
  const Bytes slot = AnnSlot();
  two.insert(two.end(), slot.begin(), slot.end());
  write_bytes(dir_ / ann, two);
  write_bytes(dir_ / empty, Bytes());             // died before its first write
  write_bytes(dir_ / garbage, Bytes(160, 0x5a));  // damaged: kept for the sysop
  write_bytes(dir_ / "elsewhere", two);           // never reached through the link
  // Were the link followed, a second sound journal of Ann's game would turn up and already_saved
  // would hold two entries.
  std::filesystem::create_symlink(dir_ / "elsewhere", dir_ / link);

  const records::SweepReport report = records::sweep_journals(tracker_);
  EXPECT_TRUE(report.entered.empty());
  ASSERT_EQ(report.already_saved.size(), 1u);
  // Name and date are enough to make it the same game: the log has frame 10, the journal frame 4.
  EXPECT_EQ(report.already_saved[0], kAnn);
  // These are the garbage file and the link. The empty file appears in none of the three lists and
  // is simply removed.
  ASSERT_EQ(report.unreadable.size(), 2u);
  std::vector<std::string> unreadable = report.unreadable;
  std::sort(unreadable.begin(), unreadable.end());
  EXPECT_EQ(unreadable[0].rfind(garbage + ": ", 0), 0u) << unreadable[0];
  EXPECT_EQ(unreadable[1].rfind(link + ": ", 0), 0u) << unreadable[1];
  EXPECT_EQ(games(), 1u);
  EXPECT_EQ(game(0).Score, 123);
  std::vector<std::string> left = journal_files();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{garbage, link}));
  EXPECT_EQ(read_bytes(dir_ / "elsewhere"), two);
}

TEST_F(Journals, NoSaveAppendsASecondGameOfOneNameAndDate) {
  const std::string forty(40, 'x');
  const double today = date(2025, 9, 13);
  ASSERT_TRUE(tracker_.record_game("Ann", 100, today, 10));
  ASSERT_TRUE(tracker_.record_game(forty + "1", 100, today, 10));
  struct Case {
    std::string name;
    double when;
    bool saved;
  };
  // Saved cases stay in the log for those after them. Forty x's plus "2" is cut to the same 40
  // characters as the name saved above and is refused; 39 x's are another name.
  const Case cases[] = {
      {"Ann", today, false},    {"Ann", today + 0.5, false}, {"ann", today, true},
      {"Ann", today + 1, true}, {forty + "2", today, false}, {forty.substr(1), today, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = games();
    EXPECT_EQ(tracker_.record_game(c.name, 150, c.when, 10), c.saved);
    EXPECT_EQ(games(), before + (c.saved ? 1 : 0));
  }
  records::TAllTimeRecords all_time;
  tracker_.LoadRecords(all_time);
  EXPECT_EQ(all_time.BestDays[0].Score, 150);
  int32_t total = 0, played = 0;
  // Ann's total is 100 + 150 from two days. Refused saves add nothing, and the game of "ann"
  // counts under its own name.
  tracker_.GetLifetimeTotals("Ann", total, played);
  EXPECT_EQ(total, 250);
  EXPECT_EQ(played, 2);
}

}  // namespace
