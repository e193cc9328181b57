// "Watch the best game": the date's winning game (first place on the day scores page) replayed
// card by card on the playing screen, from the keys kept when it was saved.
#include <optional>
#include <string>
#include <vector>

#include "league/league_config.h"
#include "records/game_keys.h"
#include "screens/pages/day_pages.h"
#include "screens/pages/page_text.h"
#include "screens/palette.h"
#include "screens/play/replay.h"

namespace screens {
namespace {

// Ranked as on the day scores page (the first fifty results in file order, exchange sort), the
// first place is the first of those games with the highest score.
std::optional<records::DayResult> best_result(const std::vector<records::DayResult>& results) {
  std::optional<records::DayResult> best;
  for (const records::DayResult& result : results) {
    if (!best || result.Score > best->Score) best = result;
  }
  return best;
}

// "Ann's 187, Sep 13, 2025 - any key: next card, Q: end", with the name cut so the line fits.
std::string caption(const records::DayResult& best, engine::CalendarDate date) {
  std::string name = name_field(best.Name, 20);
  name.erase(name.find_last_not_of(' ') + 1);
  return "Replay: " + name + "'s " + std::to_string(best.Score) + ", " +
         engine::format_mmm_dd_yyyy(date) + "  - any key: next card, Q: end";
}

void show_no_replay(door::Door& door, const records::DayResult& best, engine::CalendarDate date) {
  door.ClearScreen();
  DrawHeader(door);
  std::string name = name_field(best.Name, 40);
  name.erase(name.find_last_not_of(' ') + 1);
  CenterAt(door, 11, palette::kWhite,
           "The best game of " + engine::format_mmm_dd_yyyy(date) + ": " + name + ", " +
               std::to_string(best.Score));
  CenterAt(door, 13, palette::kGrey, "No replay was kept for this game.");
  press_any_key(door, 26, 16);
}

}  // namespace

void show_best_game(Context& ctx, engine::CalendarDate date) {
  door::Door& door = ctx.door;
  std::vector<records::DayResult> results;
  {
    const records::TDailyTracker tracker = ctx.tracker();
    if (tracker.HasPlayed(ctx.player(), date)) results = tracker.day_results(date, kDayResultLimit);
  }
  const std::optional<records::DayResult> best = best_result(results);
  if (!best) {
    show_not_played(door, "You must play this day first to watch its best game!");
    return;
  }
  const std::optional<records::GameKeys> keys =
      records::find_game_keys(ctx.data_dir, best->Name, date);
  const int32_t seed = records::date_seed(ctx.data_dir, date, ctx.time_of_day());
  // Keys that do not replay to the saved score are not this game's: no replay rather than a
  // wrong one.
  if (!keys || keys->Score != best->Score || !replays_to(seed, keys->Moves, best->Score)) {
    show_no_replay(door, *best, date);
    return;
  }
  ReplayView view(ctx, seed, keys->Moves, caption(*best, date));
  watch_replay(ctx, view, best->Score);
}

}  // namespace screens
