// What a 64-byte play record must hold to be a game the door could have written: the one rule
// --verify reports by and --repair sets records aside by, and the rule every game meets that
// enters or leaves a league.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/calendar_date.h"

namespace records {

// Dates a real game can carry: the door began long after 2000, and a caller can only play ahead
// within the current month; a month's slack allows for a node whose clock runs fast.
inline constexpr int kEarliestYear = 2000;
engine::CalendarDate latest_plausible_date(engine::CalendarDate today);  // today + 1 month

// The calendar day, in UTC, of a time in seconds since 1970 (for the commands that run without a
// caller's clock: a day's difference from local time is nothing against a month's slack).
engine::CalendarDate utc_day_of(int64_t seconds);

// What is wrong with one 64-byte play record, one short phrase per fault ("score 301 is outside
// 0 to 300"); empty when the record is sound.
std::vector<std::string> record_problems(const uint8_t* bytes, engine::CalendarDate latest);

// True when the record cannot be a game at all: its name is unreadable (a length byte over 40) or
// holds a control byte, its score is outside 0 to 300, or its date is no calendar date (not a
// number, or beyond the calendar). --repair sets such records aside. Dates that are merely
// implausible (before 2000, far ahead, a time of day) and an odd frame number are kept there:
// they can come from a node with a wrong clock, and the game itself still counts on its board.
bool cannot_be_a_game(const uint8_t* bytes);

// The ISO date when the value is one ("2025-09-13"), else the number itself ("nan", "1e+300").
std::string date_text(engine::CalendarDate date);

}  // namespace records
