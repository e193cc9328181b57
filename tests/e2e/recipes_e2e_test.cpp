// The board recipes of the sysop guide, run against the built door: for each board, the drop
// file as that board writes it, the handover it uses (a pty on standard I/O, an inherited
// socket, or a socket named in DOOR32.SYS while standard I/O is the caller) and the command line
// (or wrapper script) the guide gives. Each caller gets to the menu, presses Q, and the door
// exits 0 with the bulletin written in the data directory and nothing left anywhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/pty_process.h"

namespace {

using test_support::ProcessSetup;
using test_support::PtyProcess;
using test_support::TempDir;
using Ms = PtyProcess::Ms;

constexpr Ms kStart(10000);
constexpr int kSocketFd = 5;

enum class Handover {
  PtyStdio,         // the caller is on fd 0 and 1, a pty
  InheritedSocket,  // the caller is on an inherited socket; fd 0 is /dev/null
};

struct Recipe {
  const char* board;
  // Files the board leaves in its own tree before it starts the door (path, content).
  std::vector<std::pair<std::string, std::string>> drop_files = {};
  // The command line; {pinvale}, {data} and {board} stand for the door, the data directory and
  // the board's tree. With a script, these are the script's lines and script_args its arguments.
  std::vector<std::string> args = {};
  Handover handover = Handover::PtyStdio;
  bool started_in_data_dir = false;  // Synchronet: the start-up directory is the data directory
  std::vector<std::string> script = {};
  std::vector<std::string> script_args = {};
  std::string cwd = "";  // where the door starts, in the board's tree (its root when empty)
};

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string door32(const char* comm_type, const char* handle, const char* software,
                   const char* real_name, const char* alias, const char* node) {
  return crlf_lines(
      {comm_type, handle, "115200", software, "42", real_name, alias, "50", "45", "1", node});
}

// The 52-line GAP DOOR.SYS, with the alias on line 36.
std::string door_sys(const char* node, const char* real_name, const char* alias) {
  return crlf_lines(
      {"COM1:",      "38400",     "8",         node,       "38400",    "Y",    "N",    "N",
       "N",          real_name,   "Somewhere", "555-1234", "555-1234", "",     "20",   "12",
       "09-12-25",   "2700",      "45",        "GR",       "24",       "N",    "",     "",
       "12-31-99",   "42",        "Z",         "0",        "0",        "0",    "9999", "01-01-80",
       "/bbs/data/", "/bbs/gen/", "The Sysop", alias,      "none",     "Y",    "N",    "Y",
       "7",          "0",         "09-12-25",  "12:00",    "11:00",    "9999", "0",    "0",
       "0",          "",          "0",         "0"});
}

// A wrapper script that gets the node number as $1, finds the drop file in `drop_dir` (which
// may use $NODE) and starts the door on it, with `more` arguments after.
std::vector<std::string> node_script(const std::string& drop_dir, const std::string& more = "") {
  return {"NODE=\"$1\"", "DROPDIR=\"" + drop_dir + "\"",
          "exec {pinvale} --data {data} -D \"$DROPDIR\" -N \"$NODE\"" + more};
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

using test_support::read_file;

// Every file and directory under root, relative to it, sorted.
std::vector<std::string> tree(const std::filesystem::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    names.push_back(std::filesystem::relative(entry.path(), root).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

const Recipe kRecipes[] = {
    {// Standard I/O, started in the door's directory: pinvale -D %f -N %#
     .board = "Synchronet",
     .drop_files = {{"node1/door32.sys",
                     door32("2", "1234", "Synchronet BBS for Linux Version 3.20", "Ann Reader",
                            "Annie", "1")}},
     .args = {"-D", "{board}/node1/door32.sys", "-N", "1"},
     .started_in_data_dir = true},
    {// Socket I/O: the loopback socket Synchronet bridges, named on line 2 and given as %H
     .board = "SynchronetSocket",
     .drop_files = {{"node1/door32.sys", door32("2", "5", "Synchronet BBS for Linux Version 3.20",
                                                "Ann Reader", "Annie", "1")}},
     .args = {"-D", "{board}/node1/door32.sys", "-N", "1", "-S", "5"},
     .handover = Handover::InheritedSocket,
     .started_in_data_dir = true},
    {// D3: --data DIR -D %P -N %3, %P with its trailing slash; a socket named, stdio given
     .board = "Mystic",
     .drop_files = {{"temp2/door32.sys",
                     door32("2", "6", "Mystic BBS v1.12 A48", "Bob Smith", "Bobby", "2")}},
     .args = {"--data", "{data}", "-D", "{board}/temp2/", "-N", "2"}},
    {// io: stdio; the DOOR32.SYS handle is -1 (ENiGMA cannot share its socket)
     .board = "Enigma",
     .drop_files = {{"drop/node3/DOOR32.SYS",
                     door32("2", "-1", "ENiGMA 1/2 v0.0.14-beta", "Cy Real", "Cyber", "3")}},
     .args = {"--data", "{data}", "-D", "{board}/drop/node3/DOOR32.SYS", "-N", "3"}},
    {// a script on standard I/O that gets only the node number
     .board = "Talisman",
     .drop_files = {{"temp/4/door.sys", door_sys("4", "Dee Real", "Dee")}},
     .script = node_script("{board}/temp/$NODE"),
     .script_args = {"4"}},
    {// Stdio = true; the script gets the node and the socket
     .board = "Magicka",
     .drop_files = {{"node5/door32.sys",
                     door32("2", "9", "Magicka BBS v0.15", "Eve Real", "Eve", "5")}},
     .script = node_script("{board}/node$NODE"),
     .script_args = {"5", "9"}},
    {// Stdio = false: the raw telnet socket, passed on with -S "$2"
     .board = "MagickaSocket",
     .drop_files = {{"node6/door32.sys",
                     door32("2", "5", "Magicka BBS v0.15", "Fay Real", "Fay", "6")}},
     .handover = Handover::InheritedSocket,
     .script = node_script("{board}/node$NODE", " -S \"$2\""),
     .script_args = {"6", "5"}},
    {// Xtern_Door32 through the script: the caller's raw TCP socket named in DOOR32.SYS in the
     // node's directory, no pty
     .board = "MaximusNG",
     .drop_files = {{"node7/door32.sys",
                     door32("2", "5", "Maximus NG 3.04", "Gus Real", "Gus", "7")}},
     .handover = Handover::InheritedSocket,
     .script = node_script("{board}/node$NODE"),
     .script_args = {"7"}},
    {// A Maximus that starts doors in the node's directory: -D . and the node from line 11
     .board = "MaximusNGNodeDirectory",
     .drop_files = {{"node8/door32.sys",
                     door32("2", "5", "Maximus NG 3.04", "Hal Real", "Hal", "8")}},
     .args = {"--data", "{data}", "-D", "."},
     .handover = Handover::InheritedSocket,
     .cwd = "node8"},
};

class RecipeE2E : public ::testing::TestWithParam<Recipe> {};

TEST_P(RecipeE2E, ReachesTheMenuAndQuitsCleanly) {
  const Recipe& recipe = GetParam();
  TempDir board;
  TempDir data;
  data.write("intro.ans", read_file(std::filesystem::path(PINVALE_SOURCE_DIR) / "sample" / "data" /
                                    "intro.ans"));
  for (const auto& [path, content] : recipe.drop_files) board.write(path, content);
  const std::filesystem::path& data_dir = recipe.started_in_data_dir ? board.path() : data.path();
  if (recipe.started_in_data_dir) board.write("intro.ans", read_file(data.path() / "intro.ans"));
  const auto fill = [&](const std::string& text) {
    return replace_all(
        replace_all(replace_all(text, "{pinvale}", PINVALE_BINARY), "{data}", data_dir.string()),
        "{board}", board.path().string());
  };

  ProcessSetup setup;
  if (recipe.script.empty()) {
    setup.program = PINVALE_BINARY;
    for (const std::string& arg : recipe.args) setup.args.push_back(fill(arg));
  } else {
    std::string script = "#!/bin/sh\n";
    for (const std::string& line : recipe.script) script += fill(line) + "\n";
    setup.program = "/bin/sh";
    setup.args = {board.write("pinvale.sh", script).string()};
    setup.args.insert(setup.args.end(), recipe.script_args.begin(), recipe.script_args.end());
  }
  setup.cwd = board.path() / recipe.cwd;
  setup.env = test_support::fake_time_env("2025-09-13 12:00:00");
  setup.separate_stderr = true;
  if (recipe.handover == Handover::InheritedSocket) {
    setup.socket_fd = kSocketFd;
    setup.stdin_dev_null = true;
  }
  const std::vector<std::string> board_files = tree(board.path());

  PtyProcess p(setup);
  ASSERT_TRUE(p.wait_for_text("Press any key to continue", kStart)) << p.stderr_output();
  // On a socket the board has done its telnet work; a stray command from the caller's client
  // (IAC NOP) must be filtered, not taken as a key or shown.
  p.type(recipe.handover == Handover::InheritedSocket ? std::string("\xFF\xF1 ") : " ");
  ASSERT_TRUE(p.wait_for_text("[P]lay Today's Game")) << p.stderr_output();
  EXPECT_TRUE(p.wait_for_text("[Q]uit to BBS"));
  p.type("Q");
  EXPECT_EQ(p.wait_for_exit(kStart), 0) << p.stderr_output();
  EXPECT_EQ(p.stderr_output(), "");

  if (recipe.handover == Handover::InheritedSocket) {
    EXPECT_EQ(p.console().find("Press any key"), std::string::npos)
        << "the game went to the console, not the socket";
  }
  // The bulletin went to the data directory, and the board's tree holds only what it held.
  EXPECT_TRUE(std::filesystem::exists(data_dir / "pnvlwin.ans"));
  EXPECT_TRUE(std::filesystem::exists(data_dir / "pnvlwin.asc"));
  if (!recipe.started_in_data_dir) {
    EXPECT_EQ(tree(board.path()), board_files);
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, RecipeE2E, ::testing::ValuesIn(kRecipes),
                         [](const ::testing::TestParamInfo<Recipe>& param) {
                           return std::string(param.param.board);
                         });

}  // namespace
