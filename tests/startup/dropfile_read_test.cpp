// Reading drop files from disk: a file, a directory searched in any letter case, things that are
// not drop files (a FIFO, a huge file, a missing path), and the environment's pointers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "door/dropfile.h"
#include "tests/support/files/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using door::DropData;
using door::DropFileError;
using door::DropFormat;
using door::read_drop_file;

// Each test gets a fresh fixture and with it its own directory, so files written by one test can't
// be found by another's search.
class DropDir : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, const std::string& text) {
    return temp_.write(name, text);
  }

  test_support::TempDir temp_{"drop"};
  // This is initialized from `temp_` and so has to be declared after it, since members are built
  // in the order of their declaration.
  fs::path dir_ = temp_.path();
};

// The three texts carry different aliases, so the alias in a result tells which file was read.
const char kDoor32[] =
    "2\r\n7\r\n0\r\nBBS\r\n1\r\nReal One\r\nDoor32 Caller\r\n9\r\n30\r\n1\r\n2\r\n";
const char kDoorSys[] =
    "COM0:\n0\n8\n1\n0\nY\nN\nN\nN\nDoorSys Caller\nX\nX\nX\n\n9\n1\n01-01-25\n600\n10\n";
const char kDorinfo[] = "BBS\nA\nB\nCOM0\n0 BAUD\n0\nDORINFO\nCALLER\nX\n1\n9\n20\n-1\n";

// Success and failure become one string, so a single comparison covers both; the "error: " prefix
// keeps a message from passing for an alias.
std::string alias_of(const std::variant<DropData, DropFileError>& result) {
  if (const auto* error = std::get_if<DropFileError>(&result)) return "error: " + error->describe();
  return std::get<DropData>(result).alias;
}

TEST_F(DropDir, ReadsAFileAndNamesItInErrors) {
  EXPECT_EQ(alias_of(read_drop_file(write("door32.sys", kDoor32))), "Door32 Caller");
  const fs::path bad = write("DOOR32.SYS", "2\r\n7\r\n");
  EXPECT_EQ(alias_of(read_drop_file(bad)),
            "error: " + bad.string() + ", line 6: the real name line is missing");
}

// The search prefers door32.sys, then door.sys, then a DORINFO file. In the last row node 5 has no
// file of its own and falls back to dorinfo1.def.
TEST_F(DropDir, SearchesADirectoryInOrderAndInAnyCase) {
  struct Case {
    std::map<std::string, std::string> files;
    std::optional<int> node;
    std::string expected_alias;
  } cases[] = {
      {{{"DOOR32.SYS", kDoor32}, {"Door.Sys", kDoorSys}, {"dorinfo1.def", kDorinfo}},
       std::nullopt,
       "Door32 Caller"},
      {{{"Door.SYS", kDoorSys}, {"DORINFO1.DEF", kDorinfo}}, std::nullopt, "DoorSys Caller"},
      {{{"DorInfo1.Def", kDorinfo}}, std::nullopt, "DORINFO CALLER"},
      {{{"dorinfo1.def", kDorinfo}}, 5, "DORINFO CALLER"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected_alias);
    // Each case has its own subdirectory; in a shared one the door32.sys of the first case would
    // win in all the later ones.
    const fs::path sub = dir_ / ("case" + std::to_string(++index));
    fs::create_directory(sub);
    // The unnamed stream is destroyed at the end of the statement, which writes and closes the
    // file before it is searched for.
    for (const auto& [name, text] : c.files) std::ofstream(sub / name) << text;
    EXPECT_EQ(alias_of(read_drop_file(sub, c.node)), c.expected_alias);
  }
}

TEST_F(DropDir, PrefersThisNodesDorinfoAndNeverTakesAnotherNodes) {
  write("DORINFO1.DEF", kDorinfo);
  std::string node3 = kDorinfo;
  // The 8 characters replaced are the first name and its line end, so the joined alias becomes
  // "NODE3 CALLER".
  node3.replace(node3.find("DORINFO\n"), 8, "NODE3\n");
  write("dorinfo3.def", node3);

  const auto for_node3 = read_drop_file(dir_, 3);
  // This has to stop the test on an error, because std::get on the wrong alternative throws and
  // would hide the message.
  ASSERT_TRUE(std::holds_alternative<DropData>(for_node3)) << alias_of(for_node3);
  EXPECT_EQ(std::get<DropData>(for_node3).alias, "NODE3 CALLER");
  EXPECT_EQ(std::get<DropData>(for_node3).node, 3);
  EXPECT_EQ(alias_of(read_drop_file(dir_)), "DORINFO CALLER");
  EXPECT_EQ(alias_of(read_drop_file(dir_, 7)), "DORINFO CALLER");

  // Now dorinfo3.def is the one file left, and node 2 must get an error rather than another node's
  // caller.
  fs::remove(dir_ / "DORINFO1.DEF");
  EXPECT_EQ(alias_of(read_drop_file(dir_, 2)),
            "error: " + dir_.string() +
                ": no drop file in this directory (looked for door32.sys, door.sys, "
                "dorinfo2.def, dorinfo1.def, in any letter case)");
}

TEST_F(DropDir, RefusesWhatIsNoDropFile) {
  // With no node given, the list in the message has dorinfo1.def alone, not two DORINFO names.
  EXPECT_EQ(alias_of(read_drop_file(dir_)),
            "error: " + dir_.string() +
                ": no drop file in this directory (looked for door32.sys, door.sys, "
                "dorinfo1.def, in any letter case)");

  // A directory that happens to carry a drop file's name is skipped, not read.
  fs::create_directory(dir_ / "door32.sys");
  write("door.sys", kDoorSys);
  EXPECT_EQ(alias_of(read_drop_file(dir_)), "DoorSys Caller");

  const fs::path missing = dir_ / "nowhere" / "door32.sys";
  EXPECT_EQ(
      alias_of(read_drop_file(missing)),
      "error: " + missing.string() + ": cannot open the drop file: No such file or directory");

  // A FIFO would block the door forever if it were opened.
  const fs::path fifo = dir_ / "fifo.sys";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(alias_of(read_drop_file(fifo)), "error: " + fifo.string() + ": not a regular file");
  // A device that never ends has to be refused by its type, before a read for its end begins.
  EXPECT_EQ(alias_of(read_drop_file("/dev/zero")), "error: /dev/zero: not a regular file");

  // This is 1 MiB, sixteen times the limit.
  const fs::path huge = write("door32.sys.big", std::string(1 << 20, '2'));
  EXPECT_EQ(alias_of(read_drop_file(huge)),
            "error: " + huge.string() + ": the file is larger than 64 KiB; it is not a drop file");
}

// An empty variable counts as unset, so the search goes on to BBSDEV_DRP. SBBSNODE names a
// directory and is not consulted.
TEST(DropFileEnvironment, TakesDoorDropThenDropFileThenBbsDev) {
  using Env = std::map<std::string, std::string>;
  const std::pair<Env, std::optional<std::string>> cases[] = {
      {{}, std::nullopt},
      {{{"DOORDROP_INI", "/n1/doordrop.ini"}, {"BBSDEV_DRP", "/n1/bbsdev.drp"}},
       "/n1/doordrop.ini"},
      {{{"DROPFILE_INI", "/n1/dropfile.ini"}, {"BBSDEV_DRP", "/n1/bbsdev.drp"}},
       "/n1/dropfile.ini"},
      {{{"DOORDROP_INI", ""}, {"BBSDEV_DRP", "/n1/bbsdev.drp"}}, "/n1/bbsdev.drp"},
      {{{"SBBSNODE", "/n1/"}}, std::nullopt},
  };
  for (const auto& [env, expected] : cases) {
    // The init-capture gives the lambda a name it can capture, which a structured binding is not
    // in C++17. Like getenv, it returns null for an unset name; the pointers stay valid because
    // `cases` owns the strings.
    const auto lookup = [&env = env](const char* name) -> const char* {
      const auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    };
    const std::optional<fs::path> found = door::drop_file_from_environment(lookup);
    EXPECT_EQ(found ? std::optional<std::string>(found->string()) : std::nullopt, expected);
  }
}

}  // namespace
