// FTN addresses as the roster and league.cfg give them, and the outbound names made from them.
#include "league/ftn_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

using namespace std::literals;

// The three output strings are made from the parsed address, not from the row's own fields. The
// stem is net and node as four hex digits each, so 250 and 1 give 00fa0001. The zone is left out
// of it, and a non-zero point adds a .pnt directory and eight hex digits.
TEST(FtnAddressText, EveryFormReadsAndNamesItsOutboundFiles) {
  struct Case {
    const char* text;
    records::FtnAddress address;
    const char* formatted;
    const char* bso;
    const char* filebox;
  };
  const Case cases[] = {
      {"2:250/1", {2, 250, 1, 0}, "2:250/1", "00fa0001", "2.250.1.0"},
      {"2:250/1.4", {2, 250, 1, 4}, "2:250/1.4", "00fa0001.pnt/00000004", "2.250.1.4"},
      {"1:0/0", {1, 0, 0, 0}, "1:0/0", "00000000", "1.0.0.0"},
      {"32767:32767/32767.32767",
       {32767, 32767, 32767, 32767},
       "32767:32767/32767.32767",
       "7fff7fff.pnt/00007fff",
       "32767.32767.32767.32767"},
      {"2:250/1.0", {2, 250, 1, 0}, "2:250/1", "00fa0001", "2.250.1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<records::FtnAddress> parsed = records::parse_ftn_address(c.text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, c.address);
    EXPECT_EQ(records::format_ftn_address(*parsed), c.formatted);
    EXPECT_EQ(records::bso_stem(*parsed), c.bso);
    EXPECT_EQ(records::filebox_name(*parsed), c.filebox);
  }
}

// Zone 0 is refused although net and node may be 0, and 32768 is one too many in all four parts.
TEST(FtnAddressText, AnythingElseIsRefused) {
  // The sv suffix keeps the text after an embedded NUL, which a plain literal would lose. That
  // literal is split because \0 followed by 50 would read as the single octal escape \050.
  const std::string_view refused[] = {
      "",
      "2",
      "2:250",
      "2:250/",
      ":250/1",
      "2:/1",
      "0:250/1",
      "32768:1/1",
      "2:32768/1",
      "2:250/32768",
      "2:250/1.",
      "2:250/1.32768",
      "2:250/1 ",
      " 2:250/1",
      "2:250/1.4.5",
      "2:250/1@fido",
      "2:-250/1",
      "2:250/+1",
      "2:250\\1",
      "002:250/1x",
      "123456:1/1",
      "2:250/1\n"sv,
      "2:2\0"
      "50/1"sv,
  };
  for (const std::string_view text : refused) {
    SCOPED_TRACE(std::string(text));
    EXPECT_FALSE(records::parse_ftn_address(text));
  }
}
