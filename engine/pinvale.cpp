/*
 * Runs a ten-frame bowling game in which cards knock down pins when placed in rank order and
 * misses end balls. PlaceCard and TakeMiss record the current card in the frame and hand over to
 * move_on, which draws the next card or ends the ball. EndBall picks the ending from CurrentFrame,
 * BonusBalls and Bonus1Ended; a frame's end scores it, pays bonuses back to earlier frames,
 * recomputes the totals and, before the tenth, opens the next frame on a new deck. BonusBalls is 0
 * in regular play, 1 after a tenth-frame spare and 2 through both balls after a tenth-frame
 * strike.
 */
#include "engine/pinvale.h"

namespace engine {
namespace {

constexpr std::size_t kPins = 10;

// The seed of frame f's deck. The sum wraps in 32 bits like the daily seed it builds on.
int32_t frame_seed(int32_t seed, int32_t frame) {
  // Unsigned arithmetic makes the wrap well defined, where signed overflow would not be. Seed 7
  // gives frame 1 the deck seed 107 and frame 3 the seed 307.
  return static_cast<int32_t>(static_cast<uint32_t>(seed) + 100u * static_cast<uint32_t>(frame));
}

void clear_rack(TFrameRecord& frame) {
  frame.Pins = {};
  frame.PinsDown = 0;
}

void free_miss_slots(TFrameRecord& frame, std::size_t first, std::size_t last) {
  for (std::size_t s = first; s <= last; ++s) {
    frame.MissTaken[s] = false;
    frame.MissCards[s] = {};
  }
}

// Slots 0 and 1 hold the first ball's misses and 2 and 3 the second's, so a filled slot 1 means
// the second ball has begun. Ten pins down before that is a strike, after it a spare.
bool first_ball_ended(const TFrameRecord& frame) { return frame.MissTaken[1]; }

}  // namespace

TPinvale::TPinvale(const TDeck& deck, DeckFactory factory)
    : Seed(deck.Seed), factory_(std::move(factory)) {
  // Only the seed of the given deck is used; frame 1's cards come from a deck made here. It must
  // exist before NewGame, which reads its position.
  Deck = std::make_unique<TDeck>(make_deck(frame_seed(Seed, 1)));
  NewGame();
}

TDeck TPinvale::make_deck(int32_t seed) const { return factory_ ? factory_(seed) : TDeck(seed); }

void TPinvale::NewGame() {
  CurrentFrame = 1;
  GameOver = false;
  TotalScore = 0;
  BonusBalls = 0;
  RackReset = false;
  CurrentCard = {};
  Frames = {};
  // A game restarted after cards were dealt must see frame 1's cards again, not the rest of
  // whatever deck it stopped in.
  if (Deck->Position != 0 || Deck->Seed != frame_seed(Seed, 1))
    Deck = std::make_unique<TDeck>(make_deck(frame_seed(Seed, 1)));
  if (Deck->HasCards())
    NextCard();
  else
    GameOver = true;
}

void TPinvale::NextCard() {
  if (Deck->HasCards() && !GameOver)
    CurrentCard = Deck->Draw();
  else
    GameOver = true;
}

// Ranks must rise strictly from pin 1 to pin 10, gaps allowed. With a 4 on pin 3 and a 9 on pin 7,
// a 6 fits pins 4 to 6 only. Whether the pins left empty can still be filled is not checked.
bool TPinvale::CanPlace(int32_t pin) const {
  if (pin < 1 || pin > 10 || GameOver) return false;
  const TFrameRecord& frame = Frames[static_cast<std::size_t>(CurrentFrame - 1)];
  const uint8_t rank = CurrentCard.Rank;
  // A rank already on the rack may only be covered.
  for (std::size_t q = 0; q < kPins; ++q) {
    if (frame.Pins[q].Occupied && frame.Pins[q].Card.Rank == rank)
      return q == static_cast<std::size_t>(pin - 1);
  }
  const std::size_t p = static_cast<std::size_t>(pin - 1);
  if (frame.Pins[p].Occupied) return false;
  // Equal ranks were dealt with above, so strict comparisons are enough here.
  for (std::size_t q = 0; q < kPins; ++q) {
    if (!frame.Pins[q].Occupied) continue;
    const uint8_t top = frame.Pins[q].Card.Rank;
    if (q < p && top > rank) return false;
    if (q > p && top < rank) return false;
  }
  return true;
}

bool TPinvale::PlaceCard(int32_t pin) {
  if (!CanPlace(pin)) return false;
  TFrameRecord& frame = Frames[static_cast<std::size_t>(CurrentFrame - 1)];
  TPinSlot& slot = frame.Pins[static_cast<std::size_t>(pin - 1)];
  // A cover uses up the card but knocks down no new pin, so PinsDown stays. Under keeps just the
  // card directly beneath the new one.
  if (slot.Occupied) {
    slot.Under = slot.Card;
    slot.Covered = true;
    slot.Card = CurrentCard;
  } else {
    slot.Card = CurrentCard;
    slot.Occupied = true;
    ++frame.PinsDown;
  }
  move_on();
  return true;
}

bool TPinvale::TakeMiss() {
  if (GameOver) return false;
  TFrameRecord& frame = Frames[static_cast<std::size_t>(CurrentFrame - 1)];
  std::size_t limit = 4;
  // The spare's bonus ball and the first one after a strike have slots 0 and 1 only; the second
  // one after a strike may go on into slots 2 and 3.
  if (CurrentFrame == 10 && BonusBalls == 1) limit = 2;
  if (CurrentFrame == 10 && BonusBalls == 2 && !frame.Bonus1Ended) limit = 2;
  std::size_t slot = 0;
  while (slot < limit && frame.MissTaken[slot]) ++slot;
  if (slot == limit) return false;
  frame.MissCards[slot] = CurrentCard;
  frame.MissTaken[slot] = true;
  // The second miss ends the first ball, so its pins are fixed now for later bonuses. Bonus balls
  // must not overwrite them, hence the test of BonusBalls. A strike never gets here and sets its
  // 10 when the ball ends.
  if (slot == 1 && BonusBalls == 0) frame.FirstBallPins = frame.PinsDown;
  move_on();
  return true;
}

void TPinvale::move_on() {
  // A bonus ball that the deck cannot go on with ends where it stands and is scored with the
  // pins rolled so far; otherwise the tenth frame, and frame 9's bonus, would be lost.
  const bool bonus_ball_stranded = CurrentFrame == 10 && BonusBalls != 0 && !Deck->HasCards();
  if (BallOver() || bonus_ball_stranded)
    EndBall();
  else if (Deck->HasCards())
    NextCard();
  else
    GameOver = true;
}

bool TPinvale::BallOver() const {
  const TFrameRecord& frame = Frames[static_cast<std::size_t>(CurrentFrame - 1)];
  if (frame.PinsDown == 10) return true;
  const bool short_ball =
      CurrentFrame == 10 && (BonusBalls == 1 || (BonusBalls == 2 && !frame.Bonus1Ended));
  return short_ball ? frame.MissTaken[1] : frame.MissTaken[3];
}

void TPinvale::EndBall() {
  TFrameRecord& frame = Frames[static_cast<std::size_t>(CurrentFrame - 1)];
  if (CurrentFrame < 10)
    end_frame_ball(frame);
  else if (BonusBalls == 0)
    end_tenth_regular_ball(frame);
  else if (BonusBalls == 1)
    end_spare_bonus_ball(frame);
  else if (!frame.Bonus1Ended)
    end_first_strike_bonus_ball(frame);
  else
    end_second_strike_bonus_ball(frame);
}

void TPinvale::end_frame_ball(TFrameRecord& frame) {
  if (frame.PinsDown == 10) {
    if (first_ball_ended(frame)) {
      frame.Kind = KindSpare;
    } else {
      frame.Kind = KindStrike;
      frame.FirstBallPins = 10;
    }
  } else {
    frame.Kind = KindOpen;
  }
  // The score starts as the frame's own pins; later frames add its bonus. FirstBallPins and
  // FrameScore must be set before AddBonuses, the totals come after it, and NextFrame is last
  // because the others read CurrentFrame as the frame just ended.
  frame.FrameScore = frame.PinsDown;
  AddBonuses();
  ComputeTotals();
  NextFrame();
}

void TPinvale::end_tenth_regular_ball(TFrameRecord& frame) {
  // Saved before the rack is cleared for the bonus balls, which count PinsDown again from zero.
  frame.RegularPins = frame.PinsDown;
  if (frame.PinsDown < 10) {
    frame.Kind = KindOpen;
    frame.FrameScore = frame.PinsDown;
    AddBonuses();
    ComputeTotals();
    GameOver = true;
    return;
  }
  if (first_ball_ended(frame)) {
    frame.Kind = KindSpare;
    BonusBalls = 1;
    // Without this the misses of the first ball would end the bonus ball at its first card.
    free_miss_slots(frame, 0, 1);
  } else {
    // The miss slots stay used: a miss taken during the strike ball counts against the
    // first bonus ball.
    frame.Kind = KindStrike;
    frame.FirstBallPins = 10;
    BonusBalls = 2;
    frame.BonusPins = 0;
    frame.Bonus1Pins = 0;
    frame.Bonus2Pins = 0;
    frame.Bonus1Ended = false;
  }
  clear_rack(frame);
  RackReset = true;
  if (Deck->HasCards()) {
    NextCard();
  } else {
    frame.Bonus1Ended = true;
    finish_tenth_frame(frame);
  }
}

void TPinvale::end_spare_bonus_ball(TFrameRecord& frame) {
  frame.Bonus1Pins = frame.PinsDown;
  frame.Bonus1Ended = true;
  frame.Bonus2Pins = 0;
  finish_tenth_frame(frame);
}

// Short of ten pins the rack stays up and PinsDown runs on: 6 here and 9 at the end of the next
// ball score 6 and 3.
void TPinvale::end_first_strike_bonus_ball(TFrameRecord& frame) {
  frame.Bonus1Pins = frame.PinsDown;
  frame.Bonus1Ended = true;
  frame.Bonus2Pins = 0;
  if (frame.Bonus1Pins == 10) {
    clear_rack(frame);
    free_miss_slots(frame, 2, 3);
    RackReset = true;
  }
  if (Deck->HasCards())
    NextCard();
  else
    finish_tenth_frame(frame);
}

void TPinvale::end_second_strike_bonus_ball(TFrameRecord& frame) {
  // The second bonus ball is played on a fresh rack after a first-ball strike, otherwise on the
  // pins the first bonus ball left standing.
  frame.Bonus2Pins = frame.Bonus1Pins == 10 ? frame.PinsDown : frame.PinsDown - frame.Bonus1Pins;
  finish_tenth_frame(frame);
}

void TPinvale::finish_tenth_frame(TFrameRecord& frame) {
  frame.BonusPins = frame.Bonus1Pins + frame.Bonus2Pins;
  frame.FrameScore = frame.RegularPins + frame.BonusPins;
  // ComputeTotals treats the tenth frame as settled only when this is zero, so it is cleared
  // first.
  BonusBalls = 0;
  AddBonuses();
  ComputeTotals();
  GameOver = true;
}

// Pays the frame just ended back to the one or two before it, so it must run once per frame. Three
// strikes in a row bring the first from 10 to 20 and then to 30.
void TPinvale::AddBonuses() {
  const int32_t g = CurrentFrame;
  if (g < 2) return;
  const TFrameRecord& ended = Frames[static_cast<std::size_t>(g - 1)];
  TFrameRecord& previous = Frames[static_cast<std::size_t>(g - 2)];
  if (previous.Kind == KindSpare) previous.FrameScore += ended.FirstBallPins;
  if (previous.Kind == KindStrike) {
    if (g < 10)
      previous.FrameScore += ended.PinsDown;
    else
      previous.FrameScore += ended.RegularPins + (ended.Kind == KindStrike ? ended.Bonus1Pins : 0);
  }
  if (g >= 3) {
    TFrameRecord& before = Frames[static_cast<std::size_t>(g - 3)];
    if (before.Kind == KindStrike && previous.Kind == KindStrike)
      before.FrameScore += ended.FirstBallPins;
  }
}

// TotalScore counts pins as they stand, while RunningTotal stays 0 until a frame can earn no more.
// After strikes in frames 1 and 2 the total is 30, but frame 1 still waits for frame 3's first
// ball.
void TPinvale::ComputeTotals() {
  TotalScore = 0;
  for (int32_t i = 1; i <= CurrentFrame; ++i) {
    TFrameRecord& frame = Frames[static_cast<std::size_t>(i - 1)];
    TotalScore += frame.FrameScore;
    bool settled = false;
    if (i == 10) {
      settled = frame.Kind != 0 && BonusBalls == 0;
    } else if (frame.Kind == KindOpen) {
      settled = true;
    } else if (frame.Kind == KindSpare) {
      settled = i < CurrentFrame;
    } else if (frame.Kind == KindStrike) {
      const bool next_is_strike = Frames[static_cast<std::size_t>(i)].Kind == KindStrike;
      // A strike followed by a strike needs the frame after that too, except frame 9, whose second
      // bonus ball lies within the tenth.
      settled = i < CurrentFrame && (!next_is_strike || i + 2 <= CurrentFrame || i == 9);
    }
    frame.RunningTotal = settled ? TotalScore : 0;
  }
}

void TPinvale::NextFrame() {
  if (CurrentFrame >= 10) return;
  ++CurrentFrame;
  RackReset = true;
  Frames[static_cast<std::size_t>(CurrentFrame - 1)] = TFrameRecord{};
  Deck = std::make_unique<TDeck>(make_deck(frame_seed(Seed, CurrentFrame)));
  if (Deck->HasCards())
    NextCard();
  else
    GameOver = true;
}

// Returns a copy, blank for a number outside 1 to 10, so changing it leaves the game alone.
TFrameRecord TPinvale::GetFrame(int32_t n) const {
  if (n < 1 || n > 10) return TFrameRecord{};
  return Frames[static_cast<std::size_t>(n - 1)];
}

}  // namespace engine
