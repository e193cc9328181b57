// The maintenance commands as cron runs them: the real binary, real files, stdout and stderr
// kept apart. A check that finds problems must put all of them on stderr (cron's `>/dev/null`
// drops stdout), every command names the directory it worked in, and --repair sets aside the
// records that cannot be games so that the next check is clean.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/pty_process.h"

namespace {

using test_support::PtyProcess;
using test_support::TempDir;
using Ms = std::chrono::milliseconds;

// One 64-byte play-log record laid out by hand: name, date (days since 1899-12-30), score, 10.
std::string record(const std::string& name, double date, int32_t score) {
  std::string bytes(64, '\0');
  bytes[0] = static_cast<char>(name.size());
  name.copy(bytes.data() + 1, name.size());
  uint64_t bits;
  std::memcpy(&bits, &date, 8);
  for (int i = 0; i < 8; ++i) bytes[48 + i] = static_cast<char>(bits >> (8 * i));
  const int32_t ints[] = {score, 10};
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < 4; ++i) {
      bytes[56 + 4 * k + i] = static_cast<char>(static_cast<uint32_t>(ints[k]) >> (8 * i));
    }
  }
  return bytes;
}

constexpr double kSep13 = 45913;  // 2025-09-13

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// The door's console output goes through the pty, which turns "\n" into "\r\n".
std::string without_cr(std::string text) {
  std::erase(text, '\r');
  return text;
}

Outcome run(const std::vector<std::string>& args, const std::filesystem::path& cwd,
            const std::string& program = PINVALE_BINARY) {
  test_support::ProcessSetup setup;
  setup.program = program;
  setup.args = args;
  setup.cwd = cwd;
  setup.env = test_support::fake_time_env("2025-09-13 12:00:00");
  setup.stdin_dev_null = true;
  setup.separate_stderr = true;
  PtyProcess p(setup);
  const int code = p.wait_for_exit(Ms(20000));
  return {code, without_cr(p.output()), p.stderr_output()};
}

TEST(MaintenanceEndToEnd, VerifyReportsOnStderrAndRepairSetsAsideWhatCannotBeAGame) {
  TempDir data;
  const std::string dir = std::filesystem::canonical(data.path()).string();
  data.write("pnvlplay.dat", record("Ann", kSep13, 120) + record("Bob", kSep13, 301) +
                                 record("Cy\x07", kSep13, 90) + record("Di", kSep13, 80));

  const Outcome verify = run({"--data", dir, "--verify"}, "/");
  EXPECT_EQ(verify.code, 3);
  EXPECT_EQ(verify.out, "Data directory: " + dir + "\n");
  EXPECT_EQ(verify.err, "pinvale: --verify found 2 problems in the data files in " + dir +
                            ":\n"
                            "pnvlplay.dat record 1 (\"Bob\", 2025-09-13): score 301 is outside 0 "
                            "to 300\n"
                            "pnvlplay.dat record 2 (\"Cy\\x07\", 2025-09-13): name has a control "
                            "byte (0x07 at character 3)\n");

  const Outcome repair = run({"--data", dir, "--repair"}, "/");
  EXPECT_EQ(repair.code, 0) << repair.err;
  EXPECT_EQ(repair.err, "");
  EXPECT_EQ(repair.out.rfind("Data directory: " + dir + "\n", 0), 0u) << repair.out;
  EXPECT_NE(repair.out.find("Moved 2 records to pnvlplay.bad"), std::string::npos) << repair.out;
  EXPECT_EQ(read_all(data.path() / "pnvlplay.dat"),
            record("Ann", kSep13, 120) + record("Di", kSep13, 80));
  EXPECT_EQ(read_all(data.path() / "pnvlplay.bad"),
            record("Bob", kSep13, 301) + record("Cy\x07", kSep13, 90));

  const Outcome again = run({"--data", dir, "--verify"}, "/");
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(again.out, "Data directory: " + dir +
                           "\nAll sound: pnvlplay.dat holds 2 games; pnvlrec.dat matches a "
                           "rebuild.\n");
}

TEST(MaintenanceEndToEnd, ADifferenceInTheRecordsFileReadsAsEnglish) {
  TempDir data;
  data.write("pnvlplay.dat", record("Ann", kSep13, 120));
  ASSERT_EQ(run({"--rebuild-records"}, data.path()).code, 0);
  std::string records = read_all(data.path() / "pnvlrec.dat");
  ASSERT_EQ(records.size(), 1200u);
  records[1116] = 99;  // LifeTotals[0]: 120 becomes 99
  data.write("pnvlrec.dat", records);
  const Outcome verify = run({"--verify"}, data.path());
  EXPECT_EQ(verify.code, 3);
  EXPECT_NE(verify.err.find("lifetime entry 1 holds \"Ann\" 99 in 1 game, a rebuild gives \"Ann\" "
                            "120 in 1 game;"),
            std::string::npos)
      << verify.err;
}

TEST(MaintenanceEndToEnd, AForgottenDataSwitchShowsWhereTheCommandLooked) {
  TempDir elsewhere;
  const std::string dir = std::filesystem::canonical(elsewhere.path()).string();
  const Outcome verify = run({"--verify"}, elsewhere.path());
  EXPECT_EQ(verify.code, 0);
  EXPECT_EQ(verify.out, "Data directory: " + dir +
                            "\nAll sound: no play log (pnvlplay.dat) yet, nothing to check.\n");
}

// A file that cannot be written (here: a file-size limit of 0, with SIGXFSZ ignored, so every
// write to a file fails as on a full disk) is named as the sysop knows it, never by the
// temporary copy it was being written through.
TEST(MaintenanceEndToEnd, AWriteFailureNamesTheFileBeingReplaced) {
  const struct {
    const char* command;
    const char* file;
  } cases[] = {
      {"--write-bulletin", "pnvlwin.ans"},
      {"--rebuild-records", "pnvlrec.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    TempDir data;
    data.write("pnvlplay.dat", record("Ann", kSep13, 120));
    const std::string script = std::string("trap '' XFSZ; ulimit -f 0; exec \"$0\" ") + c.command;
    const Outcome got = run({"-c", script, PINVALE_BINARY}, data.path(), "/bin/sh");
    EXPECT_EQ(got.code, 1);
    EXPECT_EQ(got.err.rfind(std::string("pinvale: ") + c.file + ": File too large", 0), 0u)
        << got.err;
    EXPECT_EQ(got.err.find(".tmp:"), std::string::npos) << got.err;
    EXPECT_EQ(data.entries(), std::vector<std::string>{"pnvlplay.dat"});
  }
}

}  // namespace
