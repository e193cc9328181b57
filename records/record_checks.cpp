/*
 * Judges the raw bytes of a play record at two strengths: record_problems gathers phrases for the
 * faults it finds, while cannot_be_a_game stops at the first fault that rules a game out. Both
 * decode fields in place at the codec's offsets, so the caller must supply a whole record. The
 * latest date allowed is passed in, and latest_plausible_date can supply it.
 */
#include "records/record_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "records/byte_order.h"
#include "records/record_codec.h"

namespace records {
namespace {

// These limits are also written out in the message texts below, so the two must change together.
constexpr int kMaxScore = 300;
constexpr int kMaxFrame = 10;

template <class... Args>
std::string format(const char* pattern, Args... args) {
  char buf[128];
  std::snprintf(buf, sizeof buf, pattern, args...);
  return buf;
}

std::vector<std::string> date_problems(double date, engine::CalendarDate latest) {
  if (std::isnan(date)) return {"date is not a number"};
  // Returning here keeps the range tests below to values that decode to a real date.
  if (engine::decode_date(date).year == 0)
    return {"date " + date_text(date) + " is no calendar date"};
  std::vector<std::string> problems;
  if (date != std::trunc(date)) problems.push_back(format("date %.17g is not a whole day", date));
  if (date < engine::encode_date(kEarliestYear, 1, 1)) {
    problems.push_back("date " + date_text(date) + " is before 2000");
  } else if (std::trunc(date) > latest) {
    // The fraction is cut off before comparing, so half a day past latest is reported as not whole
    // but not as too late.
    problems.push_back("date " + date_text(date) + " is later than " + date_text(latest) +
                       " (a month from today)");
  }
  return problems;
}

}  // namespace

engine::CalendarDate latest_plausible_date(engine::CalendarDate today) {
  const engine::Ymd now = engine::decode_date(today);
  if (now.year == 0) return today;
  int year = now.year;
  int month = now.month + 1;
  if (month > 12) {
    month = 1;
    ++year;
  }
  // The day is clamped to the new month's length: 2025-01-31 gives 2025-02-28, while 2024-12-31
  // gives 2025-01-31.
  return engine::encode_date(year, month, std::min(now.day, engine::days_in_month(year, month)));
}

engine::CalendarDate utc_day_of(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  return engine::encode_date(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
}

std::vector<std::string> record_problems(const uint8_t* bytes, engine::CalendarDate latest) {
  std::vector<std::string> problems;
  const unsigned length = bytes[kPlayNameAt];
  if (length > kNameMax) problems.push_back(format("name length byte is %u (at most 40)", length));
  // A bad length says nothing about where the name ends, so its bytes are not judged then.
  for (unsigned i = 0; length <= kNameMax && i < length; ++i) {
    const uint8_t c = bytes[kPlayNameAt + 1 + i];
    // Bytes from 0x80 up pass, and the loop ends at the first control byte, so a garbled name adds
    // one phrase.
    if (c < 0x20 || c == 0x7F) {
      problems.push_back(format("name has a control byte (0x%02x at character %u)",
                                static_cast<unsigned>(c), i + 1));
      break;
    }
  }
  for (std::string& p : date_problems(get_f64_le(bytes + kPlayDateAt), latest)) {
    problems.push_back(std::move(p));
  }
  const int32_t score = get_i32_le(bytes + kPlayScoreAt);
  if (score < 0 || score > kMaxScore) {
    problems.push_back(format("score %d is outside 0 to 300", static_cast<int>(score)));
  }
  const int32_t frame = get_i32_le(bytes + kPlayLastFrameAt);
  if (frame < 1 || frame > kMaxFrame) {
    problems.push_back(format("frame %d is outside 1 to 10", static_cast<int>(frame)));
  }
  return problems;
}

bool cannot_be_a_game(const uint8_t* bytes) {
  const unsigned length = bytes[kPlayNameAt];
  // Tested before the loop, since a length byte of 255 would carry it past the name field and
  // beyond the 64-byte record.
  if (length > kNameMax) return true;
  for (unsigned i = 0; i < length; ++i) {
    const uint8_t c = bytes[kPlayNameAt + 1 + i];
    if (c < 0x20 || c == 0x7F) return true;
  }
  const int32_t score = get_i32_le(bytes + kPlayScoreAt);
  if (score < 0 || score > kMaxScore) return true;
  return engine::decode_date(get_f64_le(bytes + kPlayDateAt)).year == 0;
}

std::string date_text(engine::CalendarDate date) {
  std::string iso = engine::format_yyyy_mm_dd(date);
  if (!iso.empty()) return iso;
  return format("%.17g", date);
}

}  // namespace records
