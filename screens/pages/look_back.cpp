// "Look back": the caller's game of a date beside the house's game on the same cards, frame by
// frame, and the two totals. The caller's frames come from replaying the game's kept keys; a
// game without them (saved before keys were kept) shows the totals alone.
#include <array>
#include <optional>
#include <string>

#include "engine/deck.h"
#include "engine/pinvale.h"
#include "engine/replay.h"
#include "league/league_config.h"
#include "records/byte_order.h"
#include "records/game_keys.h"
#include "screens/pages/day_pages.h"
#include "screens/pages/page_text.h"
#include "screens/palette.h"
#include "screens/play/house_score.h"

namespace screens {
namespace {

using FrameScores = std::array<std::optional<int>, 10>;

constexpr int kTableColumn = 23;
constexpr uint8_t kOwnAttr = palette::kYellow;
constexpr uint8_t kHouseAttr = palette::kLightCyan;

std::string right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string score_text(std::optional<int> score) { return score ? std::to_string(*score) : "-"; }

// The caller's saved score of the date: their game's place in the play log.
std::optional<int32_t> own_score(const Context& ctx, engine::CalendarDate date) {
  const records::TDailyTracker tracker = ctx.tracker();
  const std::string player = ctx.player();
  if (!tracker.HasPlayed(player, date)) return std::nullopt;
  const std::string_view stored = records::cut_name(player);
  for (const records::DayResult& result : tracker.day_results(date, SIZE_MAX)) {
    if (result.Name == stored) return result.Score;
  }
  return std::nullopt;
}

// The caller's frame scores, from replaying the kept keys on the date's deal; a frame the game
// did not finish has none. nullopt without keys, or with keys that do not replay to the saved
// score (then they are not this game's).
std::optional<FrameScores> own_frames(const Context& ctx, engine::CalendarDate date,
                                      int32_t saved_score) {
  const std::optional<records::GameKeys> keys =
      records::find_game_keys(ctx.data_dir, ctx.player(), date);
  if (!keys || keys->Score != saved_score) return std::nullopt;
  engine::TPinvale game{engine::TDeck(records::date_seed(ctx.data_dir, date, ctx.time_of_day()))};
  if (!engine::apply_moves(game, keys->Moves) || game.TotalScore != saved_score) {
    return std::nullopt;
  }
  FrameScores frames{};
  for (int f = 1; f <= 10; ++f) {
    const engine::TFrameRecord frame = game.GetFrame(f);
    if (frame.Kind != 0) frames[static_cast<std::size_t>(f - 1)] = frame.FrameScore;
  }
  return frames;
}

void draw_frames(door::Door& door, const FrameScores& own, const HouseScore* house) {
  write_at(door, kTableColumn, 6, palette::kGrey, "       --- frame ---   -- so far --");
  write_at(door, kTableColumn, 7, palette::kWhite, "Frame     You  House     You  House");
  write_at(door, kTableColumn, 8, palette::kGrey, std::string(35, kThinHorizontal));
  std::optional<int> own_sum = 0;
  int house_sum = 0;
  for (int f = 1; f <= 10; ++f) {
    const std::size_t i = static_cast<std::size_t>(f - 1);
    const int row = 8 + f;
    const std::optional<int> mine = own[i];
    if (own_sum && mine) {
      *own_sum += *mine;
    } else {
      own_sum.reset();  // a frame not played: no running total from here on
    }
    std::optional<int> theirs;
    if (house != nullptr) {
      theirs = house->frame_scores[i];
      house_sum += *theirs;
    }
    write_at(door, kTableColumn, row, palette::kGrey, right(std::to_string(f), 5));
    door.SetAttr(kOwnAttr);
    door.WriteText(right(score_text(mine), 8));
    door.SetAttr(kHouseAttr);
    door.WriteText(right(score_text(theirs), 7));
    door.SetAttr(kOwnAttr);
    door.WriteText(right(score_text(mine ? own_sum : std::nullopt), 8));
    door.SetAttr(kHouseAttr);
    door.WriteText(
        right(score_text(house != nullptr ? std::optional<int>(house_sum) : std::nullopt), 7));
  }
}

void draw_totals(door::Door& door, int32_t own_total, const HouseScore* house) {
  write_at(door, kTableColumn, 19, palette::kGrey, std::string(35, kThinHorizontal));
  write_at(door, kTableColumn, 20, palette::kWhite, "Total");
  door.SetAttr(kOwnAttr);
  door.WriteText(right(std::to_string(own_total), 8));
  door.SetAttr(kHouseAttr);
  door.WriteText(right(house != nullptr ? std::to_string(house->total) : "-", 7));
  if (house == nullptr) {
    CenterAt(door, 21, palette::kGrey, "The house's game of this date could not be worked out.");
  } else if (own_total > house->total) {
    CenterAt(door, 21, palette::kLightGreen,
             "You beat the house by " + std::to_string(own_total - house->total) + "!");
  } else if (own_total < house->total) {
    CenterAt(door, 21, palette::kLightRed,
             "The house beat you by " + std::to_string(house->total - own_total) + ".");
  } else {
    CenterAt(door, 21, palette::kYellow, "You tied the house.");
  }
}

}  // namespace

void show_look_back(Context& ctx, engine::CalendarDate date) {
  door::Door& door = ctx.door;
  const std::optional<int32_t> saved = own_score(ctx, date);
  if (!saved) {
    show_not_played(door, "You must play this day first to look back on it!");
    return;
  }
  const std::optional<FrameScores> frames = own_frames(ctx, date, *saved);
  door.ClearScreen();
  DrawHeader(door);
  write_at(door, 25, 2, palette::kWhiteOnBlue,
           "=== LOOK BACK: " + engine::format_mmm_dd_yyyy(date) + " ===        ");
  CenterAt(door, 4, palette::kGrey, "Your game beside the house's, on the same cards");
  door.flush();  // the page is seen while the house's game is worked out
  const std::optional<HouseScore> house = house_score_for(ctx, date);
  const HouseScore* house_game = house ? &*house : nullptr;
  if (frames) {
    draw_frames(door, *frames, house_game);
  } else {
    CenterAt(door, 12, palette::kGrey, "No replay was kept for your game of this date,");
    CenterAt(door, 13, palette::kGrey, "so only the totals can be compared.");
  }
  draw_totals(door, *saved, house_game);
  press_any_key(door, 26, 23);
}

}  // namespace screens
