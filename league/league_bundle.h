// League bundles: the packets one board passes on to one link in one run, in a single file, so a
// hub writes one file per link per run instead of one per packet. Each packet is carried
// untouched, byte for byte as its source signed it, behind its length; the bundle has no
// signature of its own, and the board that receives it checks and applies every packet inside
// on its own exactly as a loose packet file. Only the framing (where each packet starts) is the
// bundle's: a framing that does not add up to the file's size sets the whole bundle aside.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "league/league_packet.h"

namespace records {

inline constexpr std::size_t kBundleHeaderSize = 24;
inline constexpr std::size_t kBundleLengthSize = 4;
inline constexpr uint16_t kBundleVersion = 1;
// The smallest packet: a header and a signature, no games and no roster.
inline constexpr std::size_t kSmallestPacketSize = kPacketHeaderSize + kSignatureSize;

// "pnvl-LLL-BBB-NNNNNNNNNN.lpb": league, the board that wrote it and its number (rising with
// each bundle that board writes), in decimal with leading zeros. Only names of exactly this form
// are bundles.
std::string bundle_file_name(int league, int board, uint32_t number);
std::optional<PacketName> parse_bundle_file_name(std::string_view name);

// The pieces a bundle of `packets` is made of, in order: its header, then each packet's length
// and the packet itself. The pieces point into the frame and into the packets, so a frame stays
// where it was made (it cannot be copied or moved) and the packets outlive it.
class BundleFrame {
 public:
  BundleFrame(int league, int board, const std::vector<std::span<const uint8_t>>& packets);
  BundleFrame(const BundleFrame&) = delete;
  BundleFrame& operator=(const BundleFrame&) = delete;
  const std::vector<std::span<const uint8_t>>& pieces() const { return pieces_; }

 private:
  std::array<uint8_t, kBundleHeaderSize> header_;
  std::vector<std::array<uint8_t, kBundleLengthSize>> lengths_;
  std::vector<std::span<const uint8_t>> pieces_;
};

// A whole bundle in memory: the frame's pieces one after the other.
std::vector<uint8_t> encode_bundle(int league, int board,
                                   const std::vector<std::span<const uint8_t>>& packets);

// Where one packet lies in a bundle, and its header's (league, board, sequence) when the bytes
// there begin as a packet does (a packet damaged there is still listed, and refused on its own).
struct BundleEntry {
  uint64_t offset = 0;
  uint32_t size = 0;
  std::optional<PacketName> name;
};

struct BundleIndex {
  int league = 0;
  int board = 0;  // the board that wrote the bundle
  std::vector<BundleEntry> entries;
  // Short: the file ends inside its framing (maybe still arriving); Malformed: the framing is
  // damaged. The entries are only good when fault is None.
  PacketFault fault = PacketFault::None;
  std::string reason;
};

// Reads `at` up to `size` bytes from offset `offset` of the bundle, fewer only at its end.
using BundleReader = std::function<std::size_t(uint64_t offset, uint8_t* at, std::size_t size)>;

// The framing of a bundle of `size` bytes: its header, then every packet's length and header,
// never a packet whole, so indexing a bundle takes memory for its entries alone.
BundleIndex index_bundle(uint64_t size, const BundleReader& read);

}  // namespace records
