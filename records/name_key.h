// Player names as fixed words, for the scans and tallies that meet the same few thousand names
// millions of times: two keys are equal exactly when the names are (same length, same bytes, so
// letter case matters), and making, hashing or comparing one is a handful of word operations,
// with no string and no allocation. NameTable numbers the distinct names of a scan.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/little_endian.h"
#include "records/byte_order.h"

namespace records {

struct NameKey {
  std::array<uint64_t, 5> words{};  // the 40 character bytes, little-endian; zero past the length
  uint32_t length = 0;
  // Word by word: a defaulted comparison of the array calls memcmp, which costs more here.
  friend bool operator==(const NameKey& a, const NameKey& b) {
    return ((a.words[0] ^ b.words[0]) | (a.words[1] ^ b.words[1]) | (a.words[2] ^ b.words[2]) |
            (a.words[3] ^ b.words[3]) | (a.words[4] ^ b.words[4]) | (a.length ^ b.length)) == 0;
  }
};

// The key of a 41-byte length-prefixed name field, as get_name_view reads it: a length byte
// above 40 counts as 40, and the bytes after the name (which carry no meaning) are left out.
namespace name_key_detail {

// For each name length 0 to 40, the mask of each word that keeps the name's bytes.
struct WordMasks {
  uint64_t masks[41][5];
  constexpr WordMasks() : masks{} {
    for (uint32_t length = 0; length <= 40; ++length) {
      for (uint32_t k = 0; k < 5; ++k) {
        const uint32_t kept = length > 8 * k ? length - 8 * k : 0;
        masks[length][k] = kept >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * kept)) - 1;
      }
    }
  }
};
inline constexpr WordMasks kWordMasks{};

}  // namespace name_key_detail

inline NameKey name_key_of_field(const uint8_t* field) {
  NameKey key;
  key.length = field[0] < kNameFieldSize ? field[0] : kNameFieldSize - 1;
  const uint64_t* const mask = name_key_detail::kWordMasks.masks[key.length];
  for (uint32_t k = 0; k < 5; ++k) key.words[k] = base::get_u64_le(field + 1 + 8 * k) & mask[k];
  return key;
}

// The key of a name given by a caller, cut to its first 40 characters as every comparison with
// a stored name is.
inline NameKey name_key_of(std::string_view name) {
  uint8_t field[kNameFieldSize] = {};
  put_name(field, name);
  return name_key_of_field(field);
}

inline std::string name_of(const NameKey& key) {
  uint8_t bytes[40];
  for (uint32_t k = 0; k < 5; ++k) {
    for (uint32_t b = 0; b < 8; ++b)
      bytes[8 * k + b] = static_cast<uint8_t>(key.words[k] >> (8 * b));
  }
  return std::string(reinterpret_cast<const char*>(bytes), key.length);
}

// Independent multiplications, so the hash of a name costs a few cycles and no long chain; the
// table takes its slot from the high bits and its tag from the low ones.
inline uint64_t hash_name_key(const NameKey& key) {
  uint64_t h = key.words[0] * 0x9E3779B97F4A7C15ull + key.words[1] * 0xC2B2AE3D27D4EB4Full +
               key.words[2] * 0x165667B19E3779F9ull + key.words[3] * 0xD6E8FEB86659FD93ull +
               key.words[4] * 0xFF51AFD7ED558CCDull + key.length;
  h ^= h >> 31;
  return h * 0xBF58476D1CE4E5B9ull;
}

// The distinct names met by a scan, numbered 0, 1, 2, ... in the order they were added, found by
// open addressing, each with a Value of its own stored beside its key (in one cache line when the
// value is small). Memory grows with the number of names, never with the number of records.
template <class Value>
class NameMap {
 public:
  static constexpr uint32_t kAbsent = ~uint32_t{0};

  explicit NameMap(std::size_t expected = 16) {
    entries_.reserve(expected);
    grow(expected);
  }

  // The number of key, or kAbsent.
  uint32_t find(const NameKey& key, uint64_t hash) const {
    const auto tag = static_cast<uint32_t>(hash);
    for (std::size_t at = hash >> shift_;; at = (at + 1) & (slots_.size() - 1)) {
      const Slot slot = slots_[at];
      if (slot.index == kAbsent) return kAbsent;
      if (slot.tag == tag && entries_[slot.index].key == key) return slot.index;
    }
  }

  // Adds a key that Find did not find and returns its number.
  uint32_t add(const NameKey& key, uint64_t hash, const Value& value = Value{}) {
    if (2 * (entries_.size() + 1) > slots_.size()) grow(slots_.size());
    const auto index = static_cast<uint32_t>(entries_.size());
    entries_.push_back(Entry{key, value});
    place(index, hash);
    return index;
  }

  const NameKey& key(uint32_t index) const { return entries_[index].key; }
  Value& value(uint32_t index) { return entries_[index].value; }
  const Value& value(uint32_t index) const { return entries_[index].value; }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Slot {
    uint32_t index = kAbsent;
    uint32_t tag = 0;  // the hash's low half, so most mismatches need no key comparison
  };
  struct Entry {
    NameKey key;
    Value value;
  };

  void place(uint32_t index, uint64_t hash) {
    std::size_t at = hash >> shift_;
    while (slots_[at].index != kAbsent) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = Slot{index, static_cast<uint32_t>(hash)};
  }

  // Room for `wanted` names at a load of at most one half.
  void grow(std::size_t wanted) {
    int bits = 4;
    while ((std::size_t{1} << bits) < 2 * wanted) ++bits;
    slots_.assign(std::size_t{1} << bits, Slot{});
    shift_ = 64 - bits;
    for (uint32_t i = 0; i < entries_.size(); ++i) place(i, hash_name_key(entries_[i].key));
  }

  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
  int shift_ = 60;
};

struct NoValue {};
using NameTable = NameMap<NoValue>;

}  // namespace records
