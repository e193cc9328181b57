// Creating and replacing files in a directory that someone else may also write: nothing planted
// at a name (a link, an older file) is ever opened or followed, a replacement keeps the old file's
// permissions, and the sweep of dead writers' temporaries touches nothing but those. Reading a
// file of one exact size, and adding to a shared file's end.
#include "base/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/files/temp_dir.h"

namespace base {
namespace {

namespace fs = std::filesystem;
using test_support::dead_pid;
using test_support::read_bytes;
using test_support::TempDir;
using test_support::write_bytes;

// Reads the bytes back unchanged, so line endings and stray bytes count in each comparison. It
// goes through the test support reader, not read_whole_file, so a check does not rest on the code
// being tested.
std::string text_of(const fs::path& path) {
  const auto bytes = read_bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void write_text(const fs::path& path, const std::string& text) {
  write_bytes(path, test_support::Bytes(text.begin(), text.end()));
}

// Sorted because a directory iterator gives names in no fixed order. Tests compare the whole list,
// so a temporary left behind shows up as an extra name.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplaceFile, ALinkAtTheTargetIsReplacedNotFollowed) {
  TempDir dir;
  TempDir outside;
  write_text(outside / "precious", "keep me");
  fs::create_symlink(outside / "precious", dir / "pnvlwin.ans");

  replace_file(dir / "pnvlwin.ans", std::string_view("bulletin"));

  EXPECT_EQ(text_of(outside / "precious"), "keep me");
  // symlink_status looks at the name itself. A plain status would follow a surviving link to the
  // regular file outside and pass wrongly.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "pnvlwin.ans")));
  EXPECT_EQ(text_of(dir / "pnvlwin.ans"), "bulletin");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"pnvlwin.ans"});
}

TEST(ReplaceFile, KeepsTheReplacedFilesPermissions) {
  TempDir dir;
  write_text(dir / "pnvlrec.dat", "old");
  // Set outright, because the mode a new file gets depends on the umask.
  ASSERT_EQ(::chmod((dir / "pnvlrec.dat").c_str(), 0640), 0);
  replace_file(dir / "pnvlrec.dat", std::string_view("new"));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "pnvlrec.dat").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries, and keeps the permission, set-id
  // and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(text_of(dir / "pnvlrec.dat"), "new");
}

TEST(ReplaceFile, AFailureNamesTheTargetAndLeavesNothingBehind) {
  TempDir dir;
  // A directory at the target: the rename fails after the temporary file has been written.
  fs::create_directory(dir / "pnvlwin.asc");
  try {
    replace_file(dir / "pnvlwin.asc", std::string_view("bulletin"));
    FAIL() << "replacing a directory succeeded";
  } catch (const IoError& e) {
    EXPECT_EQ(e.file(), (dir / "pnvlwin.asc").string());
    // The write goes to a temporary first, but the error must speak of the name the caller gave.
    EXPECT_EQ(std::string(e.what()).find(".tmp"), std::string::npos) << e.what();
  }
  // One name left means the directory survived the failed rename and the temporary was removed.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"pnvlwin.asc"});
}

TEST(CreateTemporaryBeside, NamesAreUnpredictableAndCarryThePid) {
  TempDir dir;
  const FileHandle a = create_temporary_beside(dir / "pnvlwin.ans");
  // Made while the first handle is still held, for the same target and by the same process, so
  // only the random tail can tell the two names apart.
  const FileHandle b = create_temporary_beside(dir / "pnvlwin.ans");
  const std::string prefix =
      (dir / "pnvlwin.ans").string() + ".tmp." + std::to_string(::getpid()) + ".";
  for (const FileHandle* file : {&a, &b}) {
    SCOPED_TRACE(file->path());
    ASSERT_EQ(file->path().compare(0, prefix.size(), prefix), 0);
    // Each hex digit carries four bits, so 64 bits take 16 digits.
    EXPECT_EQ(file->path().size(), prefix.size() + 16) << "64 random bits in hex";
  }
  EXPECT_NE(a.path(), b.path());
}

TEST(CreateNewFile, NeverOpensOrFollowsWhatIsThere) {
  TempDir dir;
  TempDir outside;
  write_text(dir / "older", "older");
  // The link dangles: its target does not exist. An open that followed it while creating would
  // make that file outside, which is what the check further down looks for.
  fs::create_symlink(outside / "made-through-link", dir / "link");
  for (const char* name : {"older", "link"}) {
    SCOPED_TRACE(name);
    // A name already taken comes back as a handle that is not open, not as an exception.
    EXPECT_FALSE(create_new_file(dir / name).is_open());
  }
  EXPECT_EQ(text_of(dir / "older"), "older");
  EXPECT_FALSE(fs::exists(outside / "made-through-link"));
  // The new file is open for reading as well as writing (the journal reads its slots back).
  const FileHandle fresh = create_new_file(dir / "fresh");
  ASSERT_TRUE(fresh.is_open());
  const std::array<uint8_t, 3> bytes{1, 2, 3};
  write_all_at(fresh, bytes, 0);
  std::array<uint8_t, 3> back{};
  EXPECT_EQ(read_at(fresh, back.data(), back.size(), 0), 3u);
  EXPECT_EQ(back, bytes);

  // The save mark is made the same way: a link at its name makes nothing outside.
  fs::create_symlink(outside / "mark-through-link", dir / "pnvlrec.dat.pending");
  // An exception here would fail the test, so a name that is already taken must be accepted
  // quietly.
  create_durably(dir / "pnvlrec.dat.pending");
  EXPECT_FALSE(fs::exists(outside / "mark-through-link"));
}

TEST(RemoveStaleTemporaries, RemovesOnlyDeadWritersTemporariesOfTheTarget) {
  TempDir dir;
  const std::string dead = std::to_string(dead_pid());
  // The parent is a process other than this one that is still running, so a temporary carrying its
  // pid counts as in use.
  const std::string alive = std::to_string(::getppid());
  struct Case {
    std::string name;
    bool removed;
  };
  // A name goes only when all of it fits: the target's name, ".tmp.", a dead writer's pid, a dot,
  // then a tail of lowercase hex digits, at least one and no more than 16. Each kept row breaks
  // one part of that, such as a tail of 17 digits, capitals, an empty tail or something after it.
  const Case kCases[] = {
      {"pnvlrec.dat.tmp." + dead + ".0123456789abcdef", true},
      {"pnvlrec.dat.tmp." + dead + ".7", true},  // an older version's counter
      {"pnvlrec.dat.tmp." + alive + ".0123456789abcdef", false},
      {"pnvlrec.dat.tmp." + dead + ".0123456789abcdef0", false},  // too long
      {"pnvlrec.dat.tmp." + dead + ".0123456789ABCDEF", false},
      {"pnvlrec.dat.tmp." + dead + ".", false},
      {"pnvlrec.dat.tmp." + dead, false},
      {"pnvlrec.dat.tmp.x" + dead + ".1", false},
      {"pnvlrec.dat.tmp." + dead + ".1.bak", false},
      {"pnvlwin.ans.tmp." + dead + ".0123456789abcdef", false},  // another target's
      {"pnvljrn." + dead + ".0123456789abcdef", false},          // a session journal
      {"pnvljrn-pnvlrec.dat.tmp." + dead + ".1", false},
      {"pnvlrec.dat", false},
      {"pnvlrec.dat.pending", false},
  };
  // Every file is planted before the single sweep, so the names to keep lie beside those to
  // remove.
  for (const Case& c : kCases) write_text(dir / c.name, "x");

  remove_stale_temporaries(dir / "pnvlrec.dat");

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!fs::exists(dir / c.name), c.removed);
  }
}

TEST(ReadWholeFile, MissingBoundedAndNeverThroughARefusedLink) {
  TempDir dir;
  // A missing file gives nullopt, which a caller can tell from an empty file.
  EXPECT_EQ(read_whole_file(dir / "absent", 100), std::nullopt);
  write_text(dir / "small", "12345\r\n");
  EXPECT_EQ(read_whole_file(dir / "small", 100), "12345\r\n");
  EXPECT_EQ(read_whole_file(dir / "small", 3), "123") << "no more than the bound is read";
  ASSERT_EQ(::symlink((dir / "small").c_str(), (dir / "link").c_str()), 0);
  // With no third argument links are refused, even one that leads to a regular file in the same
  // directory.
  EXPECT_THROW(read_whole_file(dir / "link", 100), NotRegularFile);
  EXPECT_EQ(read_whole_file(dir / "link", 100, Links::Follow), "12345\r\n");
  // The FIFO has no writer, so an ordinary blocking open for reading would hang the test here.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_THROW(read_whole_file(dir / "fifo", 100, Links::Follow), NotRegularFile)
      << "a FIFO is refused at once, never waited on";
}

TEST(ReadExactFile, OnlyAFileOfExactlyTheSizeIsRead) {
  struct Case {
    const char* what;
    std::string bytes;
    bool read;
  };
  // The buffer below holds four bytes, so lengths 3, 5 and 0 must all be turned down.
  const Case kCases[] = {
      {"exact", "ABCD", true},
      {"short", "ABC", false},
      {"long", "ABCDE", false},
      {"empty", "", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_text(dir / "pnvlrec.dat", c.bytes);
    const FileHandle file = open_file(dir / "pnvlrec.dat", O_RDONLY, false);
    std::array<uint8_t, 4> out{};
    EXPECT_EQ(read_exact_file(file, out), c.read);
    // The buffer's contents are checked only after a successful read; nothing is expected of them
    // otherwise.
    if (c.read) {
      EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes);
    }
  }
}

TEST(AppendWhole, AddsAtTheEndAndSaysWhenAWriteIsCutShort) {
  TempDir dir;
  const fs::path path = dir / "pnvl.log";
  write_text(path, "first\n");
  {
    // Opened while the file is 6 bytes long; the next line makes it 13. O_APPEND moves each write
    // to the end as it is at that moment, where a plain write through this handle would start at
    // offset 0.
    const FileHandle file = open_file(path, O_WRONLY | O_APPEND, false);
    write_text(path, "first\nsecond\n");  // another writer got in between: still the end
    EXPECT_TRUE(append_whole(file, "third\n"));
  }
  EXPECT_EQ(text_of(path), "first\nsecond\nthird\n");

  // A file size limit stands in for a full disk: the write stops three bytes in.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The limit is set in a child so that the test process keeps its own. The child leaves through
  // _exit, which skips destructors, so it cannot remove the directory its parent still uses.
  // SIGXFSZ is ignored because by default it would kill the child at the limit instead of letting
  // the write fail.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The file holds 19 bytes, so the soft limit is 22 and only "fou" of "fourth" fits.
    const rlimit limit{fs::file_size(path) + 3, RLIM_INFINITY};
    const FileHandle file = open_file(path, O_WRONLY | O_APPEND, false);
    const bool ok = ::setrlimit(RLIMIT_FSIZE, &limit) == 0 && !append_whole(file, "fourth\n");
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Checking WIFEXITED first makes a child killed by a signal count as a failure too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the cut was not reported";
  // The part that was written stays in the file; it is reported, not rolled back.
  EXPECT_EQ(text_of(path), "first\nsecond\nthird\nfou");
}

// More pieces than one writev(2) takes, empty ones among them, land in order from the offset.
TEST(WritePiecesAt, ManyPiecesLandInOrder) {
  TempDir dir;
  const fs::path path = dir / "bundle";
  write_text(path, "head:");
  std::vector<std::string> parts;
  std::string expected = "head:";
  for (int i = 0; i < 3000; ++i) {
    // Every seventh piece is empty, starting with the first, so the file begins
    // "head:1,2,3,4,5,6,8,". The pieces with text still number over 2,500.
    parts.push_back(i % 7 == 0 ? std::string() : std::to_string(i) + ",");
    expected += parts.back();
  }
  std::vector<std::span<const uint8_t>> pieces;
  // The spans point into the strings, so they are taken only once parts has stopped growing. A
  // reallocation would move the strings and leave earlier spans dangling.
  for (const std::string& part : parts) {
    pieces.emplace_back(reinterpret_cast<const uint8_t*>(part.data()), part.size());
  }
  const FileHandle file = open_file(path, O_RDWR, false);
  // Offset 5 is just past "head:", which must survive.
  write_pieces_at(file, pieces, 5);
  EXPECT_EQ(text_of(path), expected);
}

TEST(LinkNewName, NeverReplacesOrFollowsWhatIsAtTheName) {
  TempDir outside;
  struct Case {
    const char* what;
    std::function<void(const fs::path& at)> plant;
    NewName expected;
  };
  const Case kCases[] = {
      {"nothing there", [](const fs::path&) {}, NewName::Made},
      {"an older file", [](const fs::path& at) { write_text(at, "older"); }, NewName::Taken},
      {"a link planted out of the directory",
       [&](const fs::path& at) { fs::create_symlink(outside / "through-link", at); },
       NewName::Taken},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_text(dir / "made", "new");
    c.plant(dir / "strikes.cfg");
    // Taken without following links, so a planted link is recorded as a link and must still be one
    // after the call.
    const auto before = fs::symlink_status(dir / "strikes.cfg").type();
    EXPECT_EQ(link_new_name(dir / "made", dir / "strikes.cfg"), c.expected);
    if (c.expected == NewName::Made) {
      // Equivalent means the same file under two names, which a copy with equal contents would not
      // be.
      EXPECT_TRUE(fs::equivalent(dir / "made", dir / "strikes.cfg"));
    } else {
      EXPECT_EQ(fs::symlink_status(dir / "strikes.cfg").type(), before);
    }
  }
  // The planted link dangled, so a file here would mean that a call had written through it.
  EXPECT_FALSE(fs::exists(outside / "through-link"));

  // A missing file to link is a failure naming the name it was to get.
  TempDir dir;
  try {
    link_new_name(dir / "absent", dir / "strikes.cfg");
    FAIL() << "a missing file was linked";
  } catch (const IoError& e) {
    EXPECT_EQ(e.file(), (dir / "strikes.cfg").string());
    // The reason is the system's own text for the error, kept apart from the file name.
    EXPECT_EQ(e.reason(), std::strerror(ENOENT));
  }
}

}  // namespace
}  // namespace base
