// League packets and the other bytes an exchange reads from outside: the first byte picks the
// parser, the rest is its input. check_packet either gives a packet whose every game can be a
// league game, or a fault with a reason; the roster parsers give a roster that holds together
// or one error line; the state decoder and the file-name parser never read past their input; a
// bundle's framing lists only packets that lie inside it, one after the other, or gives a fault.
// The fixed key below signs the seed packets, so the fuzzer starts from packets that pass.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "league/league_bundle.h"
#include "league/league_keys.h"
#include "league/league_packet.h"
#include "league/league_roster.h"
#include "league/league_state.h"

namespace {

const records::BoardKey& fixed_key() {
  static const records::BoardKey key = records::BoardKey::from_file_text(
      "Seed 0101010101010101010101010101010101010101010101010101010101010101\n"
      "Public 8a88e3dd7409f195fd52db2d3cba5d72ca6709bf1d94121bf3748801b40f6f5c\n");
  return key;
}

const records::Roster& fixed_roster() {
  static const records::Roster roster = [] {
    records::Roster r;
    r.league = 7;
    r.serial = 1;
    r.boards.push_back({1, "Hub", "2:250/1", fixed_key().public_key(), 0});
    r.boards.push_back({2, "Second", "2:250/2", fixed_key().public_key(), 1});
    return r;
  }();
  return roster;
}

void check_error_line(const std::string& error) {
  FUZZ_CHECK(!error.empty());
  FUZZ_CHECK(error.size() < 400);
  for (const char c : error) {
    FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 5) {
    case 0: {
      const double first = 46023;   // 1 January 2026
      const double latest = 46433;  // 15 February 2027
      const records::PacketCheck check =
          records::check_packet(bytes, 7, fixed_roster(), first, latest);
      FUZZ_CHECK(check.packet.has_value() == (check.fault == records::PacketFault::None));
      if (check.packet) {
        FUZZ_CHECK(check.packet->league == 7 && fixed_roster().find(check.packet->board));
        FUZZ_CHECK(check.packet->sequence >= 1);
        FUZZ_CHECK(records::kPacketHeaderSize + 64 * check.packet->games.size() +
                       check.packet->roster.size() + records::kSignatureSize ==
                   bytes.size());
        for (const records::TPlayRecord& game : check.packet->games) {
          const auto record = records::encode_play_record(game);
          FUZZ_CHECK(records::league_game_problem(record.data(), first, latest).empty());
        }
      } else {
        check_error_line(check.reason);
      }
      break;
    }
    case 1: {
      const records::RosterParse parse = records::parse_roster_lines(text, 7, "input");
      FUZZ_CHECK(parse.roster.has_value() == parse.error.empty());
      if (parse.roster) {
        FUZZ_CHECK(parse.roster->find(1) != nullptr);
        for (const records::RosterEntry& entry : parse.roster->boards) {
          FUZZ_CHECK(entry.number >= 1 && entry.number <= 999);
          FUZZ_CHECK(!entry.name.empty() && entry.name.size() <= 40);
          // The star reaches every board once from any board.
          (void)parse.roster->forward_to(entry.number, 1);
        }
      } else {
        check_error_line(parse.error);
      }
      const records::RosterParse verified =
          records::verify_roster_text(text, fixed_key().public_key());
      FUZZ_CHECK(verified.roster.has_value() == verified.error.empty());
      break;
    }
    case 2: {
      const std::optional<records::LeagueState> state = records::decode_league_state(text);
      // Padding carries nothing, so the state (not the bytes) survives a round trip.
      if (state)
        FUZZ_CHECK(records::decode_league_state(records::encode_league_state(*state)) == state);
      break;
    }
    case 3: {
      const std::optional<records::PacketName> name = records::parse_packet_file_name(text);
      if (name) {
        FUZZ_CHECK(records::packet_file_name(name->league, name->board, name->sequence) == text);
      }
      (void)records::packet_header_name(bytes);
      break;
    }
    case 4: {
      const records::BundleIndex index =
          records::index_bundle(bytes.size(), [&](uint64_t at, uint8_t* into, std::size_t want) {
            if (at >= bytes.size()) return std::size_t{0};
            const std::size_t got = std::min<std::size_t>(want, bytes.size() - at);
            std::copy_n(bytes.data() + at, got, into);
            return got;
          });
      FUZZ_CHECK(index.fault == records::PacketFault::None || index.entries.empty());
      if (index.fault != records::PacketFault::None) check_error_line(index.reason);
      uint64_t end = records::kBundleHeaderSize;
      for (const records::BundleEntry& entry : index.entries) {
        FUZZ_CHECK(entry.offset == end + records::kBundleLengthSize);
        end = entry.offset + entry.size;
      }
      if (index.fault == records::PacketFault::None) FUZZ_CHECK(end == bytes.size());
      if (const auto name = records::parse_bundle_file_name(text)) {
        FUZZ_CHECK(records::bundle_file_name(name->league, name->board, name->sequence) == text);
      }
      break;
    }
  }
  return 0;
}
