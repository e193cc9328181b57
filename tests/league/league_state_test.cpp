// pnvllsta.dat: written and read back, both versions, and every damage refused rather than
// guessed at.
#include "league/league_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/file_io.h"
#include "tests/support/files/temp_dir.h"

namespace {

using test_support::TempDir;

// Round-trips a league state through its byte form and through a file, then damages the bytes in
// many ways and expects a refusal. The tests start from one sample with two boards, encode it and
// edit single bytes at fixed offsets, so they depend on the layout: a 56-byte header followed by
// 24 bytes for each board.
records::LeagueState sample_state() {
  records::LeagueState state;
  state.own_sequence = 41;
  // Above 32 bits: a count cut to 32 bits would read back as 2.
  state.own_log_records = 0x1'0000'0002u;
  state.own_log_digest = 0xfedcba9876543210u;
  state.league_log_records = 777;
  state.roster_serial_sent = 3;
  state.last_bundle = 1767225600;
  state.boards[1] = {9, 1767500000, 0};
  // The highest board number with the largest 32-bit value and a negative one, to catch narrowing
  // and lost signs.
  state.boards[999] = {4294967295u, -1, 12};
  return state;
}

TEST(LeagueStateFile, WritesAndReadsBackEveryField) {
  records::LeagueState no_digest = sample_state();
  no_digest.own_log_digest.reset();
  for (const records::LeagueState& state : {sample_state(), no_digest, records::LeagueState{}}) {
    const std::string bytes = records::encode_league_state(state);
    // The sample takes 56 + 2 * 24 = 104 bytes. It takes as many without its digest, since the
    // header keeps that space.
    EXPECT_EQ(bytes.size(), 56 + 24 * state.boards.size());
    EXPECT_EQ(records::decode_league_state(bytes), state);
  }
  const TempDir dir;
  EXPECT_EQ(records::read_league_state(dir.path()).state, std::nullopt);
  // With no file there is neither a state nor damage, which lets a caller tell a first run from a
  // spoiled file.
  EXPECT_EQ(records::read_league_state(dir.path()).damage, "");
  records::write_league_state(dir.path(), sample_state());
  const records::LeagueStateRead read = records::read_league_state(dir.path());
  EXPECT_EQ(read.state, sample_state());
  EXPECT_EQ(read.damage, "");
}

TEST(LeagueStateFile, VersionOneHasNoDigest) {
  // A version 1 file: the same fields up to the board count, a 40-byte header.
  std::string bytes = records::encode_league_state(sample_state());
  bytes[8] = 1;
  // The 16 bytes cut out at offset 40 hold the digest, its flag and last_bundle, hence the two
  // fields cleared below. The boards then start at 40.
  bytes.erase(40, 16);
  records::LeagueState expected = sample_state();
  expected.own_log_digest.reset();
  expected.last_bundle = 0;
  EXPECT_EQ(records::decode_league_state(bytes), expected);
}

TEST(LeagueStateFile, ShortOrDamagedBytesAreNoState) {
  const std::string good = records::encode_league_state(sample_state());
  // Tries every shorter length, 0 to 103 bytes, including cuts that fall exactly between two
  // boards.
  for (std::size_t size = 0; size < good.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(records::decode_league_state(good.substr(0, size)));
  }
  const auto changed = [&](const std::function<void(std::string&)>& change) {
    std::string bytes = good;
    change(bytes);
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The board count is at offset 36, low byte first, so e8 03 is 1000. The boards start at 56 and
  // 80; the first is number 1, so writing 1 at 80 repeats it. A count of 3 would need 128 bytes
  // where 104 are present.
  const Case cases[] = {
      {"other magic", changed([](std::string& b) { b[0] = 'X'; })},
      {"version 0", changed([](std::string& b) { b[8] = 0; })},
      {"version 3", changed([](std::string& b) { b[8] = 3; })},
      {"one byte too many", good + '\0'},
      {"a board count of one more", changed([](std::string& b) { b[36] = 3; })},
      {"a board count past 999",
       changed([](std::string& b) { b[36] = static_cast<char>(0xe8), b[37] = 0x03; })},
      {"a digest flag of 2", changed([](std::string& b) { b[40] = 2; })},
      {"board 0", changed([](std::string& b) { b[56] = 0; })},
      {"board 1000",
       changed([](std::string& b) { b[80] = static_cast<char>(0xe8), b[81] = 0x03; })},
      {"a board twice", changed([](std::string& b) { b[80] = 1, b[81] = 0; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(records::decode_league_state(c.bytes));
  }
}

TEST(LeagueStateFile, ADamagedFileIsNamedAsDamagedNeverGuessed) {
  const TempDir dir;
  const std::string good = records::encode_league_state(sample_state());
  struct Case {
    const char* what;
    std::string bytes;
    const char* damage;
  };
  // The largest valid file has 999 boards, 56 + 999 * 24 = 24032 bytes; the last case is one byte
  // longer.
  const Case cases[] = {
      {"empty", "", "not a league state"},
      {"cut short", good.substr(0, good.size() - 1), "not a league state"},
      {"too large", std::string(56 + 999 * 24 + 1, 'x'), "too large to be the league state"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::write_file(dir / records::kLeagueStateName, c.bytes);
    const records::LeagueStateRead read = records::read_league_state(dir.path());
    EXPECT_FALSE(read.state);
    EXPECT_NE(read.damage.find(c.damage), std::string::npos) << read.damage;
  }
  std::filesystem::remove(dir / records::kLeagueStateName);
  std::filesystem::create_directory(dir / records::kLeagueStateName);
  // A directory in the file's place is a failure to read, so it throws instead of being reported
  // as damage.
  EXPECT_THROW(records::read_league_state(dir.path()), base::IoError);
}

}  // namespace
