/*
 * Sets up and drives a real door process for end-to-end tests. The data writers fill a temporary
 * directory, the setup builders turn it into a ProcessSetup, and tests start the door from that or
 * let ListeningServer start its own. The screen helpers then type keys through PtyProcess and wait
 * for text, each leaving the door on the screen the next one expects: menu, game, game-over box,
 * menu again. The remaining helpers read cards off the screen, check placements and pick the keys
 * for a pin.
 */
#include "tests/support/door_e2e.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>

namespace test_support {

namespace {

// The keys to each pin. 1, 3, 7 and 9 jump to their pins and 0 to pin 10; the other digits are
// the keypad's moves (2, 4, 6, 8) and its place key (5), so pins 2, 4, 5, 6 and 8 are reached
// by a jump to a neighbour and one step, with an arrow or with a keypad digit.
struct PinKeys {
  // Each entry opens with a jump, so the result does not depend on where the cursor was. Pin 2,
  // for example, is a jump to pin 1 and then one step up, by the up arrow or by 8.
  const char* with_arrows;
  const char* digits_only;
};
// clang-format off
constexpr PinKeys kPinKeys[] = {
    {"1", "1"},        {"1\x1b[A", "18"}, {"3", "3"},        {"7\x1b[B", "72"}, {"38", "38"},
    {"92", "92"},      {"7", "7"},        {"7\x1b[C", "76"}, {"9", "9"},        {"0", "0"},
};
// clang-format on

const PinKeys& pin_keys(int pin) { return kPinKeys[std::clamp(pin, 1, 10) - 1]; }

}  // namespace

void write_board_data(const TempDir& dir) {
  dir.write("strikes.cfg", "12345\r\n");
  dir.write("intro.ans",
            read_file(std::filesystem::path(PINVALE_SOURCE_DIR) / "sample" / "data" / "intro.ans"));
}

void write_caller_data(const TempDir& dir) {
  write_board_data(dir);
  dir.write("door32.sys", kTesterDoor32);
}

std::string play_record(std::string_view name, double play_date, int32_t score,
                        int32_t last_frame) {
  const Bytes bytes = raw_play_record(name, play_date, score, last_frame);
  // Built from the iterator range, not from a C string, so zero bytes inside the record are kept.
  return std::string(bytes.begin(), bytes.end());
}

std::map<std::string, std::string> dir_contents(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // symlink_status does not follow links, so a link to a regular file is reported as not regular
    // instead of showing its target's content.
    files[entry.path().filename().string()] =
        std::filesystem::is_regular_file(entry.symlink_status()) ? read_file(entry.path())
                                                                 : "(not a regular file)";
  }
  return files;
}

std::vector<std::string> journal_files(const std::filesystem::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 tests the prefix only; the text further along a name does not count.
    if (name.rfind("pnvljrn", 0) == 0) found.push_back(name);
  }
  // directory_iterator gives no particular order, so sorting lets tests compare the list directly.
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> fast_time_env(std::string_view local_time) {
  std::vector<std::string> env = fake_time_env(std::string(local_time) + " x10");
  env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=0");  // laid over fake_time_env's own setting
  return env;
}

ProcessSetup door_process(std::vector<std::string> args, std::filesystem::path cwd,
                          std::vector<std::string> env) {
  ProcessSetup setup;
  setup.program = PINVALE_BINARY;
  setup.args = std::move(args);
  setup.cwd = std::move(cwd);
  setup.env = std::move(env);
  return setup;
}

ListeningServer::ListeningServer(const TempDir& data, std::vector<std::string> args,
                                 std::vector<std::string> env) {
  args.insert(args.end(), {"--data", data.path().string()});
  ProcessSetup setup = door_process(std::move(args), {}, std::move(env));
  setup.separate_stderr = true;
  process_ = std::make_unique<PtyProcess>(setup);
}

bool ListeningServer::log_shows(std::string_view text, PtyProcess::Ms timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The whole log so far is searched before the clock is checked, so text logged before the call
  // counts too.
  while (process_->stderr_output().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    process_->pump(PtyProcess::Ms(50));
  }
  return true;
}

std::string ListeningServer::port(std::string_view label) {
  constexpr std::string_view kListening = "listening on 127.0.0.1:";
  // With the label "for SSH" the digits must be followed by " for SSH" and a newline. With no
  // label the newline must come at once, so a labelled line is passed over.
  const std::string line_end = label.empty() ? "\n" : " " + std::string(label) + "\n";
  // 100 rounds of 50 ms give the server about five seconds.
  for (int i = 0; i < 100; ++i) {
    const std::string& log = process_->stderr_output();
    for (std::size_t at = log.find(kListening); at != std::string::npos;
         at = log.find(kListening, at + 1)) {
      const std::size_t digits = at + kListening.size();
      std::size_t end = digits;
      while (end < log.size() && std::isdigit(static_cast<unsigned char>(log[end])) != 0) ++end;
      // Needing the line's end as well as a digit keeps a port that has only partly arrived, such
      // as 23 of 2323, from being returned.
      if (end > digits && log.compare(end, line_end.size(), line_end) == 0) {
        return log.substr(digits, end - digits);
      }
    }
    process_->pump(PtyProcess::Ms(50));
  }
  ADD_FAILURE() << "no port in the server's log:\n" << process_->stderr_output();
  return "";
}

ProcessSetup local_door(const std::filesystem::path& dir, std::vector<std::string> env) {
  return door_process({"-X", "-D", (dir / "door32.sys").string()}, dir, std::move(env));
}

ProcessSetup local_door(const TempDir& dir, std::vector<std::string> env) {
  return local_door(dir.path(), std::move(env));
}

std::vector<std::string> moved_time_env(const std::filesystem::path& timestamp_file) {
  std::vector<std::string> env = {std::string("LD_PRELOAD=") + kFakeTimeLibrary};
  for (std::string& variable : fake_time_file_env(timestamp_file)) {
    env.push_back(std::move(variable));
  }
  return env;
}

ProcessSetup door_in_shell(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                           const std::filesystem::path& timestamp_file, const std::string& before,
                           const std::string& after) {
  ProcessSetup setup;
  setup.program = "/bin/sh";
  // After -c and the script, sh takes the next argument as $0 and the rest as $@, so the door's
  // path and arguments need no escaping. The exit code is saved at once because `after` would
  // overwrite $?. Both `before` and `after` are pasted in as shell code and must not be empty,
  // since a semicolon with no command before it is a syntax error.
  setup.args = {"-c",
                before + "; LD_PRELOAD=" + kFakeTimeLibrary + " \"$0\" \"$@\"; rc=$?; " + after +
                    "; exit $rc",
                PINVALE_BINARY};
  setup.args.insert(setup.args.end(), args.begin(), args.end());
  setup.cwd = cwd;
  setup.env = fake_time_file_env(timestamp_file);
  return setup;
}

::testing::AssertionResult take_steps(PtyProcess& door, const std::vector<Step>& steps,
                                      PtyProcess::Ms timeout) {
  for (const Step& step : steps) {
    if (!step.keys.empty()) door.type(step.keys);
    if (::testing::AssertionResult shown = door.wait_for_text(step.shown, timeout); !shown) {
      return shown;
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult reach_menu(PtyProcess& door) {
  return take_steps(door, {{"", "Press any key to continue"}, {" ", "Your choice:"}});
}

::testing::AssertionResult start_todays_game(PtyProcess& door) {
  return take_steps(door, {{"P", "[R]edraw  [S]cores  [H]elp  [Q]uit"}});
}

::testing::AssertionResult quit_game(PtyProcess& door) {
  return take_steps(door, {{"Q", "Really quit? (Y/N)"}, {"Y", "GAME COMPLETE!"}});
}

::testing::AssertionResult play_todays_game(PtyProcess& door) {
  if (::testing::AssertionResult started = start_todays_game(door); !started) return started;
  if (::testing::AssertionResult quit = quit_game(door); !quit) return quit;
  return take_steps(door, {{" ", "(COMPLETED)"}});
}

std::string shown_card(PtyProcess& door) { return door.screen().text(5, 9, 2); }

int shown_rank(PtyProcess& door) {
  static constexpr std::string_view kRanks = "A23456789TJQK";
  const std::string face = door.screen().text(5, 9, 1);
  // The position in kRanks plus one is the rank: T is at 9 and gives 10. A blank cell is not found
  // and gives 0.
  const std::size_t at = face.size() == 1 ? kRanks.find(face[0]) : std::string_view::npos;
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

::testing::AssertionResult wait_for_new_card(PtyProcess& door, const std::string& old) {
  // Waits about five seconds, 250 rounds of 20 ms. Take `old` before typing the move, or the new
  // card may already be the one compared against.
  for (int i = 0; i < 250; ++i) {
    if (shown_card(door) != old) return ::testing::AssertionSuccess();
    door.pump(PtyProcess::Ms(20));
  }
  return ::testing::AssertionFailure() << "the card to play stayed " << old << "\n"
                                       << door.screen_text();
}

bool free_pin_fits(const int (&rack)[11], int pin, int rank) {
  if (rack[pin] != 0) return false;
  for (int q = 1; q <= 10; ++q) {
    if (rack[q] == 0) continue;
    // Equal ranks pass. With 5 on pin 3 and 9 on pin 7, pin 5 takes ranks 5 to 9, while a 4 fails
    // at pin 3.
    if ((q < pin && rack[q] > rank) || (q > pin && rack[q] < rank)) return false;
  }
  return true;
}

// pin_keys clamps its argument, so a pin below 1 gives pin 1's keys and one above 10 gives pin
// 10's.
std::string keys_to_pin(int pin) { return pin_keys(pin).with_arrows; }

std::string digit_keys_to_pin(int pin) { return pin_keys(pin).digits_only; }

}  // namespace test_support
