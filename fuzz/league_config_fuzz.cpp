// league.cfg: parse_league_config over any text. Either a whole configuration in range comes
// back with no error, or no configuration and one error line that names the file, is safe to
// print (no control bytes) and stays short.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "league/league_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const records::LeagueConfigResult result = records::parse_league_config(text, "/data");
  FUZZ_CHECK(result.config.has_value() == result.error.empty());
  if (result.config) {
    const records::LeagueConfig& c = *result.config;
    FUZZ_CHECK(c.league >= 1 && c.league <= 999);
    FUZZ_CHECK(c.board >= 1 && c.board <= 999);
    FUZZ_CHECK(c.site_value != 0);
    FUZZ_CHECK(c.start_year >= 1900 && c.start_year <= 9999);
    FUZZ_CHECK(c.start_month >= 1 && c.start_month <= 12);
    FUZZ_CHECK(!c.inbound.empty() && c.inbound.is_absolute());
    FUZZ_CHECK(!c.outbound.empty() || !c.bso_outbound.empty());
    FUZZ_CHECK(c.bso_outbound.empty() || !c.uplink.empty() || c.board == 1);
    FUZZ_CHECK(c.joined >= records::league_first_day(c));
    FUZZ_CHECK(engine::decode_date(c.joined).year != 0);
  } else {
    FUZZ_CHECK(result.error.starts_with("league.cfg"));
    FUZZ_CHECK(result.error.size() < 200);
    for (const char ch : result.error) {
      const auto byte = static_cast<unsigned char>(ch);
      FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
    }
  }
  return 0;
}
