// Text that sets origin mode or a scrolling region (a sysop's ANSI art may) must not move where
// the door draws afterwards: the door's rows count from the top of the whole screen.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_door.h"

namespace {

using test_support::FakeDoor;

struct OriginCase {
  const char* name;
  const char* text;  // written through the door before it positions the cursor
};

class OriginModeTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(OriginModeTest, TheDoorStillDrawsWhereItMeans) {
  FakeDoor fake;
  door::Door& d = fake.door();
  d.ClearScreen();
  d.WriteText(GetParam().text);
  d.ClearScreen();
  d.GotoXY(5, 3);
  d.WriteText("X");
  d.GotoXY(1, 25);
  d.WriteText("Y");
  d.GotoXY(70, 1);
  d.WriteText("Z");
  d.flush();
  const test_support::Terminal& screen = fake.screen();
  EXPECT_EQ(screen.at(5, 3).ch, U'X');
  EXPECT_EQ(screen.at(1, 25).ch, U'Y');
  EXPECT_EQ(screen.at(70, 1).ch, U'Z');
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 71);
}

// clang-format off
const OriginCase kOriginCases[] = {
    {"OriginModeAndRegion", "\x1b[?6h\x1b[10;20r"},
    {"RegionThenOriginMode", "\x1b[10;20r\x1b[?6h"},
    {"OriginModeAmongOthers", "\x1b[10;20r\x1b[?7;6h"},
    {"RegionAlone", "\x1b[10;20r"},
    {"SavedWithOriginMode", "\x1b[10;20r\x1b[?6h\x1b" "7\x1b[?6l\x1b[r\x1b[H\x1b" "8"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Text, OriginModeTest, ::testing::ValuesIn(kOriginCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Text that never touches them costs no extra bytes.
TEST(OriginModeTest, OrdinaryTextSendsNoReset) {
  FakeDoor fake;
  door::Door& d = fake.door();
  d.ClearScreen();
  d.WriteText(
      "\x1b[?7h\x1b[1;31mart\x1b"
      "7\x1b[5;5H\x1b"
      "8");
  d.GotoXY(5, 3);
  d.flush();
  EXPECT_EQ(fake.connection().sent().find("\x1b[r"), std::string::npos);
}

}  // namespace
