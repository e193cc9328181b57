// The winners bulletin written when a caller leaves: the current month's top ten in ANSI colour
// and in plain text.
#include "screens/pages/bulletin.h"

#include <array>
#include <cstdio>
#include <system_error>
#include <utility>

#include "base/file_io.h"
#include "engine/calendar_date.h"
#include "league/league_config.h"
#include "records/house_games.h"
#include "records/month_days.h"
#include "records/site_value.h"
#include "records/standings_capacity.h"
#include "screens/pages/league_bulletin.h"
#include "screens/screens.h"

namespace screens {
namespace {

constexpr int kBodyWidth = 78;
constexpr int kMaxRows = 10;

// Boards show these files as they are, and the DOS-era viewers they feed expect CR LF.
constexpr const char* kLineEnd = "\r\n";
constexpr const char* kReset = "\x1b[0m";

constexpr const char* kTitleBar = "\x1b[1;37;44m";
constexpr const char* kYellow = "\x1b[1;33m";
constexpr const char* kCyan = "\x1b[1;36m";
constexpr const char* kWhite = "\x1b[0;37m";
constexpr const char* kBrightWhite = "\x1b[1;37m";
constexpr const char* kGreen = "\x1b[1;32m";

constexpr const char* kTitle1 = "KEGMOOT PINVALE";
constexpr const char* kTitle2 = "=== MONTHLY CHAMPIONS ===";
constexpr const char* kHeader = "Rank  Player                  Total Score   Days Played";
constexpr const char* kClosing = "=== Join the Fun Today! ===";

const char* rank_colour(std::size_t index) {
  if (index == 0) return kYellow;
  if (index <= 2) return kBrightWhite;
  return kWhite;
}

// The month's line and the standings: the first ten entries that carry a name, each with its
// rank in the list.
BulletinBody standings_body(const std::vector<records::TStandingEntry>& standings, int count,
                            int month, int year) {
  BulletinBody body;
  body.heading(bulletin_month_line(month, year));
  body.table_head(kHeader);
  const int shown = Min(Min(count, kMaxRows), static_cast<int>(standings.size()));
  for (int i = 0; i < shown; ++i) {
    const records::TStandingEntry& entry = standings[static_cast<std::size_t>(i)];
    if (entry.Name.empty()) continue;  // its rank number is not given to anyone else
    body.ranked_row(static_cast<std::size_t>(i), standings_row(i + 1, entry));
  }
  return body;
}

struct HouseMonth {
  int total = 0;
  int days = 0;
};

// The house's games kept for the dates of the month that have games: each is worked out when a
// game of its date ends or its scores are looked at, so the bulletin, written on every way out
// (a dropped line too, when time is short), only reads them and never plays one. Each date
// counts once, with the record of the site value that deals it. A board that deals from no site
// value yet (a log brought from elsewhere) has no house games, and none is made up here.
HouseMonth kept_house_month(const std::filesystem::path& dir, int month, int year,
                            const std::array<bool, 32>& played) {
  HouseMonth house;
  std::error_code error;
  const bool deals_known = std::filesystem::exists(dir / records::kSiteValueName, error) ||
                           records::league_configured(dir);
  if (!deals_known) return house;
  const records::LeagueConfigResult league = records::read_league_config(dir);
  if (!league.error.empty()) return house;  // start-up refuses such a board before any game
  std::array<bool, 32> counted{};
  for (const records::HouseRecord& record : records::read_house_records(dir)) {
    const engine::Ymd when = engine::decode_date(record.date);
    if (when.month != month || when.year != year) continue;
    const auto day = static_cast<std::size_t>(when.day);
    if (!played[day] || counted[day]) continue;
    const int32_t site_value = records::deal_site_value(
        league.config, record.date, [&] { return records::LoadSiteValue(dir, {}); });
    if (!records::house_record_sound(record, record.date, site_value)) continue;
    counted[day] = true;
    house.total += record.game.total;
    ++house.days;
  }
  return house;
}

}  // namespace

int VisibleLength(std::string_view text) {
  int length = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      const std::size_t end = text.find('m', i + 2);
      if (end == std::string_view::npos) break;  // an unfinished sequence runs to the end
      i = end + 1;
      continue;
    }
    ++length;
    ++i;
  }
  return length;
}

std::string CenterText(std::string_view text, int width) {
  const int visible = VisibleLength(text);
  if (visible >= width) return std::string(text);
  const int left = (width - visible) / 2;
  const int right = width - visible - left;
  return std::string(static_cast<std::size_t>(left), ' ') + std::string(text) +
         std::string(static_cast<std::size_t>(right), ' ');
}

std::string PadRight(std::string_view text, int width) {
  const std::size_t w = static_cast<std::size_t>(width);
  if (text.size() >= w) return std::string(text.substr(0, w));
  return std::string(text) + std::string(w - text.size(), ' ');
}

std::string number_field(int value, int width) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%*d", width, value);
  return buf;
}

void WriteAnsiBlank(std::string& file, std::string_view colour) {
  file += kReset;
  file += ' ';
  file += colour;
  file.append(kBodyWidth, ' ');
  file += kReset;
  file += kLineEnd;
}

void WriteAnsiLine(std::string& file, std::string_view colour, std::string_view text) {
  file += kReset;
  file += ' ';
  file += colour;
  file += CenterText(text, kBodyWidth);
  file += kReset;
  file += kLineEnd;
}

void WritePlainLine(std::string& file, std::string_view text) {
  constexpr std::size_t body = kBodyWidth;
  file += ' ';
  if (text.size() >= body) {
    file += text;
  } else {
    const std::size_t left = (body - text.size()) / 2;
    file.append(left, ' ');
    file += text;
    file.append(body - text.size() - left, ' ');
  }
  file += kLineEnd;
}

std::string bulletin_month_line(int month, int year) {
  return "Current Month: " + engine::format_month_year(year, month);
}

std::string rank_field(int rank) { return number_field(rank, 2) + ".  "; }

std::string standings_row(int rank, const records::TStandingEntry& entry) {
  return rank_field(rank) + PadRight(display_name(entry.Name), 22) + "  " +
         number_field(entry.Total, 11) + "  " + number_field(entry.Days, 12);
}

void BulletinBody::heading(std::string text) {
  lines_.push_back({kYellow, std::move(text)});
  empty_line();
}

void BulletinBody::table_head(std::string header) {
  std::string rule(header.size(), '-');
  lines_.push_back({kCyan, std::move(header)});
  lines_.push_back({kWhite, std::move(rule)});
}

void BulletinBody::ranked_row(std::size_t index, std::string text) {
  lines_.push_back({rank_colour(index), std::move(text)});
}

void BulletinBody::empty_line() { lines_.push_back({nullptr, ""}); }

std::string bulletin_file_ansi(std::string_view title, const BulletinBody& body) {
  std::string file;
  WriteAnsiBlank(file, kTitleBar);
  WriteAnsiLine(file, kTitleBar, kTitle1);
  WriteAnsiLine(file, kTitleBar, title);
  WriteAnsiBlank(file, kTitleBar);
  file += kLineEnd;
  for (const BulletinBody::Line& line : body.lines()) {
    if (line.colour == nullptr) {
      file += kLineEnd;
    } else {
      WriteAnsiLine(file, line.colour, line.text);
    }
  }
  file += kLineEnd;
  WriteAnsiLine(file, kGreen, kClosing);
  file += kLineEnd;
  return file;
}

std::string bulletin_file_plain(std::string_view title, const BulletinBody& body) {
  const std::string bar(kBodyWidth, '=');
  std::string file;
  WritePlainLine(file, bar);
  WritePlainLine(file, kTitle1);
  WritePlainLine(file, title);
  WritePlainLine(file, bar);
  file += kLineEnd;
  for (const BulletinBody::Line& line : body.lines()) {
    if (line.colour == nullptr) {
      file += kLineEnd;
    } else {
      WritePlainLine(file, line.text);
    }
  }
  file += kLineEnd;
  WritePlainLine(file, kClosing);
  file += kLineEnd;
  return file;
}

std::string bulletin_ansi(const std::vector<records::TStandingEntry>& standings, int count,
                          int month, int year) {
  return bulletin_file_ansi(kTitle2, standings_body(standings, count, month, year));
}

std::string bulletin_plain(const std::vector<records::TStandingEntry>& standings, int count,
                           int month, int year) {
  return bulletin_file_plain(kTitle2, standings_body(standings, count, month, year));
}

std::string house_month_text(int total, int days) {
  return "The house, on the same cards: " + std::to_string(total) + " over " +
         std::to_string(days) + (days == 1 ? " day" : " days");
}

void append_house_month_ansi(std::string& file, int total, int days) {
  WriteAnsiLine(file, kCyan, house_month_text(total, days));
  file += kLineEnd;
}

void append_house_month_plain(std::string& file, int total, int days) {
  WritePlainLine(file, house_month_text(total, days));
  file += kLineEnd;
}

void WriteBulletin(const std::filesystem::path& dir, engine::CalendarDate today) {
  const engine::Ymd now = engine::decode_date(today);
  std::vector<records::TStandingEntry> standings(records::kStandingsCapacity);
  int32_t count = 0;
  std::array<bool, 32> played{};
  {
    const records::TDailyTracker tracker([today] { return today; }, dir);
    tracker.GetMonthlyStandings(now.month, now.year, standings, count);
    played = records::days_with_games(tracker, now.month, now.year);
  }
  const HouseMonth house = kept_house_month(dir, now.month, now.year, played);
  std::string ansi = bulletin_ansi(standings, count, now.month, now.year);
  std::string plain = bulletin_plain(standings, count, now.month, now.year);
  if (house.days > 0) {
    append_house_month_ansi(ansi, house.total, house.days);
    append_house_month_plain(plain, house.total, house.days);
  }
  // Each file is replaced whole, so a board showing the bulletin at this moment sees the old one
  // or the new one, never a part. The ANSI file is in place before the plain one is begun.
  base::replace_file(dir / kBulletinAnsiName, ansi);
  base::replace_file(dir / kBulletinPlainName, plain);
  // A league board's league bulletin goes with it, at the same moments.
  write_league_bulletin(dir, today);
}

}  // namespace screens
