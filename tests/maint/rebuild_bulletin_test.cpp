// --rebuild-records and --write-bulletin [--html] on small data directories, including targets
// that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "tests/maint/maint_fixture.h"

namespace maint_test {
namespace {

using app::Maintenance;
using Lines = std::vector<std::string>;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(MaintTest, RebuildWritesTheRecordsFile) {
  // The 9 trailing bytes are less than one 64-byte record, so the count reported below must stay
  // at 2 games.
  write_log({raw_play_record("Ann", date(2025, 9, 13), 120),
             raw_play_record("Bob", date(2025, 9, 13), 150)},
            Bytes(9, 7));
  const Result r = run(Maintenance::RebuildRecords);
  EXPECT_EQ(r.code, app::kExitOk) << r.err;
  EXPECT_EQ(r.out_lines(), Lines{"Rebuilt pnvlrec.dat from pnvlplay.dat (2 games)."});
  const Bytes records = read_bytes(records_path());
  // ASSERT, not EXPECT: the indexing below needs the bytes to be there.
  ASSERT_EQ(records.size(), 1200u);
  // BestDays[1] is Bob's 150: length byte, first letter, score at 44.
  EXPECT_EQ(records[0], 3);
  EXPECT_EQ(records[1], 'B');
  // 150 fits in one byte, so looking at the low byte of the score is enough here.
  EXPECT_EQ(records[44], 150);
}

TEST_F(MaintTest, RebuildWithoutALogLeavesEverythingAlone) {
  const Result r = run(Maintenance::RebuildRecords);
  EXPECT_EQ(r.code, app::kExitOk);
  EXPECT_EQ(r.out_lines(), Lines{"No play log (pnvlplay.dat) yet: nothing to rebuild from; "
                                 "pnvlrec.dat is left as it is."});
  // The command must not create an empty records file, or anything else, when there is no log.
  EXPECT_TRUE(files().empty());
}

TEST_F(MaintTest, RebuildThatCannotWriteFailsWithTheFileNamed) {
  write_log({raw_play_record("Ann", date(2025, 9, 13), 120)});
  // The subdirectory makes pnvlrec.dat a directory that is not empty, which fails for root as
  // well, unlike a permission bit.
  std::filesystem::create_directories(path("pnvlrec.dat/keep"));  // rename cannot replace it
  const Result r = run(Maintenance::RebuildRecords);
  EXPECT_EQ(r.code, app::kExitFailed);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.rfind("pinvale: ", 0) == 0 && contains(r.err, "pnvlrec.dat")) << r.err;
  // pnvlrec.dat here is the blocking directory; a temporary file left behind by the failed write
  // would show up as a third name.
  EXPECT_EQ(files(), (std::vector<std::string>{"pnvlplay.dat", "pnvlrec.dat"}));
}

TEST_F(MaintTest, MessagesNameFilesAsTheSysopKnowsThem) {
  // The program runs in the data directory and passes an empty directory.
  write_log({raw_play_record("Ann", date(2025, 9, 13), 120)});
  std::filesystem::create_directories(path("pnvlrec.dat/keep"));
  // The working directory belongs to the whole process, so it is put back before the checks and
  // the tests that follow.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  std::ostringstream out;
  std::ostringstream err;
  // Called directly because run() would pass dir_, and the empty directory is the case under test.
  const int code = app::run_maintenance_command(Maintenance::RebuildRecords, false,
                                                app::MaintenanceContext{"", now_, out, err});
  std::filesystem::current_path(before);
  EXPECT_EQ(code, app::kExitFailed);
  // The output still opens with the directory in full.
  EXPECT_EQ(out.str(), "Data directory: " + std::filesystem::canonical(dir_).string() + "\n");
  // The file name must follow "pinvale: " at once, with no directory or "./" in front of it.
  EXPECT_EQ(err.str().rfind("pinvale: pnvlrec.dat: ", 0), 0u) << err.str();
}

// Two September games and one from August, against a clock in September 2025. The names carry
// markup, a CP437 letter and a control byte, so that each kind of escaping has something to work
// on. The literal is split after \x81 because a hex escape takes in every hex digit that follows,
// and "be" would be read as part of it.
class BulletinTest : public MaintTest {
 public:
  BulletinTest() {
    write_log({raw_play_record("<b>Ann&Co", date(2025, 9, 13), 120),
               raw_play_record("\x81"
                               "ber \x01",
                               date(2025, 9, 14), 90),
               raw_play_record("Old", date(2025, 8, 30), 200)});
  }
};

TEST_F(BulletinTest, WritesTheAnsiAndPlainFiles) {
  const Result r = run(Maintenance::WriteBulletin);
  EXPECT_EQ(r.code, app::kExitOk) << r.err;
  EXPECT_EQ(r.out_lines(), Lines{"Wrote pnvlwin.ans and pnvlwin.asc for September 2025."});
  EXPECT_TRUE(contains(read_file(path("pnvlwin.asc")), "Current Month: September 2025"));
  // An escape sequence for colour tells the ANSI file from the plain one.
  EXPECT_TRUE(contains(read_file(path("pnvlwin.ans")), "\x1b[1;33m"));
  EXPECT_FALSE(std::filesystem::exists(path("pnvlwin.htm")));
}

TEST_F(BulletinTest, HtmlPageHoldsThePlainBulletinEscaped) {
  const Result r = run(Maintenance::WriteBulletin, true);
  EXPECT_EQ(r.code, app::kExitOk) << r.err;
  EXPECT_EQ(r.out_lines(),
            Lines{"Wrote pnvlwin.ans, pnvlwin.asc and pnvlwin.htm for September 2025."});
  EXPECT_EQ(files(), (std::vector<std::string>{"pnvlplay.dat", "pnvlwin.ans", "pnvlwin.asc",
                                               "pnvlwin.htm"}));
  const std::string page = read_file(path("pnvlwin.htm"));
  EXPECT_EQ(
      page.rfind("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">", 0),
      0u);
  EXPECT_TRUE(contains(page, "<title>KEGMOOT PINVALE: Monthly Champions, September 2025</title>"));
  EXPECT_TRUE(contains(page, "</pre>\r\n</body>\r\n</html>\r\n"));

  // The body is the plain file line for line; only the names needed escaping.
  const std::size_t start = page.find("<pre>\r\n") + 7;
  const std::string body = page.substr(start, page.find("</pre>") - start);
  EXPECT_FALSE(contains(body, "<"));
  std::string want = read_file(path("pnvlwin.asc"));
  const auto replace = [&](const std::string& from, const std::string& to) {
    // Replaces the first occurrence only. If the text is not there, find gives npos and replace
    // throws, so a name absent from the plain file fails the test.
    want.replace(want.find(from), from.size(), to);
  };
  replace("<b>Ann&Co", "&lt;b&gt;Ann&amp;Co");
  // One CP437 byte becomes two UTF-8 bytes, so body and plain file differ in length and can only
  // be compared after this step.
  replace("\x81", "\xC3\xBC");  // u with diaeresis
  // The control byte in the stored name never reaches a bulletin: it is shown as "?".
  EXPECT_TRUE(contains(want, "ber ?"));
  EXPECT_EQ(body, want);
  for (const char c : page) {
    // Where char is signed, the bytes of a UTF-8 sequence are negative and would fail the
    // comparison without the cast.
    EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\r' || c == '\n');
  }
}

TEST_F(BulletinTest, HtmlThatCannotBeWrittenFailsAndLeavesNoTemporaryFile) {
  std::filesystem::create_directories(path("pnvlwin.htm/keep"));
  const Result r = run(Maintenance::WriteBulletin, true);
  EXPECT_EQ(r.code, app::kExitFailed);
  EXPECT_TRUE(contains(r.err, "pnvlwin.htm")) << r.err;
  // The two text bulletins are expected although the command failed: a fault in the HTML page does
  // not take them back. A leftover temporary file would be a fifth name.
  EXPECT_EQ(files(), (std::vector<std::string>{"pnvlplay.dat", "pnvlwin.ans", "pnvlwin.asc",
                                               "pnvlwin.htm"}));
}

TEST_F(BulletinTest, UnwritableDirectoryFails) {
  std::string why_not;
  const std::optional<Result> r = run_in_read_only_dir(Maintenance::WriteBulletin, why_not);
  // No result means the machine could not set up the read-only directory, which says nothing about
  // the command, so the test is skipped.
  if (!r) GTEST_SKIP() << why_not;
  EXPECT_EQ(r->code, app::kExitFailed);
  // A mode refuses with EACCES, a read-only mount (as root) with EROFS.
  EXPECT_TRUE(contains(r->err, "Permission denied") || contains(r->err, "Read-only file system"))
      << r->err;
}

TEST_F(MaintTest, OutputThatCannotBeWrittenIsAFailure) {
  std::ostringstream out;
  std::ostringstream err;
  // With badbit set beforehand, each insertion into out fails, as on a full disk or a closed pipe.
  // run() makes its own streams, so the command is called directly.
  out.setstate(std::ios::badbit);
  const app::MaintenanceContext ctx{dir_, now_, out, err};
  EXPECT_EQ(app::run_maintenance_command(app::Maintenance::ExportJson, false, ctx),
            app::kExitFailed);
  EXPECT_EQ(err.str(), "pinvale: could not write the output\n");
}

TEST_F(MaintTest, NoCommandIsAUsageError) {
  // run() leaves out its check of the "Data directory" line for None, so the output is taken as it
  // comes.
  const Result r = run(Maintenance::None);
  EXPECT_EQ(r.code, app::kExitUsage);
  EXPECT_EQ(r.err, "pinvale: no maintenance command given\n");
}

}  // namespace
}  // namespace maint_test
