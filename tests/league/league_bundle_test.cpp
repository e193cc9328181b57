// A bundle's framing read from its bytes: where each packet lies, and every way the framing can
// be damaged or cut short. The packets inside are not the framing's business: one damaged there
// is still listed, to be refused on its own.
#include "league/league_bundle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "league/league_keys.h"
#include "tests/league/league_test_values.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kLeague = 7;

// The key is made on the first call and shared by all packets, whatever their board. That is
// enough here because index_bundle is handed no key to check them with.
Bytes packet_of(int board, uint32_t sequence, int games) {
  static const records::BoardKey key = records::BoardKey::generate();
  records::Packet packet;
  packet.league = kLeague;
  packet.board = board;
  packet.sequence = sequence;
  for (int i = 0; i < games; ++i) {
    packet.games.push_back(league_test::game("Ann", 2026, 1, 3 + i, 100 + i));
  }
  return records::encode_packet(packet, key);
}

// index_bundle is given the total size and a reader that it calls with an offset, a buffer and a
// length. The reader returns how many bytes it copied, which near the end can be fewer than asked
// for.
records::BundleIndex index_of(const Bytes& bytes) {
  return records::index_bundle(bytes.size(), [&](uint64_t at, uint8_t* into, std::size_t size) {
    // Without this test an offset past the end would make the unsigned subtraction below wrap to a
    // huge count.
    if (at >= bytes.size()) return std::size_t{0};
    const std::size_t n = std::min<std::size_t>(size, bytes.size() - at);
    std::memcpy(into, bytes.data() + at, n);
    return n;
  });
}

// Writes the lowest byte first, over four bytes that must already exist: 1000000 is 0x000F4240 and
// is stored as 40 42 0F 00.
void put_u32(Bytes& bytes, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(LeagueBundle, ListsEachPacketWhereItLiesUntouched) {
  const Bytes first = packet_of(2, 5, 3);
  const Bytes second = packet_of(3, 1, 0);  // a packet of no games: the smallest there is
  // The bundle comes from board 1 while its packets come from boards 2 and 3, so the sender's
  // number cannot pass for a packet's.
  const Bytes bundle = records::encode_bundle(kLeague, 1, {first, second});
  const records::BundleIndex index = index_of(bundle);
  ASSERT_EQ(index.fault, records::PacketFault::None) << index.reason;
  EXPECT_EQ(index.league, kLeague);
  EXPECT_EQ(index.board, 1);
  ASSERT_EQ(index.entries.size(), 2u);
  const Bytes* packets[] = {&first, &second};
  for (std::size_t i = 0; i < 2; ++i) {
    const records::BundleEntry& entry = index.entries[i];
    // An entry's offset points at the packet's first byte, just after its four-byte length, so the
    // slice must equal the encoded packet exactly.
    EXPECT_EQ(Bytes(bundle.begin() + entry.offset, bundle.begin() + entry.offset + entry.size),
              *packets[i]);
  }
  ASSERT_TRUE(index.entries[0].name && index.entries[1].name);
  EXPECT_EQ(index.entries[0].name->board, 2);
  EXPECT_EQ(index.entries[0].name->sequence, 5u);
  EXPECT_EQ(index.entries[1].name->board, 3);
}

// The fault is what tells an empty bundle from a damaged one, as both have no entries.
TEST(LeagueBundle, AnEmptyBundleIsSoundAndHoldsNothing) {
  const records::BundleIndex index = index_of(records::encode_bundle(kLeague, 4, {}));
  EXPECT_EQ(index.fault, records::PacketFault::None) << index.reason;
  EXPECT_TRUE(index.entries.empty());
}

TEST(LeagueBundle, APacketDamagedInsideIsListedWithoutAName) {
  Bytes damaged = packet_of(2, 5, 1);
  damaged[0] = 'X';  // its magic: no packet header to name it by
  const Bytes good = packet_of(3, 2, 1);
  // The second packet is found through the first one's length, which the changed byte does not
  // touch.
  const records::BundleIndex index = index_of(records::encode_bundle(kLeague, 1, {damaged, good}));
  ASSERT_EQ(index.fault, records::PacketFault::None) << index.reason;
  ASSERT_EQ(index.entries.size(), 2u);
  EXPECT_FALSE(index.entries[0].name);
  ASSERT_TRUE(index.entries[1].name);
  EXPECT_EQ(index.entries[1].name->board, 3);
}

// Every damage to the framing, and every cut, gives no entries and says what is wrong.
TEST(LeagueBundle, DamagedOrShortFramingListsNothing) {
  const Bytes first = packet_of(2, 5, 2);
  const Bytes second = packet_of(3, 1, 1);
  const Bytes sound = records::encode_bundle(kLeague, 1, {first, second});
  // Skips the bundle header, the first packet's four-byte length and the packet itself, which
  // lands on the length field of the second packet.
  const std::size_t second_length_at = records::kBundleHeaderSize + 4 + first.size();
  struct Case {
    const char* what;
    // Several rows capture local variables by reference, which a plain function pointer could not
    // hold.
    std::function<void(Bytes&)> damage;
    records::PacketFault fault;
    const char* reason;
  };
  // Malformed rows hold a value or a size that cannot be right, while Short rows end before the
  // framing says they should. The length reduced by 64 must still be large enough for a packet, or
  // that row would report "cannot be a packet's" instead of the 64 bytes left over. Cutting to 10
  // bytes falls inside the header because the packet count is stored at byte 20.
  const std::vector<Case> cases = {
      {"another file", [](Bytes& b) { b[3] = 'X'; }, records::PacketFault::Malformed,
       "not a Pinvale league bundle"},
      {"a later version", [](Bytes& b) { b[8] = 2; }, records::PacketFault::Malformed,
       "bundle version 2 is not one this program reads"},
      {"a length below a packet's", [&](Bytes& b) { put_u32(b, second_length_at, 20); },
       records::PacketFault::Malformed, "cannot be a packet's"},
      {"a length above the largest packet",
       [&](Bytes& b) { put_u32(b, second_length_at, (16u << 20) + 1); },
       records::PacketFault::Malformed, "cannot be a packet's"},
      {"a length that leaves bytes over",
       [&](Bytes& b) { put_u32(b, second_length_at, static_cast<uint32_t>(second.size() - 64)); },
       records::PacketFault::Malformed, "64 bytes more than its 2 packets"},
      {"bytes after the last packet", [](Bytes& b) { b.push_back(0); },
       records::PacketFault::Malformed, "1 bytes more than its 2 packets"},
      {"a length past the end",
       [&](Bytes& b) { put_u32(b, second_length_at, static_cast<uint32_t>(second.size() + 8)); },
       records::PacketFault::Short, "ends inside packet 2 of the 2 it announces"},
      {"cut inside the header", [](Bytes& b) { b.resize(10); }, records::PacketFault::Short,
       "less than a bundle's header"},
      {"cut inside a packet", [](Bytes& b) { b.resize(b.size() - 1); }, records::PacketFault::Short,
       "ends inside packet 2"},
      {"cut before a packet's length", [&](Bytes& b) { b.resize(second_length_at + 2); },
       records::PacketFault::Short, "ends before packet 2"},
      {"a count the bytes cannot hold", [](Bytes& b) { put_u32(b, 20, 1000000); },
       records::PacketFault::Short, "too few for the 1000000 packets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row damages a fresh copy, so one row's change cannot hide or cause another's fault.
    Bytes bytes = sound;
    c.damage(bytes);
    const records::BundleIndex index = index_of(bytes);
    EXPECT_EQ(index.fault, c.fault);
    // The expected reason is a fragment, found anywhere in the message.
    EXPECT_NE(index.reason.find(c.reason), std::string::npos) << index.reason;
    EXPECT_TRUE(index.entries.empty());
  }
}

// League and board are padded to three digits, and the third argument comes back as the sequence.
// The two parsers differ by extension, .lpb for bundles and .lpk for packets, and the whole name
// must match, so a temporary name that merely begins with a bundle's name is refused.
TEST(LeagueBundle, NamesAreTheirOwnAndNotPackets) {
  EXPECT_EQ(records::bundle_file_name(7, 1, 1767225600), "pnvl-007-001-1767225600.lpb");
  const auto name = records::parse_bundle_file_name("pnvl-007-001-1767225600.lpb");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->board, 1);
  EXPECT_EQ(name->sequence, 1767225600u);
  EXPECT_FALSE(records::parse_packet_file_name("pnvl-007-001-1767225600.lpb"));
  EXPECT_FALSE(records::parse_bundle_file_name("pnvl-007-001-1767225600.lpk"));
  EXPECT_FALSE(records::parse_bundle_file_name("pnvl-007-001-1767225600.lpb.tmp.1.2"));
}

}  // namespace
