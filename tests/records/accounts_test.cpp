// The password files: lines read and written back whole (damaged and comment lines kept), names
// matched with letter case ignored, locks after wrong passwords, the file private to its owner,
// callers signing up at once from several processes, and the Argon2id hashes themselves.
#include "records/accounts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "records/password_hash.h"
#include "tests/records/records_fixture.h"

namespace {

using records::Credential;
using records::CredentialFile;

// Three layers are tested: plain functions on lines, numbers and names; a CredentialFile working
// on a temporary directory made anew for each test; and the password hashes, which need no file.
// The file tests make changes through CredentialFile and then read the raw text back through
// text_of, so they fix the format on disk as well as the answers. The sign-up test adds processes
// that share one file and afterwards checks it from the parent.
std::string text_of(const std::filesystem::path& path) {
  const records_test::Bytes bytes = records_test::read_bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(CredentialLines, EntriesAreReadAndEverythingElseKeptAsItWas) {
  struct Case {
    std::string line;
    bool entry;
    std::string name;
    int failures;
    int64_t locked_until;
  };
  // An entry has either two fields or four: name and hash, then optionally the failure count and
  // lock time. A third field alone, a count that is not a number, a negative count, or an empty
  // name or hash makes the line no entry. Gus has no failures but does have a lock time, so both
  // numbers must survive the rewrite.
  const Case cases[] = {
      {"Ann\t$argon2id$x", true, "Ann", 0, 0},
      {"Bob Jones\t$argon2id$y\t3\t1700000000", true, "Bob Jones", 3, 1700000000},
      {"Gus\t$argon2id$z\t0\t1700000000", true, "Gus", 0, 1700000000},
      {"# a comment\tkept", false, "", 0, 0},
      {"", false, "", 0, 0},
      {"no tab at all", false, "", 0, 0},
      {"\t$argon2id$x", false, "", 0, 0},
      {"Cy\t", false, "", 0, 0},
      {"Di\th\t1", false, "", 0, 0},
      {"Ed\th\tmany\t0", false, "", 0, 0},
      {"Flo\th\t-1\t0", false, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The input ends in CR LF while the output below ends in LF alone, so the parser has to drop
    // the CR. The empty case must still give one line, or blank lines would vanish on a rewrite.
    const std::vector<records::CredentialLine> lines = records::parse_credentials(c.line + "\r\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].entry.has_value(), c.entry);
    if (lines[0].entry) {
      EXPECT_EQ(lines[0].entry->name, c.name);
      EXPECT_EQ(lines[0].entry->failures, c.failures);
      EXPECT_EQ(lines[0].entry->locked_until, c.locked_until);
    }
    EXPECT_EQ(records::format_credentials(lines), c.line + "\n");
  }
}

TEST(CredentialLines, LockDoublesWithEachWrongPasswordUpToAMinute) {
  // The lock is 2^(failures - 1) seconds: the sixth failure gives 32, and the seventh would give
  // 64 but is held at 60.
  const int64_t expected[] = {0, 1, 2, 4, 8, 16, 32, 60, 60, 60};
  for (int failures = 0; failures < 10; ++failures) {
    EXPECT_EQ(records::lock_seconds(failures), expected[failures]) << failures;
  }
  // A count this large cannot be used as a plain shift or power, so the cap has to hold without
  // computing it.
  EXPECT_EQ(records::lock_seconds(1000), 60);
}

TEST(BoardNames, CallersOfABoardPlayAsNameAtTagWithTheTagAlwaysKept) {
  struct Case {
    std::string name, tag, expected;
  };
  // The whole result may have 40 characters, and the name gives way, not the tag. "@BBS1" takes 5,
  // leaving 35 for the name. In the fourth case the cut at 35 falls just after the blank, which is
  // dropped too, so the result has 39.
  const Case cases[] = {
      {"Ann", "BBS1", "Ann@BBS1"},
      {"Ann Lee", "x", "Ann Lee@x"},
      {std::string(40, 'N'), "BBS1", std::string(35, 'N') + "@BBS1"},
      {std::string(34, 'N') + " x", "BBS1", std::string(34, 'N') + "@BBS1"},  // no blank before @
      {"Ann", std::string(16, 'T'), "Ann@" + std::string(16, 'T')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " / " + c.tag);
    EXPECT_EQ(records::board_player_name(c.name, c.tag), c.expected);
    EXPECT_LE(records::board_player_name(c.name, c.tag).size(), 40u);
  }
  for (const char* tag : {"BBS1", "a", "my-bbs_2", "ABCDEFGHIJKLMNOP"}) {
    EXPECT_TRUE(records::valid_board_tag(tag)) << tag;
  }
  // The first two bad tags are the length limits, empty and 17 characters; the others each hold a
  // character that is refused.
  for (const char* tag : {"", "ABCDEFGHIJKLMNOPQ", "my bbs", "a@b", "x]y", "t\x1b"}) {
    EXPECT_FALSE(records::valid_board_tag(tag)) << tag;
  }
}

class CredentialFileTest : public ::testing::Test {
 protected:
  records_test::TempDir dir_;
  // Initialized from dir_, so it must stay declared after it.
  CredentialFile file_{dir_ / records::kAccountsFile};
};

// With a umask of 022 a file created with the usual mode 0666 would end up 0644, so the 0600 at
// the end has to be set deliberately.
TEST_F(CredentialFileTest, OneAccountPerNameWithCaseIgnoredAndTheFileIsPrivate) {
  ::umask(022);
  EXPECT_FALSE(file_.find("Ann"));
  EXPECT_TRUE(file_.add("Ann", "$h1"));
  EXPECT_FALSE(file_.add("ANN", "$h2"));
  EXPECT_TRUE(file_.add("Bob", "$h3"));

  const std::optional<Credential> found = file_.find("aNN");
  ASSERT_TRUE(found);
  // The lookup ignores case but returns the spelling used at sign-up, and the refused "ANN" has
  // not replaced the hash.
  EXPECT_EQ(found->name, "Ann");
  EXPECT_EQ(found->hash, "$h1");
  EXPECT_EQ(text_of(dir_ / records::kAccountsFile), "Ann\t$h1\nBob\t$h3\n");

  struct stat st {};
  ASSERT_EQ(::stat((dir_ / records::kAccountsFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CredentialFileTest, FailuresLockTheNameAndARightPasswordOrAResetClearsThem) {
  ASSERT_TRUE(file_.add("Ann", "$h1"));
  // The first failure locks for 1 second from 1000, the second for 2 seconds from 1005. Both
  // spellings must count towards the same entry, or the second call would give 1006.
  EXPECT_EQ(file_.note_failure("ann", 1000), 1001);
  EXPECT_EQ(file_.note_failure("Ann", 1005), 1007);
  EXPECT_EQ(file_.find("Ann")->failures, 2);
  EXPECT_EQ(text_of(dir_ / records::kAccountsFile), "Ann\t$h1\t2\t1007\n");

  file_.note_success("Ann");
  EXPECT_EQ(file_.find("Ann")->failures, 0);
  EXPECT_EQ(text_of(dir_ / records::kAccountsFile), "Ann\t$h1\n");

  // Gives set_hash a failure and a lock to clear; without it the last check could not show that a
  // reset removes them.
  file_.note_failure("Ann", 2000);
  EXPECT_TRUE(file_.set_hash("ANN", "$new"));
  EXPECT_FALSE(file_.set_hash("Nobody", "$x"));
  EXPECT_EQ(text_of(dir_ / records::kAccountsFile), "Ann\t$new\n");
}

TEST_F(CredentialFileTest, ChangesKeepTheLinesThatAreNoEntriesAndMakeTheFilePrivate) {
  records_test::write_bytes(dir_ / records::kAccountsFile,
                            {'#', ' ', 'o', 'u', 'r', 's', '\n', 'j', 'u', 'n', 'k', '\n'});
  ::chmod((dir_ / records::kAccountsFile).c_str(), 0644);
  ASSERT_TRUE(file_.add("Ann", "$h1"));
  EXPECT_EQ(text_of(dir_ / records::kAccountsFile), "# ours\njunk\nAnn\t$h1\n");
  // A file of hashes is made private again, whatever it was.
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / records::kAccountsFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CredentialFileTest, CallersSigningUpAtOnceAllKeepTheirAccount) {
  constexpr int kProcesses = 4;
  constexpr int kEach = 15;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(records_test::start_child([&, p] {
      // Each child opens its own CredentialFile, as separate callers do, so the object's memory
      // cannot keep them in step; only the file is shared.
      CredentialFile mine(dir_ / records::kAccountsFile);
      bool ok = true;
      for (int i = 0; i < kEach; ++i) {
        // add stands before ok so that it still runs after an earlier failure.
        ok = mine.add("P" + std::to_string(p) + "N" + std::to_string(i), "$h") && ok;
      }
      return ok;
    }));
  }
  for (pid_t pid : children) EXPECT_TRUE(records_test::child_succeeded(pid));
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kEach; ++i) {
      EXPECT_TRUE(file_.find("p" + std::to_string(p) + "n" + std::to_string(i)));
    }
  }
  // Exactly 60 lines: the lookups above would not notice a doubled or broken line.
  EXPECT_EQ(records::parse_credentials(text_of(dir_ / records::kAccountsFile)).size(),
            std::size_t{kProcesses * kEach});
}

TEST(PasswordHash, SaltedArgon2idThatOnlyTheRightPasswordMatches) {
  const std::string hash = records::hash_password("correct horse");
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
  EXPECT_EQ(hash.find("correct"), std::string::npos);
  EXPECT_NE(records::hash_password("correct horse"), hash);  // a new salt each time
  EXPECT_TRUE(records::password_matches(hash, "correct horse"));
  EXPECT_FALSE(records::password_matches(hash, "correct horsf"));
  EXPECT_FALSE(records::password_matches(hash, ""));
  // A hash with the right prefix but an unreadable rest counts as a wrong password and does not
  // throw.
  EXPECT_FALSE(records::password_matches("$argon2id$damaged", "correct horse"));
  EXPECT_FALSE(records::password_matches("", ""));

  std::string secret = "hunter22";
  records::wipe_secret(secret);
  EXPECT_TRUE(secret.empty());
}

}  // namespace
