// Byte layouts of the play-log record and the records file, checked against hand-built bytes.
#include <gtest/gtest.h>

#include "records/record_codec.h"
#include "tests/records/records_fixture.h"

namespace records_test {
namespace {

using records::TAllTimeRecords;
using records::TPlayRecord;

// The whole 64-byte array is compared, so a stray byte in bytes 4 to 47, the unused name space and
// the padding, fails the test just as a misplaced field would.
TEST(PlayRecordLayout, EncodesEveryFieldAtItsOffsetWithZeroPadding) {
  const TPlayRecord record{"Ann", date(2025, 9, 13), 187, 10};
  const auto bytes = records::encode_play_record(record);
  Bytes expected(64, 0);
  expected[0] = 3;
  expected[1] = 'A';
  expected[2] = 'n';
  expected[3] = 'n';
  // 13 September 2025 is day 45913 = 0x40E66B2000000000 as a double.
  const uint8_t when[8] = {0x00, 0x00, 0x00, 0x00, 0x20, 0x6B, 0xE6, 0x40};
  // The double is stored least significant byte first, so the 0x40 that begins the hex value ends
  // up last, at byte 55, right before Score.
  std::memcpy(&expected[48], when, 8);
  expected[56] = 187;  // Score, little-endian
  expected[60] = 10;   // LastFrame
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);
}

TEST(PlayRecordLayout, DecodesHandBuiltBytesAndIgnoresPaddingAndBytesAfterTheName) {
  // With 0xAA in bytes 3 to 47, a decoder that read past the length byte or relied on zero padding
  // would give a name longer than "Bo".
  Bytes bytes(64, 0xAA);  // garbage everywhere that carries no meaning
  bytes[0] = 2;
  bytes[1] = 'B';
  bytes[2] = 'o';
  const uint8_t when[8] = {0x00, 0x00, 0x00, 0x00, 0x20, 0x6B, 0xE6, 0x40};
  std::memcpy(&bytes[48], when, 8);
  // Little-endian two's complement: the bytes read as 0xFFFFFFFE, which is -2 only if Score is
  // decoded as signed.
  const uint8_t score[4] = {0xFE, 0xFF, 0xFF, 0xFF};  // -2
  std::memcpy(&bytes[56], score, 4);
  const uint8_t frame[4] = {0x07, 0x00, 0x00, 0x00};
  std::memcpy(&bytes[60], frame, 4);

  const TPlayRecord record = records::decode_play_record(bytes.data());
  EXPECT_EQ(record.PlayerName, "Bo");
  EXPECT_EQ(record.PlayDate, date(2025, 9, 13));
  EXPECT_EQ(record.Score, -2);
  EXPECT_EQ(record.LastFrame, 7);
}

TEST(PlayRecordLayout, NamesAreCutToFortyAndALengthByteAboveFortyReadsAsForty) {
  // Five characters over the limit. Copied whole, they would fill bytes 41 to 45, which is why
  // byte 41 is checked below.
  const std::string long_name(45, 'x');
  const auto bytes = records::encode_play_record(TPlayRecord{long_name, 0, 0, 0});
  EXPECT_EQ(bytes[0], 40);
  EXPECT_EQ(bytes[41], 0);  // the first padding byte is not a 41st character

  Bytes damaged(64, 0);
  // A length of 200 reaches beyond the 64-byte record itself, so a decoder must cap it before
  // copying the name.
  damaged[0] = 200;
  // 47 bytes fill 1 to 47 and stop just short of the date at 48. The result must still be 40
  // characters, not 47.
  std::memset(&damaged[1], 'z', 47);  // the name field and the padding after it
  EXPECT_EQ(records::decode_play_record(damaged.data()).PlayerName, std::string(40, 'z'));
}

TEST(PlayRecordLayout, RoundTripsEveryField) {
  // The length of 10 is given explicitly, and the bytes 0x01 and 0xff show that names pass through
  // untranslated. 45913.75 is exact in binary, so the date can be compared with plain equality.
  const TPlayRecord record{std::string("\x01Odd\xff name", 10), 45913.75, INT32_MIN, INT32_MAX};
  const auto bytes = records::encode_play_record(record);
  const TPlayRecord back = records::decode_play_record(bytes.data());
  EXPECT_EQ(back.PlayerName, record.PlayerName);
  EXPECT_EQ(back.PlayDate, record.PlayDate);
  EXPECT_EQ(back.Score, record.Score);
  EXPECT_EQ(back.LastFrame, record.LastFrame);
}

// A records file with something in the first and last place of every table, built by hand.
Bytes hand_built_records_file() {
  // Each BestDays entry takes 56 bytes: name at 0, score at 44, date at 48. The third therefore
  // starts at 2 * 56 = 112, and MonthNames follows at 3 * 56 = 168.
  Bytes bytes(1200, 0);
  poke_name(bytes, 0, "Ann");
  poke_i32(bytes, 44, 300);
  poke_f64(bytes, 48, date(2025, 9, 13));
  poke_name(bytes, 112, "Cy");  // BestDays[3]
  poke_i32(bytes, 112 + 44, 100);
  poke_f64(bytes, 112 + 48, date(2025, 9, 1));
  poke_name(bytes, 168, "Bob");          // MonthNames[1]
  // Names are packed 41 bytes apart, a length byte and 40 characters. The tenth starts at 168 +
  // 369 = 537 and ends at 577, and the totals begin at 580 after two bytes of padding.
  poke_name(bytes, 168 + 41 * 9, "Di");  // MonthNames[10]
  poke_i32(bytes, 580, 900);
  poke_i32(bytes, 580 + 36, 40);
  // The ten totals end at 619, and four bytes of padding bring the doubles to 624, a multiple of
  // 8.
  poke_f64(bytes, 624, date(2025, 9, 1));
  poke_f64(bytes, 624 + 72, date(2024, 2, 1));
  poke_name(bytes, 704, "Ed");  // LifeNames[1]
  poke_name(bytes, 704 + 41 * 9, "Flo");
  poke_i32(bytes, 1116, 5000);
  poke_i32(bytes, 1116 + 36, 7);
  poke_i32(bytes, 1156, 25);
  poke_i32(bytes, 1156 + 36, 1);
  return bytes;
}

// The same content as the hand-built file, in memory. Array indexes count from 0 here, so
// MonthNames[10] in the byte comments is MonthNames[9]. A change to one builder needs the same
// change in the other.
TAllTimeRecords hand_built_records() {
  TAllTimeRecords r;
  r.BestDays[0] = {"Ann", 300, date(2025, 9, 13)};
  r.BestDays[2] = {"Cy", 100, date(2025, 9, 1)};
  r.MonthNames[0] = "Bob";
  r.MonthNames[9] = "Di";
  r.MonthTotals[0] = 900;
  r.MonthTotals[9] = 40;
  r.MonthDates[0] = date(2025, 9, 1);
  r.MonthDates[9] = date(2024, 2, 1);
  r.LifeNames[0] = "Ed";
  r.LifeNames[9] = "Flo";
  r.LifeTotals[0] = 5000;
  r.LifeTotals[9] = 7;
  r.LifeGames[0] = 25;
  r.LifeGames[9] = 1;
  return r;
}

TEST(RecordsFileLayout, DecodesTheDocumentedOffsets) {
  EXPECT_EQ(records::decode_all_time_records(hand_built_records_file().data()),
            hand_built_records());
}

TEST(RecordsFileLayout, EncodesTheDocumentedOffsetsWithZerosElsewhere) {
  const auto bytes = records::encode_all_time_records(hand_built_records());
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), hand_built_records_file());
}

TEST(RecordsFileLayout, DecodingIgnoresPaddingAndCapsLengthBytes) {
  Bytes bytes = hand_built_records_file();
  // These are the gaps between tables: 41-43 before a score, 578-579 and 1114-1115 after the
  // names, and the first and last bytes of the four-byte gaps at 620 and 1196.
  for (std::size_t at : {41u, 42u, 43u, 578u, 579u, 620u, 623u, 1114u, 1115u, 1196u, 1199u}) {
    bytes[at] = 0xEE;
  }
  bytes[10] = 'Z';       // after the three characters of BestDays[1]'s name
  bytes[704 + 41] = 99;  // LifeNames[2] claims 99 characters
  // Fills exactly the 40 characters of the second name, bytes 746 to 785, and leaves the length
  // byte of the third at 786 alone.
  std::memset(&bytes[704 + 42], 'q', 40);
  TAllTimeRecords expected = hand_built_records();
  expected.LifeNames[1] = std::string(40, 'q');
  EXPECT_EQ(records::decode_all_time_records(bytes.data()), expected);
}

}  // namespace
}  // namespace records_test
