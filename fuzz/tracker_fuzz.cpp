// A tracker over a directory whose play log and records file hold the fuzzer's bytes: damaged
// records, names of any bytes, dates that are no date (NaN, huge), scores near the 32-bit limits,
// a torn tail, a short or overlong records file. Every question is answered without a crash, the
// one-pass month answers agree with the per-day ones, a new game lands as one whole record right
// after the last whole one, and the records file is always exactly 1200 bytes.
//
// Input: a layout byte (bits 0-1: log only, records file only, both split at the next byte
// times 8, or log with no records file), a score for the new game, then the file bytes.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/calendar_date.h"
#include "fuzz/fuzz_support.h"
#include "records/dailyplay.h"
#include "records/standings_capacity.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_all(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The month and the names to ask about: those of the log's first whole record when it has a
// real date, else September 2025 and "Ann".
struct Question {
  std::string name = "Ann";
  int month = 9;
  int year = 2025;
};

Question question_from(const std::string& log) {
  Question q;
  if (log.size() < records::kPlayRecordSize) return q;
  const auto first = records::decode_play_record(reinterpret_cast<const uint8_t*>(log.data()));
  q.name = first.PlayerName;
  const engine::Ymd ymd = engine::decode_date(first.PlayDate);
  if (ymd.year != 0) {
    q.month = ymd.month;
    q.year = ymd.year;
  }
  return q;
}

void check_month(const records::TDailyTracker& tracker, const Question& q) {
  const auto played = tracker.played_days_of_month(q.name, q.month, q.year);
  const auto winners = tracker.daily_winners_of_month(q.month, q.year);
  for (int day = 1; day <= engine::days_in_month(q.year, q.month); ++day) {
    const engine::CalendarDate date = engine::encode_date(q.year, q.month, day);
    FUZZ_CHECK(played[day] == tracker.HasPlayed(q.name, date));
    int32_t score = -1;
    const std::string text = tracker.GetDailyWinner(date, score);
    FUZZ_CHECK(winners[day].Text == text && winners[day].Score == score);
    const auto results = tracker.day_results(date, 5);
    FUZZ_CHECK(results.size() <= 5);
    if (results.empty()) FUZZ_CHECK(text == "Nobody" && score == 0);
    if (played[day]) FUZZ_CHECK(!results.empty());
  }
  std::vector<records::TStandingEntry> entries(records::kStandingsCapacity);
  int32_t count = -1;
  tracker.GetMonthlyStandings(q.month, q.year, entries, count);
  FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) <= records::kStandingsCapacity);
  for (int32_t i = 0; i < count; ++i) {
    const auto& entry = entries[static_cast<std::size_t>(i)];
    FUZZ_CHECK(entry.Name.size() <= records::kNameMax);
    FUZZ_CHECK(entry.Days >= 1);
    FUZZ_CHECK(entry.Total == tracker.GetMonthTotal(entry.Name, q.month, q.year));
    if (i > 0) FUZZ_CHECK(entries[static_cast<std::size_t>(i - 1)].Total >= entry.Total);
  }
  for (std::size_t i = static_cast<std::size_t>(count); i < entries.size(); ++i) {
    FUZZ_CHECK(entries[i] == records::TStandingEntry{});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::ByteReader in(data, size);
  const uint8_t layout = in.byte();
  const std::size_t split = std::size_t{in.byte()} * 8;
  const auto score = static_cast<int32_t>(static_cast<int8_t>(in.byte())) * 3;
  const std::string_view bytes = in.rest();

  const fs::path dir = fuzz::scratch_directory() / "tracker";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path log_path = dir / records::kPlayLogName;
  const fs::path records_path = dir / records::kRecordsName;
  switch (layout & 3) {
    case 0:
      write_all(log_path, bytes);
      write_all(records_path, std::string(records::kRecordsFileSize, '\0'));
      break;
    case 1:
      write_all(records_path, bytes);
      break;
    case 2:
      write_all(records_path, bytes.substr(0, split));
      write_all(log_path, bytes.substr(std::min(split, bytes.size())));
      break;
    default:
      write_all(log_path, bytes);
      break;
  }

  const engine::CalendarDate today = engine::encode_date(2025, 9, 25);
  records::TDailyTracker tracker([today] { return today; }, dir);
  const std::string log_before = read_all(log_path);
  const Question q = question_from(log_before);

  records::TAllTimeRecords loaded;
  tracker.LoadRecords(loaded);
  check_month(tracker, q);
  int32_t total = 0;
  int32_t games = -1;
  tracker.GetLifetimeTotals(q.name, total, games);
  FUZZ_CHECK(games >= 0 && static_cast<std::size_t>(games) <= log_before.size() / 64);

  // A new game: appended over any torn tail, every earlier whole record left as it was.
  const std::size_t whole = log_before.size() / records::kPlayRecordSize * records::kPlayRecordSize;
  const engine::CalendarDate played = engine::encode_date(q.year, q.month, 1);
  // One game per name and date: a second one is refused and the log left exactly as it was.
  const bool already_played = tracker.HasPlayed(q.name, played);
  const bool saved = tracker.record_game(q.name, score, played, 10);
  const std::string log_after = read_all(log_path);
  FUZZ_CHECK(saved == !already_played);
  if (saved) {
    FUZZ_CHECK(log_after.size() == whole + records::kPlayRecordSize);
    FUZZ_CHECK(log_after.compare(0, whole, log_before, 0, whole) == 0);
    const auto added =
        records::decode_play_record(reinterpret_cast<const uint8_t*>(log_after.data() + whole));
    FUZZ_CHECK(added.PlayerName == q.name && added.Score == score && added.LastFrame == 10);
    FUZZ_CHECK(read_all(records_path).size() == records::kRecordsFileSize);
  } else {
    FUZZ_CHECK(log_after == log_before);
  }
  FUZZ_CHECK(tracker.HasPlayed(q.name, played));

  // A rebuild gives the same file however often it runs.
  tracker.RebuildRecords();
  const std::string rebuilt = read_all(records_path);
  FUZZ_CHECK(rebuilt.size() == records::kRecordsFileSize);
  tracker.RebuildRecords();
  FUZZ_CHECK(read_all(records_path) == rebuilt);
  check_month(tracker, q);
  return 0;
}
