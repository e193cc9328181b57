/*
 * Turns play-log records and the all-time records file into byte images of fixed size and back,
 * placing each field at its offset from the header. Encoder and decoder name the same fields at
 * the same offsets, so a change to one needs the same change in the other. The decoders take a
 * bare pointer and check no length, so the caller must supply the full size.
 */
#include "records/record_codec.h"

#include "records/byte_order.h"

namespace records {

std::array<uint8_t, kPlayRecordSize> encode_play_record(const TPlayRecord& record) {
  std::array<uint8_t, kPlayRecordSize> bytes{};
  put_name(&bytes[kPlayNameAt], record.PlayerName);
  put_f64_le(&bytes[kPlayDateAt], record.PlayDate);
  put_i32_le(&bytes[kPlayScoreAt], record.Score);
  put_i32_le(&bytes[kPlayLastFrameAt], record.LastFrame);
  return bytes;
}

PlayView view_play_record(const uint8_t* bytes) {
  return PlayView{get_name_view(bytes + kPlayNameAt), get_f64_le(bytes + kPlayDateAt),
                  get_i32_le(bytes + kPlayScoreAt), get_i32_le(bytes + kPlayLastFrameAt)};
}

TPlayRecord decode_play_record(const uint8_t* bytes) {
  const PlayView view = view_play_record(bytes);
  // The name is copied out of the view here, so the result outlives the buffer.
  return TPlayRecord{std::string(view.Name), view.PlayDate, view.Score, view.LastFrame};
}

std::array<uint8_t, kRecordsFileSize> encode_all_time_records(const TAllTimeRecords& records) {
  std::array<uint8_t, kRecordsFileSize> bytes{};
  for (std::size_t k = 0; k < records.BestDays.size(); ++k) {
    // Entry 2 starts at byte 112, with its score at 156 and its date at 160, and ends at 168,
    // where the month names begin.
    uint8_t* entry = &bytes[kBestDaysAt + kBestDaySize * k];
    put_name(entry, records.BestDays[k].Name);
    put_i32_le(entry + kBestDayScoreAt, records.BestDays[k].Score);
    put_f64_le(entry + kBestDayDateAt, records.BestDays[k].Date);
  }
  // These tables are stored column by column, not entry by entry: for k = 3 the month total lies
  // at 580 + 12 = 592 and its date at 624 + 24 = 648.
  for (std::size_t k = 0; k < 10; ++k) {
    put_name(&bytes[kMonthNamesAt + kNameFieldSize * k], records.MonthNames[k]);
    put_i32_le(&bytes[kMonthTotalsAt + 4 * k], records.MonthTotals[k]);
    put_f64_le(&bytes[kMonthDatesAt + 8 * k], records.MonthDates[k]);
    put_name(&bytes[kLifeNamesAt + kNameFieldSize * k], records.LifeNames[k]);
    put_i32_le(&bytes[kLifeTotalsAt + 4 * k], records.LifeTotals[k]);
    put_i32_le(&bytes[kLifeGamesAt + 4 * k], records.LifeGames[k]);
  }
  return bytes;
}

TAllTimeRecords decode_all_time_records(const uint8_t* bytes) {
  TAllTimeRecords records;
  for (std::size_t k = 0; k < records.BestDays.size(); ++k) {
    const uint8_t* entry = bytes + kBestDaysAt + kBestDaySize * k;
    records.BestDays[k] = TBestDay{get_name(entry), get_i32_le(entry + kBestDayScoreAt),
                                   get_f64_le(entry + kBestDayDateAt)};
  }
  for (std::size_t k = 0; k < 10; ++k) {
    records.MonthNames[k] = get_name(bytes + kMonthNamesAt + kNameFieldSize * k);
    records.MonthTotals[k] = get_i32_le(bytes + kMonthTotalsAt + 4 * k);
    records.MonthDates[k] = get_f64_le(bytes + kMonthDatesAt + 8 * k);
    records.LifeNames[k] = get_name(bytes + kLifeNamesAt + kNameFieldSize * k);
    records.LifeTotals[k] = get_i32_le(bytes + kLifeTotalsAt + 4 * k);
    records.LifeGames[k] = get_i32_le(bytes + kLifeGamesAt + 4 * k);
  }
  return records;
}

namespace {

bool is_sound_name(const uint8_t* field) {
  const std::size_t length = field[0];
  // Checked before the loop, so that the last byte read is at most field[40]. Bytes after the name
  // are not looked at.
  if (length > kNameMax) return false;
  for (std::size_t i = 1; i <= length; ++i) {
    if (field[i] < 0x20 || field[i] == 0x7F) return false;
  }
  return true;
}

}  // namespace

bool is_sound_records_file(std::span<const uint8_t> bytes) {
  // The size comes first because the fixed offsets below are read without further bounds checks.
  if (bytes.size() != kRecordsFileSize) return false;
  for (std::size_t k = 0; k < 3; ++k) {
    if (!is_sound_name(bytes.data() + kBestDaysAt + kBestDaySize * k)) return false;
  }
  for (std::size_t k = 0; k < 10; ++k) {
    if (!is_sound_name(bytes.data() + kMonthNamesAt + kNameFieldSize * k)) return false;
    if (!is_sound_name(bytes.data() + kLifeNamesAt + kNameFieldSize * k)) return false;
  }
  return true;
}

}  // namespace records
