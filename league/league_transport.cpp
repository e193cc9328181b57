#include "league/league_transport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "base/file_io.h"
#include "league/ftn_address.h"
#include "league/league_bundle.h"
#include "league/league_packet.h"
#include "records/count_text.h"
#include "records/dailyplay.h"

namespace records {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> queued_packets(const fs::path& queue_dir) {
  std::vector<fs::path> paths;
  std::error_code error;
  for (fs::directory_iterator it(queue_dir, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    if (is_packet_name(it->path().filename().string())) paths.push_back(it->path());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Whether the flag there was a dead process's (now removed) or is gone already.
// A busy flag whose owner no longer runs is removed. Whether the flag is gone now.
bool remove_if_owner_is_gone(const fs::path& path) {
  char text[32] = {};
  try {
    const base::FileHandle flag = base::open_file(path, O_RDONLY, true);
    if (!flag.is_open()) return true;
    base::read_at(flag, reinterpret_cast<uint8_t*>(text), sizeof text - 1, 0);
  } catch (const base::IoError&) {
    return false;  // a link or something else: not a flag this program may touch
  }
  const char* digits = text + std::strspn(text, " \t");
  char* end = nullptr;
  const long pid = std::strtol(digits, &end, 10);
  if (end == digits || pid <= 0 || pid > std::numeric_limits<pid_t>::max() ||
      (*end != '\0' && std::strchr(" \t\r\n", *end) == nullptr)) {
    return false;
  }
  if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return false;
  base::remove_file(path);
  return true;
}

// The link's .bsy file, made the way Binkley-style programs make it: created only if no one
// holds it, holding the process id of its owner as decimal text. A flag whose owner no longer
// runs (a program killed while it held the link) is taken over; a flag without a process id, or
// of a process that runs, is someone else's and is left alone. Removed when the holder goes,
// and only while it is still the very file made here.
class BusyFlag {
 public:
  // The flag appears with its process id in it or not at all: written under a temporary name
  // and linked to the flag's name, which fails when a flag is there. A flag seen empty would
  // name no owner, and one left by a run killed while making it would hold the link for ever.
  // A file system without hard links gets the flag made in place, then written.
  explicit BusyFlag(fs::path path) : path_(std::move(path)) {
    base::remove_stale_temporaries_in(
        path_.parent_path(), [&](std::string_view name) { return name == path_.filename(); });
    base::FileHandle made = base::create_temporary_beside(path_, 0644);
    try {
      write_pid(made);
      for (int attempt = 0; attempt < 2 && !held_; ++attempt) {
        const base::NewName linked = base::link_new_name(made.path(), path_);
        if (linked == base::NewName::NoLinks) {
          base::FileHandle in_place = base::create_new_file(path_, 0644);
          if (in_place.is_open()) {
            write_pid(in_place);
            held_ = true;
            break;
          }
        }
        held_ = linked == base::NewName::Made;
        if (!held_ && !remove_if_owner_is_gone(path_)) break;
      }
    } catch (...) {
      base::remove_file(made.path());
      throw;
    }
    base::remove_file(made.path());
  }
  ~BusyFlag() {
    struct stat st {};
    if (held_ && ::lstat(path_.c_str(), &st) == 0 && st.st_dev == made_.first &&
        st.st_ino == made_.second) {
      try {
        base::remove_file(path_);
      } catch (const base::IoError&) {
        // Left for the next run, which takes over a flag whose owner is gone.
      }
    }
  }
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;
  bool held() const { return held_; }

 private:
  // Writes this process's id into the flag and notes which file the flag is.
  void write_pid(const base::FileHandle& file) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    base::write_all_at(file, std::span(reinterpret_cast<const uint8_t*>(pid.data()), pid.size()),
                       0);
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) base::throw_io_error(path_.string(), errno);
    made_ = {st.st_dev, st.st_ino};
  }

  fs::path path_;
  bool held_ = false;
  std::pair<dev_t, ino_t> made_{};
};

}  // namespace

void write_whole_unflushed(const fs::path& path, std::span<const std::span<const uint8_t>> pieces) {
  base::FileHandle file = base::create_temporary_beside(path, 0644);
  const std::string& temporary = file.path();
  try {
    base::write_pieces_at(file, pieces, 0);
    base::rename_file(temporary, path);
  } catch (...) {
    try {
      base::remove_file(temporary);
    } catch (const base::IoError&) {
      // Left for the next run's sweep of temporaries.
    }
    throw;
  }
}

void write_whole_unflushed(const fs::path& path, std::span<const uint8_t> bytes) {
  const std::span<const uint8_t> pieces[] = {bytes};
  write_whole_unflushed(path, pieces);
}

void write_bundle_unflushed(const fs::path& path, int league, int board,
                            const std::vector<std::span<const uint8_t>>& packets) {
  const BundleFrame frame(league, board, packets);
  write_whole_unflushed(path, frame.pieces());
}

namespace {

// dir/name, or dir/name.1, dir/name.2, ... when that is taken.
fs::path free_name_in(const fs::path& dir, const std::string& name) {
  fs::path target = dir / name;
  std::error_code error;
  for (int n = 1; fs::symlink_status(target, error).type() != fs::file_type::not_found; ++n) {
    target = dir / (name + "." + std::to_string(n));
  }
  return target;
}

}  // namespace

fs::path keep_aside(std::span<const uint8_t> bytes, const fs::path& dir, const std::string& name) {
  fs::path target = free_name_in(dir, name);
  write_whole_unflushed(target, bytes);
  return target;
}

fs::path move_aside(const fs::path& file, const fs::path& dir) {
  fs::path target = free_name_in(dir, file.filename().string());
  if (base::rename_on_one_file_system(file, target)) return target;
  // Another file system: copied whole under a temporary name, then the original removed.
  const base::FileHandle in = base::open_file(file, O_RDONLY | O_NOFOLLOW, false);
  base::FileHandle out = base::create_temporary_beside(target, 0644);
  std::vector<uint8_t> block(1 << 16);
  for (uint64_t at = 0;;) {
    const std::size_t got = base::read_at(in, block.data(), block.size(), at);
    if (got == 0) break;
    base::write_all_at(out, std::span(block.data(), got), at);
    at += got;
  }
  base::sync_file(out, target);
  base::rename_file(out.path(), target);
  base::remove_file(file);
  return target;
}

bool is_packet_name(std::string_view name) {
  return parse_packet_file_name(name).has_value() || parse_bundle_file_name(name).has_value();
}

fs::path make_file_box(const fs::path& outbound, const FtnAddress& address) {
  fs::create_directories(outbound);
  return base::make_own_directory(outbound, filebox_name(address));
}

std::vector<std::string> deliver_queue(const fs::path& queue_dir, const fs::path& sent_dir,
                                       int link, const std::string& address,
                                       const fs::path& outbound, const fs::path& bso_outbound) {
  std::vector<std::string> lines;
  const std::optional<FtnAddress> parsed = parse_ftn_address(address);
  const std::vector<fs::path> packets = queued_packets(queue_dir);
  // Temporaries a killed run left in the file box, whether or not anything is queued now: the
  // exchange also writes bundles straight into it.
  if (parsed && !outbound.empty() && base::own_directory_exists(outbound, filebox_name(*parsed))) {
    base::remove_stale_temporaries_in(outbound / filebox_name(*parsed), is_packet_name);
  }
  if (packets.empty()) {
    // A flag a killed run left would make the mailer skip the link until its own timeout.
    if (parsed && !bso_outbound.empty()) {
      remove_if_owner_is_gone(fs::path((bso_outbound / bso_stem(*parsed)).string() + ".bsy"));
    }
    return lines;
  }
  if (!parsed) {
    lines.push_back("held " + plural(packets.size(), "packet", "packets") + " for board " +
                    std::to_string(link) + ": its address \"" + address + "\" is not Z:N/F[.P]");
    return lines;
  }
  const std::string board = "board " + std::to_string(link) + " (" + address + ")";
  if (!outbound.empty()) {
    const fs::path box = make_file_box(outbound, *parsed);
    for (const fs::path& packet : packets) {
      const std::string bytes = base::read_start(base::open_file(packet, O_RDONLY, false),
                                                 std::numeric_limits<std::size_t>::max());
      write_whole_unflushed(
          box / packet.filename(),
          std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
      lines.push_back("sent " + packet.filename().string() + " to " + board + ": file box " +
                      box.string());
    }
    base::flush_file_system(box);  // before any queued packet goes
  }
  if (!bso_outbound.empty()) {
    const fs::path stem = bso_outbound / bso_stem(*parsed);
    fs::create_directories(bso_outbound);
    if (stem.parent_path() != bso_outbound) {
      base::make_own_directory(bso_outbound,
                               stem.parent_path().filename());  // a point's NNNNFFFF.pnt
    }
    const BusyFlag busy(fs::path(stem.string() + ".bsy"));
    if (!busy.held()) {
      lines.push_back("busy " + board + ": " + stem.filename().string() + ".bsy is there; " +
                      plural(packets.size(), "packet waits", "packets wait") + " for the next run");
      return lines;  // left queued, file boxes included: a second copy there is harmless
    }
    const fs::path flo_path(stem.string() + ".flo");
    const base::FileHandle flo = base::open_file(flo_path, O_WRONLY | O_CREAT, false);
    for (const fs::path& packet : packets) {
      // Listed before it is moved there: should the move not happen, the mailer skips a name
      // with no file, and the packet is still queued for the next run.
      const fs::path sent = fs::absolute(sent_dir / packet.filename());
      const std::string line = "^" + sent.string() + "\n";
      base::write_all_at(flo, std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()),
                         base::file_size(flo));
      base::sync_file(flo);
      base::rename_file(packet, sent);
      lines.push_back("sent " + packet.filename().string() + " to " + board + ": listed in " +
                      flo_path.string());
    }
    return lines;
  }
  for (const fs::path& packet : packets) base::remove_file(packet);
  return lines;
}

}  // namespace records
