/*
 * Stores games as fixed-size records and reads back only those of whole packets. Readers and
 * LeagueLogWriter alike lock the file first, then ask whole_packets_end where the usable bytes
 * stop, and scan no further. Readers stream blocks through scan_range under a shared lock; the
 * writer keeps its exclusive lock for its lifetime, cuts off a torn tail on opening, and holds new
 * packets in staged_ until commit writes them at end_. The mark from mark_of lets a reader skip
 * the games when nothing has changed.
 */
#include "league/league_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "records/byte_order.h"
#include "records/dailyplay.h"
#include "records/record_codec.h"

namespace records {
namespace {

namespace fs = std::filesystem;

// A play record (the play log's bytes for the game), then where the game came from.
constexpr std::size_t kBoardAt = kPlayRecordSize;
constexpr std::size_t kSequenceAt = 68;
constexpr std::size_t kIndexAt = 72;
constexpr std::size_t kCountAt = 76;
static_assert(kCountAt + 4 == kLeagueRecordSize);

// A block holds whole records, 4096 * 80 = 327680 bytes, so no record straddles two reads.
constexpr std::size_t kBlockRecords = 4096;

// Where the whole packets end in a file of size bytes: after the last record when it closes its
// packet, else before the first record of that last packet (a write cut short).
uint64_t whole_packets_end(const base::FileHandle& file) {
  // The division drops a partly written record: 250 bytes count as 3 records. The callers lock the
  // file first, so its size cannot shift under another writer using the same lock.
  const uint64_t records = base::file_size(file) / kLeagueRecordSize;
  if (records == 0) return 0;
  uint8_t bytes[kLeagueRecordSize];
  base::read_at(file, bytes, kLeagueRecordSize, (records - 1) * kLeagueRecordSize);
  const LeagueRecord last = decode_league_record(bytes);
  if (last.index + 1 == last.count) return records * kLeagueRecordSize;
  // The packet's first record sits index records back; anything inconsistent there (a damaged
  // record) drops only the last record.
  if (last.index < records) {
    // With 10 records in the file and the last one saying index 1 of count 5, the packet began at
    // record 10 - 1 - 1 = 8. If that record is its head, the whole packets end at 8 * 80 = 640
    // bytes.
    const uint64_t first = records - 1 - last.index;
    base::read_at(file, bytes, kLeagueRecordSize, first * kLeagueRecordSize);
    const LeagueRecord head = decode_league_record(bytes);
    if (head.index == 0 && head.game.board == last.game.board && head.sequence == last.sequence) {
      return first * kLeagueRecordSize;
    }
  }
  return (records - 1) * kLeagueRecordSize;
}

// first_byte must fall on a record boundary, or every record would be decoded from the wrong
// offset. The pointer given to on_record is good only during the call, since the block is reused.
template <class OnRecord>
void scan_range(const base::FileHandle& file, uint64_t first_byte, uint64_t end_byte,
                OnRecord&& on_record) {
  std::vector<uint8_t> block(kBlockRecords * kLeagueRecordSize);
  for (uint64_t offset = first_byte; offset < end_byte; offset += block.size()) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<uint64_t>(block.size(), end_byte - offset));
    const std::size_t got = base::read_at(file, block.data(), wanted, offset);
    for (std::size_t at = 0; at + kLeagueRecordSize <= got; at += kLeagueRecordSize) {
      on_record(block.data() + at);
    }
    // A short read ends the scan without an error after its whole records were handed on;
    // record_at throws in the same case.
    if (got < wanted) return;
  }
}

std::array<uint8_t, kLeagueRecordSize> record_at(const base::FileHandle& file, uint64_t index) {
  std::array<uint8_t, kLeagueRecordSize> bytes{};
  if (base::read_at(file, bytes.data(), bytes.size(), index * kLeagueRecordSize) != bytes.size()) {
    base::throw_io_error(file.path(), EIO);
  }
  return bytes;
}

LeagueLogMark mark_of(const base::FileHandle& file, uint64_t end) {
  LeagueLogMark mark;
  mark.end = end;
  // Below one record the mark keeps its zeros. With end at 640 the last record is number 640 / 80
  // - 1 = 7; a log of one record has the same bytes in first and last.
  if (end >= kLeagueRecordSize) {
    mark.first = record_at(file, 0);
    mark.last = record_at(file, end / kLeagueRecordSize - 1);
  }
  return mark;
}

}  // namespace

std::array<uint8_t, kLeagueRecordSize> encode_league_record(const LeagueRecord& record) {
  std::array<uint8_t, kLeagueRecordSize> bytes{};
  const LeagueGame& game = record.game;
  const std::array<uint8_t, kPlayRecordSize> play =
      encode_play_record(TPlayRecord{game.name, game.date, game.score, game.last_frame});
  std::copy(play.begin(), play.end(), bytes.begin());
  put_u32_le(bytes.data() + kBoardAt, static_cast<uint32_t>(record.game.board));
  put_u32_le(bytes.data() + kSequenceAt, record.sequence);
  put_u32_le(bytes.data() + kIndexAt, record.index);
  put_u32_le(bytes.data() + kCountAt, record.count);
  return bytes;
}

LeagueRecord decode_league_record(const uint8_t* bytes) {
  LeagueRecord record;
  const PlayView play = view_play_record(bytes);
  record.game.name = std::string(play.Name);
  record.game.date = play.PlayDate;
  record.game.score = play.Score;
  record.game.last_frame = play.LastFrame;
  // The mask drops the top bit, so a damaged field cannot give a negative board number. A negative
  // board would therefore not survive encoding and decoding.
  record.game.board = static_cast<int>(get_u32_le(bytes + kBoardAt) & 0x7FFFFFFF);
  record.sequence = get_u32_le(bytes + kSequenceAt);
  record.index = get_u32_le(bytes + kIndexAt);
  record.count = get_u32_le(bytes + kCountAt);
  return record;
}

void scan_league_log(const fs::path& data_dir,
                     const std::function<void(const LeagueGame&)>& on_game) {
  scan_league_log_if(
      data_dir, [](const LeagueLogMark&) { return true; }, on_game);
}

void scan_league_log_if(const fs::path& data_dir,
                        const std::function<bool(const LeagueLogMark&)>& wants_games,
                        const std::function<void(const LeagueGame&)>& on_game) {
  const base::FileHandle file = base::open_file(data_dir / kLeagueLogName, O_RDONLY, true);
  if (!file.is_open()) {
    // The answer does not matter without a file, but the caller still gets to see the empty mark.
    wants_games(LeagueLogMark{});
    return;
  }
  base::lock_whole_file(file, false);
  const uint64_t end = whole_packets_end(file);
  // The lock is held from before the mark is taken until the last game is handed on, so both
  // describe the same state of the log.
  if (!wants_games(mark_of(file, end))) return;
  scan_range(file, 0, end,
             [&](const uint8_t* bytes) { on_game(decode_league_record(bytes).game); });
}

std::vector<LeagueGame> read_league_log(const fs::path& data_dir) {
  std::vector<LeagueGame> games;
  scan_league_log(data_dir, [&](const LeagueGame& game) { games.push_back(game); });
  return games;
}

LeagueLogWriter::LeagueLogWriter(const fs::path& data_dir)
    : file_(base::open_file(data_dir / kLeagueLogName, O_RDWR | O_CREAT, false)) {
  // The lock comes before the measuring: otherwise another writer could append in between, and the
  // truncation below would cut off its packet.
  base::lock_whole_file(file_, true);
  end_ = whole_packets_end(file_);
  // What lies past the whole packets is a write cut short; it goes now, so that what the next
  // append leaves behind it can never be taken for part of a packet.
  if (base::file_size(file_) > end_) base::truncate_file(file_, end_);
}

LeagueLogMark LeagueLogWriter::mark() const { return mark_of(file_, end_); }

std::array<uint8_t, kLeagueRecordSize> LeagueLogWriter::record_bytes(uint64_t index) const {
  return record_at(file_, index);
}

template <class OnRecord>
void LeagueLogWriter::scan_from(uint64_t first, OnRecord&& on_record) const {
  // A first record past the end is clamped to end_ and gives an empty scan. Staged packets lie
  // beyond end_ and are not visited.
  scan_range(file_, std::min(first * kLeagueRecordSize, end_), end_,
             [&](const uint8_t* bytes) { on_record(decode_league_record(bytes)); });
}

void LeagueLogWriter::scan_records_since(
    uint64_t first, const std::function<void(const LeagueRecord&)>& on_record) const {
  scan_from(first, on_record);
}

bool LeagueLogWriter::has_packet_since(uint64_t first, int board, uint32_t sequence) const {
  bool found = false;
  scan_from(first, [&](const LeagueRecord& record) {
    // A packet without games leaves no record in the log, so it is not found here even after
    // append_packet was called for it.
    found = found || (record.game.board == board && record.sequence == sequence);
  });
  return found;
}

std::vector<std::pair<int, uint32_t>> LeagueLogWriter::packets_since(uint64_t first) const {
  std::map<int, uint32_t> highest;
  scan_from(first, [&](const LeagueRecord& record) {
    // A board seen for the first time starts at 0. Sequences 3, 5 and 4 from board 2 give (2, 5),
    // and the map returns the boards in ascending order.
    uint32_t& seen = highest[record.game.board];
    seen = std::max(seen, record.sequence);
  });
  return {highest.begin(), highest.end()};
}

void LeagueLogWriter::stage_packet(int board, uint32_t sequence,
                                   const std::vector<LeagueGame>& games) {
  const std::size_t start = staged_.size();
  // With 160 bytes staged, a packet of 3 games grows the buffer to 400 and its records go to 160,
  // 240 and 320, with index 0 to 2 and count 3. whole_packets_end relies on that numbering.
  staged_.resize(start + games.size() * kLeagueRecordSize);
  for (std::size_t i = 0; i < games.size(); ++i) {
    LeagueRecord record{games[i], sequence, static_cast<uint32_t>(i),
                        static_cast<uint32_t>(games.size())};
    // The board passed in overrides whatever board the game itself carried.
    record.game.board = board;
    const auto encoded = encode_league_record(record);
    std::copy(encoded.begin(), encoded.end(), staged_.begin() + start + i * kLeagueRecordSize);
  }
}

void LeagueLogWriter::commit() {
  if (staged_.empty()) return;
  base::write_at_durably(file_, staged_, end_);
  // end_ moves and the buffer empties only after the write has returned. If it throws, both stay
  // as they were, and another commit writes the same bytes at the same place.
  end_ += staged_.size();
  staged_.clear();
}

void LeagueLogWriter::append_packet(int board, uint32_t sequence,
                                    const std::vector<LeagueGame>& games) {
  // The commit also writes packets staged earlier, ahead of this one.
  stage_packet(board, sequence, games);
  commit();
}

}  // namespace records
