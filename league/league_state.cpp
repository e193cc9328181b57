/*
 * Turns the league state into a little-endian byte image and back, and keeps that image in one
 * file of the data directory. The write path encodes the state and hands the bytes over to replace
 * the file. The read path bounds the file's size, then decodes it, taking the whole image or
 * nothing. Both directions share the offsets written out here, so a change to one needs the same
 * change in the other.
 */
#include "league/league_state.h"

#include <fcntl.h>

#include <cstring>

#include "base/file_io.h"
#include "base/little_endian.h"
#include "records/byte_order.h"
#include "records/dailyplay.h"

namespace records {
namespace {

constexpr char kMagic[8] = {'P', 'N', 'V', 'L', 'S', 'T', 'A', 'T'};
// Version 1 had no digest: its header ends at offset 40.
constexpr uint32_t kVersion = 2;
constexpr std::size_t kHeaderSizeV1 = 40;
constexpr std::size_t kHeaderSize = 56;
// Board, last sequence, last heard and waiting-from fill 20 bytes; the last 4 of an entry stay
// zero and are not read back.
constexpr std::size_t kEntrySize = 24;
constexpr std::size_t kMaxBoards = 999;

}  // namespace

// The result of one call is the digest argument of the next, beginning with kPlayLogDigestStart,
// so pieces fed in file order give the same value as one call over all the bytes.
uint64_t play_log_digest(uint64_t digest, const uint8_t* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) digest = (digest ^ bytes[i]) * 0x100000001b3u;
  return digest;
}

std::string encode_league_state(const LeagueState& state) {
  std::string bytes(kHeaderSize + state.boards.size() * kEntrySize, '\0');
  auto* out = reinterpret_cast<uint8_t*>(bytes.data());
  std::memcpy(out, kMagic, sizeof kMagic);
  put_u32_le(out + 8, kVersion);
  put_u32_le(out + 12, state.own_sequence);
  base::put_u64_le(out + 16, state.own_log_records);
  base::put_u64_le(out + 24, state.league_log_records);
  put_u32_le(out + 32, state.roster_serial_sent);
  put_u32_le(out + 36, static_cast<uint32_t>(state.boards.size()));
  // The flag keeps a missing digest apart from a digest that happens to be 0, since both store 0
  // at offset 48.
  put_u32_le(out + 40, state.own_log_digest ? 1 : 0);
  put_u32_le(out + 44, state.last_bundle);
  base::put_u64_le(out + 48, state.own_log_digest.value_or(0));
  uint8_t* at = out + kHeaderSize;
  for (const auto& [board, entry] : state.boards) {
    put_u32_le(at, static_cast<uint32_t>(board));
    put_u32_le(at + 4, entry.last_sequence);
    base::put_u64_le(at + 8, static_cast<uint64_t>(entry.last_heard));
    put_u32_le(at + 16, entry.waiting_from);
    at += kEntrySize;
  }
  return bytes;
}

std::optional<LeagueState> decode_league_state(std::string_view bytes) {
  const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() < kHeaderSizeV1 || std::memcmp(in, kMagic, sizeof kMagic) != 0) {
    return std::nullopt;
  }
  const uint32_t version = get_u32_le(in + 8);
  if (version != 1 && version != kVersion) return std::nullopt;
  const std::size_t header = version == 1 ? kHeaderSizeV1 : kHeaderSize;
  const uint32_t count = get_u32_le(in + 36);
  // The count is bounded before it sizes anything, and the length must match exactly: two boards
  // make 56 + 2 * 24 = 104 bytes in version 2, 88 in version 1. This also keeps every read below
  // inside the bytes.
  if (count > kMaxBoards || bytes.size() != header + count * kEntrySize) return std::nullopt;
  LeagueState state;
  if (version >= 2) {
    const uint32_t flags = get_u32_le(in + 40);
    if (flags > 1) return std::nullopt;
    if (flags == 1) state.own_log_digest = base::get_u64_le(in + 48);
    state.last_bundle = get_u32_le(in + 44);
  }
  state.own_sequence = get_u32_le(in + 12);
  state.own_log_records = base::get_u64_le(in + 16);
  state.league_log_records = base::get_u64_le(in + 24);
  state.roster_serial_sent = get_u32_le(in + 32);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* at = in + header + i * kEntrySize;
    const uint32_t board = get_u32_le(at);
    // Checked while still unsigned, so a huge number cannot turn negative in the cast; a repeated
    // board refuses the whole file.
    if (board < 1 || board > kMaxBoards || state.boards.count(static_cast<int>(board)) != 0) {
      return std::nullopt;
    }
    state.boards[static_cast<int>(board)] = BoardState{
        get_u32_le(at + 4), static_cast<int64_t>(base::get_u64_le(at + 8)), get_u32_le(at + 16)};
  }
  return state;
}

LeagueStateRead read_league_state(const std::filesystem::path& data_dir) {
  const std::filesystem::path path = data_dir / kLeagueStateName;
  const base::FileHandle file = base::open_file(path, O_RDONLY, true);
  // No file leaves both state and damage empty, which is how a caller tells it from a damaged one.
  if (!file.is_open()) return {};
  const uint64_t size = base::file_size(file);
  if (size > kHeaderSize + kMaxBoards * kEntrySize) {
    return {std::nullopt, "too large to be the league state"};
  }
  std::optional<LeagueState> state =
      decode_league_state(base::read_start(file, static_cast<std::size_t>(size)));
  if (!state) return {std::nullopt, "not a league state of a version this program reads"};
  return {state, ""};
}

void write_league_state(const std::filesystem::path& data_dir, const LeagueState& state) {
  base::replace_file(data_dir / kLeagueStateName, encode_league_state(state));
}

}  // namespace records
