#include "screens/play/replay.h"

#include <optional>

#include "engine/deck.h"
#include "engine/replay.h"
#include "screens/palette.h"

namespace screens {
namespace {

constexpr char kEscape = 27;
// Keys are looked for this often while a card is shown.
constexpr int kKeyCheckMs = 50;

// Waits up to ms for a key, the screen flushed first so the card is seen. The key, or 0 when
// none came.
char wait_for_step(door::Door& door, int ms) {
  door.flush();
  for (int waited = 0; waited < ms; waited += kKeyCheckMs) {
    if (door.KeyPressed()) return door.ReadKey();
    door.pause(kKeyCheckMs);
  }
  return door.KeyPressed() ? door.ReadKey() : 0;
}

}  // namespace

bool replays_to(int32_t seed, const std::vector<int8_t>& moves, int32_t score) {
  engine::TPinvale game{engine::TDeck(seed)};
  return engine::apply_moves(game, moves) && game.TotalScore == score;
}

ReplayView::ReplayView(Context& ctx, int32_t seed, std::vector<int8_t> moves, std::string caption)
    : ctx_(ctx),
      game_(engine::TDeck(seed)),
      session_{ctx, game_, 5},
      moves_(std::move(moves)),
      caption_(std::move(caption)) {}

void ReplayView::start() {
  RedrawGame(session_);
  draw_caption();
}

bool ReplayView::step() {
  if (done()) return false;
  const int8_t move = moves_[next_++];
  if (move == 0) {
    if (!game_.TakeMiss()) return false;
    redraw_after_move(session_, false);
  } else {
    move_cursor(session_, move);
    if (!game_.PlaceCard(move)) return false;
    redraw_after_move(session_, true);
  }
  draw_caption();
  return true;
}

// The colour in force before the caption is put back after it, so that the next move's redraw,
// which leans on the colour the previous one left (SetBackground alone, for instance), draws
// exactly what play drew.
void ReplayView::draw_caption() {
  door::Door& door = ctx_.door;
  const std::optional<uint8_t> before = door.current_attr();
  door.GotoXY(2, 25);
  door.SetAttr(palette::kLightCyan);
  door.WriteText(caption_);
  if (before) door.SetAttr(*before);
}

void watch_replay(Context& ctx, ReplayView& view, int32_t final_score) {
  door::Door& door = ctx.door;
  view.start();
  while (!view.done()) {
    const char key = wait_for_step(door, kReplayStepMs);
    if (key == kEscape || key == 'Q' || key == 'q') return;
    if (!view.step()) break;
  }
  draw_game_over_box(door, final_score);
  door.ReadKey();
}

}  // namespace screens
