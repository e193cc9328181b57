// Signing in through FakeDoor: a new name sets its password twice, a returning caller gives
// theirs (letter case of the name ignored), typing a password shows nothing, wrong passwords
// lock the name for a while and end the call after three, and names that look like a board's
// caller are refused.
#include "screens/login.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/accounts.h"
#include "accounts/password_hash.h"
#include "tests/support/fake_door.h"
#include "tests/support/files/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::FakeDoor;

constexpr int64_t kEpochAtStartMs = 1'750'000'000'000;

class LoginTest : public ::testing::Test {
 protected:
  std::optional<std::string> run(const std::string& keys) {
    fake_.type(keys);
    screens::Context ctx{fake_.door(), dir_, ""};
    test_support::FakeClock& clock = fake_.clock();
    std::optional<std::string> name =
        screens::log_in(ctx, [&clock] { return kEpochAtStartMs + clock.monotonic_ms(); });
    fake_.door().flush();
    return name;
  }

  std::string Screen() {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += fake_.screen().row(row) + "\n";
    return text;
  }
  // The row that starts with `prompt`, cut after it and its trailing blanks.
  std::string AfterPrompt(const std::string& prompt) {
    for (int row = 1; row <= 25; ++row) {
      const std::string line = fake_.screen().row(row);
      if (line.rfind(prompt, 0) != 0) continue;
      std::string rest = line.substr(prompt.size());
      rest.erase(rest.find_last_not_of(' ') + 1);
      return rest;
    }
    return "(no such prompt)";
  }

  records::CredentialFile Accounts() { return records::CredentialFile(dir_ / "pnvlacct.dat"); }

  test_support::TempDir tmp_{"login"};
  fs::path dir_ = tmp_.path();
  FakeDoor fake_;
};

// Whether each text appears anywhere in what the caller saw, or appears nowhere.
void expect_shown(const std::string& screen, std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts) {
    EXPECT_NE(screen.find(text), std::string::npos) << "not shown: " << text << "\n" << screen;
  }
}
void expect_not_shown(const std::string& screen, std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts) {
    EXPECT_EQ(screen.find(text), std::string::npos) << "shown: " << text << "\n" << screen;
  }
}

TEST_F(LoginTest, NewNameSetsItsPasswordTwiceWithNothingShown) {
  EXPECT_EQ(run("Ann Lee\rtiny1\rsecret1\rsecret2\rsecret1\rsecret1\r"), "Ann Lee");
  const std::string screen = Screen();
  expect_shown(screen, {"Ann Lee is new here.", "That is too short.", "The two did not match.",
                        "Account made. Welcome, Ann Lee!"});
  expect_not_shown(screen, {"secret", "tiny1"});
  EXPECT_EQ(AfterPrompt("Once more: "), "");

  const std::optional<records::Credential> made = Accounts().find("ann lee");
  ASSERT_TRUE(made);
  EXPECT_TRUE(records::password_matches(made->hash, "secret1"));
}

TEST_F(LoginTest, ReturningCallerPlaysUnderTheNameFirstGivenAfterTheLockRunsOut) {
  ASSERT_TRUE(Accounts().add("Ann", records::hash_password("secret1")));
  EXPECT_EQ(run("aNN\rwrong11\rsecret1\r"), "Ann");
  const std::string screen = Screen();
  expect_shown(screen, {"Wrong password.", "one moment", "Welcome back, Ann!"});
  expect_not_shown(screen, {"secret1"});
  // The second try waited out the second the first wrong password locked the name for.
  EXPECT_GE(fake_.clock().monotonic_ms(), 1000);
  EXPECT_EQ(Accounts().find("Ann")->failures, 0);
}

TEST_F(LoginTest, ThreeWrongPasswordsEndTheCallAndStayCountedForTheName) {
  ASSERT_TRUE(Accounts().add("Ann", records::hash_password("secret1")));
  EXPECT_EQ(run("Ann\rguess01\rguess02\rguess03\rsecret1\r"), std::nullopt);
  EXPECT_NE(Screen().find("Too many wrong passwords. Goodbye."), std::string::npos) << Screen();
  const std::optional<records::Credential> ann = Accounts().find("Ann");
  EXPECT_EQ(ann->failures, 3);
  EXPECT_GT(ann->locked_until_ms, kEpochAtStartMs);
}

// Every line fits the 80 columns: the long sign-up line (here with a name of 40 letters) breaks
// between words, never at the screen's edge in the middle of one.
TEST_F(LoginTest, TheSignUpLineBreaksBetweenWords) {
  const std::string name = "Bartholomew Montgomery-Fitzwilliam Jones";
  ASSERT_EQ(name.size(), 40u);
  // Enter instead of a password: back to the name, where the keys run out.
  EXPECT_THROW(run(name + "\r\r"), door::SessionEnded);
  fake_.door().flush();
  const std::string shown = Screen();
  expect_shown(shown, {name + " is new here. Choose a password for it",
                       "(6 to 64 characters), or press Enter to give another name."});
  for (int row = 4; row <= 25; ++row) {  // below the header's frame
    SCOPED_TRACE(fake_.screen().row(row));
    EXPECT_EQ(fake_.screen().text(80, row, 1), " ") << "text in the last column";
  }
}

TEST(WrapWords, BreaksAtBlanksWithinTheWidth) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", 10, {""}},
      {"short", 10, {"short"}},
      {"one two three", 7, {"one two", "three"}},
      {"one  two   three", 9, {"one two", "three"}},
      {"abcdefghijkl xy", 5, {"abcde", "fghij", "kl xy"}},
      {"exactly ten", 11, {"exactly ten"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(screens::wrap_words(c.text, c.width), c.lines);
  }
}

TEST_F(LoginTest, NamesAreCleanedAndAnAtSignIsRefused) {
  EXPECT_EQ(run("ann@bbs\r\x1b[31mBo\x01"
                "b\rsecret1\rsecret1\r"),
            "Bob");
  EXPECT_NE(Screen().find("A name here cannot hold \"@\"."), std::string::npos) << Screen();
  EXPECT_FALSE(Accounts().find("ann@bbs"));
}

}  // namespace
