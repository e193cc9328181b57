// The main menu: drawn over "intro.ans" after every action, one key at a time.
#include <string>

#include "base/text.h"
#include "league/league_config.h"
#include "records/played_check.h"
#include "screens/palette.h"
#include "screens/screens.h"

namespace screens {
namespace {

struct MenuItem {
  int row;
  char hot_key;
  const char* rest;
};

// Row 24: green band with the build line centred in black. Line wrap is off while it is
// written, so writing column 80 does not scroll the screen.
void draw_status_line(door::Door& door) {
  door.GotoXY(1, 24);
  door.SetBackground(palette::kGreen);
  door.WriteText("\x1b[?7l");
  door.WriteText(std::string(door::kScreenColumns, ' '));
  door.GotoXY(1, 24);
  door.SetForeground(palette::kBlack);
  door.WriteCentered(" " + CompiledForText());
  door.WriteText("\x1b[?7h");
  door.SetBackground(palette::kBlack);
}

void draw_menu(Context& ctx, bool completed, bool league) {
  door::Door& door = ctx.door;
  door.ClearScreen();
  door.DisplayFile(ctx.data_file("intro.ans"));
  draw_status_line(door);
  for (int row = 13; row <= 20; ++row) {
    door.GotoXY(24, row);
    door.WriteText(std::string(33, ' '));
  }

  door.GotoXY(24, 13);
  if (completed) {
    door.SetAttr(palette::kDarkGrey);
    door.WriteText("[");
    door.SetAttr(palette::kGrey);
    door.WriteText("P");
    door.SetAttr(palette::kDarkGrey);
    door.WriteText("]");
    door.SetAttr(palette::kGrey);
    door.WriteText("lay Today's Game ");
    door.SetAttr(palette::kLightGreen);
    door.WriteText("(COMPLETED)");
  } else {
    draw_menu_item(door, 'P', "lay Today's Game");
  }

  static constexpr MenuItem kItems[] = {
      {14, 'C', "alendar - View/Play Other Days"},
      {15, 'D', "aily Winners This Month"},
      {16, 'M', "onthly Champions"},
      {17, 'R', "ecent & All-Time Champions"},
      {18, 'I', "nstructions"},
      {19, 'Q', "uit to BBS   "},
  };
  for (const MenuItem& item : kItems) {
    door.GotoXY(24, item.row);
    // With no board in front there is no board to quit to; [A]bout keeps its column.
    const bool own_quit = item.hot_key == 'Q' && door.standalone();
    draw_menu_item(door, item.hot_key, own_quit ? "uit          " : item.rest);
    if (item.hot_key == 'I') {
      door.SetAttr(palette::kLightCyan);
      door.WriteText("  ");
      draw_menu_item(door, 'V', "iew Single Day");
    } else if (item.hot_key == 'Q') {
      draw_menu_item(door, 'A', "bout");
    } else if (item.hot_key == 'M' && league) {
      // After an item of its own row, like [V]iew, so that no other item moves.
      door.SetAttr(palette::kLightCyan);
      door.WriteText("  ");
      draw_menu_item(door, 'L', "eague");
    }
  }

  door.GotoXY(24, 20);
  door.SetAttr(palette::kYellow);
  door.WriteText("Your choice: ");
}

}  // namespace

void single_day_prompt(Context& ctx) {
  door::Door& door = ctx.door;
  door.ClearScreen();
  DrawHeader(door);
  door.GotoXY(25, 10);
  door.SetAttr(palette::kYellow);
  door.WriteText("Enter day to view (1-31): ");
  std::string text;
  door.ReadInput("", "1234567890", 0, 2, 2, palette::kWhiteOnBlue, text);
  if (text.empty()) return;
  const int day = std::stoi(text);  // only digits can be typed, at most two
  if (day < 1 || day > 31) return;

  const engine::Ymd today = engine::decode_date(ctx.today());
  if (day > engine::days_in_month(today.year, today.month)) {
    door.GotoXY(25, 12);
    door.SetAttr(palette::kLightRed);
    door.WriteText("Invalid day for this month!");
    door.pause(2000);
    return;
  }
  ShowDayScores(ctx, engine::encode_date(today.year, today.month, day));
}

namespace {

// The last page of a call to the door's own server, which closes the line after it.
void say_goodbye(Context& ctx) {
  door::Door& door = ctx.door;
  door.ClearScreen();
  DrawHeader(door);
  CenterAt(door, 12, palette::kYellow,
           "Thanks for playing, " + display_name(ctx.player()) + ". Goodbye!");
  door.SetAttr(palette::kGrey);
  door.WriteText("\r\n");
  door.flush();
}

// Whether a key (upper-cased) does something in the menu. Any other key changes nothing, so the
// menu is not drawn again for it: a flood of junk keys costs no output.
bool menu_key_acts(char key, bool completed, bool league) {
  if (key == 'P') return !completed;
  if (key == 'L') return league;
  for (const char acting : {'C', 'D', 'M', 'R', 'I', 'A', 'V', 'Q'}) {
    if (key == acting) return true;
  }
  return false;
}

}  // namespace

void MainMenu(Context& ctx) {
  // Until the caller has played today, each redraw reads only the games saved since the last
  // one (by this node or another), not the whole log again.
  records::PlayedCheck played(ctx.tracker(), ctx.player());
  for (;;) {
    const engine::CalendarDate today = ctx.today();
    const bool completed = played.HasPlayed(today);
    const bool league = records::league_configured(ctx.data_dir);
    draw_menu(ctx, completed, league);
    char key = 0;
    do {
      key = base::upper_ascii(ctx.door.ReadKey());
    } while (!menu_key_acts(key, completed, league));
    switch (key) {
      case 'P':
        PlayDay(ctx, today);  // only taken when today is not completed
        break;
      case 'C':
        ShowCalendar(ctx);
        break;
      case 'D':
        ShowDailyWinners(ctx);
        break;
      case 'M':
        ShowMonthlyChampions(ctx);
        break;
      case 'R':
        ShowAllTimeChampions(ctx);
        break;
      case 'I':
        ShowHelp(ctx);
        break;
      case 'A':
        ShowAbout(ctx);
        break;
      case 'V':
        single_day_prompt(ctx);
        break;
      case 'L':
        show_league(ctx);  // only taken when league.cfg exists
        break;
      case 'Q':
        if (ctx.door.standalone()) say_goodbye(ctx);
        return;
      default:
        break;
    }
  }
}

}  // namespace screens
