// One game of Pinvale: ten frames, each played on a rack of ten pins with cards dealt one at a
// time from the frame's own deck (seeded Seed + 100 * frame), and its bowling-style scoring.
// Pure game state: no I/O, no terminal.
//
// Indexing: Frames[0] is frame 1, Pins[0] is pin 1, MissCards[0]/MissTaken[0] are miss slot 1.
// Operations take frame, pin and slot numbers counted from 1, as the player sees them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/deck.h"

namespace engine {

struct TPinSlot {
  TCard Card{};           // the top card on the pin
  bool Occupied = false;  // the pin holds a card (the pin is down)
  TCard Under{};          // the card that the top card covers, if any
  bool Covered = false;   // Under holds a card
  friend bool operator==(const TPinSlot&, const TPinSlot&) = default;
};

inline constexpr int32_t KindStrike = 1;
inline constexpr int32_t KindSpare = 2;
inline constexpr int32_t KindOpen = 3;

struct TFrameRecord {
  std::array<TPinSlot, 10> Pins{};
  std::array<TCard, 4> MissCards{};
  std::array<bool, 4> MissTaken{};
  int32_t PinsDown = 0;
  int32_t Kind = 0;  // 0 not finished, KindStrike, KindSpare, KindOpen
  int32_t FrameScore = 0;
  int32_t RunningTotal = 0;  // 0 while not shown
  int32_t FirstBallPins = 0;
  int32_t RegularPins = 0;  // tenth frame only
  int32_t BonusPins = 0;    // tenth frame only
  int32_t Bonus1Pins = 0;   // tenth frame only
  int32_t Bonus2Pins = 0;   // tenth frame only
  // Tenth frame only: the first bonus ball after a strike has ended, so that Bonus1Pins = 0
  // can mean "ended with no pins" rather than "still in play".
  bool Bonus1Ended = false;
  friend bool operator==(const TFrameRecord&, const TFrameRecord&) = default;
};

class TPinvale {
 public:
  // Makes the deck a frame is dealt from; the default builds TDeck(seed). Tests pass a factory
  // that deals a chosen card order.
  using DeckFactory = std::function<TDeck(int32_t seed)>;

  // Seed := deck.Seed; Deck := a new deck with Seed + 100; NewGame. The given deck stays the
  // caller's and never deals a card.
  explicit TPinvale(const TDeck& deck, DeckFactory factory = {});

  // Everything reset and frame 1 dealt again from a fresh deck (Seed + 100), also when the
  // game has already dealt cards.
  void NewGame();
  void NextCard();
  bool CanPlace(int32_t pin) const;
  // The moves. false: not allowed (or the game is over), nothing changed. A miss is refused
  // only when the current ball has no miss slot left, which play itself never reaches.
  bool PlaceCard(int32_t pin);
  bool TakeMiss();
  bool BallOver() const;
  // A tenth-frame bonus ball that the deck runs out in ends there and is scored with the pins
  // it rolled, like a first bonus ball that ends on the deck's last card.
  void EndBall();
  void AddBonuses();
  void ComputeTotals();
  void NextFrame();
  void SetGameOver(bool flag) { GameOver = flag; }
  // A copy of frame n (1 to 10); a zeroed record for any other n.
  TFrameRecord GetFrame(int32_t n) const;

  std::unique_ptr<TDeck> Deck;
  std::array<TFrameRecord, 10> Frames{};
  int32_t CurrentFrame = 1;
  TCard CurrentCard{};
  bool GameOver = false;
  int32_t TotalScore = 0;
  int32_t Seed = 0;
  int32_t BonusBalls = 0;
  bool RackReset = false;

 private:
  TDeck make_deck(int32_t seed) const;
  void move_on();
  // EndBall for each situation: a ball of frames 1 to 9; the tenth frame's regular balls; the
  // bonus ball after a tenth-frame spare; the first and the second bonus ball after a strike.
  void end_frame_ball(TFrameRecord& frame);
  void end_tenth_regular_ball(TFrameRecord& frame);
  void end_spare_bonus_ball(TFrameRecord& frame);
  void end_first_strike_bonus_ball(TFrameRecord& frame);
  void end_second_strike_bonus_ball(TFrameRecord& frame);
  // The tenth frame's score from its regular and bonus pins, the last bonuses, the totals, and
  // the game over.
  void finish_tenth_frame(TFrameRecord& frame);
  DeckFactory factory_;
};

}  // namespace engine
