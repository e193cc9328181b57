#include "tests/support/door_e2e.h"

#include <filesystem>

namespace test_support {

void write_board_data(const TempDir& dir) {
  dir.write("strikes.cfg", "12345\r\n");
  dir.write("intro.ans",
            read_file(std::filesystem::path(PINVALE_SOURCE_DIR) / "sample" / "data" / "intro.ans"));
}

void write_caller_data(const TempDir& dir) {
  write_board_data(dir);
  dir.write("door32.sys", kTesterDoor32);
}

ProcessSetup local_door(const TempDir& dir, std::string_view local_time) {
  ProcessSetup setup;
  setup.program = PINVALE_BINARY;
  setup.args = {"-X", "-D", (dir.path() / "door32.sys").string()};
  setup.cwd = dir.path();
  setup.env = FakeTimeEnv(local_time);
  return setup;
}

::testing::AssertionResult reach_menu(PtyProcess& door) {
  if (::testing::AssertionResult title = door.WaitForText("Press any key to continue"); !title) {
    return title;
  }
  door.Type(" ");
  return door.WaitForText("Your choice:");
}

std::string keys_to_pin(int pin) {
  switch (pin) {
    case 2:
      return "1\x1b[A";
    case 4:
      return "7\x1b[B";
    case 5:
      return "38";
    case 6:
      return "92";
    case 8:
      return "7\x1b[C";
    case 10:
      return "0";
    default:
      return std::to_string(pin);
  }
}

std::string digit_keys_to_pin(int pin) {
  switch (pin) {
    case 2:
      return "18";
    case 4:
      return "72";
    case 5:
      return "38";
    case 6:
      return "92";
    case 8:
      return "76";
    case 10:
      return "0";
    default:
      return std::to_string(pin);
  }
}

}  // namespace test_support
