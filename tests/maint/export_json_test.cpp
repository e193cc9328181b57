// --export-json: the document's shape, its values, and names that need escaping.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/maint_commands.h"
#include "league/league_log.h"
#include "tests/maint/maint_fixture.h"

namespace maint_test {
namespace {

using app::Maintenance;
using Keys = std::vector<std::string>;
// Members kept in document order, so that the order the export writes them in is checked too.
using Json = nlohmann::ordered_json;

// The document read by nlohmann's parser, a judge written apart from the exporter: RFC 8259
// syntax, strings of valid UTF-8 without raw control characters, \u escapes decoded. It would let
// the last of two members of one name stand for both, so a name given twice in one object is
// refused here.
Json parse_document(const std::string& text) {
  // A stack with one set of names for each object still open, the innermost last. Names are
  // compared only within their own object, so "name" may appear in each standings row, and the
  // "league" object may have a member "league" of its own.
  std::vector<std::set<std::string>> objects;
  // Keeps the first repeated name; empty means none has been found so far.
  std::string twice;
  // The parser calls back at each event while it reads, before equal names are merged in the
  // finished document. Bad syntax or invalid UTF-8 makes parse throw, which fails the test.
  Json doc = Json::parse(text, [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) {
      objects.emplace_back();
    } else if (event == Json::parse_event_t::object_end) {
      // Closing an object drops its names, so a member that follows is checked against the
      // enclosing object again.
      objects.pop_back();
    } else if (event == Json::parse_event_t::key && twice.empty() &&
               !objects.back().insert(parsed.get<std::string>()).second) {
      twice = parsed.get<std::string>();
    }
    // Returning false would make the parser discard the value; the callback only watches, so
    // everything is kept.
    return true;
  });
  // ADD_FAILURE does not stop the test, so the document is still returned and the caller's own
  // checks run as well.
  if (!twice.empty()) ADD_FAILURE() << "member \"" << twice << "\" given twice in one object";
  return doc;
}

// An object's member names in document order.
Keys keys(const Json& object) {
  Keys names;
  // items() also walks an array, giving its indexes as keys, so a list where an object belongs is
  // reported here. The empty result then fails the caller's comparison too.
  if (!object.is_object()) {
    ADD_FAILURE() << "not an object: " << object;
    return names;
  }
  for (const auto& member : object.items()) names.push_back(member.key());
  return names;
}

// Fixture for the export tests: one helper runs the command as the maintenance fixture does and
// hands back the parsed document, so each test starts from output already known to be valid JSON.
class ExportTest : public MaintTest {
 public:
  // Standard output has to be the document and nothing else, and a good run says nothing on
  // standard error. The checks are EXPECT because ASSERT cannot be used in a function that returns
  // a value; after a failed run, parsing empty output throws.
  Json export_json() {
    const Result r = run(Maintenance::ExportJson);
    EXPECT_EQ(r.code, app::kExitOk) << r.err;
    EXPECT_EQ(r.err, "");
    return parse_document(r.out);
  }
};

// September gives Ann 120 + 100 = 220 over two days, Bob 150 and Cy 100. Bob's 90 on 31 August
// must stay out of the month's standings yet count in the all-time tables.
TEST_F(ExportTest, HoldsTheMonthTheWinnersAndTheRecords) {
  write_log({raw_play_record("Ann", date(2025, 9, 13), 120),
             raw_play_record("Bob", date(2025, 9, 13), 150),
             raw_play_record("Ann", date(2025, 9, 14), 100),
             raw_play_record("Cy", date(2025, 9, 14), 100),
             raw_play_record("Bob", date(2025, 8, 31), 90)});
  ASSERT_EQ(run(Maintenance::RebuildRecords).code, app::kExitOk);
  const Json doc = export_json();

  EXPECT_EQ(keys(doc), (Keys{"data_directory", "generated", "month", "standings", "daily_winners",
                             "all_time"}));
  EXPECT_EQ(doc.at("data_directory").get<std::string>(), dir_.string());
  // A fixed text can be expected only because the fixture runs the command at a set time. The
  // month comes from that time too, and games dated the 14th, a day after it, still count in the
  // month.
  EXPECT_EQ(doc.at("generated").get<std::string>(), "2025-09-13T14:05:09-04:00");
  EXPECT_EQ(doc.at("month").get<std::string>(), "2025-09");

  const Json& standings = doc.at("standings");
  ASSERT_EQ(standings.size(), 3u);
  EXPECT_EQ(keys(standings.at(0)), (Keys{"rank", "name", "total", "days"}));
  EXPECT_EQ(standings.at(0).at("name").get<std::string>(), "Ann");
  // Numbers are read as double throughout, so the tests compare values and do not care whether the
  // export writes 220 or 220.0; a number written as a string would throw.
  EXPECT_EQ(standings.at(0).at("total").get<double>(), 220);
  EXPECT_EQ(standings.at(0).at("days").get<double>(), 2);
  EXPECT_EQ(standings.at(1).at("name").get<std::string>(), "Bob");
  EXPECT_EQ(standings.at(2).at("rank").get<double>(), 3);

  const Json& winners = doc.at("daily_winners");
  ASSERT_EQ(winners.size(), 2u);
  EXPECT_EQ(keys(winners.at(0)), (Keys{"date", "winner", "score"}));
  EXPECT_EQ(winners.at(0).at("date").get<std::string>(), "2025-09-13");
  EXPECT_EQ(winners.at(0).at("winner").get<std::string>(), "Bob");
  EXPECT_EQ(winners.at(0).at("score").get<double>(), 150);
  // Ann and Cy both scored 100 on the 14th, so the day has a count of players in place of a name.
  EXPECT_EQ(winners.at(1).at("winner").get<std::string>(), "2 players tied");

  const Json& all_time = doc.at("all_time");
  EXPECT_EQ(keys(all_time), (Keys{"best_days", "monthly", "lifetime"}));
  ASSERT_EQ(all_time.at("best_days").size(), 3u);
  EXPECT_EQ(keys(all_time.at("best_days").at(0)), (Keys{"rank", "name", "score", "date"}));
  EXPECT_EQ(all_time.at("best_days").at(0).at("date").get<std::string>(), "2025-09-13");
  // One row for each player and month: three for September and Bob's 90 for August, which comes
  // last as the lowest total.
  ASSERT_EQ(all_time.at("monthly").size(), 4u);
  EXPECT_EQ(keys(all_time.at("monthly").at(0)), (Keys{"rank", "name", "total", "month"}));
  EXPECT_EQ(all_time.at("monthly").at(3).at("month").get<std::string>(), "2025-08");
  ASSERT_EQ(all_time.at("lifetime").size(), 3u);
  EXPECT_EQ(keys(all_time.at("lifetime").at(0)), (Keys{"rank", "name", "total", "games"}));
  // Bob leads with 150 + 90 = 240 from two games, ahead of Ann's 220, although Ann leads the
  // month.
  EXPECT_EQ(all_time.at("lifetime").at(0).at("games").get<double>(), 2);
}

TEST_F(ExportTest, NamesWithQuotesBackslashesControlAndHighBytesStayValid) {
  // The literals are split after \x81 because a hex escape takes in every hex digit that follows,
  // and the "be" of "ber" would be read as part of it.
  const std::string names[] = {"say \"hi\"", "back\\slash", "ctl\x01\x1b[2J",
                               "\x81"
                               "ber\xDB",
                               "del\x7f"};
  // Quotes, backslashes and control characters come back unchanged once the parser has undone the
  // escapes. Only the high bytes differ: the CP437 bytes 81 and DB become the UTF-8 sequences C3
  // BC and E2 96 88.
  const std::string want[] = {"say \"hi\"", "back\\slash", "ctl\x01\x1b[2J",
                              "\xC3\xBC"
                              "ber\xE2\x96\x88",
                              "del\x7f"};
  std::vector<Bytes> log;
  // One game a day with scores falling from 200 to 196, so name i is both the player at rank i + 1
  // and the winner of day i + 1. That lets one index check both lists below.
  for (int i = 0; i < 5; ++i)
    log.push_back(raw_play_record(names[i], date(2025, 9, 1 + i), 200 - i));
  write_log(log);
  const Json doc = export_json();  // parsing checks the syntax, escapes and UTF-8
  const Json& standings = doc.at("standings");
  ASSERT_EQ(standings.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(standings.at(i).at("name").get<std::string>(), want[i]);
    EXPECT_EQ(doc.at("daily_winners").at(i).at("winner").get<std::string>(), want[i]);
  }
  // No records file: the all-time tables are what a rebuild gives.
  EXPECT_EQ(doc.at("all_time").at("best_days").at(0).at("name").get<std::string>(), want[0]);
  EXPECT_EQ(doc.at("all_time").at("lifetime").size(), 5u);
}

// The lists must be present and empty: null or a missing member would not equal Json::array(). The
// month is still given, as it does not depend on there being games.
TEST_F(ExportTest, NoDataGivesEmptyLists) {
  const Json doc = export_json();
  EXPECT_EQ(doc.at("month").get<std::string>(), "2025-09");
  EXPECT_EQ(doc.at("standings"), Json::array());
  EXPECT_EQ(doc.at("daily_winners"), Json::array());
  EXPECT_EQ(doc.at("all_time").at("best_days"), Json::array());
  EXPECT_EQ(doc.at("all_time").at("monthly"), Json::array());
  EXPECT_EQ(doc.at("all_time").at("lifetime"), Json::array());
  // Exporting only reads, so it must not leave a records file or any other behind.
  EXPECT_TRUE(files().empty());
}

// A record whose date is not a number still counts for its score and keeps its place in the
// all-time tables. JSON has no NaN, so the day and the month are written as null; had the record
// been dropped, at(0) would throw.
TEST_F(ExportTest, ADateThatIsNoDateIsNull) {
  write_log({raw_play_record("Ann", std::nan(""), 250)});
  const Json doc = export_json();
  EXPECT_TRUE(doc.at("all_time").at("best_days").at(0).at("date").is_null());
  EXPECT_TRUE(doc.at("all_time").at("monthly").at(0).at("month").is_null());
}

// The last argument is the offset from UTC in seconds. It is only appended, and the clock digits
// stay as given: -4 * 3600 gives -04:00, and 5 * 3600 + 1800 = 19800 gives +05:30, so the minutes
// must not be lost.
TEST(Iso8601, OffsetsEitherSideOfUtc) {
  EXPECT_EQ(app::iso8601(local_time(2025, 9, 13, 14, 5, 9, -4 * 3600)),
            "2025-09-13T14:05:09-04:00");
  EXPECT_EQ(app::iso8601(local_time(2025, 1, 2, 3, 4, 5, 5 * 3600 + 1800)),
            "2025-01-02T03:04:05+05:30");
  // A zero offset is written +00:00, not as the letter Z.
  EXPECT_EQ(app::iso8601(local_time(2025, 1, 2, 3, 4, 5, 0)), "2025-01-02T03:04:05+00:00");
}

// A league board's export gains "league" with the month's three tables; a board alone has none
// (its document is as before), and a league.cfg that cannot be used fails the export.
TEST_F(ExportTest, LeagueBoardAddsTheLeaguesTables) {
  // The first export runs before league.cfg exists; writing that file is all that turns the same
  // directory into a league board's.
  EXPECT_EQ(keys(export_json()), (Keys{"data_directory", "generated", "month", "standings",
                                       "daily_winners", "all_time"}));

  write_file(path("league.cfg"),
             "League 7\nBoard 2\nSiteValue 5\nStart 2025-01\nInbound in\nOutbound out\n");
  {
    // The inner block destroys the writer before the export below reads what it has written.
    records::LeagueLogWriter log(dir_);
    log.append_packet(2, 1, {{2, "Ann", date(2025, 9, 13), 150, 10}});
    // The August 300 is there to be left out: counted by mistake, it would put Cy first and raise
    // board 3's total from 240 to 540.
    log.append_packet(3, 4,
                      {{3, "B\"o\x01", date(2025, 9, 13), 150, 10},
                       {3, "Cy", date(2025, 9, 14), 90, 10},
                       {3, "Cy", date(2025, 8, 14), 300, 10}});
  }
  const Json doc = export_json();
  EXPECT_EQ(keys(doc), (Keys{"data_directory", "generated", "month", "standings", "daily_winners",
                             "all_time", "league"}));
  const Json& league = doc.at("league");
  EXPECT_EQ(keys(league), (Keys{"league", "board", "daily_winners", "standings", "boards"}));
  EXPECT_EQ(league.at("league").get<double>(), 7);
  EXPECT_EQ(league.at("board").get<double>(), 2);

  const Json& winners = league.at("daily_winners");
  ASSERT_EQ(winners.size(), 2u);  // only the days with a game
  EXPECT_EQ(keys(winners.at(0)), (Keys{"date", "winner", "board", "board_name", "score"}));
  EXPECT_EQ(winners.at(0).at("date").get<std::string>(), "2025-09-13");
  EXPECT_EQ(winners.at(0).at("winner").get<std::string>(), "2 players tied");
  // Ann of board 2 and a player of board 3 both have 150 on the 13th, so no single board can be
  // named and the member is null rather than absent.
  EXPECT_TRUE(winners.at(0).at("board").is_null());
  EXPECT_EQ(winners.at(1).at("winner").get<std::string>(), "Cy");
  EXPECT_EQ(winners.at(1).at("board").get<double>(), 3);
  EXPECT_EQ(winners.at(1).at("board_name").get<std::string>(), "Board 3");  // no roster

  const Json& standings = league.at("standings");
  ASSERT_EQ(standings.size(), 3u);
  EXPECT_EQ(keys(standings.at(0)), (Keys{"rank", "name", "board", "board_name", "total", "days"}));
  EXPECT_EQ(standings.at(0).at("name").get<std::string>(), "Ann");
  // Both have 150, so this also fixes the order of equal totals: Ann of board 2 before the player
  // of board 3.
  EXPECT_EQ(standings.at(1).at("name").get<std::string>(), "B\"o\x01");
  EXPECT_EQ(standings.at(2).at("total").get<double>(), 90);

  const Json& boards = league.at("boards");
  ASSERT_EQ(boards.size(), 2u);
  EXPECT_EQ(keys(boards.at(0)), (Keys{"rank", "board", "board_name", "total", "players"}));
  EXPECT_EQ(boards.at(0).at("board").get<double>(), 3);
  // Board 3 has 150 + 90 = 240 from two players, which puts it ahead of board 2 with Ann's 150.
  EXPECT_EQ(boards.at(0).at("total").get<double>(), 240);
  EXPECT_EQ(boards.at(0).at("players").get<double>(), 2);
  EXPECT_EQ(boards.at(1).at("board").get<double>(), 2);

  write_file(path("league.cfg"), "League 7\nLeague 8\n");
  // Calls run() directly, since export_json() expects success. Standard output must be empty, so
  // that a failed export leaves no partial document for a program reading it.
  const Result failed = run(Maintenance::ExportJson);
  EXPECT_EQ(failed.code, app::kExitFailed);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "pinvale: league.cfg line 2: League given twice (first on line 1)\n");
}

}  // namespace
}  // namespace maint_test
