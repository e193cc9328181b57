// The title screen shown once per run before the main menu.
#include "screens/pages/title.h"

#include <string>

#include "engine/card.h"
#include "engine/random_generator.h"
#include "screens/box_chars.h"
#include "screens/pages/page_text.h"
#include "screens/palette.h"
#include "screens/play/cards.h"
#include "screens/screens.h"

namespace screens {
namespace {

constexpr int kFirstCards = 15;
constexpr int kFirstPauseMs = 100;
constexpr int kPauseMs = 200;
// Cards never cover the box, but one on rows 7-9 may cover the line above it until the box is
// drawn again.
constexpr int kRedrawEvery = 5;

bool overlaps(CardSpot s, int left, int right, int top, int bottom) {
  return s.x + 4 >= left && s.x <= right && s.y + 2 >= top && s.y <= bottom;
}

}  // namespace

bool card_spot_clear(CardSpot spot) {
  return !overlaps(spot, 20, 59, 10, 13) && !overlaps(spot, 28, 55, 15, 15);
}

CardSpot pick_card_spot(const std::function<int32_t(int32_t)>& random) {
  for (;;) {
    CardSpot spot;
    spot.x = random(73) + 3;
    spot.y = random(20) + 2;
    if (card_spot_clear(spot)) return spot;
  }
}

void DrawTitleBox(door::Door& door) {
  const std::string rule(38, kDoubleHorizontal);
  write_at(door, 20, 10, palette::kWhiteOnBlue,
           std::string(1, kDoubleTopLeft) + rule + kDoubleTopRight);
  door.GotoXY(28, 9);
  door.SetForeground(palette::kWhite);
  door.SetBackground(palette::kBlack);
  door.WriteText("Quillmore Presents");
  write_at(door, 20, 11, palette::kWhiteOnBlue, std::string(1, kDoubleVertical));
  door.SetAttr(palette::kYellowOnBlue);
  door.WriteText("               KEGMOOT                ");
  door.SetAttr(palette::kWhiteOnBlue);
  door.WriteText(std::string(1, kDoubleVertical));
  write_at(
      door, 20, 12, palette::kWhiteOnBlue,
      std::string(1, kDoubleVertical) + "          Pinvale v2025.9.13          " + kDoubleVertical);
  write_at(door, 20, 13, palette::kWhiteOnBlue,
           std::string(1, kDoubleBottomLeft) + rule + kDoubleBottomRight);
  write_at(door, 28, 14, palette::kWhite, "Inspired By Fennick");
  write_at(door, 25, 15, palette::kYellow, "...Press any key to continue...");
}

void DrawRandomCard(door::Door& door) {
  const CardSpot spot = pick_card_spot([](int32_t n) { return engine::Random(n); });
  engine::TCard card;
  card.Suit = static_cast<engine::TSuit>(engine::Random(4));
  card.Rank = static_cast<uint8_t>(engine::Random(13) + 1);
  card.RankChar = engine::RankToChar(card.Rank);
  DrawCard(door, card, spot.x, spot.y);
}

void TitleScreen(Context& ctx) {
  door::Door& door = ctx.door;
  engine::RandomizeSeed(ctx.time_of_day());
  door.ClearScreen();
  DrawTitleBox(door);
  // Keys are not looked at during the first cards; one typed then ends the animation at the
  // first check below.
  for (int i = 0; i < kFirstCards; ++i) {
    DrawRandomCard(door);
    door.pause(kFirstPauseMs);
  }
  for (int count = 1; !door.KeyPressed(); ++count) {
    DrawRandomCard(door);
    if (count % kRedrawEvery == 0) DrawTitleBox(door);
    door.pause(kPauseMs);
  }
  door.ReadKey();  // the key that ended the animation; its value is not used
}

}  // namespace screens
