#include "screens/play/house_score.h"

#include "engine/house_player.h"
#include "league/league_config.h"
#include "records/house_games.h"
#include "records/site_value.h"
#include "screens/palette.h"

namespace screens {

std::optional<HouseScore> house_score_in(const std::filesystem::path& data_dir,
                                         engine::CalendarDate date, const engine::TimeOfDay& now) {
  // The site value that deals the date, as the game itself was dealt (the league's from its
  // Start month on, else the board's own).
  const records::LeagueConfigResult league = records::read_league_config(data_dir);
  if (!league.error.empty()) throw records::LeagueConfigError(league.error);
  const int32_t site_value = records::deal_site_value(
      league.config, date, [&] { return records::LoadSiteValue(data_dir, now); });
  const std::optional<engine::HouseGame> house = records::house_game_for(
      data_dir, date, site_value, +[](int32_t seed) { return engine::play_house_game(seed); });
  if (!house) return std::nullopt;
  return HouseScore{house->frame_scores, house->total};
}

std::string house_line_text(int house_total) {
  return "The house's game on these cards: " + std::to_string(house_total);
}

void draw_house_line(door::Door& door, int house_total) {
  door.GotoXY(20, 25);
  door.SetAttr(palette::kLightCyan);
  door.WriteText(house_line_text(house_total));
}

}  // namespace screens
