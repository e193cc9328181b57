// The league log: its byte layout, whole-packet appends, and a packet cut short by a crash.
#include "league/league_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/records/records_fixture.h"

namespace {

using records::LeagueGame;
using records_test::Bytes;
using records_test::date;
using records_test::TempDir;

// One 80-byte record laid out by hand.
Bytes raw_league_record(std::string_view name, double when, int32_t score, int32_t last_frame,
                        uint32_t board, uint32_t sequence, uint32_t index, uint32_t count) {
  // A league record begins with the play record's fields. Growing it to 80 bytes makes room for
  // four 32-bit values at offsets 64, 68, 72 and 76: board, sequence, the game's index in its
  // packet and the packet's game count.
  Bytes bytes = records_test::raw_play_record(name, when, score, last_frame);
  bytes.resize(80);
  auto poke_u32 = [&](std::size_t at, uint32_t value) {
    records_test::poke_i32(bytes, at, static_cast<int32_t>(value));
  };
  poke_u32(64, board);
  poke_u32(68, sequence);
  poke_u32(72, index);
  poke_u32(76, count);
  return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(LeagueLog, NoFileReadsAsEmpty) {
  const TempDir dir;
  EXPECT_TRUE(records::read_league_log(dir.path()).empty());
}

TEST(LeagueLog, RecordsAreReadFromTheirOffsets) {
  const TempDir dir;
  // Indexes 0 and 1 of a count of 2 make a complete packet; the reader would leave the games out
  // otherwise.
  records_test::write_bytes(dir / records::kLeagueLogName,
                            concat({raw_league_record("Ann", date(2026, 3, 4), 187, 10, 7, 2, 0, 2),
                                    raw_league_record("Bo", date(2026, 3, 5), 0, 1, 7, 2, 1, 2)}));
  const std::vector<LeagueGame> games = records::read_league_log(dir.path());
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0], (LeagueGame{7, "Ann", date(2026, 3, 4), 187, 10}));
  // A score of 0 ending in frame 1 is still a game and must not be taken for an empty record.
  EXPECT_EQ(games[1], (LeagueGame{7, "Bo", date(2026, 3, 5), 0, 1}));
}

TEST(LeagueLog, AppendWritesOneWholePacketWithItsBoardAndSequence) {
  const TempDir dir;
  {
    records::LeagueLogWriter log(dir.path());
    // The games carry board 0, yet the records below hold board 3: the number written comes from
    // the call's first argument, not from each game.
    log.append_packet(3, 9,
                      {{0, "Ann", date(2026, 3, 4), 187, 10}, {0, "Bo", date(2026, 3, 4), 5, 2}});
    log.append_packet(4, 1, {});  // no games: nothing written
    EXPECT_EQ(log.records(), 2u);
  }
  EXPECT_EQ(records_test::read_bytes(dir / records::kLeagueLogName),
            concat({raw_league_record("Ann", date(2026, 3, 4), 187, 10, 3, 9, 0, 2),
                    raw_league_record("Bo", date(2026, 3, 4), 5, 2, 3, 9, 1, 2)}));
}

// A crash in the middle of a packet's write leaves some of its records whole: they are not read
// and the next writer writes over them, so the packet can be applied again whole.
TEST(LeagueLog, PacketCutShortIsNeitherReadNorKept) {
  const TempDir dir;
  const Bytes whole = raw_league_record("Ann", date(2026, 3, 4), 100, 10, 2, 1, 0, 1);
  // Both records are whole, but they are indexes 0 and 1 of 3, so the missing third makes the
  // packet incomplete.
  const Bytes torn = concat({raw_league_record("Cy", date(2026, 3, 4), 200, 10, 3, 5, 0, 3),
                             raw_league_record("Di", date(2026, 3, 4), 201, 10, 3, 5, 1, 3)});
  Bytes file = concat({whole, torn});
  // The file is now 80 + 160 + 30 = 270 bytes, so its length is no multiple of the record size
  // either.
  file.resize(file.size() + 30, 0xAB);  // and part of the third record
  records_test::write_bytes(dir / records::kLeagueLogName, file);

  EXPECT_EQ(records::read_league_log(dir.path()),
            (std::vector<LeagueGame>{{2, "Ann", date(2026, 3, 4), 100, 10}}));
  {
    records::LeagueLogWriter log(dir.path());
    // The torn packet is already discounted when the writer opens, before anything is appended.
    EXPECT_EQ(log.records(), 1u);
    // Were sequence 5 of board 3 reported as present, the packet would be taken as applied and its
    // games lost.
    EXPECT_FALSE(log.has_packet_since(0, 3, 5));
    log.append_packet(4, 1, {{0, "Ed", date(2026, 3, 4), 50, 4}});
  }
  // Exactly two records, 160 bytes, must remain. The new record is shorter than the torn tail it
  // replaces, so comparing the whole file also shows that no leftover bytes follow it.
  EXPECT_EQ(records_test::read_bytes(dir / records::kLeagueLogName),
            concat({whole, raw_league_record("Ed", date(2026, 3, 4), 50, 4, 4, 1, 0, 1)}));
}

TEST(LeagueLog, PacketsSinceGivesEachBoardsHighestSequence) {
  const TempDir dir;
  // Positions count records, not packets: board 2's first packet is record 0, board 3's two games
  // are records 1 and 2, and board 2's second packet is record 3.
  records::LeagueLogWriter log(dir.path());
  const LeagueGame game{0, "Ann", date(2026, 3, 4), 100, 10};
  log.append_packet(2, 1, {game});
  log.append_packet(3, 4, {game, game});
  log.append_packet(2, 2, {game});
  // Board 2 appears once, with its higher sequence 2, although two of its packets are in range.
  EXPECT_EQ(log.packets_since(0), (std::vector<std::pair<int, uint32_t>>{{2, 2}, {3, 4}}));
  EXPECT_EQ(log.packets_since(3), (std::vector<std::pair<int, uint32_t>>{{2, 2}}));
  // Starting at record 1 still covers board 3's packet; starting at record 3 is past its end.
  EXPECT_TRUE(log.has_packet_since(1, 3, 4));
  EXPECT_FALSE(log.has_packet_since(3, 3, 4));
}

}  // namespace
