// The league's own folders in the data directory (league.bad, league.queue, league.spool,
// league.sent) and the file boxes it makes are never followed out of their directory: a link
// planted at one of their names stops the exchange with a message, and nothing is written where
// it points.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/league_e2e/league_fixture.h"
#include "tests/support/files/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using league_test::League;
using league_test::RunResult;

bool holds_nothing(const fs::path& dir) {
  std::error_code error;
  return fs::recursive_directory_iterator(dir, error) == fs::recursive_directory_iterator();
}

TEST(LeagueFolders, ALinkPlantedAtAFolderOfTheLeagueIsNeverFollowed) {
  const char* const folders[] = {"league.bad",   "league.queue", "league.queue/001",
                                 "league.spool", "league.sent",  "out/2.250.1.0"};
  for (const char* folder : folders) {
    SCOPED_TRACE(folder);
    const League league({{1, 0}, {2, 1}});
    {
      std::ofstream config(league.dir(2) / "league.cfg", std::ios::app);
      config << "BsoOutbound bso\nUplink 2:250/1\n";
    }
    league.generate_games(2, 4, 1);
    // A packet that is refused, so league.bad is used too.
    league_test::deliver(league.inbound(2), "pnvl-007-001-0000000001.lpk", std::string(200, 'x'));
    const test_support::TempDir outside;
    const fs::path planted = league.dir(2) / folder;
    fs::create_directories(planted.parent_path());
    fs::create_directory_symlink(outside.path(), planted);
    const RunResult run = league.exchange(2);
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE(run.err.find(planted.string() + ": not a directory of the door's own (a symbolic "
                                              "link)"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(holds_nothing(outside.path())) << "written outside the data directory";
    // Once the link is gone the exchange runs.
    fs::remove(planted);
    const RunResult again = league.exchange(2);
    // (3 while the refused packet is still to be reported: the file box comes after it.)
    EXPECT_TRUE(again.exit_code == 0 || again.exit_code == 3) << again.out << again.err;
    EXPECT_TRUE(holds_nothing(outside.path()));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(league.dir(2) / "league.bad")));
  }
}

}  // namespace
