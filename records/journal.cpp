#include "records/journal.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "records/byte_order.h"
#include "records/crc32.h"
#include "records/date_filter.h"
#include "records/play_log.h"

namespace records {
namespace {

// One slot: tag 0-7, name 8-48, padding 49-51, Sequence 52, PlayDate 56, Score 64,
// LastFrame 68, reserved 72-75, checksum 76 (CRC-32 of bytes 0-75).
constexpr std::array<uint8_t, 8> kSlotTag{'P', 'N', 'V', 'L', 'J', 'R', 'N', '1'};
constexpr std::size_t kNameAt = 8;
constexpr std::size_t kSequenceAt = 52;
constexpr std::size_t kDateAt = 56;
constexpr std::size_t kScoreAt = 64;
constexpr std::size_t kLastFrameAt = 68;
constexpr std::size_t kChecksumAt = 76;
static_assert(kNameAt + kNameFieldSize + 3 == kSequenceAt);
static_assert(kChecksumAt + 4 == kJournalSlotSize);

// An exclusive lock on the whole file, without waiting: false when another session holds one.
// Open-file-description locks, so a sweep in the process that holds a journal sees it as held.
bool try_lock(const base::FileHandle& file) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int command = F_OFD_SETLK;
  while (::fcntl(file.fd(), command, &lock) < 0) {
    if (errno == EINVAL && command == F_OFD_SETLK) {
      command = F_SETLK;  // no open-file-description locks here: a process lock does the same
    } else if (errno == EAGAIN || errno == EACCES) {
      return false;
    } else if (errno != EINTR) {
      base::throw_io_error(file.path(), errno);
    }
  }
  return true;
}

// "pnvljrn" and 16 hex digits from the kernel's random source: a name no other process can
// guess ahead, so none can put a link or a file of its own in the journal's place.
std::string random_journal_name() {
  uint8_t bytes[8];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      base::throw_io_error("getrandom", errno);
    }
    got += static_cast<std::size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string name = kJournalPrefix;
  for (const uint8_t b : bytes) {
    name += kHex[b >> 4];
    name += kHex[b & 15];
  }
  return name;
}

bool is_journal_name(const std::string& name) {
  return name.size() == std::strlen(kJournalPrefix) + 16 &&
         name.compare(0, std::strlen(kJournalPrefix), kJournalPrefix) == 0 &&
         name.find_first_not_of("0123456789abcdef", std::strlen(kJournalPrefix)) ==
             std::string::npos;
}

// Sweeps under the log's exclusive lock; the entries of live journals go to `live`.
void sweep_locked(const TDailyTracker& tracker, const base::FileHandle& log, SweepReport& report,
                  std::vector<JournalEntry>& live) {
  std::error_code error;
  std::vector<std::filesystem::path> found;
  for (std::filesystem::directory_iterator it(tracker.dir(), error), end; !error && it != end;
       it.increment(error)) {
    if (is_journal_name(it->path().filename().string())) found.push_back(it->path());
  }
  if (error) base::throw_io_error(tracker.dir().string(), error.value());

  for (const std::filesystem::path& path : found) {
    const std::string shown = path.filename().string();
    base::FileHandle file;
    try {
      // Only a regular file of its own: a link, FIFO or device at the name is not a journal.
      file = base::open_file(path, O_RDWR, true, base::Links::Refuse);
    } catch (const base::IoError& e) {
      report.unreadable.push_back(shown + ": " + e.reason());
      continue;
    }
    if (!file.is_open()) continue;  // another sweep entered it meanwhile
    struct stat st {};
    if (::fstat(file.fd(), &st) < 0) base::throw_io_error(file.path(), errno);
    const bool held = !try_lock(file);
    std::array<uint8_t, kJournalFileSize> bytes{};
    const std::size_t got = base::read_at(file, bytes.data(), bytes.size(), 0);
    const std::optional<JournalEntry> entry =
        decode_journal(std::span<const uint8_t>(bytes.data(), got));
    if (held) {
      ++report.live;
      if (entry) live.push_back(*entry);
      continue;
    }
    // Locked now; still the file at this name (not one another sweep removed meanwhile)?
    struct stat at_path {};
    if (::lstat(path.c_str(), &at_path) < 0 || at_path.st_ino != st.st_ino ||
        at_path.st_dev != st.st_dev) {
      continue;
    }
    if (!entry) {
      if (got < kJournalFileSize) {
        // Made by a session that stopped before its journal was written: nothing was dealt.
        base::discard_file(path);
      } else {
        report.unreadable.push_back(shown + ": neither slot holds a sound game");
      }
      continue;
    }
    if (record_game_locked(tracker, log, entry->PlayerName, entry->Score, entry->PlayDate,
                           entry->LastFrame)) {
      report.entered.push_back(*entry);
    } else {
      report.already_saved.push_back(*entry);
    }
    base::discard_file(path);
  }
}

GameJournal create_journal(const TDailyTracker& tracker, std::string_view name, CalendarDate date) {
  std::filesystem::path path;
  base::FileHandle file;
  do {
    // Something at the name already (another journal by chance): a new name.
    path = tracker.dir() / random_journal_name();
    file = base::create_new_file(path);
  } while (!file.is_open());
  try {
    if (!try_lock(file)) base::throw_io_error(file.path(), EAGAIN);
    const JournalEntry entry{std::string(cut_name(name)), date, 0, 1, 0};
    const auto slot = encode_journal_slot(entry);
    // Both slots, so the file has its full size from the start and no later write grows it; the
    // flush after the second takes the first to the disk with it.
    base::write_all_at(file, slot, 0);
    base::write_at_durably(file, slot, kJournalSlotSize);
    base::sync_directory(tracker.dir());
    return GameJournal(std::move(file), path, entry);
  } catch (...) {
    base::discard_file(path);
    throw;
  }
}

}  // namespace

std::array<uint8_t, kJournalSlotSize> encode_journal_slot(const JournalEntry& entry) {
  std::array<uint8_t, kJournalSlotSize> out{};
  std::memcpy(out.data(), kSlotTag.data(), kSlotTag.size());
  put_name(out.data() + kNameAt, entry.PlayerName);
  put_u32_le(out.data() + kSequenceAt, entry.Sequence);
  put_f64_le(out.data() + kDateAt, entry.PlayDate);
  put_i32_le(out.data() + kScoreAt, entry.Score);
  put_i32_le(out.data() + kLastFrameAt, entry.LastFrame);
  put_u32_le(out.data() + kChecksumAt, crc32(out.data(), kChecksumAt));
  return out;
}

std::optional<JournalEntry> decode_journal_slot(const uint8_t* bytes) {
  if (std::memcmp(bytes, kSlotTag.data(), kSlotTag.size()) != 0) return std::nullopt;
  if (get_u32_le(bytes + kChecksumAt) != crc32(bytes, kChecksumAt)) return std::nullopt;
  if (bytes[kNameAt] > 40) return std::nullopt;
  JournalEntry entry;
  entry.PlayerName = get_name(bytes + kNameAt);
  entry.Sequence = get_u32_le(bytes + kSequenceAt);
  entry.PlayDate = get_f64_le(bytes + kDateAt);
  entry.Score = get_i32_le(bytes + kScoreAt);
  entry.LastFrame = get_i32_le(bytes + kLastFrameAt);
  return entry;
}

std::optional<JournalEntry> decode_journal(std::span<const uint8_t> bytes) {
  std::optional<JournalEntry> best;
  for (std::size_t at = 0; at + kJournalSlotSize <= bytes.size() && at < kJournalFileSize;
       at += kJournalSlotSize) {
    const std::optional<JournalEntry> slot = decode_journal_slot(bytes.data() + at);
    if (slot && (!best || slot->Sequence > best->Sequence)) best = slot;
  }
  return best;
}

GameJournal::GameJournal(base::FileHandle file, std::filesystem::path path, JournalEntry entry)
    : file_(std::move(file)), path_(std::move(path)), entry_(std::move(entry)) {}

void GameJournal::update(int32_t score, int32_t last_frame) {
  if (!file_.is_open() || (score == entry_.Score && last_frame == entry_.LastFrame)) return;
  JournalEntry next = entry_;
  next.Score = score;
  next.LastFrame = last_frame;
  ++next.Sequence;
  const auto slot = encode_journal_slot(next);
  base::write_all_at(file_, slot, (next.Sequence % 2) * kJournalSlotSize);
  entry_ = next;
}

void GameJournal::finish() {
  if (!file_.is_open()) return;
  // Removed while still locked, so no sweep can take it for a stale one in between. Should the
  // removal fail, the next sweep finds the game in the log and removes the file then.
  base::discard_file(path_);
  file_ = base::FileHandle();
}

ClaimResult claim_day(const TDailyTracker& tracker, std::string_view name, CalendarDate date) {
  const base::FileHandle log = open_log_for_writing(tracker);
  base::lock_whole_file(log, true);
  SweepReport report;
  std::vector<JournalEntry> live;
  sweep_locked(tracker, log, report, live);

  ClaimResult result;
  if (log_has_game(log, name, date)) {
    result.outcome = DayClaim::AlreadyPlayed;
    return result;
  }
  const std::string_view wanted = cut_name(name);
  const DateFilter day = DateFilter::of_day(date);
  for (const JournalEntry& other : live) {
    if (other.PlayerName == wanted && day.matches(other.PlayDate)) {
      result.outcome = DayClaim::PlayingElsewhere;
      return result;
    }
  }
  result.journal = create_journal(tracker, name, date);
  return result;
}

SweepReport sweep_journals(const TDailyTracker& tracker) {
  SweepReport report;
  // Most starts find no journal at all, and then need no lock on the log.
  bool any = false;
  std::error_code error;
  for (std::filesystem::directory_iterator it(tracker.dir(), error), end;
       !error && it != end && !any; it.increment(error)) {
    any = is_journal_name(it->path().filename().string());
  }
  if (!any) return report;
  const base::FileHandle log = open_log_for_writing(tracker);
  base::lock_whole_file(log, true);
  std::vector<JournalEntry> live;
  sweep_locked(tracker, log, report, live);
  return report;
}

}  // namespace records
