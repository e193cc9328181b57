// How league packets and bundles leave a board and how refused ones are set aside: plain file
// boxes (one directory per link, named as binkd names its file boxes), a Binkley-style outbound
// (the file listed in the link's ".flo" file with the delete-after-sending mark, never while the
// link's ".bsy" file says a mailer or another program is at work on it), and a directory for
// packets that were refused. Every file appears under its final name only when it is whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "league/ftn_address.h"

namespace records {

// Writes bytes to path through a temporary name and a rename, so the file is whole whenever it
// is there, without flushing it: the caller flushes once with base::flush_file_system.
void write_whole_unflushed(const std::filesystem::path& path, std::span<const uint8_t> bytes);
// The same for a file made of pieces, written in order with as few system calls as they allow.
void write_whole_unflushed(const std::filesystem::path& path,
                           std::span<const std::span<const uint8_t>> pieces);
// The same for a bundle (league_bundle.h) of the packets, in their order, written by `board`.
void write_bundle_unflushed(const std::filesystem::path& path, int league, int board,
                            const std::vector<std::span<const uint8_t>>& packets);

// Moves file into dir (which must be there) under its own name, or NAME.1, NAME.2, ... when
// that is taken; across file systems by copying. Returns the new path.
std::filesystem::path move_aside(const std::filesystem::path& file,
                                 const std::filesystem::path& dir);

// Writes bytes into dir (which must be there) as a whole file named name, or NAME.1, NAME.2, ...
// when that is taken, without flushing it. Returns the new path.
std::filesystem::path keep_aside(std::span<const uint8_t> bytes, const std::filesystem::path& dir,
                                 const std::string& name);

// The file box of the link at address below outbound, made when it is not there: outbound is
// the sysop's folder (made with any missing parents), the file box a folder of the door's own.
std::filesystem::path make_file_box(const std::filesystem::path& outbound,
                                    const FtnAddress& address);

// Whether name is a packet's or a bundle's (league_bundle.h): the files the exchange hands on,
// and whose temporaries it may tidy in a folder it shares with other programs.
bool is_packet_name(std::string_view name);

// Hands every packet queued in queue_dir to the link (board number, address "Z:N/F[.P]"):
// into outbound/<file box>/ when outbound is set, and into the Binkley-style outbound when
// bso_outbound is set (the packet moves to sent_dir, which must be there, and whose path the
// link's .flo lists). A packet leaves the queue only once every way out took it. The file box
// and a point's ".pnt" folder are made as folders of the door's own (never a link followed),
// and temporaries a killed run left in the file box are removed (whether or not anything is
// queued: the exchange writes bundles straight into file boxes); a busy flag left by a process
// that no longer runs is taken over, or removed when nothing is queued. Returns one report
// line per packet or per busy link.
std::vector<std::string> deliver_queue(const std::filesystem::path& queue_dir,
                                       const std::filesystem::path& sent_dir, int link,
                                       const std::string& address,
                                       const std::filesystem::path& outbound,
                                       const std::filesystem::path& bso_outbound);

}  // namespace records
