// Escaping of caller-supplied names for JSON, HTML and the console, and the ISO date forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/maint_text.h"
#include "tests/support/text_cases.h"

namespace {

TEST(MaintText, JsonStringEscapesQuotesControlsAndConvertsCp437) {
  const test_support::TextCase cases[] = {
      {"Ann", "\"Ann\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"bell\x07", "\"bell\\u0007\""},
      {"esc\x1b[2J", "\"esc\\u001b[2J\""},
      {"tab\tnl\n", "\"tab\\u0009nl\\u000a\""},
      {"del\x7f", "\"del\\u007f\""},
      {"slash/", "\"slash/\""},
      {"\x81"
       "ber",
       "\"\xC3\xBC"
       "ber\""},                                     // CP437 0x81 is U+00FC
      {"\xDB\xB0", "\"\xE2\x96\x88\xE2\x96\x91\""},  // full block, light shade
      {"\xFF", "\"\xC2\xA0\""},                      // 0xFF is the no-break space
  };
  test_support::expect_conversions(cases, app::json_string);
}

TEST(MaintText, JsonUtf8StringKeepsUtf8AndReplacesWhatIsNot) {
  const test_support::TextCase cases[] = {
      {"/srv/bbs/pinvale", "\"/srv/bbs/pinvale\""},
      {"/srv/\"q\"\\", "\"/srv/\\\"q\\\"\\\\\""},
      {"/srv/a\nb", "\"/srv/a\\u000ab\""},
      {"/srv/T\xC3\xBCr/\xE2\x82\xAC/\xF0\x9F\x8E\xB3",
       "\"/srv/T\xC3\xBCr/\xE2\x82\xAC/\xF0\x9F\x8E\xB3\""},
      {"/srv/\x81x", "\"/srv/\\ufffdx\""},                      // a CP437 byte is no UTF-8
      {"/srv/\xC3", "\"/srv/\\ufffd\""},                        // a sequence cut short
      {"/srv/\xC0\xAF", "\"/srv/\\ufffd\\ufffd\""},             // an overlong form
      {"/srv/\xED\xA0\x80", "\"/srv/\\ufffd\\ufffd\\ufffd\""},  // a surrogate
  };
  test_support::expect_conversions(cases, app::json_utf8_string);
}

TEST(MaintText, HtmlTextEscapesMarkupAndShowsControlsAsGlyphs) {
  EXPECT_EQ(app::html_text("<b>&\"'"), "&lt;b&gt;&amp;&quot;&#39;");
  // A control byte becomes its visible CP437 sign, never a raw control in the page.
  EXPECT_EQ(app::html_text("a\x01"
                           "b"),
            "a\xE2\x98\xBA"
            "b");
  EXPECT_EQ(app::html_text("\x81"), "\xC3\xBC");
}

TEST(MaintText, QuotedNameCannotDriveTheTerminal) {
  EXPECT_EQ(app::quoted_name("Ann"), "\"Ann\"");
  EXPECT_EQ(app::quoted_name("a\x1b[2Jb"), "\"a\\x1b[2Jb\"");
  EXPECT_EQ(app::quoted_name("x\r\ny\"\\"), "\"x\\x0d\\x0ay\\x22\\x5c\"");
  EXPECT_EQ(app::quoted_name("\x81"), "\"\xC3\xBC\"");
}

TEST(MaintText, IsoDatesAndNonDates) {
  const double sep13 = engine::encode_date(2025, 9, 13);
  EXPECT_EQ(app::iso_date(sep13), "2025-09-13");
  EXPECT_EQ(app::iso_date(sep13 + 0.75), "2025-09-13");
  EXPECT_EQ(app::iso_month(sep13), "2025-09");
  EXPECT_EQ(app::iso_date(std::nan("")), "");
  EXPECT_EQ(app::date_text(std::nan("")), "nan");
  EXPECT_EQ(app::date_text(1e300), "1.0000000000000001e+300");
}

}  // namespace
