/*
 * Turns the text of league.cfg into one checked LeagueConfig and derives from it which site value
 * and seed deal a date. Reading goes from the file, with a size bound, to a line-by-line parser
 * that hands each value to a small checker for its kind, then tests what must hold between lines.
 * The first fault ends the parse, so a result carries a complete config, an error, or neither when
 * there is no file. The deal functions read the file again on each call and keep nothing between
 * calls, and they turn an error into an exception before a site value is chosen.
 */
#include "league/league_config.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/text.h"
#include "engine/daily_seed.h"
#include "league/ftn_address.h"
#include "records/dailyplay.h"
#include "records/site_value.h"

namespace records {
namespace {

// Far more than any real league.cfg; a bigger file is refused rather than read without end.
constexpr std::size_t kMaxConfigBytes = 64 * 1024;

// The enumerators' values, 0 to 9, index seen_at in parse_league_config, so they must stay
// consecutive from 0.
enum class Key {
  League,
  Board,
  SiteValue,
  Start,
  Joined,
  Inbound,
  Outbound,
  BsoOutbound,
  Uplink,
  Bundles
};

struct KeyName {
  Key key;
  const char* name;  // as the documentation and the messages spell it
};

// Its size also sizes seen_at, so a new Key needs an entry here and a case in the parser's switch.
// The order of entries is free, because the line's record is found by the entry's key and not by
// its place in the table.
constexpr std::array<KeyName, 10> kKeys{{
    {Key::League, "League"},
    {Key::Board, "Board"},
    {Key::SiteValue, "SiteValue"},
    {Key::Start, "Start"},
    {Key::Joined, "Joined"},
    {Key::Inbound, "Inbound"},
    {Key::Outbound, "Outbound"},
    {Key::BsoOutbound, "BsoOutbound"},
    {Key::Uplink, "Uplink"},
    {Key::Bundles, "Bundles"},
}};

// The line without its comment: '#' starting the line or following a blank.
std::string_view strip_comment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A '#' inside a word is kept, so a directory "in#1" survives whole, while "in #1" is cut to
    // "in " and the caller trims the blank left behind.
    if (line[i] == '#' && (i == 0 || base::is_space_or_tab(line[i - 1]))) return line.substr(0, i);
  }
  return line;
}

// A shown copy of what the sysop wrote, safe to print: control bytes become '?', long text is cut.
std::string shown(std::string_view text) {
  std::string out;
  for (const char c : text.substr(0, 40)) {
    // The cast matters where char is signed: a byte from 0x80 up would be negative there, count as
    // below 0x20 and turn every non-ASCII letter into '?'.
    const auto byte = static_cast<unsigned char>(c);
    out += (byte < 0x20 || byte == 0x7F) ? '?' : c;
  }
  if (text.size() > 40) out += "...";
  return out;
}

// A whole decimal number (optional sign, digits only) in [low, high].
std::optional<long long> whole_number(std::string_view text, long long low, long long high) {
  if (text.empty()) return std::nullopt;
  std::size_t start = (text.front() == '+' || text.front() == '-') ? 1 : 0;
  // A sign with no digits after it is no number.
  if (start == text.size()) return std::nullopt;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  // std::from_chars accepts a leading '-' but not a '+', so the plus is dropped here. The digit
  // check above has already refused forms such as "+-5".
  if (text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for long long comes back as an error and is refused here, before the range
  // is looked at.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// "YYYY-MM": a four-digit year from 1900 (the calendar's dates start there) and month 01-12.
bool parse_month(std::string_view text, int& year, int& month) {
  if (text.size() != 7 || text[4] != '-') return false;
  const auto y = whole_number(text.substr(0, 4), 1900, 9999);
  const auto m = whole_number(text.substr(5, 2), 1, 12);
  // whole_number accepts a sign, so "2024-+5" has the right length and would pass as month 5
  // without the test of text[5].
  if (!y || !m || text[5] == '+' || text[5] == '-' || text[0] == '+') return false;
  year = static_cast<int>(*y);
  month = static_cast<int>(*m);
  return true;
}

// "YYYY-MM" (its first day) or "YYYY-MM-DD", a day of the calendar from 1900 on.
std::optional<engine::CalendarDate> parse_day(std::string_view text) {
  int year = 0;
  int month = 0;
  // The length alone tells the two forms apart: 7 characters for a month, 10 for a day.
  if (text.size() == 7) {
    if (!parse_month(text, year, month)) return std::nullopt;
    return engine::encode_date(year, month, 1);
  }
  if (text.size() != 10 || text[7] != '-' || !parse_month(text.substr(0, 7), year, month)) {
    return std::nullopt;
  }
  const std::string_view day_text = text.substr(8);
  // Refuses "2024-05-+7", which whole_number would read as day 7.
  if (day_text[0] < '0' || day_text[0] > '9') return std::nullopt;
  // The upper limit is the length of that very month, so the 31st of a 30-day month is refused and
  // not carried into the next one.
  const auto day = whole_number(day_text, 1, engine::days_in_month(year, month));
  if (!day) return std::nullopt;
  return engine::encode_date(year, month, static_cast<int>(*day));
}

// "all", or board numbers and ranges "N-M" separated by blanks or commas.
bool parse_boards(std::string_view text, std::bitset<1000>& boards) {
  if (base::equal_ignoring_case(text, "all")) {
    // This sets bit 0 as well, which is no board; sends_bundles_to checks the range before it
    // looks at a bit.
    boards.set();
    return true;
  }
  bool any = false;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of(" \t,");
    const std::string_view word = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Separators in a row give empty words: "2, 3" splits into "2", "" and "3".
    if (word.empty()) continue;
    const std::size_t dash = word.find('-');
    // Without a dash, substr takes the whole word. For "-5" the part before the dash is empty, so
    // low is missing and the word is refused.
    const auto low = whole_number(word.substr(0, dash), 1, 999);
    const auto high =
        dash == std::string_view::npos ? low : whole_number(word.substr(dash + 1), 1, 999);
    // The order of these tests matters: for "5-" the part after the dash is empty, so !high ends
    // the test before word[dash + 1] would read past the word. The sign tests refuse "+5" and
    // "5-+9", and a backward range such as "20-10" fails too.
    if (!low || !high || *high < *low || word.front() == '+' ||
        (dash != std::string_view::npos && (word[dash + 1] == '+' || word[dash + 1] == '-'))) {
      return false;
    }
    for (long long board = *low; board <= *high; ++board)
      boards.set(static_cast<std::size_t>(board));
    any = true;
  }
  // A value of separators alone, such as ",", names no board and is refused.
  return any;
}

// Bytes from 0x80 up pass, so directory names in UTF-8 are accepted; a tab inside a name is
// refused.
bool has_control_byte(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

std::string at_line(int line, const std::string& what) {
  return std::string(kLeagueConfigName) + " line " + std::to_string(line) + ": " + what;
}

LeagueConfigResult failed(std::string error) {
  return LeagueConfigResult{std::nullopt, std::move(error)};
}

std::string missing(const char* keyword, const char* what) {
  return std::string(kLeagueConfigName) + ": no " + keyword + " line (" + what + ")";
}

}  // namespace

// Works in two passes. The loop checks each line on its own and notes in seen_at where its keyword
// stood; the tests after it cover required keywords and rules between keywords, which may come in
// any order in the file. A partly filled config is never returned, since each fault returns
// through failed().
LeagueConfigResult parse_league_config(std::string_view text,
                                       const std::filesystem::path& data_dir) {
  LeagueConfig config;
  std::array<int, kKeys.size()> seen_at{};  // the line each keyword was given on; 0: not yet
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark from an editor

  int line_number = 0;
  for (std::string_view line : base::split_lines(text)) {
    // Blank and comment lines are counted too, so the number in a message matches what an editor
    // shows.
    ++line_number;
    // Files with CRLF line ends leave a '\r' here; kept, it would make a number or month fail its
    // check.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = base::trim_spaces_and_tabs(strip_comment(line));
    if (line.empty()) continue;

    std::size_t split = 0;
    while (split < line.size() && !base::is_space_or_tab(line[split])) ++split;
    const std::string_view word = line.substr(0, split);
    // Only the first run of blanks separates keyword and value, so a directory name may hold
    // blanks and needs no quotes.
    const std::string_view value = base::trim_spaces_and_tabs(line.substr(split));

    const KeyName* found = nullptr;
    for (const KeyName& candidate : kKeys) {
      if (base::equal_ignoring_case(word, candidate.name)) found = &candidate;
    }
    if (found == nullptr)
      return failed(at_line(line_number, "unknown keyword \"" + shown(word) + "\""));
    const auto index = static_cast<std::size_t>(found->key);
    const std::string name = found->name;
    // Lines are numbered from 1, which leaves 0 free to mean not given. Repeating a keyword is
    // refused even when both values agree.
    if (seen_at[index] != 0) {
      return failed(at_line(line_number, name + " given twice (first on line " +
                                             std::to_string(seen_at[index]) + ")"));
    }
    seen_at[index] = line_number;
    if (value.empty()) return failed(at_line(line_number, name + " has no value"));
    const std::string bad_value = name + " \"" + shown(value) + "\"";

    switch (found->key) {
      case Key::League:
      case Key::Board: {
        const auto number = whole_number(value, 1, 999);
        if (!number)
          return failed(at_line(line_number, bad_value + " is not a number from 1 to 999"));
        (found->key == Key::League ? config.league : config.board) = static_cast<int>(*number);
        break;
      }
      case Key::SiteValue: {
        // The same values strikes.cfg may hold: any non-zero 32-bit number.
        const auto number = whole_number(value, INT32_MIN, INT32_MAX);
        if (!number || *number == 0) {
          return failed(at_line(line_number, bad_value + " is not a non-zero whole number from " +
                                                 "-2147483648 to 2147483647"));
        }
        config.site_value = static_cast<int32_t>(*number);
        break;
      }
      case Key::Start:
        if (!parse_month(value, config.start_year, config.start_month)) {
          return failed(at_line(line_number, bad_value + " is not a month written YYYY-MM"));
        }
        break;
      case Key::Joined: {
        const std::optional<engine::CalendarDate> day = parse_day(value);
        if (!day) {
          return failed(
              at_line(line_number, bad_value + " is not a month YYYY-MM or a day YYYY-MM-DD"));
        }
        config.joined = *day;
        break;
      }
      case Key::Inbound:
      case Key::Outbound:
      case Key::BsoOutbound: {
        if (has_control_byte(value)) {
          return failed(at_line(line_number, name + " holds a control character"));
        }
        std::filesystem::path dir(std::string{value});
        // Relative names are joined to data_dir, so "in" under "/bbs/data" becomes "/bbs/data/in",
        // whatever directory the process was started in.
        if (dir.is_relative()) dir = data_dir / dir;
        (found->key == Key::Inbound    ? config.inbound
         : found->key == Key::Outbound ? config.outbound
                                       : config.bso_outbound) = dir;
        break;
      }
      case Key::Uplink:
        // The parsed address is used only as a check; the text is stored as written.
        if (!parse_ftn_address(value)) {
          return failed(
              at_line(line_number, bad_value + " is not an address written Z:N/F or Z:N/F.P"));
        }
        config.uplink = std::string(value);
        break;
      case Key::Bundles:
        if (!parse_boards(value, config.bundles)) {
          return failed(at_line(line_number, bad_value +
                                                 " is not \"all\" or board numbers and ranges "
                                                 "from 1 to 999 (such as 2 3 10-20)"));
        }
        break;
    }
  }

  auto given = [&](Key key) { return seen_at[static_cast<std::size_t>(key)] != 0; };
  if (!given(Key::League)) return failed(missing("League", "the league's number, 1-999"));
  if (!given(Key::Board)) return failed(missing("Board", "this board's number, 1-999"));
  if (!given(Key::SiteValue)) return failed(missing("SiteValue", "the league's deal"));
  if (!given(Key::Start)) return failed(missing("Start", "the first month of the league's deal"));
  if (!given(Key::Inbound)) return failed(missing("Inbound", "where packets arrive"));
  // Either one is enough, and both may be given.
  if (!given(Key::Outbound) && !given(Key::BsoOutbound)) {
    return failed(std::string(kLeagueConfigName) +
                  ": no Outbound or BsoOutbound line (where packets are sent from)");
  }
  // Board 1 sends to no uplink: the addresses of its links are the roster's.
  if (given(Key::BsoOutbound) && !given(Key::Uplink) && config.board != 1) {
    return failed(at_line(seen_at[static_cast<std::size_t>(Key::BsoOutbound)],
                          "BsoOutbound needs an Uplink line (the address packets are sent to)"));
  }
  // Compared only now because Joined may stand above Start in the file, and the Start month is
  // known to be set from here on. A Joined day equal to the first day is accepted, and joined_late
  // is then false.
  const engine::CalendarDate start = league_first_day(config);
  if (!given(Key::Joined)) {
    config.joined = start;
  } else if (config.joined < start) {
    return failed(at_line(seen_at[static_cast<std::size_t>(Key::Joined)],
                          "Joined " + engine::format_yyyy_mm_dd(config.joined) +
                              " is before the league's Start month " +
                              engine::format_yyyy_mm(start)));
  }
  return LeagueConfigResult{config, ""};
}

LeagueConfigResult read_league_config(const std::filesystem::path& data_dir) {
  const std::filesystem::path file = data_dir / kLeagueConfigName;
  std::optional<std::string> text;
  try {
    // One byte past the bound is read, so a bigger file shows as bigger.
    text = base::read_whole_file(file, kMaxConfigBytes + 1, base::Links::Follow);
  } catch (const base::IoError& e) {
    return failed(std::string(kLeagueConfigName) + ": cannot be read: " + e.what());
  }
  // Neither config nor error: callers test error first, then config, to tell a missing file from a
  // bad one.
  if (!text) return LeagueConfigResult{};
  // Exactly 65536 bytes are still accepted; the one extra byte read makes the size 65537 for
  // anything larger.
  if (text->size() > kMaxConfigBytes) {
    return failed(std::string(kLeagueConfigName) + ": larger than 64 KiB; not a league.cfg");
  }
  return parse_league_config(*text, data_dir);
}

// The link itself is looked at and not its target, so a dangling league.cfg link counts as
// configured. A lookup that fails with type none counts as not configured, and the error_code form
// keeps it from throwing.
bool league_configured(const std::filesystem::path& data_dir) {
  std::error_code error;
  const auto type = std::filesystem::symlink_status(data_dir / kLeagueConfigName, error).type();
  return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

engine::CalendarDate league_first_day(const LeagueConfig& league) {
  return engine::encode_date(league.start_year, league.start_month, 1);
}

bool joined_late(const LeagueConfig& league) { return league.joined > league_first_day(league); }

bool league_deals(const LeagueConfig& league, engine::CalendarDate date) {
  // A date that decodes to year 0 is not the league's, so deal_site_value falls back to the
  // board's own value for it.
  if (engine::decode_date(date).year == 0) return false;
  // Any fraction of the date is dropped so that whole days are compared: with joined at 45000, a
  // date of 45000.75 counts as that day and is dealt by the league.
  return std::trunc(date) >= league.joined;
}

int32_t date_site_value(const std::filesystem::path& data_dir, engine::CalendarDate date,
                        const engine::TimeOfDay& now) {
  const LeagueConfigResult league = read_league_config(data_dir);
  // Must come before the deal: a faulty file also leaves config empty, which deal_site_value would
  // take for a board in no league and deal from strikes.cfg.
  if (!league.error.empty()) throw LeagueConfigError(league.error);
  return deal_site_value(league.config, date, [&] { return LoadSiteValue(data_dir, now); });
}

int32_t date_seed(const std::filesystem::path& data_dir, engine::CalendarDate date,
                  const engine::TimeOfDay& now) {
  return engine::DailySeed(date, date_site_value(data_dir, date, now));
}

}  // namespace records
