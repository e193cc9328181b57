// A flood of junk keys at the built door's main menu: keys that do nothing in the menu draw
// nothing, so a megabyte of them is taken in within a moment and the next real key is answered
// at once. The time the flood takes is printed for the record.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

using test_support::PtyProcess;
using Ms = PtyProcess::Ms;

// No menu key among them (nor ESC, which would start sequences, nor Enter).
std::string JunkKeys(std::size_t size) {
  static constexpr char kJunk[] = "xyz0123456789!@#$%^&*()-=+,./;'~";
  std::string keys(size, ' ');
  for (std::size_t i = 0; i < size; ++i) keys[i] = kJunk[i % (sizeof kJunk - 1)];
  return keys;
}

TEST(InputFloodE2E, AMegabyteOfJunkKeysAtTheMenuIsTakenInAndTheNextKeyAnswered) {
  const test_support::CallerData caller;
  PtyProcess p(test_support::local_door(caller.dir));
  ASSERT_TRUE(test_support::reach_menu(p));
  p.pump(Ms(200));
  const std::size_t menu_bytes = p.output().size();

  // Generous for a loaded machine; before junk keys stopped redrawing, a flood took minutes.
  constexpr Ms kBound(20000);
  using SteadyClock = std::chrono::steady_clock;
  const auto start = SteadyClock::now();
  ASSERT_TRUE(p.type_within(JunkKeys(1024 * 1024), kBound));
  const auto flood_taken = SteadyClock::now() - start;
  // Typed on its own, after the flood: keys beyond the typed-ahead limit in one read are dropped.
  p.pump(Ms(500));
  const auto key_typed = SteadyClock::now();
  p.type("I");
  ASSERT_TRUE(p.wait_for_text("HOW TO PLAY KEGMOOT PINVALE", kBound));
  const auto answered = SteadyClock::now() - key_typed;
  const auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };
  std::printf("a 1 MiB flood of junk keys was taken in %.3f s; the next key answered in %.3f s\n",
              seconds(flood_taken), seconds(answered));
  // Nothing was drawn for the junk: the bytes that came are the help page's.
  EXPECT_LT(p.output().size() - menu_bytes, 16u * 1024);
}

}  // namespace
