// DrawCard and the card-face byte stream.
#include "screens/play/cards.h"

#include "screens/screens.h"

namespace screens {
namespace {

struct SuitLook {
  char glyph;  // CP437: 3 heart, 4 diamond, 5 club, 6 spade
  bool red;
};

// Indexed by TSuit: Clubs, Diamonds, Hearts, Spades.
constexpr std::array<SuitLook, 4> kSuitLooks{
    {{'\x05', false}, {'\x04', true}, {'\x03', true}, {'\x06', false}}};

// Every row ends in grey on black, the same as palette::kGrey, so whatever follows a face
// starts from a known colour.
constexpr const char* kRowEnd = "\x1b[37;40m";

}  // namespace

std::array<std::string, 3> card_face_rows(char rank_char, char glyph, bool red) {
  std::array<std::string, 3> rows;
  if (red) {
    rows[0] = std::string("\x1b[0m\x1b[31;47m") + rank_char + glyph + "\x1b[30m   " + kRowEnd;
    rows[1] = std::string("\x1b[30;47m  \x1b[31m") + glyph + "\x1b[30m  " + kRowEnd;
    rows[2] = std::string("\x1b[30;47m   \x1b[31m") + glyph + rank_char + kRowEnd;
  } else {
    rows[0] = std::string("\x1b[0m\x1b[30;47m") + rank_char + glyph + "   " + kRowEnd;
    rows[1] = std::string("\x1b[30;47m  ") + glyph + "  " + kRowEnd;
    rows[2] = std::string("\x1b[30;47m   ") + glyph + rank_char + kRowEnd;
  }
  return rows;
}

void DrawCardFace(door::Door& door, int column, int row, char rank_char, char glyph, bool red) {
  const std::array<std::string, 3> rows = card_face_rows(rank_char, glyph, red);
  for (int i = 0; i < 3; ++i) {
    door.GotoXY(column, row + i);
    door.WriteText(rows[static_cast<std::size_t>(i)]);
  }
}

bool is_drawable_card(const engine::TCard& card) {
  const int suit = static_cast<int>(card.Suit);
  return suit >= 0 && suit <= 3 && card.Rank >= 1 && card.Rank <= 13;
}

void DrawCard(door::Door& door, const engine::TCard& card, int column, int row) {
  if (!is_drawable_card(card)) return;
  const SuitLook look = kSuitLooks[static_cast<std::size_t>(card.Suit)];
  DrawCardFace(door, column, row, engine::RankToChar(card.Rank), look.glyph, look.red);
}

}  // namespace screens
