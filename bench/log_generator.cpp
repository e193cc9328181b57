/*
 * Builds a synthetic play log in memory, then writes it to disk in one go. A shape fixes the size,
 * span and seed; a single generator seeded from it feeds the names, the days and then each game's
 * details, so adding or reordering a draw changes everything after it. Names come first because a
 * player is afterwards just an index into that list, and the same index sets how often the player
 * appears. Records follow the order of the days played, while the date stored in one may lie
 * earlier or later in that month.
 */
#include "bench/log_generator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <unordered_set>

#include "records/record_codec.h"

namespace bench {
namespace {

constexpr const char* kFirst[] = {"Ann",  "Bob",    "Cy",    "Dee",   "Ed",      "Flo",   "Gus",
                                  "Hal",  "Ivy",    "Jo",    "Kit",   "Lou",     "Max",   "Ned",
                                  "Olga", "Pip",    "Quinn", "Rosa",  "Sam",     "Tess",  "Uma",
                                  "Vic",  "Wanda",  "Xena",  "Yuri",  "Zed",     "Marta", "Bertil",
                                  "Ines", "Ottmar", "Leni",  "Giles", "Philippa"};
constexpr const char* kLast[] = {"Baker",  "Quillmore", "Strike",   "Spare", "Pinsetter",
                                 "Gutter", "Tenpin",    "Kegler",   "Lane",  "Hook",
                                 "Frame",  "Turkey",    "Split",    "Alley", "Roll",
                                 "Bowler", "Oil",       "Approach", "Sweep", "Deck"};

// One roll from 0 to 99 picks the form: below 3 a 40-character name, below 60 first and last name,
// below 80 the first name with k attached, otherwise an underscore and k. With k = 12 the last two
// give Ann12 and Ann_12.
std::string make_name(int k, std::mt19937& gen) {
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); };
  const int kinds = pick(100);
  std::string name = kFirst[pick(std::size(kFirst))];
  if (kinds < 3) {
    // The longest names a field holds: exactly 40 characters.
    name += " " + std::string(kLast[pick(std::size(kLast))]) + " of the " +
            kLast[pick(std::size(kLast))] + " Lanes";
    while (name.size() < 40) name += ' ' + std::string(kFirst[pick(std::size(kFirst))]);
    name.resize(40);
  } else if (kinds < 60) {
    name += " " + std::string(kLast[pick(std::size(kLast))]);
  } else if (kinds < 80) {
    name += std::to_string(k);
  }
  return name + (kinds >= 80 ? "_" + std::to_string(k) : "");
}

// Unique names, with an occasional second player whose name differs only in letter case.
std::vector<std::string> make_names(int players, std::mt19937& gen) {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  while (static_cast<int>(names.size()) < players) {
    std::string name = make_name(static_cast<int>(names.size()), gen);
    // At sizes 36, 73, 110 and so on, an upper-case copy of the name halfway down the list is
    // tried (entry 18 at size 36); if it is already taken, the fresh name stays.
    if (names.size() % 37 == 36) {
      std::string upper = names[names.size() / 2];
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (!seen.count(upper)) name = upper;
    }
    if (name.size() > 40) name.resize(40);
    // A duplicate is dropped and drawn again with the same k, since the size has not grown.
    if (seen.insert(name).second) names.push_back(name);
  }
  return names;
}

void put_record(uint8_t* out, const std::string& name, double date, int32_t score,
                int32_t last_frame) {
  // Clears the gap between the name's end and the date at offset 48; the 40-character cap in
  // make_names keeps the text clear of that field.
  std::memset(out, 0, records::kPlayRecordSize);
  out[0] = static_cast<uint8_t>(name.size());
  std::memcpy(out + 1, name.data(), name.size());
  const auto bits = std::bit_cast<uint64_t>(date);
  for (int i = 0; i < 8; ++i) out[48 + i] = static_cast<uint8_t>(bits >> (8 * i));
  // Low byte first, whatever the host's byte order: a score of 300 (0x012C) is stored as 2C 01 00
  // 00.
  for (int i = 0; i < 4; ++i)
    out[56 + i] = static_cast<uint8_t>(static_cast<uint32_t>(score) >> (8 * i));
  for (int i = 0; i < 4; ++i) {
    out[60 + i] = static_cast<uint8_t>(static_cast<uint32_t>(last_frame) >> (8 * i));
  }
}

}  // namespace

LogShape shape_for(std::size_t records) {
  LogShape shape;
  shape.records = records;
  shape.last_day = engine::encode_date(2025, 9, 20);
  if (records <= 10'000) {
    shape.players = 300, shape.years = 2;
  } else if (records <= 100'000) {
    shape.players = 1'000, shape.years = 8;
  } else {
    shape.players = 3'000, shape.years = 20;
  }
  // Derived from the count alone, so repeated runs of one size share a seed: 10,000 records give
  // 10,017.
  shape.seed = static_cast<uint32_t>(records % 1'000'003) + 17;
  return shape;
}

GeneratedLog write_log(const std::filesystem::path& path, const LogShape& shape) {
  std::mt19937 gen(shape.seed);
  GeneratedLog log;
  log.shape = shape;
  log.names = make_names(shape.players, gen);

  // Zipf-like activity: the k-th most active player plays about 1/k as often as the first.
  std::vector<double> weights;
  for (int k = 0; k < shape.players; ++k) weights.push_back(1.0 / std::pow(k + 1.0, 1.07));
  std::discrete_distribution<int> who(weights.begin(), weights.end());

  // Games spread over the days of the span, in the order they were played.
  const int days = shape.years * 365;
  // The + 1 makes the span include last_day: 2 years are 730 days, starting 729 days before it.
  const auto first_day = static_cast<int64_t>(shape.last_day) - days + 1;
  std::uniform_int_distribution<int> any_day(0, days - 1);
  std::vector<int> played_on(shape.records);
  for (int& d : played_on) d = any_day(gen);
  std::sort(played_on.begin(), played_on.end());

  std::normal_distribution<double> score_of(150.0, 45.0);
  std::uniform_int_distribution<int> percent(0, 99);
  std::unordered_set<uint64_t> taken;  // (player, date) pairs: each date is played once
  std::vector<uint8_t> bytes(shape.records * records::kPlayRecordSize);
  for (std::size_t i = 0; i < shape.records; ++i) {
    const int64_t day = first_day + played_on[i];
    const engine::Ymd ymd = engine::decode_date(static_cast<double>(day));
    const int month_days = engine::days_in_month(ymd.year, ymd.month);
    int64_t play = day;
    const int roll = percent(gen);
    // Both shifts stay within the month: from the 15th a catch-up lands on the 1st to the 14th.
    if (roll < 8 && ymd.day > 1) {
      play = day - std::uniform_int_distribution<int>(1, ymd.day - 1)(gen);  // catch-up
    } else if (roll < 12 && ymd.day > 20 && ymd.day < month_days) {
      play = day + std::uniform_int_distribution<int>(1, month_days - ymd.day)(gen);  // ahead
    }
    int player = who(gen);
    // Redraws are capped at 20 to bound the loop; after that the last player drawn is used
    // unchecked.
    for (int tries = 0; tries < 20; ++tries) {
      if (taken.insert(static_cast<uint64_t>(player) << 32 | static_cast<uint32_t>(play)).second) {
        break;
      }
      player = who(gen);
    }
    const bool ended_early = percent(gen) < 5;
    const int32_t score = static_cast<int32_t>(
        std::clamp(std::lround(score_of(gen) * (ended_early ? 0.4 : 1.0)), 0L, 300L));
    const int32_t last_frame = ended_early ? std::uniform_int_distribution<int>(1, 9)(gen) : 10;
    put_record(&bytes[i * records::kPlayRecordSize], log.names[static_cast<std::size_t>(player)],
               static_cast<double>(play), score, last_frame);
  }

  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) throw std::runtime_error("cannot create " + path.string());
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose runs first in the test, so the file is closed even after a short write, and errors
  // flushing buffered data are caught too.
  if (std::fclose(out) != 0 || !written) throw std::runtime_error("cannot write " + path.string());
  log.bytes = bytes.size();
  return log;
}

}  // namespace bench
