// The league's months file: a derived copy of every month's tables that the readers use only
// while it matches the league log as it stands, and that is made anew from the log whenever it
// is missing, damaged, short or from another log.
#include "league/league_months.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "league/league_log.h"
#include "league/league_tables.h"
#include "tests/records/records_fixture.h"

namespace {

namespace fs = std::filesystem;
using records::LeagueGame;
using records_test::date;
using records_test::TempDir;

// Packets of a few boards over `months` months from first_month of 2025 (August to October
// unless told), with many equal scores so that ties and equal totals are common; the seed makes
// each call's games differ.
void append_games(const fs::path& dir, unsigned seed, int packets, int first_month = 8,
                  int months = 3) {
  std::mt19937 random(seed);
  records::LeagueLogWriter log(dir);
  for (int p = 0; p < packets; ++p) {
    std::vector<LeagueGame> games;
    const int board = 1 + static_cast<int>(random() % 4);
    for (int g = 0; g < 7; ++g) {
      games.push_back({board, "Player " + std::to_string(random() % 9),
                       date(2025, first_month + static_cast<int>(random() % months),
                            1 + static_cast<int>(random() % 30)),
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

// pnvllmon.dat and the months' tally files, by name, as bytes.
std::map<std::string, std::string> months_files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  files[records::kLeagueMonthsName] = read_text(dir / records::kLeagueMonthsName);
  for (const fs::directory_entry& entry : fs::directory_iterator(dir / records::kLeagueTallyDir)) {
    files[std::string(records::kLeagueTallyDir) + "/" + entry.path().filename().string()] =
        read_text(entry.path());
  }
  return files;
}

// The refreshed files are exactly those a refresh makes from the league log alone, in a
// directory that never had any: whatever the refreshes before kept is what the log gives.
void expect_as_made_from_the_log(const fs::path& dir) {
  const TempDir fresh;
  fs::copy_file(dir / records::kLeagueLogName, fresh / records::kLeagueLogName);
  refresh(fresh.path());
  const std::map<std::string, std::string> made = months_files(dir),
                                           expected = months_files(fresh.path());
  for (const auto& [name, bytes] : expected) {
    EXPECT_TRUE(made.contains(name) && made.at(name) == bytes) << name << " is not as expected";
  }
  for (const auto& [name, bytes] : made) EXPECT_TRUE(expected.contains(name)) << name << " is left";
  expect_the_logs_tables(dir);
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
      {"FromALogOfOtherMonths",
       [](const fs::path& dir, std::string&) {
         fs::remove(dir / records::kLeagueLogName);
         append_games(dir, 7, 40, 11, 2);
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
    expect_as_made_from_the_log(dir.path());
  }
}

TEST(LeagueMonths, ARefreshAddsNewGamesToTheMonthsTheyFallInAsARebuildWould) {
  // Each step's games as (months from which month): the same months again, months spanning
  // the file's last month and a new one, a late game of the oldest month alone, a month
  // before every other.
  struct Step {
    int first_month, months, packets;
  } const steps[] = {{8, 3, 12}, {10, 2, 6}, {8, 1, 1}, {11, 2, 9}, {6, 1, 2}};
  const TempDir dir;
  append_games(dir.path(), 1, 40);
  refresh(dir.path());
  unsigned seed = 2;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.first_month);
    append_games(dir.path(), seed++, step.packets, step.first_month, step.months);
    refresh(dir.path());
    expect_as_made_from_the_log(dir.path());
  }
}

TEST(LeagueMonths, AMonthWhoseTallyCannotBeUsedIsTalliedFromTheLog) {
  const fs::path tally = fs::path(records::kLeagueTallyDir) / "2025-09.dat";
  struct Case {
    const char* label;
    std::function<void(const fs::path& dir)> spoil;
  } const cases[] = {
      {"Missing", [&](const fs::path& dir) { fs::remove(dir / tally); }},
      {"ByteChanged",
       [&](const fs::path& dir) {
         std::string bytes = read_text(dir / tally);
         bytes[bytes.size() / 2] ^= 4;
         write_text(dir / tally, bytes);
       }},
      {"CutShort", [&](const fs::path& dir) { fs::resize_file(dir / tally, 30); }},
      {"ALinkToAFileOutside",
       [&](const fs::path& dir) {
         write_text(dir / "outside", "not a tally");
         fs::remove(dir / tally);
         fs::create_symlink(dir / "outside", dir / tally);
       }},
      // A link that leads only back to itself: looking at what it names fails.
      {"ALinkToItself",
       [&](const fs::path& dir) {
         fs::remove(dir / tally);
         fs::create_symlink(tally.filename(), dir / tally);
       }},
      // A run killed after it wrote the months' tallies and before pnvllmon.dat: the tallies
      // hold games the file does not cover.
      {"NewerThanTheFile",
       [&](const fs::path& dir) {
         const std::string file = read_text(dir / records::kLeagueMonthsName);
         append_games(dir, 5, 4, 9, 1);
         refresh(dir);
         write_text(dir / records::kLeagueMonthsName, file);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const TempDir dir;
    append_games(dir.path(), 1, 40);
    refresh(dir.path());
    c.spoil(dir.path());
    append_games(dir.path(), 9, 3, 9, 1);
    refresh(dir.path());
    expect_as_made_from_the_log(dir.path());
    if (fs::exists(dir / "outside")) {
      EXPECT_EQ(read_text(dir / "outside"), "not a tally");
    }
  }
}

TEST(LeagueMonths, ALinkAtTheTallyFolderIsRefusedAndNothingIsWrittenThroughIt) {
  const TempDir dir, outside;
  append_games(dir.path(), 1, 10);
  fs::create_directory_symlink(outside.path(), dir / records::kLeagueTallyDir);
  EXPECT_THROW(refresh(dir.path()), base::NotRegularFile);
  EXPECT_TRUE(fs::is_empty(outside.path()));
  EXPECT_FALSE(fs::exists(dir / records::kLeagueMonthsName));
  expect_the_logs_tables(dir.path());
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
