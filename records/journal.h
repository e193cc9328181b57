// The journal of a game in progress: a small file in the data directory, "pnvljrn" followed by
// 16 random hex digits, that holds the player's name, the date being played and the score so
// far, and stays locked (an fcntl lock on its open file description) by the session playing it.
// A node killed mid-game leaves its journal behind with the lock released; the next start of the
// door on any node (and --verify, --repair) enters that game in the play log as it stood, so a
// dealt game always counts. The journals of live sessions also tell every node which name is
// playing which date, so one caller cannot play one date on two nodes at once.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "records/dailyplay.h"

namespace records {

inline constexpr const char* kJournalPrefix = "pnvljrn";
inline constexpr std::size_t kJournalSlotSize = 80;
inline constexpr std::size_t kJournalFileSize = 2 * kJournalSlotSize;

// One state of a game in progress.
struct JournalEntry {
  std::string PlayerName;     // at most 40 characters
  CalendarDate PlayDate = 0;  // the tournament date being played
  int32_t Score = 0;          // TotalScore so far
  int32_t LastFrame = 1;      // CurrentFrame so far
  uint32_t Sequence = 0;      // counts the writes: the higher of two sound slots is the newer
  friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// One slot's bytes. Writes alternate between the file's two slots, so a write torn by a power
// loss spoils only the slot it was writing, and the checksum tells which one that is.
std::array<uint8_t, kJournalSlotSize> encode_journal_slot(const JournalEntry& entry);
// nullopt when the slot is not a sound one (wrong tag or checksum, a length byte above 40).
std::optional<JournalEntry> decode_journal_slot(const uint8_t* bytes);
// The newest sound slot of a journal file's bytes; nullopt when neither slot is sound.
std::optional<JournalEntry> decode_journal(std::span<const uint8_t> bytes);

// A journal this session holds. Moving it keeps the lock; destroying it closes the file, which
// releases the lock and leaves the file for the next sweep to enter: a game that ends without
// Finish (a failure passing through) still counts.
class GameJournal {
 public:
  GameJournal(base::FileHandle file, std::filesystem::path path, JournalEntry entry);
  GameJournal(GameJournal&&) noexcept = default;
  GameJournal& operator=(GameJournal&&) noexcept = default;

  const JournalEntry& entry() const { return entry_; }
  const std::filesystem::path& path() const { return path_; }

  // Writes the game's state when it changed, with a plain write (not flushed: a node that dies
  // loses it only with the machine). Throws IoError.
  void update(int32_t score, int32_t last_frame);
  // Removes the file and lets it go; called once the game is in the play log.
  void finish();

 private:
  base::FileHandle file_;
  std::filesystem::path path_;
  JournalEntry entry_;
};

enum class DayClaim {
  Granted,           // the journal is made and on the disk: the game may be dealt
  AlreadyPlayed,     // the play log holds a game of this name on this date
  PlayingElsewhere,  // a live journal of another session holds this name and date
};

struct ClaimResult {
  DayClaim outcome = DayClaim::Granted;
  std::optional<GameJournal> journal;  // set exactly when outcome is Granted
};

// Under the play log's exclusive lock: enters the games of stale journals (as sweep_journals),
// then refuses the date when the log or a live journal already has it for this name (names
// compared as the log compares them, on their first 40 characters), and otherwise makes this
// session's journal (score 0, frame 1), flushed with its directory before the lock is released.
// Throws IoError.
ClaimResult claim_day(const TDailyTracker& tracker, std::string_view name, CalendarDate date);

// What a sweep found.
struct SweepReport {
  std::vector<JournalEntry> entered;        // games entered in the play log (and the records)
  std::vector<JournalEntry> already_saved;  // journals whose game the log already held
  std::vector<std::string> unreadable;      // journal files left in place: "pnvljrn...: why"
  std::size_t live = 0;                     // journals of sessions still playing
};

// Enters the game of every journal in the tracker's directory whose lock is free, as it stood,
// through the same save as a finished game (a game the log already holds for that name and date
// is not entered twice), and removes the journal. A journal too short to hold a game is one made
// by a session that died before dealing, and is removed. Throws IoError.
SweepReport sweep_journals(const TDailyTracker& tracker);

}  // namespace records
