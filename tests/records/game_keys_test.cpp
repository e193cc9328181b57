// The side file of each saved game's keys: its bytes, its appends beside the play log, and what a
// damaged or torn file gives.
#include "records/game_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "records/crc32.h"
#include "tests/records/records_fixture.h"

namespace records_test {
namespace {

using records::GameKeys;

// Records lie back to back with no file header, so record i starts at i * kSize and three games
// take exactly 3 * kSize bytes.
constexpr std::size_t kSize = records::kGameKeysRecordSize;

// The last frame is fixed at 10; the tests vary only name, date, score and moves.
GameKeys keys_of(std::string name, double when, int32_t score, std::vector<int8_t> moves) {
  return GameKeys{std::move(name), when, score, 10, std::move(moves)};
}

// Ann's record laid out by hand: tag, name, date, score 187, frame 10, three moves 5, 0, 10.
Bytes ann_record() {
  // Starting from zeros matters: the comparison with the encoder takes in the unused name and move
  // bytes, and so does the checksum.
  Bytes bytes(kSize, 0);
  const char tag[] = "PNK1";
  std::memcpy(bytes.data(), tag, 4);
  poke_name(bytes, 4, "Ann");
  poke_f64(bytes, 48, date(2025, 9, 13));
  poke_i32(bytes, 56, 187);
  poke_i32(bytes, 60, 10);
  // The move count takes bytes 64 and 65, low byte first; the moves follow from byte 66, two to a
  // byte.
  bytes[64] = 3;
  bytes[66] = 0x05;  // moves 1 and 2: 5 in the low half, 0 in the high
  bytes[67] = 0x0A;  // move 3: 10
  // The sum covers bytes 0 to 331, so it has to be taken after every field is in place. It then
  // fills the last four bytes, low byte first.
  const uint32_t sum = records::crc32(bytes.data(), 332);
  for (int i = 0; i < 4; ++i) bytes[332 + i] = static_cast<uint8_t>(sum >> (8 * i));
  return bytes;
}

TEST(GameKeysLayout, TheChecksumIsTheCommonCrc32) {
  // These nine digits are the customary check input for CRC-32, so a wrong polynomial, start value
  // or bit order shows up here.
  const std::string check = "123456789";
  EXPECT_EQ(records::crc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()),
            0xCBF43926u);
}

TEST(GameKeysLayout, EncodesEveryFieldAtItsOffsetAndDecodesItBack) {
  const GameKeys ann = keys_of("Ann", date(2025, 9, 13), 187, {5, 0, 10});
  // Each direction is held against the hand-made bytes, since a round trip alone would pass if
  // encoder and decoder shared a wrong offset.
  const auto encoded = records::encode_game_keys(ann);
  EXPECT_EQ(Bytes(encoded.begin(), encoded.end()), ann_record());
  EXPECT_EQ(records::decode_game_keys(ann_record().data()), ann);
}

TEST(GameKeysLayout, TheLongestGameAndAnOddCountSurviveTheRoundTrip) {
  // An odd count leaves half of its last move byte unused: 519 moves fill 259 bytes and the low
  // half of the next.
  for (const std::size_t count :
       {std::size_t{0}, std::size_t{1}, std::size_t{519}, records::kMaxGameMoves}) {
    SCOPED_TRACE(count);
    std::vector<int8_t> moves(count);
    // Steps of 7 modulo 11 run through 0, 7, 3, 10, 6 and on to every value up to 10. As 11 is
    // odd, each value lands in both halves of a byte in the long games.
    for (std::size_t i = 0; i < count; ++i) moves[i] = static_cast<int8_t>((i * 7) % 11);
    const GameKeys keys = keys_of(std::string(40, 'n'), date(2026, 2, 28), 300, moves);
    EXPECT_EQ(records::decode_game_keys(records::encode_game_keys(keys).data()), keys);
  }
}

TEST(GameKeysLayout, RecordsThatAreNotSoundAreRefused) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    // False keeps the old checksum, so the mismatch gets the record refused; true makes the
    // checksum fit the damage, leaving only the check of the field itself to refuse it.
    bool fix_checksum;
  };
  // Byte 70 would hold moves 9 and 10, which Ann's game of three lacks, so unused bytes are
  // covered too. The count 0x0209 is 521, and 0x0B makes the first move 11.
  const Case cases[] = {
      {"a damaged byte", [](Bytes& b) { b[70] ^= 0x40; }, false},
      {"another tag", [](Bytes& b) { b[3] = '2'; }, true},
      {"a name length above 40", [](Bytes& b) { b[4] = 41; }, true},
      {"more moves than a game has", [](Bytes& b) { b[64] = 0x09, b[65] = 0x02; }, true},
      {"a move that is no pin", [](Bytes& b) { b[66] = 0x0B; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = ann_record();
    c.damage(bytes);
    if (c.fix_checksum) {
      const uint32_t sum = records::crc32(bytes.data(), 332);
      for (int i = 0; i < 4; ++i) bytes[332 + i] = static_cast<uint8_t>(sum >> (8 * i));
    }
    EXPECT_EQ(records::decode_game_keys(bytes.data()), std::nullopt);
  }
}

TEST(GameKeysLayout, OnlyPinsAndMissesWithinOneGameCanBeStored) {
  // A full-length game of tens passes and one move more does not; a value of 11 or -1 is refused
  // even in a very short game.
  EXPECT_TRUE(records::storable_moves(std::vector<int8_t>(records::kMaxGameMoves, 10)));
  EXPECT_FALSE(records::storable_moves(std::vector<int8_t>(records::kMaxGameMoves + 1, 1)));
  EXPECT_FALSE(records::storable_moves(std::vector<int8_t>{1, 11}));
  EXPECT_FALSE(records::storable_moves(std::vector<int8_t>{-1}));
}

using GameKeysFile = RecordsTest;

std::filesystem::path keys_path(const TempDir& dir) { return dir / records::kGameKeysName; }

TEST_F(GameKeysFile, EachGameIsFoundByItsNameAndCalendarDay) {
  // With no keys file yet, the lookup answers nullopt rather than throwing.
  EXPECT_EQ(records::find_game_keys(dir_.path(), "Ann", date(2025, 9, 13)), std::nullopt);
  const GameKeys ann = keys_of("Ann", date(2025, 9, 13), 187, {5, 0, 10});
  const GameKeys bob = keys_of("Bob", date(2025, 9, 13), 90, {1, 2});
  const GameKeys ann_later = keys_of("Ann", date(2025, 9, 14), 150, {3});
  for (const GameKeys& keys : {ann, bob, ann_later}) records::append_game_keys(dir_.path(), keys);
  EXPECT_EQ(read_bytes(keys_path(dir_)).size(), 3 * kSize);
  // Only the whole day counts, so a lookup at three quarters of the day finds the game stored at
  // its start. Names must match in letter case.
  EXPECT_EQ(records::find_game_keys(dir_.path(), "Ann", date(2025, 9, 13) + 0.75), ann);
  EXPECT_EQ(records::find_game_keys(dir_.path(), "Bob", date(2025, 9, 13)), bob);
  EXPECT_EQ(records::find_game_keys(dir_.path(), "Ann", date(2025, 9, 14)), ann_later);
  EXPECT_EQ(records::find_game_keys(dir_.path(), "ann", date(2025, 9, 13)), std::nullopt);
  EXPECT_EQ(records::find_game_keys(dir_.path(), "Bob", date(2025, 9, 14)), std::nullopt);
}

TEST_F(GameKeysFile, TheLastSoundRecordOfAGameIsFoundWhereverItLies) {
  // More records than one read takes, so the search crosses from block to block.
  Bytes many;
  const auto add = [&many](const GameKeys& keys) {
    const auto record = records::encode_game_keys(keys);
    many.insert(many.end(), record.begin(), record.end());
  };
  add(keys_of("First", date(2025, 9, 1), 1, {1}));
  // Scores wrap at 300: P588 gets 588 % 300 = 288, which the lookup below expects.
  for (int i = 0; i < 1100; ++i)
    add(keys_of("P" + std::to_string(i), date(2025, 9, 2), i % 300, {2}));
  write_bytes(keys_path(dir_), many);
  const GameKeys older = keys_of("Ann", date(2025, 9, 3), 100, {5});
  const GameKeys newer = keys_of("Ann", date(2025, 9, 3), 100, {5, 0});
  records::append_game_keys(dir_.path(), older);
  // An append does not refuse a name and day already in the file; both records stay, and the
  // lookup takes the later one.
  records::append_game_keys(dir_.path(), newer);
  EXPECT_EQ(records::find_game_keys(dir_.path(), "Ann", date(2025, 9, 3)), newer);
  EXPECT_EQ(records::find_game_keys(dir_.path(), "First", date(2025, 9, 1))->Score, 1);
  EXPECT_EQ(records::find_game_keys(dir_.path(), "P588", date(2025, 9, 2))->Score, 288);

  Bytes bytes = read_bytes(keys_path(dir_));
  // The last record begins at size - kSize, and its byte 70 lies past its two moves, so only the
  // checksum gives the damage away.
  bytes[bytes.size() - kSize + 70] ^= 0x01;  // the newer record is damaged: the older one counts
  write_bytes(keys_path(dir_), bytes);
  EXPECT_EQ(records::find_game_keys(dir_.path(), "Ann", date(2025, 9, 3)), older);
}

TEST_F(GameKeysFile, ATornTailIsSkippedAndTheNextAppendGoesOverIt) {
  const GameKeys ann = keys_of("Ann", date(2025, 9, 13), 187, {5, 0, 10});
  records::append_game_keys(dir_.path(), ann);
  Bytes bytes = read_bytes(keys_path(dir_));
  const Bytes another = ann_record();
  // A hundred bytes of a second record stand for an append cut short; the length is then no
  // multiple of kSize.
  bytes.insert(bytes.end(), another.begin(), another.begin() + 100);
  write_bytes(keys_path(dir_), bytes);
  EXPECT_EQ(records::find_game_keys(dir_.path(), "Ann", date(2025, 9, 13)), ann);

  const GameKeys cy = keys_of("Cy", date(2025, 9, 13), 120, {7, 7, 0});
  records::append_game_keys(dir_.path(), cy);
  // Cy's record starts at offset kSize, over the torn bytes. Put after them, it would be out of
  // step with the fixed record size.
  EXPECT_EQ(read_bytes(keys_path(dir_)).size(), 2 * kSize);
  EXPECT_EQ(records::find_game_keys(dir_.path(), "Ann", date(2025, 9, 13)), ann);
  EXPECT_EQ(records::find_game_keys(dir_.path(), "Cy", date(2025, 9, 13)), cy);
}

TEST_F(GameKeysFile, ADamagedRecordLosesOnlyItsOwnGame) {
  const GameKeys ann = keys_of("Ann", date(2025, 9, 13), 187, {5, 0, 10});
  const GameKeys bob = keys_of("Bob", date(2025, 9, 13), 90, {1, 2});
  records::append_game_keys(dir_.path(), ann);
  records::append_game_keys(dir_.path(), bob);
  Bytes bytes = read_bytes(keys_path(dir_));
  bytes[66] ^= 0x01;  // one of Ann's moves
  write_bytes(keys_path(dir_), bytes);
  EXPECT_EQ(records::find_game_keys(dir_.path(), "Ann", date(2025, 9, 13)), std::nullopt);
  // Bob's record is still found because its place follows from the fixed record size, not from
  // anything in the damaged one.
  EXPECT_EQ(records::find_game_keys(dir_.path(), "Bob", date(2025, 9, 13)), bob);
}

TEST_F(GameKeysFile, ASavedGameKeepsItsKeysOnceAndTheLogIsWhatItWasWithoutThem) {
  const GameKeys ann = keys_of("Ann", date(2025, 9, 13), 187, {5, 0, 10});
  const records::SavedWithKeys first = records::record_game_with_keys(tracker_, ann);
  EXPECT_TRUE(first.saved);
  EXPECT_EQ(first.keys_error, "");
  EXPECT_EQ(read_bytes(log_path()), raw_play_record("Ann", date(2025, 9, 13), 187, 10));

  // The second game of Ann's day is refused, and its keys must not be written either: lookups
  // prefer the later record, so a stray one would hide the moves of the game that counted.
  const records::SavedWithKeys again =
      records::record_game_with_keys(tracker_, keys_of("Ann", date(2025, 9, 13), 20, {1}));
  EXPECT_FALSE(again.saved);
  EXPECT_EQ(read_bytes(keys_path(dir_)).size(), kSize);
  EXPECT_EQ(records::find_game_keys(dir_.path(), "Ann", date(2025, 9, 13)), ann);
}

TEST_F(GameKeysFile, KeysThatCannotBeKeptLoseOnlyTheReplay) {
  std::filesystem::create_directory(keys_path(dir_));  // nothing can be written at the name
  const records::SavedWithKeys saved =
      records::record_game_with_keys(tracker_, keys_of("Ann", date(2025, 9, 13), 187, {5}));
  EXPECT_TRUE(saved.saved);
  // The failure comes back in the result, naming the file, instead of being thrown, so the caller
  // learns of it while the score stands.
  EXPECT_NE(saved.keys_error.find(records::kGameKeysName), std::string::npos);
  EXPECT_TRUE(tracker_.HasPlayed("Ann", date(2025, 9, 13)));
  records::TAllTimeRecords all_time;
  tracker_.LoadRecords(all_time);
  EXPECT_EQ(all_time.BestDays[0].Score, 187);

  // The directory has to go first, or the next failure would not show that the number of moves was
  // the cause.
  std::filesystem::remove(keys_path(dir_));
  const std::vector<int8_t> too_many(records::kMaxGameMoves + 1, 1);
  const records::SavedWithKeys long_game =
      records::record_game_with_keys(tracker_, keys_of("Bob", date(2025, 9, 13), 90, too_many));
  EXPECT_TRUE(long_game.saved);
  EXPECT_NE(long_game.keys_error, "");
  EXPECT_FALSE(std::filesystem::exists(keys_path(dir_)));
}

TEST_F(GameKeysFile, NodesSavingAtOnceEachKeepOneWholeRecord) {
  constexpr int kNodes = 5;
  constexpr int kGames = 8;
  std::vector<pid_t> children;
  for (int node = 0; node < kNodes; ++node) {
    // Checks made in the child process would not reach the parent's test result, so the child
    // counts its failures and returns the outcome.
    children.push_back(start_child([&, node] {
      records::TDailyTracker tracker([] { return date(2025, 9, 25); }, dir_.path());
      int failures = 0;
      for (int game = 0; game < kGames; ++game) {
        // Score and move count both follow from node and game, so a mixed-up record shows: node 4,
        // game 7 has score 47 and 207 moves.
        const std::vector<int8_t> moves(static_cast<std::size_t>(node * 50 + game), 3);
        const auto result = records::record_game_with_keys(
            tracker, keys_of("Node" + std::to_string(node), date(2025, 9, 1 + game),
                             node * 10 + game, moves));
        if (!result.saved || !result.keys_error.empty()) ++failures;
      }
      return failures == 0;
    }));
  }
  // The children must have ended before the file is measured; 5 nodes by 8 games make 40 records.
  for (const pid_t pid : children) EXPECT_TRUE(child_succeeded(pid));
  EXPECT_EQ(read_bytes(keys_path(dir_)).size(), std::size_t{kNodes * kGames} * kSize);
  for (int node = 0; node < kNodes; ++node) {
    for (int game = 0; game < kGames; ++game) {
      const auto keys = records::find_game_keys(dir_.path(), "Node" + std::to_string(node),
                                                date(2025, 9, 1 + game));
      // ASSERT rather than EXPECT, because the lines after it dereference the result.
      ASSERT_TRUE(keys.has_value()) << node << " " << game;
      EXPECT_EQ(keys->Score, node * 10 + game);
      EXPECT_EQ(keys->Moves.size(), static_cast<std::size_t>(node * 50 + game));
    }
  }
}

}  // namespace
}  // namespace records_test
