/*
 * Plays one frame forward on ranks alone. model_of takes a snapshot of a game; cover_pin,
 * free_range and miss_allowed tell which moves are legal, and model_place or model_miss applies
 * one. Both moves finish in move_on, which passes an ended ball to end_ball; that either closes
 * the frame with its kind and score or starts the tenth frame's next bonus ball.
 */
#include "engine/frame_model.h"

namespace engine {
namespace {

// Leaves the misses alone, since which slots are freed depends on the ball that follows.
void clear_rack(FrameModel& m) {
  m.top = {};
  m.ranks_on = 0;
  m.pins = 0;
}

void finish_tenth(FrameModel& m) {
  m.score = static_cast<uint8_t>(m.regular + m.bonus1 + m.bonus2);
  m.bonus_balls = 0;
  m.over = true;
}

// A tenth-frame bonus ball is a short one (its ball ends at miss slot 2) until the first bonus
// ball after a strike has ended.
bool short_ball(const FrameModel& m) {
  return m.frame == 10 && (m.bonus_balls == 1 || (m.bonus_balls == 2 && !m.bonus1_ended));
}

bool ball_over(const FrameModel& m) {
  if (m.pins == 10) return true;
  // Slots fill from the lowest, so testing the ball's last slot is enough.
  return short_ball(m) ? (m.misses & 2) != 0 : (m.misses & 8) != 0;
}

void end_tenth_regular(FrameModel& m, bool has_more) {
  m.regular = m.pins;
  if (m.pins < 10) {
    m.kind = KindOpen;
    m.score = m.pins;
    m.over = true;
    return;
  }
  // Slot 2 ends the first ball, so a full rack with it used took two balls.
  if (m.misses & 2) {
    m.kind = KindSpare;
    m.bonus_balls = 1;
    // Frees slots 1 and 2 for the bonus ball; slot 3 may stay marked. After a strike nothing is
    // freed, so a miss made on the way to it still counts.
    m.misses = static_cast<uint8_t>(m.misses & ~3u);
  } else {
    m.kind = KindStrike;
    m.first_ball_pins = 10;
    m.bonus_balls = 2;
    m.bonus1 = 0;
    m.bonus2 = 0;
    m.bonus1_ended = false;
  }
  clear_rack(m);
  if (!has_more) {
    m.bonus1_ended = true;
    finish_tenth(m);
  }
}

void end_ball(FrameModel& m, bool has_more) {
  if (m.frame < 10) {
    if (m.pins == 10) {
      m.kind = (m.misses & 2) ? KindSpare : KindStrike;
      if (m.kind == KindStrike) m.first_ball_pins = 10;
    } else {
      m.kind = KindOpen;
    }
    m.score = m.pins;
    m.over = true;
  } else if (m.bonus_balls == 0) {
    end_tenth_regular(m, has_more);
  } else if (m.bonus_balls == 1) {
    m.bonus1 = m.pins;
    m.bonus1_ended = true;
    m.bonus2 = 0;
    finish_tenth(m);
  } else if (!m.bonus1_ended) {
    m.bonus1 = m.pins;
    m.bonus1_ended = true;
    m.bonus2 = 0;
    if (m.bonus1 == 10) {
      clear_rack(m);
      // Slots 1 and 2 stay used, so earlier misses still count against the second bonus ball.
      m.misses = static_cast<uint8_t>(m.misses & ~12u);
    }
    if (!has_more) finish_tenth(m);
  } else {
    // Without a strike the second ball continues on the same rack: bonus1 of 6 and 9 pins down
    // give 3.
    m.bonus2 = static_cast<uint8_t>(m.bonus1 == 10 ? m.pins : m.pins - m.bonus1);
    finish_tenth(m);
  }
}

void move_on(FrameModel& m, bool has_more) {
  // With no card left, a bonus ball ends with the pins it has.
  const bool stranded = m.frame == 10 && m.bonus_balls != 0 && !has_more;
  if (ball_over(m) || stranded)
    end_ball(m, has_more);
  else if (!has_more)
    m.over = true;  // only a bonus ball can run the deck out, and that is handled above
}

}  // namespace

FrameModel model_of(const TPinvale& game) {
  const TFrameRecord& f = game.Frames[static_cast<std::size_t>(game.CurrentFrame - 1)];
  // The score is not copied and stays 0 until a move ends the frame.
  FrameModel m;
  for (std::size_t p = 0; p < 10; ++p) {
    if (!f.Pins[p].Occupied) continue;
    m.top[p] = f.Pins[p].Card.Rank;
    m.ranks_on = static_cast<uint16_t>(m.ranks_on | (1u << m.top[p]));
  }
  m.pins = static_cast<uint8_t>(f.PinsDown);
  for (std::size_t s = 0; s < 4; ++s)
    if (f.MissTaken[s]) m.misses = static_cast<uint8_t>(m.misses | (1u << s));
  m.frame = static_cast<uint8_t>(game.CurrentFrame);
  m.bonus_balls = static_cast<uint8_t>(game.BonusBalls);
  m.bonus1_ended = f.Bonus1Ended;
  m.first_ball_pins = static_cast<uint8_t>(f.FirstBallPins);
  m.regular = static_cast<uint8_t>(f.RegularPins);
  m.bonus1 = static_cast<uint8_t>(f.Bonus1Pins);
  m.bonus2 = static_cast<uint8_t>(f.Bonus2Pins);
  m.kind = f.Kind;
  m.over = game.GameOver;
  return m;
}

int cover_pin(const FrameModel& m, uint8_t rank) {
  if ((m.ranks_on & (1u << rank)) == 0) return 0;
  for (int p = 0; p < 10; ++p)
    if (m.top[static_cast<std::size_t>(p)] == rank) return p + 1;
  return 0;
}

// The rank must not be on the rack. With rank 5 on pin 3 and rank 9 on pin 6, a 7 gets lo 4 and hi
// 5; were they on pins 3 and 4, lo 4 and hi 3 would mean no pin.
PinRange free_range(const FrameModel& m, uint8_t rank) {
  PinRange range{1, 10};
  for (int p = 0; p < 10; ++p) {
    const uint8_t top = m.top[static_cast<std::size_t>(p)];
    if (top == 0) continue;
    if (top < rank) {
      range.lo = p + 2;
    } else {
      range.hi = p;
      break;
    }
  }
  return range;
}

bool miss_allowed(const FrameModel& m) {
  const uint8_t limit_mask = short_ball(m) ? 3 : 15;
  return (m.misses & limit_mask) != limit_mask;
}

void model_place(FrameModel& m, int pin, uint8_t rank, bool has_more) {
  uint8_t& top = m.top[static_cast<std::size_t>(pin - 1)];
  // Covering changes neither rank nor pin count, but move_on must still run because the card may
  // have been the deck's last.
  if (top == 0) {
    top = rank;
    m.ranks_on = static_cast<uint16_t>(m.ranks_on | (1u << rank));
    ++m.pins;
  }
  move_on(m, has_more);
}

void model_miss(FrameModel& m, bool has_more) {
  // Relies on miss_allowed having been true, so that a free slot exists.
  int slot = 0;
  while (m.misses & (1u << slot)) ++slot;
  m.misses = static_cast<uint8_t>(m.misses | (1u << slot));
  if (slot == 1 && m.bonus_balls == 0) m.first_ball_pins = m.pins;
  move_on(m, has_more);
}

}  // namespace engine
