// An exchange holds about one packet at a time, however many have arrived: the peak memory of
// the built door's exchange with ten large files in Inbound, loose or in one bundle, is about
// that with two.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "league/league_bundle.h"
#include "league/league_packet.h"
#include "tests/league_e2e/league_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using league_test::League;

// The exchange's peak resident memory in KiB (its exit code must be 3: the files are refused).
long exchange_peak_kib(const fs::path& dir) {
  const std::string data = dir.string();
  const char* argv[] = {PINVALE_BINARY, "--data", data.c_str(), "--league-exchange", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Under AddressSanitizer freed memory is held back for a while (its quarantine); without it
  // the peak shows what the program holds.
  std::vector<std::string> env_text = {"ASAN_OPTIONS=quarantine_size_mb=0:detect_leaks=0"};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0) env_text.emplace_back(*e);
  }
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, PINVALE_BINARY, &actions, nullptr,
                                  const_cast<char* const*>(argv), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  return usage.ru_maxrss;
}

// Files of the largest size a packet may have, that turn out to be no packets: loose, or all in
// one bundle (whose framing is sound, so each is refused on its own).
TEST(LeagueMemory, PeakMemoryDoesNotGrowWithTheNumberOfPacketsArrived) {
  for (const bool bundled : {false, true}) {
    SCOPED_TRACE(bundled ? "in a bundle" : "loose");
    long peak[2] = {0, 0};
    const int files[2] = {2, 10};
    for (int run = 0; run < 2; ++run) {
      const League league({{1, 0}, {2, 1}});
      const std::string bytes(records::kMaxPacketSize, 'x');
      fs::create_directories(league.inbound(2));
      if (bundled) {
        const std::vector<std::span<const uint8_t>> packets(
            files[run], std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        std::ofstream out(league.inbound(2) / records::bundle_file_name(7, 1, 1), std::ios::binary);
        const records::BundleFrame frame(7, 1, packets);
        for (std::span<const uint8_t> piece : frame.pieces()) {
          out.write(reinterpret_cast<const char*>(piece.data()),
                    static_cast<std::streamsize>(piece.size()));
        }
      } else {
        for (int i = 1; i <= files[run]; ++i) {
          std::ofstream(
              league.inbound(2) / records::packet_file_name(7, 1, static_cast<uint32_t>(i)),
              std::ios::binary)
              << bytes;
        }
      }
      peak[run] = exchange_peak_kib(league.dir(2));
    }
    // Eight more 16 MiB files held at once would add 128 MiB; one at a time adds nothing.
    EXPECT_LT(peak[1] - peak[0], 32 * 1024)
        << "peak " << peak[0] << " KiB with 2 files, " << peak[1] << " KiB with 10";
  }
}

}  // namespace
