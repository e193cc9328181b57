// --export-json: the document's shape, its values, and names that need escaping.
#include <gtest/gtest.h>

#include <cmath>

#include "app/maint_commands.h"
#include "records/league_log.h"
#include "tests/maint/json_reader.h"
#include "tests/maint/maint_fixture.h"

namespace maint_test {
namespace {

using app::Maintenance;
using Keys = std::vector<std::string>;

class ExportTest : public MaintTest {
 public:
  // Hands the export's output to the strict reader, which throws on bad JSON. The checks are
  // EXPECT because googletest's ASSERT macros return without a value and cannot be used in a
  // function that returns one.
  Json export_json() {
    const Result r = run(Maintenance::ExportJson);
    EXPECT_EQ(r.code, app::kExitOk) << r.err;
    EXPECT_EQ(r.err, "");
    return ParseJson(r.out);
  }
};

TEST_F(ExportTest, HoldsTheMonthTheWinnersAndTheRecords) {
  // Five player days: in September Ann has 120 + 100 = 220 over two days, Bob 150 and Cy 100.
  // Bob's 90 of 31 August is outside the exported month and counts only in the all-time tables.
  write_log({raw_play_record("Ann", date(2025, 9, 13), 120),
             raw_play_record("Bob", date(2025, 9, 13), 150),
             raw_play_record("Ann", date(2025, 9, 14), 100),
             raw_play_record("Cy", date(2025, 9, 14), 100),
             raw_play_record("Bob", date(2025, 8, 31), 90)});
  ASSERT_EQ(run(Maintenance::RebuildRecords).code, app::kExitOk);
  const Json doc = export_json();

  // keys() keeps the written order, so this fixes the order of the members as well as their names.
  EXPECT_EQ(doc.keys(), (Keys{"data_directory", "generated", "month", "standings", "daily_winners",
                              "all_time"}));
  EXPECT_EQ(doc["data_directory"].text, dir_.string());
  EXPECT_EQ(doc["generated"].text, "2025-09-13T14:05:09-04:00");
  EXPECT_EQ(doc["month"].text, "2025-09");

  const Json& standings = doc["standings"];
  ASSERT_EQ(standings.items.size(), 3u);
  EXPECT_EQ(standings[0].keys(), (Keys{"rank", "name", "total", "days"}));
  EXPECT_EQ(standings[0]["name"].text, "Ann");
  EXPECT_EQ(standings[0]["total"].number, 220);
  EXPECT_EQ(standings[0]["days"].number, 2);
  EXPECT_EQ(standings[1]["name"].text, "Bob");
  EXPECT_EQ(standings[2]["rank"].number, 3);

  const Json& winners = doc["daily_winners"];
  ASSERT_EQ(winners.items.size(), 2u);
  EXPECT_EQ(winners[0].keys(), (Keys{"date", "winner", "score"}));
  EXPECT_EQ(winners[0]["date"].text, "2025-09-13");
  EXPECT_EQ(winners[0]["winner"].text, "Bob");
  EXPECT_EQ(winners[0]["score"].number, 150);
  EXPECT_EQ(winners[1]["winner"].text, "2 players tied");

  const Json& all_time = doc["all_time"];
  EXPECT_EQ(all_time.keys(), (Keys{"best_days", "monthly", "lifetime"}));
  ASSERT_EQ(all_time["best_days"].items.size(), 3u);
  EXPECT_EQ(all_time["best_days"][0].keys(), (Keys{"rank", "name", "score", "date"}));
  EXPECT_EQ(all_time["best_days"][0]["date"].text, "2025-09-13");
  // One row for each player and month: Ann 220, Bob 150 and Cy 100 for September, then Bob's 90
  // for August in the last place.
  ASSERT_EQ(all_time["monthly"].items.size(), 4u);
  EXPECT_EQ(all_time["monthly"][0].keys(), (Keys{"rank", "name", "total", "month"}));
  EXPECT_EQ(all_time["monthly"][3]["month"].text, "2025-08");
  // Lifetime totals join the months, so Bob's two rows become one of 150 + 90 = 240, against Ann's
  // 220. Both have 2 games.
  ASSERT_EQ(all_time["lifetime"].items.size(), 3u);
  EXPECT_EQ(all_time["lifetime"][0].keys(), (Keys{"rank", "name", "total", "games"}));
  EXPECT_EQ(all_time["lifetime"][0]["games"].number, 2);
}

TEST_F(ExportTest, NamesWithQuotesBackslashesControlAndHighBytesStayValid) {
  // The log's names are CP437 bytes: 0x81 is a u with two dots and 0xDB a full block, which the
  // export must turn into UTF-8. The literals are split before "ber" because a hex escape takes
  // every hex digit that follows, and b and e are such digits.
  const std::string names[] = {"say \"hi\"", "back\\slash", "ctl\x01\x1b[2J",
                               "\x81"
                               "ber\xDB",
                               "del\x7f"};
  const std::string want[] = {"say \"hi\"", "back\\slash", "ctl\x01\x1b[2J",
                              "\xC3\xBC"
                              "ber\xE2\x96\x88",
                              "del\x7f"};
  std::vector<Bytes> log;
  // Scores fall from 200 to 196 and each player has a day alone, the 1st to the 5th. So index i is
  // both the place in the standings and the place in the winners' list.
  for (int i = 0; i < 5; ++i)
    log.push_back(raw_play_record(names[i], date(2025, 9, 1 + i), 200 - i));
  write_log(log);
  const Json doc = export_json();  // parsing checks the syntax, escapes and UTF-8
  const Json& standings = doc["standings"];
  ASSERT_EQ(standings.items.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(standings[i]["name"].text, want[i]);
    EXPECT_EQ(doc["daily_winners"][i]["winner"].text, want[i]);
  }
  // No records file: the all-time tables are what a rebuild gives.
  EXPECT_EQ(doc["all_time"]["best_days"][0]["name"].text, want[0]);
  EXPECT_EQ(doc["all_time"]["lifetime"].items.size(), 5u);
}

TEST_F(ExportTest, NoDataGivesEmptyLists) {
  const Json doc = export_json();
  EXPECT_EQ(doc["month"].text, "2025-09");
  EXPECT_TRUE(doc["standings"].items.empty());
  // An empty item list alone would also fit a null or an object, so the type is checked too: no
  // data must give [], not null.
  EXPECT_EQ(doc["standings"].type, Json::Type::Array);
  EXPECT_TRUE(doc["daily_winners"].items.empty());
  EXPECT_TRUE(doc["all_time"]["best_days"].items.empty());
  EXPECT_TRUE(doc["all_time"]["monthly"].items.empty());
  EXPECT_TRUE(doc["all_time"]["lifetime"].items.empty());
  EXPECT_TRUE(files().empty());
}

TEST_F(ExportTest, ADateThatIsNoDateIsNull) {
  write_log({raw_play_record("Ann", std::nan(""), 250)});
  const Json doc = export_json();
  // JSON has no NaN, so the date and the month become null; the game itself still has its row in
  // both tables.
  EXPECT_EQ(doc["all_time"]["best_days"][0]["date"].type, Json::Type::Null);
  EXPECT_EQ(doc["all_time"]["monthly"][0]["month"].type, Json::Type::Null);
}

TEST(Iso8601, OffsetsEitherSideOfUtc) {
  // The last argument of local_time is the offset from UTC in seconds: 5 * 3600 + 1800 = 19800
  // gives +05:30. The clock time is written as given, and an offset of 0 becomes +00:00, not Z.
  EXPECT_EQ(app::iso8601(local_time(2025, 9, 13, 14, 5, 9, -4 * 3600)),
            "2025-09-13T14:05:09-04:00");
  EXPECT_EQ(app::iso8601(local_time(2025, 1, 2, 3, 4, 5, 5 * 3600 + 1800)),
            "2025-01-02T03:04:05+05:30");
  EXPECT_EQ(app::iso8601(local_time(2025, 1, 2, 3, 4, 5, 0)), "2025-01-02T03:04:05+00:00");
}

// A league board's export gains "league" with the month's three tables; a board alone has none
// (its document is as before), and a league.cfg that cannot be used fails the export.
TEST_F(ExportTest, LeagueBoardAddsTheLeaguesTables) {
  // Taken before league.cfg is written, as that file is what turns the board into a league board.
  EXPECT_EQ(export_json().keys(), (Keys{"data_directory", "generated", "month", "standings",
                                        "daily_winners", "all_time"}));

  write_file(path("league.cfg"),
             "League 7\nBoard 2\nSiteValue 5\nStart 2025-01\nInbound in\nOutbound out\n");
  {
    // The block destroys the writer before the export reads the log. Cy's 300 in August must stay
    // out of all three tables.
    records::LeagueLogWriter log(dir_);
    log.append_packet(2, 1, {{2, "Ann", date(2025, 9, 13), 150, 10}});
    log.append_packet(3, 4,
                      {{3, "B\"o\x01", date(2025, 9, 13), 150, 10},
                       {3, "Cy", date(2025, 9, 14), 90, 10},
                       {3, "Cy", date(2025, 8, 14), 300, 10}});
  }
  const Json doc = export_json();
  EXPECT_EQ(doc.keys(), (Keys{"data_directory", "generated", "month", "standings", "daily_winners",
                              "all_time", "league"}));
  const Json& league = doc["league"];
  EXPECT_EQ(league.keys(), (Keys{"league", "board", "daily_winners", "standings", "boards"}));
  EXPECT_EQ(league["league"].number, 7);
  EXPECT_EQ(league["board"].number, 2);

  const Json& winners = league["daily_winners"];
  ASSERT_EQ(winners.items.size(), 2u);  // only the days with a game
  EXPECT_EQ(winners[0].keys(), (Keys{"date", "winner", "board", "board_name", "score"}));
  EXPECT_EQ(winners[0]["date"].text, "2025-09-13");
  EXPECT_EQ(winners[0]["winner"].text, "2 players tied");
  // The tied players, with 150 each, are on boards 2 and 3, so no single board can be named.
  EXPECT_EQ(winners[0]["board"].type, Json::Type::Null);
  EXPECT_EQ(winners[1]["winner"].text, "Cy");
  EXPECT_EQ(winners[1]["board"].number, 3);
  EXPECT_EQ(winners[1]["board_name"].text, "Board 3");  // no roster

  const Json& standings = league["standings"];
  ASSERT_EQ(standings.items.size(), 3u);
  EXPECT_EQ(standings[0].keys(), (Keys{"rank", "name", "board", "board_name", "total", "days"}));
  EXPECT_EQ(standings[0]["name"].text, "Ann");
  EXPECT_EQ(standings[1]["name"].text, "B\"o\x01");
  EXPECT_EQ(standings[2]["total"].number, 90);

  const Json& boards = league["boards"];
  ASSERT_EQ(boards.items.size(), 2u);
  EXPECT_EQ(boards[0].keys(), (Keys{"rank", "board", "board_name", "total", "players"}));
  EXPECT_EQ(boards[0]["board"].number, 3);
  // Board 3 has 150 + 90 = 240 from two players, ahead of board 2 with 150.
  EXPECT_EQ(boards[0]["total"].number, 240);
  EXPECT_EQ(boards[0]["players"].number, 2);
  EXPECT_EQ(boards[1]["board"].number, 2);

  // Calls run() itself, since export_json() expects success. Standard output must stay empty: a
  // failed export gives no partial document.
  write_file(path("league.cfg"), "League 7\nLeague 8\n");
  const Result failed = run(Maintenance::ExportJson);
  EXPECT_EQ(failed.code, app::kExitFailed);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "pinvale: league.cfg line 2: League given twice (first on line 1)\n");
}

}  // namespace
}  // namespace maint_test
