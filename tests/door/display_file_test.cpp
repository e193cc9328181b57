// DisplayFile: lines through WriteText with CR LF between them, ANSI passed as it is, Ctrl-Z as
// the end; an unreadable file reported and a key waited for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/fake_door.h"
#include "tests/support/files/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::FakeDoor;

class DisplayFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);  // short relative names, as the program uses them
  }
  void TearDown() override { fs::current_path(old_cwd_); }

  fs::path write(const char* name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  static door::DoorConfig Quiet() {
    door::DoorConfig c;
    c.echo_messages_to_stderr = false;
    return c;
  }

  test_support::TempDir tmp_{"display"};
  fs::path dir_ = tmp_.path();
  fs::path old_cwd_;
};

TEST_F(DisplayFileTest, AnsiFileShownAsItIs) {
  const fs::path file = write("intro.ans",
                              "\x1b[2J\x1b[1;33m\xC9\xCD Hi |0Cx\r\n"
                              "\x1b[0;36mLine2\n"
                              "\x1b[10;20H\x1b[44mAt\r\n"
                              "\x1a SAUCE00 junk");
  FakeDoor fake(Quiet());
  fake.door().DisplayFile(file);
  fake.door().WriteText("z");
  fake.door().flush();
  auto& s = fake.screen();
  EXPECT_EQ(s.text(1, 1, 7), "\u2554\u2550 Hi x");
  EXPECT_EQ(s.at(1, 1).attr(), 0x0E);
  EXPECT_EQ(s.at(7, 1).attr(), 0x0C);
  EXPECT_EQ(s.text(1, 2, 5), "Line2");
  EXPECT_EQ(s.at(1, 2).attr(), 0x03);
  EXPECT_EQ(s.text(20, 10, 2), "At");
  EXPECT_EQ(s.at(20, 10).attr(), 0x13);
  // The last line ended with CR LF; nothing after Ctrl-Z is shown.
  EXPECT_EQ(s.at(1, 11).ch, U'z');
  EXPECT_EQ(fake.connection().sent().find("SAUCE"), std::string::npos);
  // The door followed the file's colours, so a SetAttr to the same colour sends nothing.
  fake.connection().clear_sent();
  fake.door().SetAttr(0x13);
  fake.door().flush();
  EXPECT_EQ(fake.connection().sent(), "");
}

// A file longer than the cap is shown up to the last whole line within it (so no half line or
// half escape sequence is left on the screen), without an error; one with no line end at all is
// cut at the cap itself.
TEST_F(DisplayFileTest, LongFilesAreCutAtTheCap) {
  constexpr std::size_t kCap = door::Door::kDisplayFileMax;
  auto line = [](std::size_t i) {
    char text[16];
    std::snprintf(text, sizeof text, "line %05zu\r\n", i);
    return std::string(text);
  };
  std::string lines;
  for (std::size_t i = 0; lines.size() < 3 * kCap; ++i) lines += line(i);
  const std::size_t whole = kCap / 12;  // every line is 12 bytes long
  struct Case {
    const char* name;
    std::string bytes;
    std::string last_shown;
    std::string first_not_shown;
  };
  const Case kCases[] = {
      {"lines", lines, line(whole - 1), line(whole).substr(0, 10)},
      {"one line", std::string(kCap - 1, 'x') + "ab" + std::string(kCap, 'y'), "xa", "ab"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path file = write("intro.ans", c.bytes);
    FakeDoor fake(Quiet());
    fake.type("k");
    fake.door().DisplayFile(file);
    fake.door().flush();
    const std::string& sent = fake.connection().sent();
    EXPECT_NE(sent.find(c.last_shown), std::string::npos);
    EXPECT_EQ(sent.find(c.first_not_shown), std::string::npos);
    EXPECT_EQ(sent.find("Error"), std::string::npos);
    EXPECT_TRUE(fake.door().KeyPressed()) << "no key is waited for";
  }
}

TEST_F(DisplayFileTest, UnreadableFileIsReportedAndWaitsForAKey) {
  fs::create_directory(dir_ / "adir");
  for (const char* name : {"missing.ans", "adir"}) {
    SCOPED_TRACE(name);
    const fs::path file = name;  // a missing file, then a directory
    FakeDoor fake(Quiet());
    fake.door().ClearScreen();
    fake.type("x");
    fake.door().DisplayFile(file);
    fake.door().flush();
    const std::string reason =
        std::string(name) == "adir" ? "Is a directory" : "No such file or directory";
    const std::string line = "Error reading \"" + file.string() + "\": " + reason;
    EXPECT_EQ(fake.screen().text(1, 1, static_cast<int>(line.size())), line);
    EXPECT_EQ(fake.screen().text(1, 2, 21), "Hit a key to continue");
    EXPECT_FALSE(fake.door().KeyPressed());  // the key was taken
  }
}

TEST_F(DisplayFileTest, UnreadableFileWaitsUntilAKeyComes) {
  FakeDoor fake(Quiet());
  EXPECT_THROW(fake.door().DisplayFile("missing.ans"), door::SessionEnded);
}

}  // namespace
