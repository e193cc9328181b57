#include "engine/house_player.h"

#include <stdexcept>

#include "engine/frame_model.h"
#include "engine/simple_policies.h"

namespace engine {
namespace {

// SplitMix64: tiny, fast and fully specified, so every build plays the same rollouts.
class SearchRandom {
 public:
  explicit SearchRandom(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 to n - 1.
  uint32_t below(uint32_t n) {
    return static_cast<uint32_t>(((next() >> 32) * static_cast<uint64_t>(n)) >> 32);
  }

 private:
  uint64_t state_;
};

uint64_t mix(uint64_t a, uint64_t b) {
  SearchRandom r(a * 0x9E3779B97F4A7C15ull ^ b);
  return r.next();
}

// What the frame's outcome is worth to the game: its own pins, what it adds to the bonuses of
// the strike or spare before it (already known from the score sheet), and for a strike or spare
// of frames 1 to 9 the bonus it can expect from the balls to come.
struct FrameWorth {
  int strike_bonus = 0;
  int spare_bonus = 0;
  bool previous_strike = false;
  bool previous_spare = false;
  bool two_strikes_before = false;
};

int worth(const FrameModel& end, const FrameWorth& before) {
  const int first_ball = end.first_ball_pins;
  int value = end.score;
  if (end.frame < 10) {
    if (end.kind == KindStrike) value += before.strike_bonus;
    if (end.kind == KindSpare) value += before.spare_bonus;
    if (before.previous_strike) value += end.score;
  } else if (before.previous_strike) {
    value += end.regular + (end.kind == KindStrike ? end.bonus1 : 0);
  }
  if (before.previous_spare) value += first_ball;
  if (before.two_strikes_before) value += first_ball;
  return value;
}

// Plays the frame out from `m` with the fast policy on the cards ranks[0..count); `unseen`
// counts them by rank.
int play_out(FrameModel m, const uint8_t* ranks, int count, const FrameWorth& before, Policy policy,
             const std::array<uint8_t, 14>& unseen) {
  std::array<uint8_t, 14> left = unseen;
  for (int k = 0; !m.over && k < count; ++k) {
    const uint8_t rank = ranks[k];
    --left[rank];
    const int pin = policy ? policy(m, rank) : proportional_pin(m, rank, left.data());
    if (pin == 0)
      model_miss(m, k + 1 < count);
    else
      model_place(m, pin, rank, k + 1 < count);
  }
  return worth(m, before);
}

struct Decision {
  const FrameModel& model;
  uint8_t rank;
  const std::array<uint8_t, 14>& left;  // unseen cards of the frame's deck by rank
  int unseen;
  FrameWorth before;
};

int choose_move(const Decision& d, uint64_t seed, const HouseSettings& settings) {
  if (const int cover = cover_pin(d.model, d.rank)) return cover;  // costs nothing: never worse
  int candidates[11];
  int n = 0;
  const PinRange range = free_range(d.model, d.rank);
  for (int p = range.lo; p <= range.hi; ++p) candidates[n++] = p;
  if (miss_allowed(d.model)) candidates[n++] = 0;
  if (n == 1) return candidates[0];

  uint8_t deck[52];
  int count = 0;
  for (uint8_t r = 1; r <= 13; ++r)
    for (int c = 0; c < d.left[r]; ++c) deck[count++] = r;
  const bool has_more = count > 0;

  // The state after each candidate move, before the unseen cards come.
  FrameModel after[11];
  for (int i = 0; i < n; ++i) {
    after[i] = d.model;
    if (candidates[i] == 0)
      model_miss(after[i], has_more);
    else
      model_place(after[i], candidates[i], d.rank, has_more);
  }

  const Policy policy = settings.rollout_policy;
  int64_t totals[11] = {};
  SearchRandom random(seed);
  for (int t = 0; t < settings.rollouts; ++t) {
    for (int i = count - 1; i > 0; --i) {
      const uint32_t j = random.below(static_cast<uint32_t>(i + 1));
      const uint8_t swap = deck[i];
      deck[i] = deck[j];
      deck[j] = swap;
    }
    for (int i = 0; i < n; ++i)
      totals[i] += play_out(after[i], deck, count, d.before, policy, d.left);
  }
  int best = 0;
  for (int i = 1; i < n; ++i)
    if (totals[i] > totals[best]) best = i;
  return candidates[best];
}

FrameWorth worth_before(const TPinvale& game, const HouseSettings& settings) {
  FrameWorth w;
  w.strike_bonus = settings.strike_bonus;
  w.spare_bonus = settings.spare_bonus;
  const int g = game.CurrentFrame;
  if (g >= 2) {
    const int32_t previous = game.Frames[static_cast<std::size_t>(g - 2)].Kind;
    w.previous_strike = previous == KindStrike;
    w.previous_spare = previous == KindSpare;
    if (g >= 3)
      w.two_strikes_before =
          w.previous_strike && game.Frames[static_cast<std::size_t>(g - 3)].Kind == KindStrike;
  }
  return w;
}

}  // namespace

HouseGame play_game_by(TPinvale& game, const MoveChooser& choose, const std::string& who) {
  HouseGame result;
  int frame = 0;
  std::array<uint8_t, 14> left{};
  while (!game.GameOver) {
    if (game.CurrentFrame != frame) {
      frame = game.CurrentFrame;
      left.fill(4);
      left[0] = 0;
    }
    const uint8_t rank = game.CurrentCard.Rank;
    if (rank < 1 || rank > 13 || left[rank] == 0)
      throw std::logic_error(who + " was dealt a card it cannot account for");
    --left[rank];
    const int pin = choose(game, rank, left);
    const bool legal = pin == 0 ? game.TakeMiss() : game.PlaceCard(pin);
    if (!legal) throw std::logic_error(who + " chose a move the game refuses");
    result.moves.push_back(static_cast<int8_t>(pin));
  }
  for (std::size_t f = 0; f < 10; ++f) result.frame_scores[f] = game.Frames[f].FrameScore;
  result.total = game.TotalScore;
  return result;
}

HouseGame play_house_game_on(TPinvale& game, uint64_t search_seed, const HouseSettings& settings) {
  auto choose = [&](const TPinvale& g, uint8_t rank, const std::array<uint8_t, 14>& left) {
    int unseen = 0;
    for (uint8_t n : left) unseen += n;
    const int dealt = 52 - unseen;  // from this frame's deck, the current card included
    const FrameModel m = model_of(g);
    const Decision d{m, rank, left, unseen, worth_before(g, settings)};
    const uint64_t seed =
        mix(mix(search_seed, static_cast<uint64_t>(g.CurrentFrame)), static_cast<uint64_t>(dealt));
    return choose_move(d, seed, settings);
  };
  return play_game_by(game, choose, "the house player");
}

HouseGame play_house_game(int32_t seed, const HouseSettings& settings) {
  TPinvale game(TDeck{seed});
  return play_house_game_on(game, static_cast<uint64_t>(static_cast<uint32_t>(seed)), settings);
}

}  // namespace engine
