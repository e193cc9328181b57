// The sysop log's lines: their fields, and names that can neither drive a terminal nor fake a
// line of their own.
#include "screens/sysop_log.h"

#include <gtest/gtest.h>

#include "tests/support/text_cases.h"

namespace {

const door::LocalTime kAt{2025, 9, 3, 7, 5, 9, 50};

TEST(SysopLogLines, GameAndSessionLinesCarryTimeNodeNameAndWhat) {
  EXPECT_EQ(screens::game_log_line(kAt, 3, "Ann", engine::encode_date(2025, 9, 2), 187, 10),
            "2025-09-03 07:05:09 node 3 game \"Ann\" played 2025-09-02 score 187 frame 10");
  EXPECT_EQ(screens::session_log_line(kAt, 12, "Bob Smith", "quit"),
            "2025-09-03 07:05:09 node 12 session \"Bob Smith\" ended: quit");
  EXPECT_EQ(screens::session_log_line(kAt, 1, "Cy", "error: ./x\nfake line"),
            "2025-09-03 07:05:09 node 1 session \"Cy\" ended: error: ./x\\x0afake line");
  EXPECT_EQ(screens::keys_not_kept_line(kAt, 2, "Di", engine::encode_date(2025, 9, 1),
                                        "pnvlkeys.dat: No space left on device\r\n"),
            "2025-09-03 07:05:09 node 2 keys \"Di\" played 2025-09-01 not kept: pnvlkeys.dat: No "
            "space left on device\\x0d\\x0a");
  EXPECT_EQ(screens::journal_not_kept_line(kAt, 3, "Ed", engine::encode_date(2025, 9, 2),
                                           "./pnvljrn0123456789abcdef: Input/output error"),
            "2025-09-03 07:05:09 node 3 journal \"Ed\" playing 2025-09-02 not kept: "
            "./pnvljrn0123456789abcdef: Input/output error");
}

TEST(SysopLogLines, NamesAreQuotedWithControlBytesEscaped) {
  const test_support::TextCase cases[] = {
      {"Ann", "\"Ann\""},
      {"", "\"\""},
      {"a\x1b[2Jb", "\"a\\x1b[2Jb\""},
      {"x\r\ny", "\"x\\x0d\\x0ay\""},
      {"del\x7f", "\"del\\x7f\""},
      {"say \"hi\" \\", "\"say \\x22hi\\x22 \\x5c\""},
      {"\x81"
       "ber",
       "\"\xC3\xBC"
       "ber\""},  // CP437 0x81 is U+00FC
      {"\x9b"
       "31m",
       "\"\xC2\xA2"
       "31m\""},  // 0x9B is a CSI in C1, a cent sign in CP437: never sent as it is
  };
  test_support::expect_conversions(cases, screens::log_name);
}

}  // namespace
