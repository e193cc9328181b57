// league.cfg: a well-formed file gives every setting; every fault names its line and what is
// wrong; the league's SiteValue deals from its Start month on and the board's own before it.
#include "league/league_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/daily_seed.h"
#include "records/site_value.h"
#include "tests/records/records_fixture.h"

namespace records {
namespace {

namespace fs = std::filesystem;
using records_test::date;
using records_test::TempDir;

// The text mixes forms that must all be read alike: CRLF line ends, keywords in any case, a
// comment after a value and extra blanks before one. The blank inside "in box" belongs to the path
// and is kept.
constexpr const char* kGood =
    "# Pinvale league\r\n"
    "League 7\r\n"
    "board 3   # this board\r\n"
    "SITEVALUE -4242\r\n"
    "Start 2025-10\r\n"
    "Inbound  in box\r\n"
    "Outbound /var/spool/league/out\r\n"
    "BsoOutbound bso\r\n"
    "Uplink 2:250/1.4\r\n";

TEST(LeagueConfigParse, WellFormedFileGivesEverySetting) {
  const LeagueConfigResult result = parse_league_config(kGood, "/data");
  // Success is an empty error together with a config, so both are checked before the config is
  // dereferenced.
  ASSERT_EQ(result.error, "");
  ASSERT_TRUE(result.config);
  const LeagueConfig& c = *result.config;
  EXPECT_EQ(c.league, 7);
  EXPECT_EQ(c.board, 3);
  EXPECT_EQ(c.site_value, -4242);
  EXPECT_EQ(c.start_year, 2025);
  EXPECT_EQ(c.start_month, 10);
  EXPECT_EQ(c.inbound, fs::path("/data/in box"));  // relative: under the data directory
  EXPECT_EQ(c.outbound, fs::path("/var/spool/league/out"));
  EXPECT_EQ(c.bso_outbound, fs::path("/data/bso"));
  EXPECT_EQ(c.uplink, "2:250/1.4");
}

// The text starts with a UTF-8 byte order mark and its last line has no line end; neither may
// spoil the keyword or value beside it. Settings that are not given stay empty.
TEST(LeagueConfigParse, PlainFileBoxesNeedNoMailerSettings) {
  const LeagueConfigResult result = parse_league_config(
      "\xEF\xBB\xBF"
      "League 1\nBoard 1\nSiteValue 99\nStart 2026-01\nInbound in\nOutbound out",
      "d");
  ASSERT_EQ(result.error, "");
  EXPECT_TRUE(result.config->bso_outbound.empty());
  EXPECT_EQ(result.config->uplink, "");
}

// Joined can move the board's first league day later than Start. With Joined 2025-10-20 the league
// does not deal on the 19th, although Start is 2025-10. A month without a day means its first day.
TEST(LeagueConfigParse, JoinedIsTheFirstDayOfTheLeaguesDealAndDefaultsToStart) {
  const std::string base =
      "League 7\nBoard 3\nSiteValue 4242\nStart 2025-10\nInbound in\nOutbound out\n";
  const struct {
    const char* line;
    double joined;
    // True when Joined falls after the first day of the Start month; naming that same month is not
    // late.
    bool late;
  } cases[] = {
      {"", date(2025, 10, 1), false},
      {"Joined 2025-10\n", date(2025, 10, 1), false},
      {"joined 2025-10-20\n", date(2025, 10, 20), true},
      {"Joined 2026-02\n", date(2026, 2, 1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const LeagueConfigResult result = parse_league_config(base + c.line, "/data");
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.config->joined, c.joined);
    EXPECT_EQ(joined_late(*result.config), c.late);
    // The limit is inclusive: the day before is out, the day itself is in, and so is a day number
    // with a fraction.
    EXPECT_FALSE(league_deals(*result.config, c.joined - 1));
    EXPECT_TRUE(league_deals(*result.config, c.joined));
    EXPECT_TRUE(league_deals(*result.config, c.joined + 0.5));
  }
}

// Compare the BsoWithoutUplink case below, where board 3 is refused for the same omission. A
// BsoOutbound line is also enough without an Outbound line.
TEST(LeagueConfigParse, BoardOneNeedsNoUplinkForAMailer) {
  const LeagueConfigResult result = parse_league_config(
      "League 7\nBoard 1\nSiteValue 4242\nStart 2025-10\nInbound in\nBsoOutbound bso\n", "/d");
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.config->uplink, "");
}

// Without a Bundles line no board tested gets bundles. Numbers and ranges may be separated by
// commas, blanks or both, and a range includes its two ends: 10-12 covers 10, 11 and 12 but not 9
// or 13. Even "all" stops at the limits, so 0 and 1000 stay out.
TEST(LeagueConfigParse, BundlesNameTheLinksThatReadThem) {
  const std::string base =
      "League 7\nBoard 1\nSiteValue 4242\nStart 2025-10\nInbound in\nOutbound out\n";
  struct Case {
    const char* line;
    // Boards that must get bundles, then boards that must not; the second list probes just outside
    // the ranges.
    std::vector<int> yes, no;
  };
  const std::vector<Case> cases = {
      {"", {}, {1, 2, 999}},
      {"Bundles all\n", {1, 2, 500, 999}, {0, 1000}},
      {"bundles 2, 5  10-12,999\n", {2, 5, 10, 11, 12, 999}, {1, 3, 9, 13, 998}},
      {"Bundles 7-7\n", {7}, {6, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const LeagueConfigResult result = parse_league_config(base + c.line, "/d");
    ASSERT_EQ(result.error, "");
    for (int board : c.yes) EXPECT_TRUE(result.config->sends_bundles_to(board)) << board;
    for (int board : c.no) EXPECT_FALSE(result.config->sends_bundles_to(board)) << board;
  }
}

struct BadCase {
  const char* label;
  const char* change;  // appended to a file that is otherwise complete (lines 1-6)
  // The whole message, compared exactly, so a change of wording in the parser has to be made here
  // too.
  const char* error;
};

// Lines 1-6 are a complete plain-file-box configuration; each case adds line 7 or more.
constexpr const char* kBase =
    "League 7\nBoard 3\nSiteValue 4242\nStart 2025-10\nInbound in\nOutbound out\n";

class LeagueConfigErrors : public testing::TestWithParam<BadCase> {};

TEST_P(LeagueConfigErrors, NameTheLineAndTheFault) {
  const LeagueConfigResult result =
      parse_league_config(std::string(kBase) + GetParam().change, "/data");
  EXPECT_FALSE(result.config);
  EXPECT_EQ(result.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeagueConfigErrors,
    testing::Values(
        BadCase{"UnknownKeyword", "Leauge 4\n", "league.cfg line 7: unknown keyword \"Leauge\""},
        BadCase{"Duplicate", "\n# again\nleague 8\n",
                "league.cfg line 9: League given twice (first on line 1)"},
        BadCase{"NoValue", "Uplink   # later\n", "league.cfg line 7: Uplink has no value"},
        BadCase{"BadUplink", "Uplink 2:250\n",
                "league.cfg line 7: Uplink \"2:250\" is not an address written Z:N/F or Z:N/F.P"},
        BadCase{"ZoneZero", "Uplink 0:250/1\n",
                "league.cfg line 7: Uplink \"0:250/1\" is not an address written Z:N/F or "
                "Z:N/F.P"},
        BadCase{"ControlInPath", "BsoOutbound a\x1b[2Jb\nUplink 1:2/3\n",
                "league.cfg line 7: BsoOutbound holds a control character"},
        BadCase{"BsoWithoutUplink", "BsoOutbound bso\n",
                "league.cfg line 7: BsoOutbound needs an Uplink line (the address packets are "
                "sent to)"},
        BadCase{"JoinedBeforeStart", "Joined 2025-09-30\n",
                "league.cfg line 7: Joined 2025-09-30 is before the league's Start month 2025-10"},
        BadCase{"JoinedNoDay", "Joined 2025-11-31\n",
                "league.cfg line 7: Joined \"2025-11-31\" is not a month YYYY-MM or a day "
                "YYYY-MM-DD"},
        BadCase{"JoinedNotADate", "Joined soon\n",
                "league.cfg line 7: Joined \"soon\" is not a month YYYY-MM or a day YYYY-MM-DD"},
        BadCase{"BundlesOutOfRange", "Bundles 2 1000\n",
                "league.cfg line 7: Bundles \"2 1000\" is not \"all\" or board numbers and "
                "ranges from 1 to 999 (such as 2 3 10-20)"},
        BadCase{"BundlesBackwards", "Bundles 9-3\n",
                "league.cfg line 7: Bundles \"9-3\" is not \"all\" or board numbers and ranges "
                "from 1 to 999 (such as 2 3 10-20)"},
        BadCase{"BundlesWords", "Bundles some\n",
                "league.cfg line 7: Bundles \"some\" is not \"all\" or board numbers and "
                "ranges from 1 to 999 (such as 2 3 10-20)"}),
    [](const testing::TestParamInfo<BadCase>& row) { return row.param.label; });

struct ValueCase {
  const char* label;
  // The complete text of the file, unlike BadCase, whose change is added to a sound base.
  const char* text;
  const char* error;
};

class LeagueConfigValues : public testing::TestWithParam<ValueCase> {};

TEST_P(LeagueConfigValues, OutOfRangeOrMalformedValuesAreRefused) {
  const LeagueConfigResult result = parse_league_config(GetParam().text, "/data");
  EXPECT_FALSE(result.config);
  EXPECT_EQ(result.error, GetParam().error);
}

// Messages about a missing line carry no line number, and one is reported at a time: the empty
// text lacks all settings but names League. 2147483648 is one more than a 32-bit signed integer
// can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeagueConfigValues,
    testing::Values(
        ValueCase{"LeagueZero", "League 0\n",
                  "league.cfg line 1: League \"0\" is not a number from 1 to 999"},
        ValueCase{"BoardTooBig", "League 1\nBoard 1000\n",
                  "league.cfg line 2: Board \"1000\" is not a number from 1 to 999"},
        ValueCase{"BoardNotANumber", "League 1\nBoard 3x\n",
                  "league.cfg line 2: Board \"3x\" is not a number from 1 to 999"},
        ValueCase{"SiteValueZero", "SiteValue 0\n",
                  "league.cfg line 1: SiteValue \"0\" is not a non-zero whole number from "
                  "-2147483648 to 2147483647"},
        ValueCase{"SiteValueTooBig", "SiteValue 2147483648\n",
                  "league.cfg line 1: SiteValue \"2147483648\" is not a non-zero whole number "
                  "from -2147483648 to 2147483647"},
        ValueCase{"StartMonth13", "Start 2025-13\n",
                  "league.cfg line 1: Start \"2025-13\" is not a month written YYYY-MM"},
        ValueCase{"StartNoDash", "Start 202510\n",
                  "league.cfg line 1: Start \"202510\" is not a month written YYYY-MM"},
        ValueCase{"MissingStart", "League 1\nBoard 2\nSiteValue 5\nInbound i\nOutbound o\n",
                  "league.cfg: no Start line (the first month of the league's deal)"},
        ValueCase{"MissingOutbound", "League 1\nBoard 2\nSiteValue 5\nStart 2025-01\nInbound i\n",
                  "league.cfg: no Outbound or BsoOutbound line (where packets are sent from)"},
        ValueCase{"Empty", "", "league.cfg: no League line (the league's number, 1-999)"}),
    [](const testing::TestParamInfo<ValueCase>& row) { return row.param.label; });

// No config with an empty error means that there is no league, so callers must look at the error
// to tell this from a bad file.
TEST(LeagueConfigFile, MissingFileIsNoLeagueAndNoError) {
  TempDir dir;
  const LeagueConfigResult result = read_league_config(dir.path());
  EXPECT_FALSE(result.config);
  EXPECT_EQ(result.error, "");
  EXPECT_FALSE(league_configured(dir.path()));
}

// league_configured answers true here though nothing can be read, so a broken league.cfg is not
// taken for a board without a league. The test checks just the start of the message because its
// end depends on the system's error text.
TEST(LeagueConfigFile, DirectoryAtTheNameIsAnErrorNotAHang) {
  TempDir dir;
  fs::create_directory(dir / "league.cfg");
  const LeagueConfigResult result = read_league_config(dir.path());
  EXPECT_FALSE(result.config);
  EXPECT_TRUE(result.error.starts_with("league.cfg: cannot be read: ")) << result.error;
  EXPECT_TRUE(league_configured(dir.path()));
}

// The board's own strikes.cfg holds 11111, the league deals by 4242 from October 2025.
class DateSeedTest : public testing::Test {
 protected:
  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // test reads it. GoogleTest makes a new fixture for each test, and with it a new directory.
  void SetUp() override { std::ofstream(dir_ / "strikes.cfg") << "11111\r\n"; }
  void write_league(const std::string& text) { std::ofstream(dir_ / "league.cfg") << text; }
  // The time of day is the same on each call, which leaves the day and the two files as the inputs
  // that vary.
  int32_t seed(double day) { return date_seed(dir_.path(), day, engine::TimeOfDay{1, 2, 3, 4}); }
  TempDir dir_;
};

TEST_F(DateSeedTest, LeagueValueDealsFromTheStartMonthOnAndTheBoardsBefore) {
  write_league(kBase);
  struct {
    double day;
    int32_t site_value;
  } const cases[] = {
      {date(2025, 9, 30), 11111}, {date(2025, 10, 1), 4242},   {date(2025, 12, 31), 4242},
      {date(2026, 1, 1), 4242},   {date(2024, 11, 15), 11111},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(engine::format_mm_dd_yyyy(c.day));
    EXPECT_EQ(date_site_value(dir_.path(), c.day, engine::TimeOfDay{1, 2, 3, 4}), c.site_value);
    // The seed must be what DailySeed gives for the chosen value, which ties date_seed to
    // date_site_value.
    EXPECT_EQ(seed(c.day), engine::DailySeed(c.day, c.site_value));
  }
}

TEST_F(DateSeedTest, NoLeagueDealsByStrikesCfg) {
  EXPECT_EQ(seed(date(2026, 3, 1)), engine::DailySeed(date(2026, 3, 1), 11111));
}

TEST_F(DateSeedTest, LeagueBoardMakesNoStrikesCfgItDoesNotUse) {
  // SetUp has already written the file, so it is removed first; it must still be absent after a
  // seed was dealt by the league's value.
  fs::remove(dir_ / "strikes.cfg");
  write_league(kBase);
  EXPECT_EQ(seed(date(2025, 10, 5)), engine::DailySeed(date(2025, 10, 5), 4242));
  EXPECT_FALSE(fs::exists(dir_ / "strikes.cfg"));
}

TEST_F(DateSeedTest, MalformedLeagueCfgDealsNothing) {
  write_league(std::string(kBase) + "Board 4\n");
  // The second Board line is a duplicate. The day lies before Start, when the board's own value
  // would deal, yet the faulty file still stops the deal with an exception.
  EXPECT_THROW(seed(date(2025, 9, 1)), LeagueConfigError);
}

}  // namespace
}  // namespace records
