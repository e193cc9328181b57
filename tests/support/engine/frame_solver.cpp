#include "tests/support/engine/frame_solver.h"

#include <algorithm>
#include <bit>
#include <mutex>
#include <stdexcept>

#include "engine/deck.h"
#include "engine/house_player.h"

namespace yardstick {

using engine::cover_pin;
using engine::FrameModel;
using engine::free_range;
using engine::HouseGame;
using engine::KindSpare;
using engine::KindStrike;
using engine::miss_allowed;
using engine::model_of;
using engine::PinRange;
using engine::play_game_by;
using engine::TDeck;
using engine::TPinvale;

namespace {

// The stretch of play a state belongs to: a frame's regular balls, or one of the tenth frame's
// bonus balls. A ball ends when its rack is full or its last miss slot is used.
enum Phase : uint8_t {
  kRegular = 0,      // both balls of a frame: four misses, the first ball ends at the second
  kSpareBonus = 1,   // the ball after a tenth-frame spare: a fresh rack, two misses
  kFirstBonus = 2,   // the first ball after a tenth-frame strike: miss slots 1-2
  kSecondBonus = 3,  // the second ball after it: on the same rack, or a fresh one after a strike
};

// A run of empty pins and, in rank order, the unseen counts of the ranks that can still fill it
// (ranks with no card left are left out: they can never come).
struct Gap {
  uint8_t pins = 0;
  uint8_t ranks = 0;
  bool symmetric = false;  // the counts read the same from both ends
  std::array<uint8_t, 13> count{};
  uint64_t code = 0;  // gap_code, kept up to date by seal()
};

struct State {
  uint8_t pins = 0;    // pins down
  uint8_t misses = 0;  // miss slots used
  Phase phase = kRegular;
  uint8_t dead = 0;  // unseen cards of off-rack ranks that fit in no gap
  uint8_t gaps = 0;
  std::array<Gap, 10> gap{};
};

// A gap as a number, the same for a gap and its mirror image (whose value is the same): pins,
// ranks, then the counts (less one, two bits each) from the end that reads smaller.
void seal(Gap& g) {
  uint64_t forward = 0;
  uint64_t backward = 0;
  for (int i = 0; i < g.ranks; ++i) {
    forward = forward << 2 | static_cast<uint64_t>(g.count[static_cast<std::size_t>(i)] - 1);
    backward = backward << 2 |
               static_cast<uint64_t>(g.count[static_cast<std::size_t>(g.ranks - 1 - i)] - 1);
  }
  g.symmetric = forward == backward;
  g.code = static_cast<uint64_t>(g.pins) << 30 | static_cast<uint64_t>(g.ranks) << 26 |
           std::min(forward, backward);
}

State fresh_rack(Phase phase, uint8_t misses) {
  State s;
  s.phase = phase;
  s.misses = misses;
  s.gaps = 1;
  s.gap[0].pins = 10;
  s.gap[0].ranks = 13;
  s.gap[0].count.fill(4);
  seal(s.gap[0]);
  return s;
}

struct Key {
  uint64_t hi = 0;
  uint64_t lo = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

// Appends bits to a 128-bit key, high bits first (at most 64 at a time).
class KeyWriter {
 public:
  void put(uint64_t value, int bits) {
    if (bits == 0) return;
    key_.hi = bits == 64 ? key_.lo : (key_.hi << bits | key_.lo >> (64 - bits));
    key_.lo = bits == 64 ? value : (key_.lo << bits | value);
  }
  Key key() const { return key_; }

 private:
  Key key_;
};

// The state's key: its counts and the sorted codes of its gaps. A leading 1 keeps every key
// nonzero, and each gap's length is told by its rank count, so different states never share one.
// At most 16 + 10 * 8 + 13 * 2 = 122 bits.
Key key_of(const State& s) {
  std::array<uint64_t, 10> codes{};
  for (int g = 0; g < s.gaps; ++g)
    codes[static_cast<std::size_t>(g)] = s.gap[static_cast<std::size_t>(g)].code;
  for (int a = 1; a < s.gaps; ++a)  // insertion sort: there are at most ten
    for (int b = a;
         b > 0 && codes[static_cast<std::size_t>(b - 1)] > codes[static_cast<std::size_t>(b)]; --b)
      std::swap(codes[static_cast<std::size_t>(b - 1)], codes[static_cast<std::size_t>(b)]);
  KeyWriter w;
  w.put(1, 1);
  w.put(s.pins, 4);
  w.put(s.misses, 3);
  w.put(s.phase, 2);
  w.put(s.dead, 6);
  for (int g = 0; g < s.gaps; ++g) {
    const uint64_t code = codes[static_cast<std::size_t>(g)];
    const int ranks = static_cast<int>((code >> 26) & 15u);
    w.put(code >> 26, 8);
    w.put(code & ((uint64_t{1} << 26) - 1), 2 * ranks);
  }
  return w.key();
}

// Open addressing on 128-bit keys; a zero key marks an empty slot.
class ValueTable {
 public:
  ValueTable() { slots_.resize(1u << 12); }
  const int64_t* find(const Key& k) const {
    for (std::size_t i = index(k);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[i];
      if (s.key == k) return &s.value;
      if (s.key.hi == 0 && s.key.lo == 0) return nullptr;
    }
  }
  void insert(const Key& k, int64_t value) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    place(k, value);
  }
  std::size_t size() const { return used_; }

 private:
  struct Slot {
    Key key;
    int64_t value = 0;
  };
  std::size_t index(const Key& k) const {
    uint64_t h = k.hi * 0x9E3779B97F4A7C15ull ^ k.lo;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<std::size_t>(h) & (slots_.size() - 1);
  }
  void place(const Key& k, int64_t value) {
    std::size_t i = index(k);
    while (!(slots_[i].key.hi == 0 && slots_[i].key.lo == 0)) {
      if (slots_[i].key == k) {
        slots_[i].value = value;
        return;
      }
      i = (i + 1) & (slots_.size() - 1);
    }
    slots_[i] = Slot{k, value};
    ++used_;
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    used_ = 0;
    for (const Slot& s : old)
      if (s.key.hi != 0 || s.key.lo != 0) place(s.key, s.value);
  }
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace

struct FrameSolver::Impl {
  FrameTerms terms;
  ValueTable table;

  int64_t pin_value(Phase phase) const {
    const bool doubled = terms.previous_strike && (phase == kRegular || phase == kFirstBonus);
    return doubled ? 2 * kValueOne : kValueOne;
  }

  int64_t value(const State& s) {
    const Key key = key_of(s);
    if (const int64_t* known = table.find(key)) return *known;
    int64_t unseen = s.dead;
    for (int g = 0; g < s.gaps; ++g)
      for (int i = 0; i < s.gap[static_cast<std::size_t>(g)].ranks; ++i)
        unseen += s.gap[static_cast<std::size_t>(g)].count[static_cast<std::size_t>(i)];
    int64_t result = 0;
    // No card of an off-rack rank left: only covers can come, then the deck runs out and the
    // ball ends where it is (only a tenth-frame bonus ball can get here).
    if (unseen > 0) {
      int64_t sum = 0;
      if (s.dead > 0) sum += s.dead * after_miss(s, -1);
      for (int g = 0; g < s.gaps; ++g) {
        const Gap& gap = s.gap[static_cast<std::size_t>(g)];
        std::array<int64_t, 13> best{};
        for (int i = 0; i < gap.ranks; ++i) {
          // A gap that reads the same from both ends: rank i from the top is worth what rank i
          // from the bottom is (its every move mirrors one of the other's).
          if (gap.symmetric && 2 * i >= gap.ranks) {
            best[static_cast<std::size_t>(i)] = best[static_cast<std::size_t>(gap.ranks - 1 - i)];
          } else {
            int64_t b = after_miss(s, g);
            for (int j = 0; j < gap.pins; ++j) b = std::max(b, after_place(s, g, i, j));
            best[static_cast<std::size_t>(i)] = b;
          }
          sum += gap.count[static_cast<std::size_t>(i)] * best[static_cast<std::size_t>(i)];
        }
      }
      result = sum / unseen;
    }
    table.insert(key, result);
    return result;
  }

  // The worth of a miss of a card of rank i of gap g (g < 0: a card that fits nowhere). A card
  // that fits nowhere leaves one fewer such card in the deck. A deliberate miss of a card that
  // could be placed is valued as if its rank's count stayed as it was: following those counts
  // too makes sixteen times the states, and the value of a frame from its start moves by under
  // a millionth of a pin with them (a deliberate miss is all but never the best move).
  int64_t after_miss(const State& s, int g) {
    State t = s;
    if (g < 0) --t.dead;
    const int misses = ++t.misses;
    switch (t.phase) {
      case kRegular: {
        const int64_t first_ball = misses == 2 && terms.first_ball_counts ? t.pins * kValueOne : 0;
        return misses == 4 ? first_ball : first_ball + value(t);
      }
      case kSpareBonus:
        return misses == 2 ? 0 : value(t);
      case kFirstBonus:
        if (misses == 2) t.phase = kSecondBonus;  // the second ball goes on with this rack
        return value(t);
      case kSecondBonus:
        return misses == 4 ? 0 : value(t);
    }
    return 0;
  }

  // The worth of placing rank i of gap g on the gap's pin j (0 the lowest).
  int64_t after_place(const State& s, int g, int i, int j) {
    State t = s;
    const Gap& gap = s.gap[static_cast<std::size_t>(g)];
    remove_gap(t, g);
    Gap below;
    below.pins = static_cast<uint8_t>(j);
    below.ranks = static_cast<uint8_t>(i);
    std::copy(gap.count.begin(), gap.count.begin() + i, below.count.begin());
    Gap above;
    above.pins = static_cast<uint8_t>(gap.pins - 1 - j);
    above.ranks = static_cast<uint8_t>(gap.ranks - 1 - i);
    std::copy(gap.count.begin() + i + 1, gap.count.begin() + gap.ranks, above.count.begin());
    add_part(t, below);
    add_part(t, above);
    ++t.pins;
    const int64_t pin = pin_value(t.phase);
    return pin + (t.pins == 10 ? rack_full(t) : value(t));
  }

  // A part of a split gap: kept as a gap if it has empty pins and ranks that can fill them;
  // with no empty pin its ranks' cards fit nowhere.
  static void add_part(State& t, Gap part) {
    if (part.pins == 0) {
      for (int i = 0; i < part.ranks; ++i)
        t.dead = static_cast<uint8_t>(t.dead + part.count[static_cast<std::size_t>(i)]);
    } else if (part.ranks > 0) {
      seal(part);
      t.gap[t.gaps++] = part;
    }
  }

  static void remove_gap(State& t, int g) {
    t.gap[static_cast<std::size_t>(g)] = t.gap[static_cast<std::size_t>(t.gaps - 1)];
    t.gap[static_cast<std::size_t>(--t.gaps)] = Gap{};
  }

  // The worth of what follows a full rack.
  int64_t rack_full(const State& t) {
    switch (t.phase) {
      case kRegular:
        if (t.misses < 2) {  // a strike
          const int64_t first_ball = terms.first_ball_counts ? 10 * kValueOne : 0;
          if (terms.frame < 10) return first_ball + terms.strike_value;
          // The bonus racks are valued from a full deck here; once there, the house solves them
          // from the cards actually left.
          return first_ball + value(fresh_rack(kFirstBonus, t.misses));
        }
        if (terms.frame < 10) return terms.spare_value;
        return value(fresh_rack(kSpareBonus, 0));
      case kFirstBonus:
        // A strike with the first bonus ball: the second is played on a fresh rack, with the
        // misses the strike's balls left; valued from a full deck, as above.
        return value(fresh_rack(kSecondBonus, t.misses));
      case kSpareBonus:
      case kSecondBonus:
        return 0;
    }
    return 0;
  }

  // The solver's state for the rack `m` with the unseen cards `left`, the current card of
  // `rank` counted among them, and where on the rack that card can go: its gap and its place
  // among the gap's ranks (gap -1: nowhere), and the gap's lowest pin.
  struct Placed {
    State state;
    int gap = -1;
    int index = 0;
    int first_pin = 0;
  };
  static Placed state_of(const FrameModel& m, uint8_t rank, std::array<uint8_t, 14> left) {
    ++left[rank];
    Placed out;
    State& s = out.state;
    s.pins = m.pins;
    if (m.frame < 10 || m.bonus_balls == 0)
      s.phase = kRegular;
    else if (m.bonus_balls == 1)
      s.phase = kSpareBonus;
    else
      s.phase = m.bonus1_ended ? kSecondBonus : kFirstBonus;
    // Miss slots fill from the lowest, so a ball's misses are the slots it can use that are
    // taken; the ball after a spare has slots 1-2 only (slot 3 may still be marked from the
    // frame's second ball).
    const unsigned usable = s.phase == kSpareBonus ? 3u : 15u;
    s.misses = static_cast<uint8_t>(std::popcount(m.misses & usable));
    int below = 0;
    int run = 0;
    auto close = [&](int above, int first_pin) {
      Gap gap;
      gap.pins = static_cast<uint8_t>(run);
      for (int r = below + 1; r < above; ++r) {
        if (left[static_cast<std::size_t>(r)] == 0) continue;
        if (r == rank && run > 0) {
          out.gap = s.gaps;
          out.index = gap.ranks;
          out.first_pin = first_pin;
        }
        gap.count[gap.ranks++] = left[static_cast<std::size_t>(r)];
      }
      add_part(s, gap);
    };
    for (int p = 0; p < 10; ++p) {
      const uint8_t top = m.top[static_cast<std::size_t>(p)];
      if (top == 0) {
        ++run;
        continue;
      }
      close(top, p + 1 - run);
      below = top;
      run = 0;
    }
    close(14, 11 - run);
    return out;
  }
};

FrameSolver::FrameSolver(const FrameTerms& terms) : impl_(std::make_unique<Impl>()) {
  impl_->terms = terms;
}

FrameSolver::~FrameSolver() = default;

int64_t FrameSolver::start_value() { return impl_->value(fresh_rack(kRegular, 0)); }

std::size_t FrameSolver::states() const { return impl_->table.size(); }

std::array<int64_t, 11> FrameSolver::move_values(const FrameModel& m, uint8_t rank,
                                                 const std::array<uint8_t, 14>& left) {
  std::array<int64_t, 11> values;
  values.fill(-1);
  if (const int cover = cover_pin(m, rank)) {
    values[static_cast<std::size_t>(cover)] = 0;  // costs nothing and changes nothing that matters
    return values;
  }
  const Impl::Placed at = Impl::state_of(m, rank, left);
  if (miss_allowed(m)) values[0] = impl_->after_miss(at.state, at.gap);
  if (at.gap >= 0) {
    const int pins = at.state.gap[static_cast<std::size_t>(at.gap)].pins;
    for (int j = 0; j < pins; ++j)
      values[static_cast<std::size_t>(at.first_pin + j)] =
          impl_->after_place(at.state, at.gap, at.index, j);
  }
  return values;
}

int FrameSolver::best_move(const FrameModel& m, uint8_t rank, const std::array<uint8_t, 14>& left) {
  if (const int cover = cover_pin(m, rank)) return cover;
  const PinRange range = free_range(m, rank);
  if (range.lo > range.hi) return 0;  // fits nowhere: the only move is a miss
  const std::array<int64_t, 11> values = move_values(m, rank, left);
  // Of moves worth the same, the lowest pin; a miss only when it is worth more than every pin.
  int best = range.lo;
  for (int p = range.lo + 1; p <= range.hi; ++p)
    if (values[static_cast<std::size_t>(p)] > values[static_cast<std::size_t>(best)]) best = p;
  if (values[0] > values[static_cast<std::size_t>(best)]) best = 0;
  return best;
}

FrameTerms frame_terms(int frame, bool previous_strike, bool previous_spare,
                       bool two_strikes_before) {
  FrameTerms t;
  t.frame = frame;
  t.previous_strike = previous_strike;
  t.first_ball_counts = previous_spare || two_strikes_before;
  if (frame < 10) {
    const GameTerms& game = game_terms();
    t.strike_value =
        game.strike_value[static_cast<std::size_t>(frame - 1)][previous_strike ? 1 : 0];
    t.spare_value = game.spare_value[static_cast<std::size_t>(frame - 1)];
  }
  return t;
}

namespace {

// Every frame solved so far in this process, by its terms (frames 1 to 9 differ only in them): a
// frame's table serves every game and every frame that meets the same terms.
class SolverCache {
 public:
  FrameSolver& get(const FrameTerms& t) {
    for (Entry& e : entries_)
      if ((e.terms.frame == 10) == (t.frame == 10) &&
          e.terms.previous_strike == t.previous_strike &&
          e.terms.first_ball_counts == t.first_ball_counts &&
          e.terms.strike_value == t.strike_value && e.terms.spare_value == t.spare_value)
        return *e.solver;
    entries_.push_back(Entry{t, std::make_unique<FrameSolver>(t)});
    return *entries_.back().solver;
  }
  std::mutex& lock() { return mutex_; }
  std::size_t states() const {
    std::size_t n = 0;
    for (const Entry& e : entries_) n += e.solver->states();
    return n;
  }

 private:
  struct Entry {
    FrameTerms terms;
    std::unique_ptr<FrameSolver> solver;
  };
  std::vector<Entry> entries_;
  std::mutex mutex_;
};

SolverCache& cache() {
  static SolverCache c;
  return c;
}

FrameTerms terms_before(int frame, int before, const std::array<int64_t, 2>& strike,
                        int64_t spare) {
  FrameTerms t;
  t.frame = frame;
  t.previous_strike = before >= 2;
  t.first_ball_counts = before == 1 || before == 3;
  if (frame < 10) {
    t.strike_value = strike[t.previous_strike ? 1 : 0];
    t.spare_value = spare;
  }
  return t;
}

// A strike's or spare's worth rounded to 1/1024 pin: frames far from the tenth differ by less
// than that, so they meet the same terms and share one table each.
int64_t rounded(int64_t value) {
  constexpr int64_t kStep = kValueOne / 1024;
  return (value + kStep / 2) / kStep * kStep;
}

// Backward over the frames: what the frames from f on are worth, given what came just before f
// (0 nothing owed, 1 a spare, 2 a strike, 3 two strikes), each frame played by the solver.
GameTerms compute_game_terms(SolverCache& solved) {
  GameTerms out;
  std::array<int64_t, 4> later{};  // the worth of the frames after the one being solved
  for (int frame = 10; frame >= 1; --frame) {
    const std::array<int64_t, 2> strike{rounded(later[2] - later[0]), rounded(later[3] - later[0])};
    const int64_t spare = rounded(later[1] - later[0]);
    if (frame < 10) {
      out.strike_value[static_cast<std::size_t>(frame - 1)] = strike;
      out.spare_value[static_cast<std::size_t>(frame - 1)] = spare;
    }
    std::array<int64_t, 4> from_here{};
    const int kinds = frame == 1 ? 1 : 4;  // frame 1 follows nothing
    for (int before = 0; before < kinds; ++before) {
      const FrameTerms t = terms_before(frame, before, strike, spare);
      from_here[static_cast<std::size_t>(before)] = later[0] + solved.get(t).start_value();
    }
    later = from_here;
  }
  out.expected_score = later[0];
  return out;
}

}  // namespace

const GameTerms& game_terms() {
  static const GameTerms terms = [] {
    std::lock_guard<std::mutex> hold(cache().lock());
    return compute_game_terms(cache());
  }();
  return terms;
}

GameTerms solve_game_terms(std::size_t* states) {
  SolverCache solved;
  GameTerms terms = compute_game_terms(solved);
  if (states) *states = solved.states();
  return terms;
}

int solved_move(const FrameTerms& terms, const FrameModel& m, uint8_t rank,
                const std::array<uint8_t, 14>& left) {
  std::lock_guard<std::mutex> hold(cache().lock());
  if (m.frame == 10 && m.bonus_balls != 0) {
    // A bonus ball is played as if from a full deck: solving it from the cards actually left
    // takes from a hundred thousand to half a million states a game, where the full deck's are
    // already solved with the tenth frame.
    std::array<uint8_t, 14> full;
    full.fill(4);
    full[0] = 0;
    --full[rank];
    return cache().get(terms).best_move(m, rank, full);
  }
  return cache().get(terms).best_move(m, rank, left);
}

HouseGame play_solved_game(int32_t seed) {
  TPinvale game(TDeck{seed});
  int frame = 0;
  FrameTerms terms;
  auto choose = [&](const TPinvale& g, uint8_t rank, const std::array<uint8_t, 14>& left) {
    if (g.CurrentFrame != frame) {
      frame = g.CurrentFrame;
      auto kind = [&g](int f) { return g.Frames[static_cast<std::size_t>(f - 1)].Kind; };
      const bool strike = frame >= 2 && kind(frame - 1) == KindStrike;
      terms = frame_terms(frame, strike, frame >= 2 && kind(frame - 1) == KindSpare,
                          strike && frame >= 3 && kind(frame - 2) == KindStrike);
    }
    return solved_move(terms, model_of(g), rank, left);
  };
  return play_game_by(game, choose, "the frame solver");
}

}  // namespace yardstick
