#include "league/league_months.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "base/little_endian.h"
#include "engine/calendar_date.h"
#include "records/byte_order.h"

namespace records {
namespace {

namespace fs = std::filesystem;

// The header: the magic, the number of months, the mark of the league log the file was made
// from; then the index, one entry per month (year, month, where its tables start and their
// length, their checksum, the checksum of the month's tally file), and the checksum of header
// and index. Then each month's tables. A reader of one month reads the header, the index and
// that month alone. Every number is a little-endian 32-bit word; a text is its length, then its
// bytes.
constexpr std::string_view kMagic = "PNVLMON2";
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 8 + 2 * kLeagueRecordSize;
constexpr std::size_t kEntrySize = 8 * 4;
constexpr uint32_t kMostMonths = 12 * 10000;
constexpr uint32_t kMostMonthBytes = 1u << 26;

// A month's tally file in kLeagueTallyDir, "YYYY-MM.dat": the magic, year, month, the number of
// days and of players; per day its winner (text, board, score, games) and the games on the best
// score; per player its name, board, total and days played, in the order the tally met them.
constexpr std::string_view kTallyMagic = "PNVLTAL1";
// Far above a tally of 999 boards of 2,000 players (about 50 MB); a larger file is no tally of
// ours, and only this much of it is ever read.
constexpr std::size_t kMostTallyBytes = std::size_t{1} << 27;

using Month = std::pair<int, int>;  // year, month

// What the file holds of a month: its tables, and the checksum of the tally they were made from.
struct StoredMonth {
  LeagueTables tables;
  uint64_t tally_sum = 0;
};
using Months = std::map<Month, StoredMonth>;

// FNV-1a taken a little-endian 64-bit word at a time (the last word padded with zeros), each
// step's high half folded into its low half so that every byte reaches every bit: the checksum
// of a month's tally of megabytes costs a fraction of reading it. Each step is one-to-one, so a
// change to any one word always changes the checksum.
uint64_t checksum(std::span<const uint8_t> bytes) {
  uint64_t hash = 14695981039346656037ull;
  const auto step = [&hash](uint64_t word) {
    hash = (hash ^ word) * 1099511628211ull;
    hash ^= hash >> 32;
  };
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) step(base::get_u64_le(bytes.data() + at));
  if (at < bytes.size()) {
    uint8_t last[8] = {};
    std::memcpy(last, bytes.data() + at, bytes.size() - at);
    step(base::get_u64_le(last));
  }
  return hash;
}

class Writer {
 public:
  void word(uint64_t value) {
    const std::size_t at = out.size();
    out.resize(at + 4);
    put_u32_le(out.data() + at, static_cast<uint32_t>(value));
  }
  void wide(uint64_t value) {
    word(value & 0xFFFFFFFFu);
    word(value >> 32);
  }
  void text(std::string_view value) {
    word(value.size());
    out.insert(out.end(), value.begin(), value.end());
  }
  std::vector<uint8_t> out;
};

// Reads what Writer wrote; any read past the end, or a length out of bounds, marks it failed
// and gives zeros from then on.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint32_t word() {
    if (failed_ || bytes_.size() - at_ < 4) return fail();
    const uint32_t value = get_u32_le(bytes_.data() + at_);
    at_ += 4;
    return value;
  }
  uint64_t wide() {
    const uint64_t low = word();
    return low | (static_cast<uint64_t>(word()) << 32);
  }
  int32_t number() { return static_cast<int32_t>(word()); }
  std::string_view text_view() {
    const uint32_t size = word();
    if (failed_ || bytes_.size() - at_ < size) return fail(), std::string_view();
    const std::string_view value(reinterpret_cast<const char*>(bytes_.data() + at_), size);
    at_ += size;
    return value;
  }
  std::string text() { return std::string(text_view()); }
  // A count of rows that each take at least row_size bytes.
  uint32_t count(std::size_t row_size) {
    const uint32_t rows = word();
    if (static_cast<uint64_t>(rows) * row_size > bytes_.size() - at_) return fail();
    return rows;
  }
  bool ok() const { return !failed_; }
  bool at_end() const { return at_ == bytes_.size(); }

 private:
  uint32_t fail() {
    failed_ = true;
    return 0;
  }
  std::span<const uint8_t> bytes_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

std::vector<uint8_t> tables_bytes(const LeagueTables& tables) {
  Writer out;
  out.word(tables.winners.size());
  out.word(tables.standings.size());
  out.word(tables.ranking.size());
  for (const LeagueDayWinner& w : tables.winners) {
    out.word(static_cast<uint32_t>(w.day));
    out.text(w.winner);
    out.word(static_cast<uint32_t>(w.board));
    out.word(static_cast<uint32_t>(w.score));
    out.word(static_cast<uint32_t>(w.games));
  }
  for (const LeagueStanding& e : tables.standings) {
    out.text(e.name);
    out.word(static_cast<uint32_t>(e.board));
    out.word(static_cast<uint32_t>(e.total));
    out.word(static_cast<uint32_t>(e.days));
  }
  for (const BoardRanking& b : tables.ranking) {
    out.word(static_cast<uint32_t>(b.board));
    out.word(static_cast<uint32_t>(b.total));
    out.word(static_cast<uint32_t>(b.players));
  }
  return out.out;
}

std::optional<LeagueTables> tables_of(std::span<const uint8_t> bytes) {
  Reader in(bytes);
  LeagueTables tables;
  const uint32_t winners = in.count(20), standings = in.count(16), ranking = in.count(12);
  for (uint32_t i = 0; i < winners && in.ok(); ++i) {
    LeagueDayWinner w;
    w.day = in.number();
    w.winner = in.text();
    w.board = in.number();
    w.score = in.number();
    w.games = in.number();
    tables.winners.push_back(std::move(w));
  }
  for (uint32_t i = 0; i < standings && in.ok(); ++i) {
    LeagueStanding e;
    e.name = in.text();
    e.board = in.number();
    e.total = in.number();
    e.days = in.number();
    tables.standings.push_back(std::move(e));
  }
  for (uint32_t i = 0; i < ranking && in.ok(); ++i) {
    const int board = in.number();
    const int32_t total = in.number(), players = in.number();
    tables.ranking.push_back(BoardRanking{board, total, players});
  }
  if (!in.ok() || !in.at_end()) return std::nullopt;
  return tables;
}

std::vector<uint8_t> file_bytes(const LeagueLogMark& mark, const Months& months) {
  std::vector<std::vector<uint8_t>> bodies;
  for (const auto& [when, stored] : months) bodies.push_back(tables_bytes(stored.tables));
  Writer file;
  file.out.assign(kMagic.begin(), kMagic.end());
  file.word(months.size());
  file.word(0);
  file.wide(mark.end);
  file.out.insert(file.out.end(), mark.first.begin(), mark.first.end());
  file.out.insert(file.out.end(), mark.last.begin(), mark.last.end());
  uint64_t at = kHeaderSize + months.size() * kEntrySize + 8;
  std::size_t i = 0;
  for (const auto& [when, stored] : months) {
    file.word(static_cast<uint32_t>(when.first));
    file.word(static_cast<uint32_t>(when.second));
    file.word(at);
    file.word(bodies[i].size());
    file.wide(checksum(bodies[i]));
    file.wide(stored.tally_sum);
    at += bodies[i++].size();
  }
  file.wide(checksum(file.out));
  for (const std::vector<uint8_t>& body : bodies) {
    file.out.insert(file.out.end(), body.begin(), body.end());
  }
  return file.out;
}

struct Entry {
  Month month;
  uint32_t at = 0, size = 0;
  uint64_t sum = 0, tally_sum = 0;
};

// The file's header and index, read and checked; then its months one by one on demand.
class MonthsFile {
 public:
  explicit MonthsFile(const fs::path& data_dir)
      : file_(base::open_file(data_dir / kLeagueMonthsName, O_RDONLY, true)) {
    if (!file_.is_open()) return;
    size_ = base::file_size(file_);
    std::vector<uint8_t> head(kHeaderSize);
    if (size_ < kHeaderSize || base::read_at(file_, head.data(), head.size(), 0) != head.size() ||
        std::memcmp(head.data(), kMagic.data(), kMagic.size()) != 0) {
      return;
    }
    Reader header(std::span<const uint8_t>(head).subspan(kMagic.size()));
    const uint32_t months = header.word();
    header.word();
    mark_.end = header.wide();
    if (months > kMostMonths || size_ < kHeaderSize + months * kEntrySize + 8) return;
    std::copy_n(head.begin() + kHeaderSize - 2 * kLeagueRecordSize, kLeagueRecordSize,
                mark_.first.begin());
    std::copy_n(head.begin() + kHeaderSize - kLeagueRecordSize, kLeagueRecordSize,
                mark_.last.begin());
    head.resize(kHeaderSize + months * kEntrySize + 8);
    const std::size_t rest = head.size() - kHeaderSize;
    if (base::read_at(file_, head.data() + kHeaderSize, rest, kHeaderSize) != rest) return;
    Reader index(std::span<const uint8_t>(head).subspan(kHeaderSize));
    for (uint32_t m = 0; m < months; ++m) {
      Entry entry;
      entry.month.first = index.number();
      entry.month.second = index.number();
      entry.at = index.word();
      entry.size = index.word();
      entry.sum = index.wide();
      entry.tally_sum = index.wide();
      if (entry.size > kMostMonthBytes || entry.at + uint64_t{entry.size} > size_) return;
      entries_.push_back(entry);
    }
    const uint64_t sum = index.wide();
    usable_ = index.ok() && sum == checksum(std::span<const uint8_t>(head).first(head.size() - 8));
  }

  bool usable() const { return usable_; }
  const LeagueLogMark& mark() const { return mark_; }
  const std::vector<Entry>& entries() const { return entries_; }

  // One month's tables; none when its bytes are not those the index vouches for.
  std::optional<LeagueTables> read(const Entry& entry) const {
    std::vector<uint8_t> bytes(entry.size);
    if (base::read_at(file_, bytes.data(), bytes.size(), entry.at) != bytes.size() ||
        checksum(bytes) != entry.sum) {
      return std::nullopt;
    }
    return tables_of(bytes);
  }

 private:
  base::FileHandle file_;
  uint64_t size_ = 0;
  LeagueLogMark mark_;
  std::vector<Entry> entries_;
  bool usable_ = false;
};

// The file's mark and every month it holds; none when any of it cannot be trusted.
struct Stored {
  LeagueLogMark mark;
  Months months;
};

std::optional<Stored> read_stored(const MonthsFile& file) {
  if (!file.usable()) return std::nullopt;
  Stored stored{file.mark(), {}};
  for (const Entry& entry : file.entries()) {
    std::optional<LeagueTables> tables = file.read(entry);
    if (!tables) return std::nullopt;
    stored.months.emplace(entry.month, StoredMonth{std::move(*tables), entry.tally_sum});
  }
  return stored;
}

std::vector<uint8_t> tally_bytes(const Month& month, const LeagueMonthTally& tally) {
  const std::vector<LeagueMonthTally::Day> days = tally.days();
  const std::size_t players = tally.player_count();
  Writer out;
  out.out.reserve(64 + days.size() * 64 + players * 32);
  out.out.assign(kTallyMagic.begin(), kTallyMagic.end());
  out.word(static_cast<uint32_t>(month.first));
  out.word(static_cast<uint32_t>(month.second));
  out.word(days.size());
  out.word(players);
  for (const LeagueMonthTally::Day& day : days) {
    out.text(day.winner.winner);
    out.word(static_cast<uint32_t>(day.winner.board));
    out.word(static_cast<uint32_t>(day.winner.score));
    out.word(static_cast<uint32_t>(day.winner.games));
    out.word(static_cast<uint32_t>(day.tied));
  }
  tally.for_each_player([&](std::string_view name, int board, int32_t total, int32_t played) {
    out.text(name);
    out.word(static_cast<uint32_t>(board));
    out.word(static_cast<uint32_t>(total));
    out.word(static_cast<uint32_t>(played));
  });
  return out.out;
}

std::optional<LeagueMonthTally> tally_of(const Month& month, std::span<const uint8_t> bytes) {
  if (bytes.size() < kTallyMagic.size() ||
      std::memcmp(bytes.data(), kTallyMagic.data(), kTallyMagic.size()) != 0) {
    return std::nullopt;
  }
  Reader in(bytes.subspan(kTallyMagic.size()));
  const int year = in.number(), month_number = in.number();
  const uint32_t days = in.count(20), players = in.count(16);
  if (!in.ok() || Month{year, month_number} != month) return std::nullopt;
  LeagueMonthTally tally(month.first, month.second);
  for (uint32_t d = 0; d < days; ++d) {
    LeagueMonthTally::Day day;
    day.winner.day = static_cast<int>(d) + 1;
    day.winner.winner = in.text();
    day.winner.board = in.number();
    day.winner.score = in.number();
    day.winner.games = in.number();
    day.tied = in.number();
    if (!in.ok() || !tally.restore_day(day)) return std::nullopt;
  }
  if (days != static_cast<uint32_t>(engine::days_in_month(month.first, month.second))) {
    return std::nullopt;
  }
  tally.expect_players(players);
  for (uint32_t p = 0; p < players; ++p) {
    const std::string_view name = in.text_view();
    const int board = in.number();
    const int32_t total = in.number(), played = in.number();
    if (!in.ok() || !tally.restore_player(name, board, total, played)) return std::nullopt;
  }
  if (!in.at_end()) return std::nullopt;
  return tally;
}

fs::path tally_name(const Month& month) {
  char name[32];
  std::snprintf(name, sizeof name, "%04d-%02d.dat", month.first, month.second);
  return name;
}

// The name of a month's tally file, or none for any other name.
std::optional<Month> month_of_tally_name(std::string_view name) {
  int year = 0, month = 0;
  char rest = 0;
  if (name.size() != 11 ||
      std::sscanf(std::string(name).c_str(), "%4d-%2d.da%c", &year, &month, &rest) != 3 ||
      rest != 't' || tally_name(Month{year, month}) != name) {
    return std::nullopt;
  }
  return Month{year, month};
}

// The month's tally as the refresh left it, when its file is the very one the index vouches for.
// Anything else at its name (a link, a folder) is no tally: the refresh replaces it.
std::optional<LeagueMonthTally> read_tally(const fs::path& dir, const Month& month, uint64_t sum) {
  std::optional<std::string> bytes;
  try {
    bytes = base::read_whole_file(dir / tally_name(month), kMostTallyBytes);
  } catch (const base::NotRegularFile&) {
    return std::nullopt;
  }
  if (!bytes) return std::nullopt;
  const std::string& text = *bytes;
  const std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (checksum(span) != sum) return std::nullopt;
  return tally_of(month, span);
}

// The month a game counts in, as LeagueMonthTally files it; none for a date that is no date.
std::optional<Month> month_of(const LeagueGame& game) {
  if (!std::isfinite(game.date)) return std::nullopt;
  const engine::Ymd ymd = engine::decode_date(std::trunc(game.date));
  if (ymd.year == 0) return std::nullopt;
  return Month{ymd.year, ymd.month};
}

// Months tallied together in one pass over the log: each tally holds one entry per player of
// its month, so a refresh of many months reads the log a few times rather than holding all.
constexpr std::size_t kMonthsPerPass = 2;

// A month being brought up to date: its tally, and the first record of the log it still lacks.
struct OpenMonth {
  Month month;
  LeagueMonthTally tally;
  uint64_t from = 0;
};

}  // namespace

void refresh_league_months(const fs::path& data_dir, const LeagueLogWriter& log) {
  const LeagueLogMark mark = log.mark();
  std::optional<Stored> stored = read_stored(MonthsFile(data_dir));
  if (stored && stored->mark == mark) return;
  // Carried on only when the file was made from the start of this very log: its first record
  // and the last it covered are still there.
  const bool earlier =
      stored && stored->mark.end < mark.end && stored->mark.end % kLeagueRecordSize == 0 &&
      (stored->mark.end == 0 ||
       (stored->mark.first == mark.first &&
        log.record_bytes(stored->mark.end / kLeagueRecordSize - 1) == stored->mark.last));
  Months months = earlier ? std::move(stored->months) : Months();
  const uint64_t from = earlier ? stored->mark.end / kLeagueRecordSize : 0;
  const fs::path tallies = base::make_own_directory(data_dir, kLeagueTallyDir);
  base::remove_stale_temporaries_in(
      tallies, [](std::string_view name) { return month_of_tally_name(name).has_value(); });

  std::set<Month> touched;
  log.scan_records_since(from, [&](const LeagueRecord& record) {
    if (const std::optional<Month> month = month_of(record.game)) touched.insert(*month);
  });
  // A month the file holds takes only the games past its mark onto its kept tally; a month new
  // since then had no game before it. Only a month whose tally is missing or not the one the
  // file vouches for (a run killed between writing the two) is tallied from the whole log. The
  // months carried on come first, so that they share passes over the new records alone.
  // Only an order: a name that cannot be looked at (a link that loops) counts as missing, and
  // read_tally then refuses it like any other tally that cannot be used.
  std::vector<Month> redo(touched.begin(), touched.end());
  std::stable_partition(redo.begin(), redo.end(), [&](const Month& month) {
    std::error_code unseen;
    return !months.contains(month) || fs::exists(tallies / tally_name(month), unseen);
  });
  for (std::size_t first = 0; first < redo.size(); first += kMonthsPerPass) {
    std::vector<OpenMonth> open;
    for (std::size_t i = first; i < std::min(redo.size(), first + kMonthsPerPass); ++i) {
      const Month& month = redo[i];
      const auto kept = months.find(month);
      std::optional<LeagueMonthTally> tally =
          kept == months.end() ? LeagueMonthTally(month.first, month.second)
                               : read_tally(tallies, month, kept->second.tally_sum);
      if (tally) {
        open.push_back(OpenMonth{month, std::move(*tally), from});
      } else {
        open.push_back(OpenMonth{month, LeagueMonthTally(month.first, month.second), 0});
      }
    }
    const uint64_t start =
        std::min_element(open.begin(), open.end(), [](const OpenMonth& a, const OpenMonth& b) {
          return a.from < b.from;
        })->from;
    uint64_t at = start;
    log.scan_records_since(start, [&](const LeagueRecord& record) {
      for (OpenMonth& month : open) {
        if (at >= month.from) month.tally.add(record.game);
      }
      ++at;
    });
    for (OpenMonth& month : open) {
      const std::vector<uint8_t> bytes = tally_bytes(month.month, month.tally);
      base::replace_file(tallies / tally_name(month.month), bytes);
      months[month.month] = StoredMonth{month.tally.finish(), checksum(bytes)};
    }
  }
  base::replace_file(data_dir / kLeagueMonthsName, file_bytes(mark, months));
  // Tallies of months the log no longer holds (it was replaced) are of no use to anyone.
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(tallies, error)) {
    const std::optional<Month> month = month_of_tally_name(entry.path().filename().string());
    if (month && !months.contains(*month)) base::discard_file(entry.path());
  }
}

std::optional<LeagueTables> stored_league_month(const fs::path& data_dir, const LeagueLogMark& mark,
                                                int year, int month) {
  const MonthsFile file(data_dir);
  if (!file.usable() || file.mark() != mark) return std::nullopt;
  for (const Entry& entry : file.entries()) {
    if (entry.month == Month{year, month}) return file.read(entry);
  }
  return LeagueMonthTally(year, month).finish();
}

}  // namespace records
