// PlayDay and its key loop.
#include "screens/play/game.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "base/text.h"
#include "engine/calendar_date.h"
#include "engine/deck.h"
#include "engine/random_generator.h"
#include "league/league_config.h"
#include "records/game_keys.h"
#include "records/journal.h"
#include "screens/box_chars.h"
#include "screens/palette.h"
#include "screens/play/board.h"
#include "screens/play/house_score.h"
#include "screens/play/scoresheet.h"
#include "screens/sysop_log.h"

namespace screens {
namespace {

constexpr int kMissMessagePauseMs = 1000;
constexpr int kDayTakenPauseMs = 2000;
// Columns 2 to 19 of row 23, left of the key help: "Already 4 misses!" and its cover.
constexpr std::size_t kMissLabelCells = 18;

// Indexed by pin - 1: the pin each movement key reaches. The rack is 7 8 9 10 at the back,
// then 4 5 6, then 2 3, and 1 in front.
constexpr std::array<int, 10> kUp{2, 4, 5, 7, 8, 9, 1, 1, 1, 1};
constexpr std::array<int, 10> kDown{8, 1, 1, 2, 3, 3, 4, 5, 6, 6};
constexpr std::array<int, 10> kLeft{1, 3, 2, 6, 4, 5, 10, 7, 8, 9};
constexpr std::array<int, 10> kRight{1, 3, 2, 5, 6, 4, 8, 9, 10, 7};

constexpr char kEnter = 13;

std::string frame_label(int frame) { return "Frame " + std::to_string(frame) + "/10"; }

void show_miss_refused(GameSession& s) {
  door::Door& door = s.ctx.door;
  door.GotoXY(2, 23);
  door.SetAttr(palette::kLightRed);
  door.WriteText("Already 4 misses!");
  door.pause(kMissMessagePauseMs);
  // The label padded over the whole message, but only up to column 19: "Frame 10/10" with
  // eight blanks would reach column 20 and wipe the "[" of the key help there.
  door.GotoXY(2, 23);
  door.SetAttr(palette::kGrey);
  std::string label = frame_label(s.game.CurrentFrame);
  label.resize(std::max<std::size_t>(label.size(), kMissLabelCells), ' ');
  door.WriteText(label);
}

void quit_prompt(GameSession& s) {
  door::Door& door = s.ctx.door;
  door.GotoXY(20, 22);
  door.SetBackground(palette::kBlack);
  door.WriteText(std::string(40, ' '));
  door.GotoXY(30, 22);
  door.SetAttr(palette::kYellow);
  door.WriteText("Really quit? (Y/N)");
  const char answer = game_key(door.ReadKey(), false);
  if (answer == 'Y') {
    s.game.SetGameOver(true);
    return;
  }
  door.GotoXY(30, 22);
  door.WriteText(std::string(19, ' '));
}

// The line that refuses a date already taken for this name, in a line of its own below the
// menu's items and the calendar's prompt; then back to the screen that asked.
void show_day_taken(door::Door& door, records::DayClaim why) {
  CenterAt(door, 22, palette::kLightRed,
           why == records::DayClaim::PlayingElsewhere
               ? "You are already playing this day on another node."
               : "You have already played this day.");
  door.pause(kDayTakenPauseMs);
}

// The play log and the records, with the game's keys beside them, then the journal goes. False
// when the log already held a game of this name and date (saved by another way in meanwhile):
// nothing was written.
bool save_game(Context& ctx, records::TDailyTracker& tracker, records::GameJournal& journal,
               const std::string& name, const GameSession& session, engine::CalendarDate date) {
  const engine::TPinvale& game = session.game;
  const records::SavedWithKeys result = records::record_game_with_keys(
      tracker, records::GameKeys{name, date, game.TotalScore, game.CurrentFrame, session.Moves});
  journal.finish();
  if (result.saved) {
    ctx.saved_a_game = true;
    log_game_saved(ctx, name, date, game.TotalScore, game.CurrentFrame);
    if (!result.keys_error.empty()) log_keys_not_kept(ctx, name, date, result.keys_error);
  }
  return result.saved;
}

}  // namespace

void move_cursor(GameSession& s, int pin) {
  if (pin == s.CursorPin) return;  // a move off the rack's edge: nothing changes, nothing is sent
  DrawCursor(s.ctx.door, s.game, s.CursorPin, false);
  s.CursorPin = pin;
  DrawCursor(s.ctx.door, s.game, s.CursorPin, true);
}

// A cleared rack needs the whole screen (new empty pins, new frame label); otherwise only the
// changed pin or miss slot, the next card, the score sheet and the cursor, which the pin redraw
// may have covered.
void redraw_after_move(GameSession& s, bool placed) {
  door::Door& door = s.ctx.door;
  if (s.game.RackReset) {
    s.game.RackReset = false;
    RedrawGame(s);
    return;
  }
  if (placed) {
    RedrawPin(door, s.game, s.CursorPin);
  } else {
    RefreshMisses(door, s.game);
  }
  RefreshCurrentCard(door, s.game);
  DrawScoreSheet(door, s.game);
  DrawCursor(door, s.game, s.CursorPin, true);
}

char game_key(char key, bool extended) {
  if (extended) {
    switch (key) {
      case 'H':
        return '8';
      case 'K':
        return '4';
      case 'M':
        return '6';
      case 'P':
        return '2';
      default:
        break;
    }
  }
  return base::upper_ascii(key);
}

int move_target(char key, int from) {
  if (from < 1 || from > 10) return from;
  const std::size_t i = static_cast<std::size_t>(from - 1);
  switch (key) {
    case '8':
      return kUp[i];
    case '2':
      return kDown[i];
    case '4':
      return kLeft[i];
    case '6':
      return kRight[i];
    default:
      return from;
  }
}

void RedrawGame(GameSession& s) {
  door::Door& door = s.ctx.door;
  door.ClearScreen();
  door.SetBackground(palette::kBlack);
  door.SetAttr(palette::kGrey);
  const std::string blank_row(door::kScreenColumns, ' ');
  for (int row = 4; row <= 21; ++row) {
    door.GotoXY(1, row);
    door.WriteText(blank_row);
  }
  DrawScoreSheet(door, s.game);
  DrawBoard(door, s.game);
  DrawCurrentCard(door, s.game);
  DrawMisses(door, s.game);
  DrawCursor(door, s.game, s.CursorPin, true);
  door.GotoXY(2, 23);
  door.SetAttr(palette::kGrey);
  door.WriteText(frame_label(s.game.CurrentFrame));
  door.GotoXY(20, 23);
  door.SetAttr(palette::kYellow);
  door.WriteText("[2468] Move  [5] Place  [Space/Enter] Miss");
  door.GotoXY(20, 24);
  door.SetAttr(palette::kBrown);
  door.WriteText("[R]edraw  [S]cores  [H]elp  [Q]uit");
}

void HandleGameKey(GameSession& s) {
  door::Door& door = s.ctx.door;
  const char key = door.ReadKey();
  const char k = game_key(key, door.LastKeyExtended());
  switch (k) {
    case '8':
    case '2':
    case '4':
    case '6':
      move_cursor(s, move_target(k, s.CursorPin));
      break;
    case '1':
    case '3':
    case '7':
    case '9':
      move_cursor(s, k - '0');
      break;
    case '0':
      move_cursor(s, 10);
      break;
    case '5':
      // A refused placement is silent: the card simply stays the one to play.
      if (s.game.PlaceCard(s.CursorPin)) {
        s.Moves.push_back(static_cast<int8_t>(s.CursorPin));
        redraw_after_move(s, true);
      }
      break;
    case kEnter:
    case ' ':
      if (s.game.TakeMiss()) {
        s.Moves.push_back(records::kMissMove);
        redraw_after_move(s, false);
      } else {
        show_miss_refused(s);
      }
      break;
    case 'R':
    case 'S':
      door.forget_screen();  // the caller repairs a damaged screen: all of it is sent
      RedrawGame(s);
      break;
    case 'H':
      ShowHelp(s.ctx);
      RedrawGame(s);
      break;
    case 'Q':
      quit_prompt(s);
      break;
    default:
      break;
  }
}

void draw_game_over_box(door::Door& door, int total_score) {
  const std::string rule(28, kDoubleHorizontal);
  const std::string side(1, kDoubleVertical);
  for (int row = 10; row <= 14; ++row) {
    door.GotoXY(25, row);
    door.SetBackground(palette::kBlack);
    door.WriteText(std::string(30, ' '));
  }
  door.GotoXY(25, 10);
  door.SetAttr(palette::kWhiteOnBlue);
  door.WriteText(std::string(1, kDoubleTopLeft) + rule + kDoubleTopRight);

  // A row inside the box: its two sides in the frame's colour, what lies between in its own.
  auto inside_row = [&](int row, const auto& draw_inside) {
    door.GotoXY(25, row);
    door.SetAttr(palette::kWhiteOnBlue);
    door.WriteText(side);
    draw_inside();
    door.SetAttr(palette::kWhiteOnBlue);
    door.WriteText(side);
  };
  inside_row(11, [&] {
    door.SetAttr(palette::kWhite);
    door.WriteText("       GAME COMPLETE!       ");
  });
  inside_row(12, [&] {
    door.SetAttr(palette::kWhite);
    door.WriteText("      Final Score: ");
    door.SetAttr(palette::kYellow);
    door.WriteText(fmt("%3d", total_score) + "      ");
  });
  inside_row(13, [&] {
    door.SetAttr(palette::kGrey);
    door.WriteText("  Press any key to continue ");
  });

  door.GotoXY(25, 14);
  door.SetAttr(palette::kWhiteOnBlue);
  door.WriteText(std::string(1, kDoubleBottomLeft) + rule + kDoubleBottomRight);
}

void PlayDay(Context& ctx, engine::CalendarDate date) {
  door::Door& door = ctx.door;
  const int32_t seed = records::date_seed(ctx.data_dir, date, ctx.time_of_day());
  const engine::TDeck deck(seed);
  engine::TPinvale game(deck);
  const std::string name = ctx.player();
  records::TDailyTracker tracker = ctx.tracker();
  GameSession session{ctx, game, 5};

  // Before a card is shown: the date must be free for this name on every node, and the journal
  // that keeps this game counted, whatever becomes of this session, is on the disk.
  records::ClaimResult claim = records::claim_day(tracker, name, date);
  if (!claim.journal) {
    show_day_taken(door, claim.outcome);
    return;
  }
  records::GameJournal& journal = *claim.journal;

  try {
    door.ClearScreen();
    door.GotoXY(25, 1);
    door.SetAttr(palette::kYellowOnBlue);
    door.WriteText("Playing for: " + engine::format_mmm_dd_yyyy(date));
    door.SetBackground(palette::kBlack);
    door.SetAttr(palette::kGrey);

    RedrawGame(session);
    bool journal_failed = false;
    while (!game.GameOver) {
      HandleGameKey(session);
      // The journal only guards against this node dying: a write that fails costs the game
      // nothing, as its save enters what the session knows. The sysop hears of the first one.
      try {
        journal.update(game.TotalScore, game.CurrentFrame);
      } catch (const base::IoError& e) {
        if (!journal_failed) log_journal_not_kept(ctx, name, date, e.what());
        journal_failed = true;
      }
    }
  } catch (const door::SessionEnded&) {
    // The caller is gone (line dropped, a limit, the board's signal): the game counts as it
    // stands, exactly as a quit saves it, and no message is shown.
    game.SetGameOver(true);
    save_game(ctx, tracker, journal, name, session, date);
    throw;
  }

  // Saved for a quit game too, so the date counts as played: the play log, then the all-time
  // records, under one lock. An I/O error passes up from here before the box is shown, so a
  // game that was not saved never looks saved.
  if (!save_game(ctx, tracker, journal, name, session, date)) {
    show_day_taken(door, records::DayClaim::AlreadyPlayed);
    return;
  }

  draw_game_over_box(door, game.TotalScore);
  // The box is seen at once; the house's game of a date is worked out the first time it is
  // asked for, which may take a moment.
  door.flush();
  if (const std::optional<HouseScore> house = house_score_for(ctx, date)) {
    draw_house_line(door, house->total);
  }
  door.ReadKey();
}

}  // namespace screens
