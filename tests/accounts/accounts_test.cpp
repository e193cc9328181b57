// The password files: lines read and written back whole (damaged and comment lines kept), names
// matched with letter case ignored, one password check at a time and none while a wrong
// password's lock runs, the file private to its owner,
// callers signing up at once from several processes, and the Argon2id hashes themselves.
#include "accounts/accounts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "accounts/password_hash.h"
#include "tests/records/records_fixture.h"

namespace {

using records::Credential;
using records::CredentialFile;

// The whole file as one string, so that tests can compare tabs and line ends exactly.
std::string text_of(const std::filesystem::path& path) {
  const records_test::Bytes bytes = records_test::read_bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Each line is parsed on its own and then formatted again. An entry must yield its fields,
// anything else must yield no entry, and both must come back with the same text.
TEST(CredentialLines, EntriesAreReadAndEverythingElseKeptAsItWas) {
  struct Case {
    std::string line;
    bool entry;
    std::string name;
    int failures;
    int64_t locked_until_ms;
  };
  // An entry has a name and a hash, or those two plus a failure count and a lock end; three
  // fields, as in Di's line, are not enough. The lock end is in seconds with an optional fraction
  // of up to three digits and is held in milliseconds: 1700000000.007 becomes 1700000000007. A
  // bare point, four digits, a sign or a missing whole part makes the line no entry. Gus shows
  // that a lock end may stand beside a count of 0.
  const Case cases[] = {
      {"Ann\t$argon2id$x", true, "Ann", 0, 0},
      {"Bob Jones\t$argon2id$y\t3\t1700000000", true, "Bob Jones", 3, 1700000000000},
      {"Gus\t$argon2id$z\t0\t1700000000", true, "Gus", 0, 1700000000000},
      {"Hal\t$argon2id$z\t1\t1700000000.250", true, "Hal", 1, 1700000000250},
      {"Ida\t$argon2id$z\t1\t1700000000.007", true, "Ida", 1, 1700000000007},
      {"Jo\th\t1\t1700000000.", false, "", 0, 0},
      {"Kim\th\t1\t1700000000.2500", false, "", 0, 0},
      {"Lou\th\t1\t1700000000.-5", false, "", 0, 0},
      {"Max\th\t1\t.5", false, "", 0, 0},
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
    // The line goes in with CR LF and is expected back with LF alone, so the carriage return must
    // not end up in the last field.
    const std::vector<records::CredentialLine> lines = records::parse_credentials(c.line + "\r\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].entry.has_value(), c.entry);
    if (lines[0].entry) {
      EXPECT_EQ(lines[0].entry->name, c.name);
      EXPECT_EQ(lines[0].entry->failures, c.failures);
      EXPECT_EQ(lines[0].entry->locked_until_ms, c.locked_until_ms);
    }
    EXPECT_EQ(records::format_credentials(lines), c.line + "\n");
  }
}

// From the first failure on the lock is 2^(failures - 1) seconds: 6 failures give 32, and the 64
// that 7 would give is cut to 60.
TEST(CredentialLines, LockDoublesWithEachWrongPasswordUpToAMinute) {
  const int64_t expected[] = {0, 1, 2, 4, 8, 16, 32, 60, 60, 60};
  for (int failures = 0; failures < 10; ++failures) {
    EXPECT_EQ(records::lock_ms(failures), expected[failures] * 1000) << failures;
  }
  // A count far beyond any shift width must still give the cap, so the doubling may not be
  // computed unbounded.
  EXPECT_EQ(records::lock_ms(1000), 60000);
  // A lock's end is kept to the millisecond, and an older file's whole seconds still read.
  EXPECT_EQ(records::parse_credentials("A\th\t1\t1700000000.5\n")[0].entry->locked_until_ms,
            1700000000500);
}

// Spaces at either end go and runs of them shrink to one; a name of spaces alone becomes empty. A
// tab is not treated as a blank here and stays where it is.
TEST(Names, NewNamesHaveNoStrayBlanks) {
  struct Case {
    const char* typed;
    const char* tidy;
  };
  const Case cases[] = {{"Ann", "Ann"}, {" Ann", "Ann"},        {"Ann  Lee ", "Ann Lee"},
                        {"   ", ""},    {"A   B   C", "A B C"}, {"Ann\tLee", "Ann\tLee"}};
  for (const Case& c : cases) EXPECT_EQ(records::tidy_blanks(c.typed), c.tidy) << c.typed;
}

// The joined name has at most 40 characters, and it is the caller's name that is cut to fit. With
// BBS1 the @ and the tag take 5, which leaves 35. In the fourth case the cut to 35 ends on the
// space after the 34 Ns, so that goes too and the result has 39.
TEST(BoardNames, CallersOfABoardPlayAsNameAtTagWithTheTagAlwaysKept) {
  struct Case {
    std::string name, tag, expected;
  };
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
  // A tag has 1 to 16 characters; these include the longest allowed, and the first two refused
  // below are the empty one and one of 17.
  for (const char* tag : {"BBS1", "a", "my-bbs_2", "ABCDEFGHIJKLMNOP"}) {
    EXPECT_TRUE(records::valid_board_tag(tag)) << tag;
  }
  // Besides the wrong lengths, a space, an @, a bracket and a control character are each refused.
  for (const char* tag : {"", "ABCDEFGHIJKLMNOPQ", "my bbs", "a@b", "x]y", "t\x1b"}) {
    EXPECT_FALSE(records::valid_board_tag(tag)) << tag;
  }
}

// A new temporary directory for each test, with the accounts file not yet made. The order of the
// members matters: file_ takes its path from dir_, so dir_ must be built first.
class CredentialFileTest : public ::testing::Test {
 protected:
  records_test::TempDir dir_;
  CredentialFile file_{dir_ / records::kAccountsFile};
};

TEST_F(CredentialFileTest, OneAccountPerNameWithCaseIgnoredAndTheFileIsPrivate) {
  ::umask(022);
  EXPECT_FALSE(file_.find("Ann"));
  EXPECT_TRUE(file_.add("Ann", "$h1"));
  // The refused add must also leave Ann's first hash alone, which the lookup below confirms.
  EXPECT_FALSE(file_.add("ANN", "$h2"));
  EXPECT_TRUE(file_.add("Bob", "$h3"));

  const std::optional<Credential> found = file_.find("aNN");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "Ann");
  EXPECT_EQ(found->hash, "$h1");
  EXPECT_EQ(text_of(dir_ / records::kAccountsFile), "Ann\t$h1\nBob\t$h3\n");

  // Under the umask of 022 set above, a file created with the usual 0666 would come out as 0644,
  // so 0600 shows that the mode was asked for.
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / records::kAccountsFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Its lock file too: nobody else can open it to hold every sign-up back.
  ASSERT_EQ(::stat((dir_ / "pnvlacct.dat.lck").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Time is passed in as plain milliseconds, so the test walks one account through claims and
// verdicts without sleeping. Each step builds on the state the one before left in the file.
TEST_F(CredentialFileTest, OneCheckAtATimeAndNoneWhileAWrongPasswordsLockRuns) {
  ASSERT_TRUE(file_.add("Ann", "$h1"));
  // An unknown name gives a claim with no entry, which sets it apart from a known name that has to
  // wait.
  EXPECT_FALSE(file_.claim_check("Nobody", 1000).entry);

  CredentialFile::Claim first = file_.claim_check("ann", 1000);
  ASSERT_TRUE(first.claimed);
  EXPECT_EQ(first.entry->hash, "$h1");
  // Another connection waits while the first check is in flight...
  CredentialFile::Claim other = file_.claim_check("Ann", 1001);
  EXPECT_FALSE(other.claimed);
  // The claim made at 1000 runs to 1000 + kCheckClaimMs, and one of those milliseconds has passed.
  // No password was wrong yet, so after_failures stays false.
  EXPECT_EQ(other.wait_ms, records::kCheckClaimMs - 1);
  EXPECT_FALSE(other.after_failures);
  // ... and, once it was wrong, for the whole lock, to the millisecond.
  EXPECT_EQ(file_.settle_check("Ann", false, 1500), 2500);
  // The first failure locks for 1000 ms from the verdict at 1500, so until 2500: at 2499 there is
  // 1 ms to wait, and at 2500 itself the claim succeeds.
  other = file_.claim_check("Ann", 2499);
  EXPECT_FALSE(other.claimed);
  EXPECT_EQ(other.wait_ms, 1);
  EXPECT_TRUE(other.after_failures);
  ASSERT_TRUE(file_.claim_check("Ann", 2500).claimed);
  // The second failure in a row doubles the lock: 2600 + 2000 = 4600, written to the file in
  // seconds as 4.600.
  EXPECT_EQ(file_.settle_check("Ann", false, 2600), 4600);
  EXPECT_EQ(file_.find("Ann")->failures, 2);
  EXPECT_EQ(text_of(dir_ / records::kAccountsFile), "Ann\t$h1\t2\t4.600\n");

  ASSERT_TRUE(file_.claim_check("Ann", 5000).claimed);
  // A right password sets no lock, so the time returned is that of the verdict, and the count and
  // lock fields vanish from the line.
  EXPECT_EQ(file_.settle_check("Ann", true, 5100), 5100);
  EXPECT_EQ(file_.find("Ann")->failures, 0);
  EXPECT_EQ(text_of(dir_ / records::kAccountsFile), "Ann\t$h1\n");

  // A checker that died mid-check holds the name no longer than kCheckClaimMs.
  ASSERT_TRUE(file_.claim_check("Ann", 6000).claimed);
  EXPECT_TRUE(file_.claim_check("Ann", 6000 + records::kCheckClaimMs).claimed);

  // This leaves a failure on the account so that the next step has something to clear: a new hash
  // takes the count and the lock away with it.
  file_.settle_check("Ann", false, 30000);
  EXPECT_TRUE(file_.set_hash("ANN", "$new"));
  EXPECT_FALSE(file_.set_hash("Nobody", "$x"));
  EXPECT_EQ(text_of(dir_ / records::kAccountsFile), "Ann\t$new\n");
}

// check_password gets its clock and its way of waiting from the caller, so here both run on a
// variable and the waits can be recorded.
TEST_F(CredentialFileTest, APasswordCheckWaitsForTheNamesTurnThenNotesItsVerdict) {
  ASSERT_TRUE(file_.add("Ann", records::hash_password("secret1")));
  int64_t now = 10000;
  std::vector<std::pair<int64_t, bool>> waits;
  const auto clock = [&now] { return now; };
  const auto wait = [&](int64_t wait_ms, bool after_failures) {
    waits.emplace_back(wait_ms, after_failures);
    // Time moves on by at most 300 ms a call, less than was asked for, so the check has to look at
    // the clock again and not assume that the wait is over.
    now += std::min<int64_t>(wait_ms, 300);
  };
  EXPECT_FALSE(file_.check_password("Nobody", "secret1", clock, wait));

  std::optional<records::PasswordCheck> check = file_.check_password("ann", "wrong", clock, wait);
  ASSERT_TRUE(check);
  EXPECT_EQ(check->name, "Ann");
  EXPECT_FALSE(check->right);
  // One failure at 10000 locks for a second. The check was free to run at once, so no wait was
  // recorded.
  EXPECT_EQ(check->locked_until_ms, 11000);
  EXPECT_TRUE(waits.empty());

  // With 600 ms of the lock left, the first wait is for 600 and moves the clock to 10700; the
  // second is for the remaining 300 and reaches 11000.
  now = 10400;
  check = file_.check_password("Ann", "secret1", clock, wait);
  ASSERT_TRUE(check);
  EXPECT_TRUE(check->right);
  // It waited out the lock in steps, told each time that wrong passwords were given, and
  // checked at its end.
  const std::vector<std::pair<int64_t, bool>> expected = {{600, true}, {300, true}};
  EXPECT_EQ(waits, expected);
  EXPECT_EQ(now, 11000);
  EXPECT_EQ(file_.find("Ann")->failures, 0);
}

// Both files exist beforehand with modes open to others, so this covers tightening an existing
// file, where the earlier test covers creating one.
TEST_F(CredentialFileTest, ChangesKeepTheLinesThatAreNoEntriesAndMakeTheFilePrivate) {
  records_test::write_bytes(dir_ / records::kAccountsFile,
                            {'#', ' ', 'o', 'u', 'r', 's', '\n', 'j', 'u', 'n', 'k', '\n'});
  ::chmod((dir_ / records::kAccountsFile).c_str(), 0644);
  // The lock file is made here by hand, as otherwise the add would create it itself.
  records_test::write_bytes(dir_ / "pnvlacct.dat.lck", {});
  ::chmod((dir_ / "pnvlacct.dat.lck").c_str(), 0666);
  ASSERT_TRUE(file_.add("Ann", "$h1"));
  EXPECT_EQ(text_of(dir_ / records::kAccountsFile), "# ours\njunk\nAnn\t$h1\n");
  // A file of hashes is made private again, whatever it was, and so is its lock file.
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / records::kAccountsFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((dir_ / "pnvlacct.dat.lck").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Four processes add 15 names each to the same file. If an add read the file and wrote it back
// without excluding the others, one process would overwrite another's new lines.
TEST_F(CredentialFileTest, CallersSigningUpAtOnceAllKeepTheirAccount) {
  constexpr int kProcesses = 4;
  constexpr int kEach = 15;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(records_test::start_child([&, p] {
      // Each child opens its own CredentialFile, as separate callers would, and shares only the
      // path.
      CredentialFile mine(dir_ / records::kAccountsFile);
      bool ok = true;
      for (int i = 0; i < kEach; ++i) {
        // The add stands before && ok so that it still runs after an earlier failure; the other
        // way round the first failure would skip the rest.
        ok = mine.add("P" + std::to_string(p) + "N" + std::to_string(i), "$h") && ok;
      }
      return ok;
    }));
  }
  for (pid_t pid : children) EXPECT_TRUE(records_test::child_succeeded(pid));
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kEach; ++i) {
      // Looked up in lower case although added as P0N0 and so on, so this also relies on letter
      // case being ignored.
      EXPECT_TRUE(file_.find("p" + std::to_string(p) + "n" + std::to_string(i)));
    }
  }
  // Lines that are no entries are counted as well, so exactly 60 means that nothing was lost,
  // doubled or left half written.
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
  // A hash that cannot be decoded counts as a mismatch and does not throw.
  EXPECT_FALSE(records::password_matches("$argon2id$damaged", "correct horse"));
  EXPECT_FALSE(records::password_matches("", ""));

  std::string secret = "hunter22";
  records::wipe_secret(secret);
  EXPECT_TRUE(secret.empty());
}

}  // namespace

// A single key line has a type, base64 text and a comment that may hold only plain characters;
// blanks and line ends after the comment are dropped.
TEST(PublicKeys, KeyLinesAsOpenSshWritesThemAndNothingElse) {
  const std::optional<records::PublicKey> key =
      records::parse_public_key("ssh-ed25519 AAAAC3Nza+/= ann@laptop  \r\n");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->type, "ssh-ed25519");
  EXPECT_EQ(key->base64, "AAAAC3Nza+/=");
  EXPECT_EQ(key->comment, "ann@laptop");
  // Between them these lack a key, carry an escape character or a character outside base64 in the
  // key field, or have a non-ASCII comment.
  for (const char* bad : {"", "ssh-ed25519", "ssh-ed25519 AAA\x1b[2J", "ssh ed25519! AAAA",
                          "ssh-ed25519 AA*A", "ssh-ed25519 AAAA \xc3\xa9"}) {
    EXPECT_FALSE(records::parse_public_key(bad)) << bad;
  }
  // In the file a name and a tab come before the key. The comment line, the line without a tab and
  // the one with an empty name are passed over, and the last line counts though no newline ends
  // it.
  const std::vector<records::PublicKey> keys = records::parse_public_keys(
      "# keys\nAnn\tssh-ed25519 AAAA one\nno tab here\n\tssh-ed25519 BBBB\nBob\tssh-rsa CCCC");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].name, "Ann");
  EXPECT_EQ(keys[0].comment, "one");
  EXPECT_EQ(keys[1].name, "Bob");
  EXPECT_EQ(keys[1].base64, "CCCC");
}

// A registered key is told apart by account name, type and base64 text together. The comment plays
// no part: the same key under ANN is refused though its comment differs, while Bob may register it
// too.
TEST(PublicKeys, AddedOncePerAccountKeptPrivateAndFoundWithTheNameInAnyCase) {
  records_test::TempDir dir;
  records::PublicKeyFile file(dir / records::kPublicKeysFile);
  EXPECT_FALSE(file.holds("Ann", "ssh-ed25519", "AAAA"));
  EXPECT_TRUE(file.add({"Ann", "ssh-ed25519", "AAAA", "laptop"}));
  EXPECT_FALSE(file.add({"ANN", "ssh-ed25519", "AAAA", ""}));
  EXPECT_TRUE(file.add({"Bob", "ssh-ed25519", "AAAA", ""}));
  EXPECT_TRUE(file.holds("ann", "ssh-ed25519", "AAAA"));
  EXPECT_FALSE(file.holds("Ann", "ssh-ed25519", "BBBB"));
  EXPECT_FALSE(file.holds("Ann", "ssh-rsa", "AAAA"));
  // An empty comment leaves no trailing blank on Bob's line.
  EXPECT_EQ(text_of(dir / records::kPublicKeysFile),
            "Ann\tssh-ed25519 AAAA laptop\nBob\tssh-ed25519 AAAA\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir / records::kPublicKeysFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}
