/*
 * Packs several packets into one file and finds them again. A fixed header carries a signature,
 * version, league, board and packet count, and each packet then follows its own length, numbers
 * stored little-endian. BundleFrame lays this out as a list of pieces without joining the packets,
 * and encode_bundle copies those pieces into one buffer. index_bundle walks the same layout
 * through a read callback, fetching only the start of each packet, and records where each one
 * lies. The first fault ends the walk with no entries.
 */
#include "league/league_bundle.h"

#include <algorithm>
#include <cstring>

#include "base/little_endian.h"
#include "records/byte_order.h"

namespace records {
namespace {

constexpr uint8_t kMagic[8] = {'P', 'N', 'V', 'L', 'L', 'B', 'N', 'D'};
constexpr std::string_view kBundleExtension = ".lpb";
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kHeaderSizeAt = 10;
constexpr std::size_t kLeagueAt = 12;
constexpr std::size_t kBoardAt = 16;
constexpr std::size_t kCountAt = 20;
static_assert(kCountAt + 4 == kBundleHeaderSize);

// Entries found before the fault are dropped, so a damaged bundle never offers part of its
// packets; a league and board already read stay in the index.
BundleIndex damaged(BundleIndex index, PacketFault fault, std::string reason) {
  index.entries.clear();
  index.fault = fault;
  index.reason = std::move(reason);
  return index;
}

}  // namespace

std::string bundle_file_name(int league, int board, uint32_t number) {
  return league_file_name(league, board, number, kBundleExtension);
}

std::optional<PacketName> parse_bundle_file_name(std::string_view name) {
  return parse_league_file_name(name, kBundleExtension);
}

BundleFrame::BundleFrame(int league, int board,
                         const std::vector<std::span<const uint8_t>>& packets)
    : header_{} {
  std::memcpy(header_.data(), kMagic, sizeof kMagic);
  base::put_u16_le(header_.data() + kVersionAt, kBundleVersion);
  base::put_u16_le(header_.data() + kHeaderSizeAt, kBundleHeaderSize);
  put_u32_le(header_.data() + kLeagueAt, static_cast<uint32_t>(league));
  put_u32_le(header_.data() + kBoardAt, static_cast<uint32_t>(board));
  put_u32_le(header_.data() + kCountAt, static_cast<uint32_t>(packets.size()));
  lengths_.resize(packets.size());  // never resized again: the pieces point into it
  pieces_.reserve(1 + 2 * packets.size());
  // The pieces are views: the first lies in this object, and the packet pieces lie in the caller's
  // memory, which must outlive any use of them.
  pieces_.emplace_back(header_);
  for (std::size_t i = 0; i < packets.size(); ++i) {
    put_u32_le(lengths_[i].data(), static_cast<uint32_t>(packets[i].size()));
    pieces_.emplace_back(lengths_[i]);
    pieces_.push_back(packets[i]);
  }
}

std::vector<uint8_t> encode_bundle(int league, int board,
                                   const std::vector<std::span<const uint8_t>>& packets) {
  const BundleFrame frame(league, board, packets);
  std::vector<uint8_t> bytes;
  for (std::span<const uint8_t> piece : frame.pieces()) {
    bytes.insert(bytes.end(), piece.begin(), piece.end());
  }
  return bytes;
}

BundleIndex index_bundle(uint64_t size, const BundleReader& read) {
  BundleIndex index;
  uint8_t header[kBundleHeaderSize] = {};
  const std::size_t got = read(0, header, sizeof header);
  // Only the bytes that arrived are compared, so a file cut off after "PNVLL" counts as short
  // rather than as something other than a bundle. An empty one does too.
  const std::size_t compared = std::min(got, sizeof kMagic);
  if (std::memcmp(header, kMagic, compared) != 0) {
    return damaged(std::move(index), PacketFault::Malformed, "not a Pinvale league bundle");
  }
  // The size is tested as well as the bytes read, because the count check below subtracts the
  // header size from it and would wrap on a smaller value.
  if (got < sizeof header || size < sizeof header) {
    return damaged(std::move(index), PacketFault::Short,
                   "holds " + std::to_string(got) + " bytes, less than a bundle's header");
  }
  const uint16_t version = base::get_u16_le(header + kVersionAt);
  if (version != kBundleVersion || base::get_u16_le(header + kHeaderSizeAt) != kBundleHeaderSize) {
    return damaged(std::move(index), PacketFault::Malformed,
                   "bundle version " + std::to_string(version) + " is not one this program reads");
  }
  // Clearing the top bit keeps the number from turning negative as an int: 0x80000005 reads as 5.
  index.league = static_cast<int>(get_u32_le(header + kLeagueAt) & 0x7FFFFFFF);
  index.board = static_cast<int>(get_u32_le(header + kBoardAt) & 0x7FFFFFFF);
  const uint32_t count = get_u32_le(header + kCountAt);
  // Each packet takes at least its length and the smallest packet: a count the file cannot hold
  // is refused before anything is reserved for it.
  if (count > (size - kBundleHeaderSize) / (kBundleLengthSize + kSmallestPacketSize)) {
    return damaged(std::move(index), PacketFault::Short,
                   "holds " + std::to_string(size) + " bytes, too few for the " +
                       std::to_string(count) + " packets it announces");
  }
  index.entries.reserve(count);
  uint64_t at = kBundleHeaderSize;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string which =
        "packet " + std::to_string(i + 1) + " of the " + std::to_string(count) + " it announces";
    uint8_t start[kBundleLengthSize + kPacketHeaderSize] = {};
    // One read fetches the length and the start of the packet behind it. Near the end of the file
    // it may come back short, so only the length is required here.
    const std::size_t read_here = read(at, start, sizeof start);
    if (read_here < kBundleLengthSize) {
      return damaged(std::move(index), PacketFault::Short,
                     "holds " + std::to_string(size) + " bytes and ends before " + which);
    }
    const uint32_t length = get_u32_le(start);
    if (length < kSmallestPacketSize || length > kMaxPacketSize) {
      return damaged(std::move(index), PacketFault::Malformed,
                     "the length of " + which + ", " + std::to_string(length) +
                         ", cannot be a packet's (its framing is damaged)");
    }
    const uint64_t packet_at = at + kBundleLengthSize;
    // The sum is made in 64 bits, so a 32-bit length cannot wrap it past the check.
    if (packet_at + length > size) {
      return damaged(std::move(index), PacketFault::Short,
                     "holds " + std::to_string(size) + " bytes and ends inside " + which);
    }
    BundleEntry entry{packet_at, length, std::nullopt};
    // The name comes from the header bytes already fetched, and the span covers only what the read
    // returned, not the zeros left in the buffer.
    entry.name = packet_header_name(
        std::span<const uint8_t>(start + kBundleLengthSize, read_here - kBundleLengthSize));
    index.entries.push_back(entry);
    at = packet_at + length;
  }
  // The packets must fill the file exactly. With a count of 0, a 24-byte file is a valid empty
  // bundle, while a 30-byte one is refused for 6 bytes too many.
  if (at != size) {
    return damaged(std::move(index), PacketFault::Malformed,
                   "holds " + std::to_string(size - at) + " bytes more than its " +
                       std::to_string(count) + " packets (its framing is damaged)");
  }
  return index;
}

}  // namespace records
