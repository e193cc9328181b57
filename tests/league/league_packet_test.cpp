// League packets checked against the league from their bytes alone: every refusal, damaged and
// short bytes, and the names a packet travels under.
#include "league/league_packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/calendar_date.h"
#include "league/league_keys.h"
#include "league/league_roster.h"
#include "tests/league/league_test_values.h"

namespace {

using test_support::Bytes;

constexpr int kLeague = 7;

using league_test::game;

// Everything is held in memory: two boards with new keys, a roster listing both, and a good packet
// from board 2 that each test changes as it needs.
class LeaguePacketCheck : public ::testing::Test {
 protected:
  LeaguePacketCheck() {
    roster_.league = kLeague;
    roster_.serial = 1;
    roster_.boards.push_back(league_test::roster_entry(1, board1_.public_key(), 0));
    roster_.boards.push_back(league_test::roster_entry(2, board2_.public_key(), 1));
    packet_.league = kLeague;
    packet_.board = 2;
    packet_.sequence = 5;
    // A fixed time, since the check is given its date limits as arguments and the tests need no
    // clock.
    packet_.created = 1767500000;
    packet_.log_records = 12;
    // Refusal reasons count games from 1, so games[0] is reported as game 1.
    packet_.games = {game("Ann", 2026, 1, 3, 181), game("Bob", 2026, 1, 4, 300)};
  }
  records::PacketCheck check(const Bytes& bytes) const {
    return records::check_packet(bytes, kLeague, roster_, first_day_, latest_);
  }

  records::BoardKey board1_ = records::BoardKey::generate();
  records::BoardKey board2_ = records::BoardKey::generate();
  records::Roster roster_;
  records::Packet packet_;
  // Games are accepted from this day up to latest_. The tests go outside on both sides, with 31
  // December 2025 and 1 March 2026.
  engine::CalendarDate first_day_ = engine::encode_date(2026, 1, 1);
  engine::CalendarDate latest_ = engine::encode_date(2026, 2, 1);
};

TEST_F(LeaguePacketCheck, AWholePacketReadsBackAsWritten) {
  // The packet is accepted with this unsigned fragment, so the check does not judge the roster
  // text it carries.
  packet_.roster = "League 7\nSerial 1\n";
  const Bytes bytes = records::encode_packet(packet_, board2_);
  // 48 bytes of header, two games of 64, 18 of roster text and 64 of signature make 258.
  ASSERT_EQ(bytes.size(), records::kPacketHeaderSize + 2 * records::kPacketGameSize + 18 + 64);
  const records::PacketCheck checked = check(bytes);
  ASSERT_EQ(checked.fault, records::PacketFault::None) << checked.reason;
  const records::Packet& read = *checked.packet;
  EXPECT_EQ(read.league, kLeague);
  EXPECT_EQ(read.board, 2);
  EXPECT_EQ(read.sequence, 5u);
  EXPECT_EQ(read.created, packet_.created);
  EXPECT_EQ(read.log_records, 12u);
  ASSERT_EQ(read.games.size(), 2u);
  EXPECT_EQ(read.games[0].PlayerName, "Ann");
  EXPECT_EQ(read.games[1].Score, 300);
  EXPECT_EQ(read.roster, packet_.roster);

  // These readers take the raw bytes with no league, roster or key, so they work before the packet
  // has been checked.
  EXPECT_EQ(records::packet_roster_text(bytes), packet_.roster);
  const auto name = records::packet_header_name(bytes);
  ASSERT_TRUE(name);
  // League and board are padded to three digits and the sequence to ten, enough for the largest
  // 32-bit value.
  EXPECT_EQ(records::packet_file_name(name->league, name->board, name->sequence),
            "pnvl-007-002-0000000005.lpk");
  // Just the header is passed, so the answer has to come from there and not from the text that
  // follows the games.
  EXPECT_TRUE(
      records::packet_header_carries_roster(std::span(bytes.data(), records::kPacketHeaderSize)));
  packet_.roster.clear();
  EXPECT_FALSE(records::packet_header_carries_roster(records::encode_packet(packet_, board2_)));
}

TEST_F(LeaguePacketCheck, EveryDamageIsRefusedWithItsFault) {
  using records::PacketFault;
  // This packet carries no roster text, so it is 48 + 2 * 64 + 64 = 240 bytes, the total named in
  // the reasons below.
  const Bytes good = records::encode_packet(packet_, board2_);
  // Changes bytes after signing. It suits the layout, league and board cases, which are expected
  // to be refused for their own fault although the signature is broken too.
  const auto changed = [&](const std::function<void(Bytes&)>& change) {
    Bytes bytes = good;
    change(bytes);
    return bytes;
  };
  // Changes the packet and then signs it, so a content case gets past the signature check. The key
  // is a parameter because one case signs an unchanged packet with the wrong board's key.
  const auto signed_with = [&](const std::function<void(records::Packet&)>& change,
                               const records::BoardKey& key) {
    records::Packet packet = packet_;
    change(packet);
    return records::encode_packet(packet, key);
  };
  struct Case {
    const char* what;
    Bytes bytes;
    // Short is kept apart from Malformed because missing bytes may still arrive, while wrong or
    // surplus bytes cannot be cured by waiting.
    PacketFault fault;
    const char* reason;  // a part of the reason the report gives
  };
  // The cases run roughly in the order a packet is judged: length and layout, league, board,
  // signature, then content. Setting byte 43 or 47 to 0x7f raises the top byte of the game count
  // or the roster size, so the announced length is enormous and must be refused from the header,
  // not waited for as a short packet. The score of 301 is one above the 300 that the good packet
  // itself contains.
  const Case cases[] = {
      {"no bytes", {}, PacketFault::Short, "not a Pinvale league packet"},
      {"half a header", Bytes(good.begin(), good.begin() + 20), PacketFault::Short, "not a"},
      {"cut by one byte", Bytes(good.begin(), good.end() - 1), PacketFault::Short,
       "holds 239 of the 240 bytes"},
      {"header only", Bytes(good.begin(), good.begin() + 48), PacketFault::Short, "holds 48"},
      {"one byte too many", changed([](Bytes& b) { b.push_back(0); }), PacketFault::Malformed,
       "1 byte more"},
      {"other magic", changed([](Bytes& b) { b[0] = 'Q'; }), PacketFault::Malformed,
       "not a Pinvale league packet"},
      {"version 2", changed([](Bytes& b) { b[8] = 2; }), PacketFault::Malformed,
       "packet version 2"},
      {"other header size", changed([](Bytes& b) { b[10] = 49; }), PacketFault::Malformed,
       "version 1 is not"},
      {"game count past the limit", changed([](Bytes& b) { b[43] = 0x7f; }), PacketFault::Malformed,
       "announces too many bytes"},
      {"roster size past the limit", changed([](Bytes& b) { b[47] = 0x7f; }),
       PacketFault::Malformed, "announces too many bytes"},
      {"of another league", changed([](Bytes& b) { b[12] = 8; }), PacketFault::OtherLeague,
       "league 8"},
      {"from a board not in the roster", changed([](Bytes& b) { b[16] = 9; }),
       PacketFault::UnknownBoard, "board 9 is not in the roster"},
      {"a game's byte changed", changed([](Bytes& b) { b[48 + 1] ^= 1; }),
       PacketFault::BadSignature, "not signed by board 2's key"},
      {"the signature's byte changed", changed([](Bytes& b) { b.back() ^= 0x80; }),
       PacketFault::BadSignature, "not signed"},
      {"signed by another board", signed_with([](records::Packet&) {}, board1_),
       PacketFault::BadSignature, "not signed"},
      {"sequence 0", signed_with([](records::Packet& p) { p.sequence = 0; }, board2_),
       PacketFault::Malformed, "sequence 0"},
      {"a game before the league's first day",
       signed_with([](records::Packet& p) { p.games[1] = game("Cy", 2025, 12, 31, 100); }, board2_),
       PacketFault::NotAGame, "game 2 cannot be a game of the league: date"},
      {"a game past the latest date",
       signed_with([](records::Packet& p) { p.games[0] = game("Cy", 2026, 3, 1, 100); }, board2_),
       PacketFault::NotAGame, "game 1 cannot be a game of the league"},
      {"a score no game makes",
       signed_with([](records::Packet& p) { p.games[0].Score = 301; }, board2_),
       PacketFault::NotAGame, "game 1 cannot be a game of the league"},
      {"a name with a control byte",
       signed_with([](records::Packet& p) { p.games[0].PlayerName = "A\x1b[2J"; }, board2_),
       PacketFault::NotAGame, "name has a control byte"},
      {"a frame past the tenth",
       signed_with([](records::Packet& p) { p.games[1].LastFrame = 11; }, board2_),
       PacketFault::NotAGame, "game 2 cannot be a game of the league: frame 11"},
      {"a date that is no whole day",
       signed_with([](records::Packet& p) { p.games[0].PlayDate += 0.5; }, board2_),
       PacketFault::NotAGame, "is not a whole day"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const records::PacketCheck checked = check(c.bytes);
    // A refused packet is never handed back, not even when it could be decoded and failed only on
    // one game.
    EXPECT_FALSE(checked.packet);
    EXPECT_EQ(checked.fault, c.fault);
    EXPECT_NE(checked.reason.find(c.reason), std::string::npos) << checked.reason;
  }
}

TEST_F(LeaguePacketCheck, TheLayoutReadersRefuseWhatIsNoWholePacket) {
  packet_.roster = "roster";
  const Bytes good = records::encode_packet(packet_, board2_);
  // One byte short: the header and the roster text are complete, but the text must not be given
  // out from a packet that is not whole.
  const Bytes cut(good.begin(), good.end() - 1);
  Bytes magic = good;
  // Byte 7 is the last before the version field at 8, so a comparison that stopped early would
  // miss it.
  magic[7] = 'X';
  Bytes far_board = good;
  // Low byte first, 0xe8 and 0x03 give 0x03e8, which is 1000: one more than the three digits of a
  // packet's file name can hold.
  far_board[16] = 0xe8;  // 1000
  far_board[17] = 0x03;
  EXPECT_EQ(records::packet_roster_text(cut), "");
  EXPECT_EQ(records::packet_roster_text(magic), "");
  // 47 bytes is one less than a header, the longest input for which no header field may be relied
  // on.
  EXPECT_EQ(records::packet_roster_text(Bytes(good.begin(), good.begin() + 47)), "");
  EXPECT_FALSE(records::packet_header_name(magic));
  EXPECT_FALSE(records::packet_header_name(far_board));
  EXPECT_FALSE(records::packet_header_name(Bytes(good.begin(), good.begin() + 47)));
  EXPECT_FALSE(records::packet_header_carries_roster(magic));
  EXPECT_FALSE(records::packet_header_carries_roster(Bytes(good.begin(), good.begin() + 47)));
}

TEST(LeaguePacketName, OnlyTheExactFormIsAPacketsName) {
  // The sequence is the largest 32-bit value, so parsing must not go through a signed or narrower
  // type. The same name is then built again, showing that the two functions are inverses here.
  const auto parsed = records::parse_packet_file_name("pnvl-007-012-4294967295.lpk");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->league, 7);
  EXPECT_EQ(parsed->board, 12);
  EXPECT_EQ(parsed->sequence, 4294967295u);
  EXPECT_EQ(records::packet_file_name(7, 12, 4294967295u), "pnvl-007-012-4294967295.lpk");
  // Some of these keep the right total length, so a length check is not enough:
  // pnvl-07-012-00000000001.lpk moves one digit from the league to the sequence, and 00000000-1
  // puts a sign among ten characters. Letter case counts as well, in the prefix and in the
  // extension.
  const char* const refused[] = {
      "pnvl-007-012-4294967296.lpk",      // past 32 bits
      "pnvl-007-012-0000000001.lpk.tmp",  // a transport's temporary
      "pnvl-007-012-0000000001.LPK",     "PNVL-007-012-0000000001.lpk",
      "pnvl-07-012-00000000001.lpk",     "pnvl-007-012-000000001.lpk",
      "pnvl-007-01x-0000000001.lpk",     "pnvl-007-012-00000000-1.lpk",
      "pnvl-007_012-0000000001.lpk",     "",
  };
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(records::parse_packet_file_name(name));
  }
}

}  // namespace
