// The league's months file: a derived copy of every month's tables that the readers use only
// while it matches the league log as it stands, and that is made anew from the log whenever it
// is missing, damaged, short or from another log.
#include "league/league_months.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "league/league_log.h"
#include "league/league_tables.h"
#include "tests/records/records_fixture.h"

namespace {

namespace fs = std::filesystem;
using records::LeagueGame;
using records_test::date;
using records_test::TempDir;

// Packets of a few boards over August to October 2025, with many equal scores so that ties and
// equal totals are common; the seed makes each call's games differ.
void append_games(const fs::path& dir, unsigned seed, int packets) {
  std::mt19937 random(seed);
  records::LeagueLogWriter log(dir);
  for (int p = 0; p < packets; ++p) {
    std::vector<LeagueGame> games;
    const int board = 1 + static_cast<int>(random() % 4);
    for (int g = 0; g < 7; ++g) {
      games.push_back(
          {board, "Player " + std::to_string(random() % 9),
           date(2025, 8 + static_cast<int>(random() % 3), 1 + static_cast<int>(random() % 30)),
           static_cast<int32_t>(random() % 4) * 50, 10});
    }
    log.append_packet(board, 1000 * seed + static_cast<uint32_t>(p), games);
  }
}

void refresh(const fs::path& dir) {
  const records::LeagueLogWriter log(dir);
  records::refresh_league_months(dir, log);
}

// Every month's tables as the readers give them, against the tables of the log's games.
void expect_the_logs_tables(const fs::path& dir) {
  const std::vector<LeagueGame> games = records::read_league_log(dir);
  for (int month = 7; month <= 11; ++month) {
    SCOPED_TRACE(month);
    EXPECT_EQ(records::league_tables_of_month(dir, 2025, month),
              records::league_tables(games, 2025, month));
  }
}

uintmax_t months_file_size(const fs::path& dir) {
  return fs::file_size(dir / records::kLeagueMonthsName);
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(LeagueMonths, TheFileGivesEveryMonthAsTheLogDoes) {
  const TempDir dir;
  append_games(dir.path(), 1, 40);
  refresh(dir.path());
  ASSERT_TRUE(fs::exists(dir / records::kLeagueMonthsName));
  expect_the_logs_tables(dir.path());
  // It is what answers: its mark is the log's, and a month without games has empty tables.
  records::LeagueLogMark mark;
  {
    const records::LeagueLogWriter log(dir.path());
    mark = log.mark();
  }
  EXPECT_TRUE(records::stored_league_month(dir.path(), mark, 2025, 9).has_value());
  EXPECT_EQ(records::stored_league_month(dir.path(), mark, 2025, 12),
            records::league_tables({}, 2025, 12));
}

TEST(LeagueMonths, AGrownLogIsReadFromTheLogUntilTheFileIsRefreshed) {
  const TempDir dir;
  append_games(dir.path(), 1, 30);
  refresh(dir.path());
  append_games(dir.path(), 2, 5);  // as by a run that died before refreshing the file
  expect_the_logs_tables(dir.path());
  refresh(dir.path());  // keeps what the new games left alone, redoes the rest
  expect_the_logs_tables(dir.path());
}

TEST(LeagueMonths, AFileThatCannotBeTrustedIsNeverUsedAndIsMadeAnew) {
  struct Case {
    const char* label;
    std::function<void(const fs::path& dir, std::string& file)> spoil;
  } const cases[] = {
      {"CutShort", [](const fs::path&, std::string& file) { file.resize(file.size() - 9); }},
      {"HeaderOnly", [](const fs::path&, std::string& file) { file.resize(40); }},
      {"Empty", [](const fs::path&, std::string& file) { file.clear(); }},
      {"ByteOfATableChanged",
       [](const fs::path&, std::string& file) { file[file.size() - 3] ^= 1; }},
      {"MarkChanged", [](const fs::path&, std::string& file) { file[40] ^= 1; }},
      {"OtherMagic", [](const fs::path&, std::string& file) { file[7] = '9'; }},
      {"FromAnotherLogOfTheSameLength",
       [](const fs::path& dir, std::string&) {
         fs::remove(dir / records::kLeagueLogName);
         append_games(dir, 7, 40);
       }},
      {"FromALongerLog",
       [](const fs::path& dir, std::string& file) {
         append_games(dir, 8, 3);
         refresh(dir);
         file = read_text(dir / records::kLeagueMonthsName);
         fs::resize_file(dir / records::kLeagueLogName, 40 * 7 * records::kLeagueRecordSize);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const TempDir dir;
    append_games(dir.path(), 1, 40);
    refresh(dir.path());
    std::string file = read_text(dir / records::kLeagueMonthsName);
    c.spoil(dir.path(), file);
    write_text(dir / records::kLeagueMonthsName, file);
    expect_the_logs_tables(dir.path());
    refresh(dir.path());
    EXPECT_GT(months_file_size(dir.path()), 100u);
    expect_the_logs_tables(dir.path());
  }
}

TEST(LeagueMonths, NoLogGivesEmptyTablesWhateverTheFileSays) {
  const TempDir dir;
  append_games(dir.path(), 1, 10);
  refresh(dir.path());
  fs::remove(dir / records::kLeagueLogName);
  EXPECT_EQ(records::league_tables_of_month(dir.path(), 2025, 9),
            records::league_tables({}, 2025, 9));
}

}  // namespace
