// Values the league's unit tests build packets and rosters from.
#pragma once

#include <algorithm>
#include <string>

#include "engine/calendar_date.h"
#include "league/league_keys.h"
#include "league/league_roster.h"
#include "records/record_codec.h"
#include "tests/support/files/record_bytes.h"

namespace league_test {

// Board `number` of a roster, at 2:250/NUMBER, named "Board NUMBER".
inline records::RosterEntry roster_entry(int number, const records::PublicKey& key, int uplink) {
  records::RosterEntry entry;
  entry.number = number;
  entry.name = "Board " + std::to_string(number);
  entry.address = "2:250/" + std::to_string(number);
  std::copy(key.begin(), key.end(), entry.public_key.begin());
  entry.uplink = uplink;
  return entry;
}

// A finished game (ten frames), from bytes laid out by hand.
inline records::TPlayRecord game(const char* name, int year, int month, int day, int32_t score) {
  const test_support::Bytes raw =
      test_support::raw_play_record(name, engine::encode_date(year, month, day), score);
  return records::decode_play_record(raw.data());
}

}  // namespace league_test
