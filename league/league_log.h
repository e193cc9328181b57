// The league log "pnvlleag.dat": every game of every board of the league, one 80-byte record per
// game with the board it was played on and the packet that carried it. It only grows, by whole
// packets: the games of one packet are appended in one write under the log's exclusive lock, and
// each record says how many games its packet holds, so a write cut short by a crash (some of a
// packet's records whole, the rest missing) is recognised and neither read nor kept. The league's
// tables are all derived from this file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "engine/calendar_date.h"

namespace records {

inline constexpr const char* kLeagueLogName = "pnvlleag.dat";
inline constexpr std::size_t kLeagueRecordSize = 80;

// One game of the league: the play record's fields and the board it was played on.
struct LeagueGame {
  int board = 0;
  std::string name;  // at most 40 characters
  engine::CalendarDate date = 0;
  int32_t score = 0;
  int32_t last_frame = 0;
  friend bool operator==(const LeagueGame&, const LeagueGame&) = default;
};

// A record as stored: the game and where it came from. index runs 0 to count - 1 over the games
// of the packet (board, sequence).
struct LeagueRecord {
  LeagueGame game;
  uint32_t sequence = 0;
  uint32_t index = 0;
  uint32_t count = 0;
  friend bool operator==(const LeagueRecord&, const LeagueRecord&) = default;
};

std::array<uint8_t, kLeagueRecordSize> encode_league_record(const LeagueRecord& record);
LeagueRecord decode_league_record(const uint8_t* bytes);  // reads exactly kLeagueRecordSize bytes

// Every game of the league log in file order; no file gives an empty list. The records of a
// packet whose write was cut short are left out. Taken under a shared lock.
std::vector<LeagueGame> read_league_log(const std::filesystem::path& data_dir);

// The same, one game at a time, for readers that keep only a month or a total: memory stays the
// same however long the log grows.
void scan_league_log(const std::filesystem::path& data_dir,
                     const std::function<void(const LeagueGame&)>& on_game);

// What tells one state of the league log from another: the length of its whole packets and the
// bytes of their first and last record (zeros for an empty log). The log only grows by whole
// packets, so a file derived from it is up to date exactly while the mark is the same.
struct LeagueLogMark {
  uint64_t end = 0;
  std::array<uint8_t, kLeagueRecordSize> first{};
  std::array<uint8_t, kLeagueRecordSize> last{};
  friend bool operator==(const LeagueLogMark&, const LeagueLogMark&) = default;
};

// The same scan, asked first: under one shared lock, wants_games is given the log's mark (that
// of an empty log when there is no file), and only when it returns true are the games handed on.
void scan_league_log_if(const std::filesystem::path& data_dir,
                        const std::function<bool(const LeagueLogMark&)>& wants_games,
                        const std::function<void(const LeagueGame&)>& on_game);

// The league log opened for appending, holding its exclusive lock until destroyed. Opening also
// works out where the whole packets end, so a packet cut short by a crash is written over.
class LeagueLogWriter {
 public:
  explicit LeagueLogWriter(const std::filesystem::path& data_dir);

  // Records of whole packets in the file.
  uint64_t records() const { return end_ / kLeagueRecordSize; }
  // The mark of the whole packets committed so far; the bytes of record number index of them.
  LeagueLogMark mark() const;
  std::array<uint8_t, kLeagueRecordSize> record_bytes(uint64_t index) const;

  // Whether the packet (board, sequence) is in the log among its records numbered from first on
  // (the packets applied since the caller last noted the log's length).
  bool has_packet_since(uint64_t first, int board, uint32_t sequence) const;

  // The (board, highest sequence) of every packet in the records numbered from first on.
  std::vector<std::pair<int, uint32_t>> packets_since(uint64_t first) const;

  // Every record of whole packets numbered from first on, in file order.
  void scan_records_since(uint64_t first,
                          const std::function<void(const LeagueRecord&)>& on_record) const;

  // Appends the games of packet (board, sequence) after the last whole packet and flushes them.
  // A packet with no games writes nothing.
  void append_packet(int board, uint32_t sequence, const std::vector<LeagueGame>& games);

  // The same, kept back until commit writes every packet staged in one write and one flush (an
  // exchange of hundreds of packets then costs one flush, not hundreds). A write cut short
  // keeps the whole packets before the cut. Staged packets are not seen by the questions above.
  void stage_packet(int board, uint32_t sequence, const std::vector<LeagueGame>& games);
  void commit();
  // Bytes staged and not yet committed.
  std::size_t staged_size() const { return staged_.size(); }

 private:
  template <class OnRecord>
  void scan_from(uint64_t first, OnRecord&& on_record) const;

  base::FileHandle file_;
  uint64_t end_ = 0;  // bytes of whole packets
  std::vector<uint8_t> staged_;
};

}  // namespace records
