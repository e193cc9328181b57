#include "records/dailyplay.h"

#include <fcntl.h>

#include <utility>

#include "records/byte_order.h"
#include "records/play_log.h"

namespace records {

std::filesystem::path play_log_path(const TDailyTracker& tracker) {
  return tracker.dir() / tracker.FileName;
}

FileHandle open_log_for_reading(const TDailyTracker& tracker) {
  return open_file(play_log_path(tracker), O_RDONLY, true);
}

FileHandle open_log_for_writing(const TDailyTracker& tracker) {
  return open_file(play_log_path(tracker), O_RDWR | O_CREAT, false);
}

void append_play_record(const FileHandle& log, const TPlayRecord& record) {
  const uint64_t count = file_size(log) / kPlayRecordSize;
  const auto bytes = encode_play_record(record);
  write_at_durably(log, bytes, count * kPlayRecordSize);
}

TDailyTracker::TDailyTracker(TodayFn today, std::filesystem::path dir)
    : today_(std::move(today)), dir_(std::move(dir)) {}

void TDailyTracker::RecordPlay(std::string_view name, int32_t score, CalendarDate date,
                               int32_t last_frame) {
  const FileHandle log = open_log_for_writing(*this);
  lock_whole_file(log, true);
  append_play_record(log, TPlayRecord{std::string(cut_name(name)), date, score, last_frame});
}

bool TDailyTracker::HasPlayed(std::string_view name, CalendarDate date) const {
  const FileHandle log = open_log_for_reading(*this);
  if (!log.is_open()) return false;
  const std::string_view wanted = cut_name(name);
  const engine::Ymd day = engine::DecodeDate(date);
  bool found = false;
  scan_play_log(log, [&](const PlayView& record) {
    found = record.Name == wanted && same_day(engine::DecodeDate(record.PlayDate), day);
    return !found;
  });
  return found;
}

int32_t TDailyTracker::GetMonthTotal(std::string_view name, int month, int year) const {
  const FileHandle log = open_log_for_reading(*this);
  if (!log.is_open()) return 0;
  const std::string_view wanted = cut_name(name);
  int32_t total = 0;
  scan_play_log(log, [&](const PlayView& record) {
    if (record.Name == wanted && in_month(engine::DecodeDate(record.PlayDate), month, year)) {
      total = wrap_add(total, record.Score);
    }
    return true;
  });
  return total;
}

void TDailyTracker::GetLifetimeTotals(std::string_view name, int32_t& total, int32_t& games) const {
  total = 0;
  games = 0;
  const FileHandle log = open_log_for_reading(*this);
  if (!log.is_open()) return;
  const std::string_view wanted = cut_name(name);
  int32_t sum = 0;
  int32_t count = 0;
  scan_play_log(log, [&](const PlayView& record) {
    if (record.Name == wanted) {
      sum = wrap_add(sum, record.Score);
      count = wrap_add(count, 1);
    }
    return true;
  });
  total = sum;
  games = count;
}

std::string TDailyTracker::DateKey(CalendarDate date) { return engine::FormatMmDdYyyy(date); }

}  // namespace records
