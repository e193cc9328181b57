#include "league/league_exchange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>

#include "league/ftn_address.h"
#include "league/league_bundle.h"
#include "league/league_config.h"
#include "league/league_keys.h"
#include "league/league_log.h"
#include "league/league_months.h"
#include "league/league_packet.h"
#include "league/league_roster.h"
#include "league/league_state.h"
#include "league/league_transport.h"
#include "records/byte_order.h"
#include "records/count_text.h"
#include "records/dailyplay.h"
#include "records/play_log.h"
#include "records/record_checks.h"
#include "records/record_codec.h"

namespace records {
namespace {

namespace fs = std::filesystem;

struct Arrival {
  fs::path path;
  std::string name;  // for the report: the file's, or the packet's and its bundle's
  std::vector<uint8_t> bytes;
  int64_t modified = 0;
  std::string unreadable;  // why the file could not be read; empty when it was
};

std::string boards_text(const std::vector<int>& boards) {
  std::string text;
  for (int board : boards) text += (text.empty() ? "" : ", ") + std::to_string(board);
  return text;
}

// A packet waiting in a directory, by its name, before any of it is read: a file of its own, or
// one of the packets of a bundle there.
struct Listed {
  fs::path path;  // the packet's file, or the bundle that holds it
  PacketName name;
  std::optional<BundleEntry> in_bundle;
  bool set_aside = false;  // refused by this run and kept in league.bad
};

// The file name a packet has loose: for one in a bundle, the name its header gives.
std::string loose_name(const Listed& listed) {
  return packet_file_name(listed.name.league, listed.name.board, listed.name.sequence);
}

// What the report calls a packet: its file's name, or for one in a bundle its own name (from
// its header; its place when the header is damaged) and the bundle's.
std::string listed_name(const Listed& listed) {
  std::string file = listed.path.filename().string();
  if (!listed.in_bundle) return file;
  return (listed.in_bundle->name
              ? loose_name(listed)
              : "the packet at byte " + std::to_string(listed.in_bundle->offset)) +
         " in " + file;
}

// A packet read whole, once its size is known to be within the limit.
Arrival read_arrival(const Listed& listed) {
  Arrival arrival{listed.path, listed_name(listed), {}, 0, ""};
  try {
    const base::FileHandle file = base::open_file(listed.path, O_RDONLY | O_NOFOLLOW, false);
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) base::throw_io_error(listed.path.string(), errno);
    arrival.modified = st.st_mtime;
    const uint64_t size = listed.in_bundle ? listed.in_bundle->size : st.st_size;
    if (size > kMaxPacketSize) {
      arrival.unreadable = "larger than a packet can be (" + std::to_string(size) + " bytes)";
      return arrival;
    }
    arrival.bytes.resize(static_cast<std::size_t>(size));
    arrival.bytes.resize(base::read_at(file, arrival.bytes.data(), arrival.bytes.size(),
                                       listed.in_bundle ? listed.in_bundle->offset : 0));
  } catch (const base::IoError& e) {
    arrival.unreadable = e.what();
  }
  return arrival;
}

// The header of a packet, or fewer bytes when the file is shorter (or cannot be read).
std::vector<uint8_t> read_header(const Listed& listed) {
  std::vector<uint8_t> header(kPacketHeaderSize);
  try {
    const base::FileHandle file = base::open_file(listed.path, O_RDONLY | O_NOFOLLOW, false);
    header.resize(base::read_at(file, header.data(), header.size(),
                                listed.in_bundle ? listed.in_bundle->offset : 0));
  } catch (const base::IoError&) {
    header.clear();  // reported when the file's turn comes
  }
  return header;
}

// The packet files and the bundles of a directory. Only names are read: each packet is read when
// its turn comes, so an exchange holds one packet at a time however many have arrived.
struct InboundFiles {
  std::vector<Listed> packets;
  std::vector<fs::path> bundles;  // by name
};

InboundFiles list_inbound(const fs::path& inbound) {
  std::error_code error;
  fs::directory_iterator it(inbound, error);
  if (error) {
    throw base::IoError(inbound.string(), "cannot read the Inbound directory: " + error.message());
  }
  InboundFiles files;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    if (const auto packet = parse_packet_file_name(name)) {
      files.packets.push_back({it->path(), *packet, std::nullopt});
    } else if (parse_bundle_file_name(name)) {
      files.bundles.push_back(it->path());
    }
  }
  std::sort(files.bundles.begin(), files.bundles.end());
  return files;
}

// A bundle's framing, read a packet's length and header at a time.
BundleIndex read_bundle_index(const fs::path& path, int64_t& modified) {
  const base::FileHandle file = base::open_file(path, O_RDONLY | O_NOFOLLOW, false);
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) base::throw_io_error(path.string(), errno);
  modified = st.st_mtime;
  return index_bundle(static_cast<uint64_t>(st.st_size),
                      [&](uint64_t offset, uint8_t* at, std::size_t size) {
                        return base::read_at(file, at, size, offset);
                      });
}

// The packets of a sound bundle, listed beside the loose ones.
void list_bundle_entries(const fs::path& bundle, const BundleIndex& index,
                         std::vector<Listed>& listed) {
  for (const BundleEntry& entry : index.entries) {
    listed.push_back({bundle, entry.name.value_or(PacketName{}), entry});
  }
}

// Each board's packets in the order they are applied: by board, then sequence.
void sort_arrivals(std::vector<Listed>& listed) {
  std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    const uint64_t a_at = a.in_bundle ? a.in_bundle->offset : 0;
    const uint64_t b_at = b.in_bundle ? b.in_bundle->offset : 0;
    return std::tie(a.name.board, a.name.sequence, a.path, a_at) <
           std::tie(b.name.board, b.name.sequence, b.path, b_at);
  });
}

// The packet files of a directory (no bundles), in the order they are applied.
std::vector<Listed> list_arrivals(const fs::path& dir) {
  std::vector<Listed> packets = list_inbound(dir).packets;
  sort_arrivals(packets);
  return packets;
}

// A game of this board's as the league log keys it: what the game is, never where it stood in
// the play log, so a play log repaired, restored or rebuilt never makes a game be sent twice or
// never.
using OwnGameKey = std::tuple<std::string, double, int32_t, int32_t>;

OwnGameKey own_game_key(const std::string& name, double date, int32_t score, int32_t last_frame) {
  return {name, date, score, last_frame};
}

// What the play log holds for the league from record `prefix` on (the records before it are
// only checked against the state's digest): its games from the league's first date on, with
// the record each stands at, and what a state's resume point needs to be checked and renewed.
struct PlayLogGames {
  std::vector<std::pair<uint64_t, TPlayRecord>> games;  // (record number, game)
  std::vector<uint64_t> skipped;          // record numbers of records that cannot be games
  uint64_t records = 0;                   // whole records in the file
  uint64_t digest = kPlayLogDigestStart;  // of all whole records
  bool prefix_matches = false;  // the first `prefix` records are the ones the state remembers
};

PlayLogGames read_play_log_games(const fs::path& data_dir, engine::CalendarDate first_date,
                                 engine::CalendarDate latest, uint64_t prefix,
                                 std::optional<uint64_t> prefix_digest) {
  PlayLogGames read;
  const base::FileHandle log =
      base::open_file(data_dir / kPlayLogName, O_RDONLY, true, base::Links::Follow);
  if (!log.is_open()) {
    read.prefix_matches = prefix == 0;
    return read;
  }
  base::lock_whole_file(log, false);
  uint64_t at = 0;
  if (prefix == 0) read.prefix_matches = true;
  scan_play_log_blocks(log, [&](const uint8_t* block, std::size_t whole) {
    for (std::size_t i = 0; i < whole; ++i, ++at) {
      const uint8_t* record = block + i * kPlayRecordSize;
      read.digest = play_log_digest(read.digest, record, kPlayRecordSize);
      if (at + 1 == prefix) read.prefix_matches = prefix_digest && *prefix_digest == read.digest;
      if (at < prefix) continue;  // covered by the state, if the digest matches
      // A sound record dated before first_date was dealt by the board's own value: no league
      // game. Every other record that fails the rule of --verify is skipped, and counted.
      if (const std::string problem = league_game_problem(record, first_date, latest);
          !problem.empty()) {
        if (!record_problems(record, latest).empty()) read.skipped.push_back(at);
        continue;
      }
      read.games.emplace_back(at, decode_play_record(record));
    }
    return true;
  });
  read.records = at;
  return read;
}

constexpr std::string_view kLastPacketMark = ".last";

bool on_one_file_system(const fs::path& a, const fs::path& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev;
}

class Exchange {
 public:
  Exchange(const fs::path& dir, int64_t now)
      : dir_(dir), now_(now), latest_(latest_plausible_date(utc_day_of(now))) {}

  ExchangeReport run() {
    load_settings();
    LeagueLogWriter log(dir_);
    log_ = &log;
    check_own_folders();
    load_state();
    finish_own_spool();
    std::vector<Listed> arrivals = list_inbound_packets(true);
    take_newer_roster(arrivals);
    apply_arrivals(arrivals);
    write_own_packet();
    commit_log();
    state_.league_log_records = log.records();
    // The one flush of the run: the queued copies, the bundles and the packets kept in Inbound,
    // before the state and the removals rely on them.
    base::flush_file_system(dir_);
    if (wrote_into_box_ && !on_one_file_system(dir_, config_.outbound)) {
      base::flush_file_system(config_.outbound);
    }
    if (kept_in_inbound_ && !on_one_file_system(dir_, config_.inbound)) {
      base::flush_file_system(config_.inbound);
    }
    write_league_state(dir_, state_);
    for (const fs::path& done : done_) base::remove_file(done);
    deliver();
    refresh_months();
    report_.lines.push_back("done: " + plural(applied_, "packet", "packets") + " applied, " +
                            std::to_string(duplicates_) + " duplicate, " +
                            std::to_string(waiting_) + " waiting, " + std::to_string(refused_) +
                            " refused");
    return std::move(report_);
  }

 private:
  void say(std::string line) { report_.lines.push_back(std::move(line)); }

  // The league's months brought up to date with the log just written. Nothing depends on them
  // (a reader that finds them out of date works its month out from the log), so a failure to
  // write them is said and the run goes on.
  void refresh_months() {
    try {
      refresh_league_months(dir_, *log_);
    } catch (const base::IoError& error) {
      say(std::string("could not write ") + kLeagueMonthsName + ": " + error.what() +
          "; the league pages read the league log instead");
    }
  }

  void load_settings() {
    LeagueConfigResult config = read_league_config(dir_);
    if (!config.error.empty()) throw std::runtime_error(config.error);
    if (!config.config) {
      throw std::runtime_error(std::string("no ") + kLeagueConfigName +
                               " in the data directory: this board is in no league");
    }
    config_ = *config.config;
    if (config_.inbound.empty()) throw std::runtime_error("league.cfg: no Inbound directory");
    // Made as the file boxes are: a new board needs no directory made by hand.
    std::error_code error;
    fs::create_directories(config_.inbound, error);
    if (error) {
      throw base::IoError(config_.inbound.string(),
                          "cannot make the Inbound directory: " + error.message());
    }
    first_date_ = league_first_day(config_);
    key_.emplace(read_board_key(dir_));
    take_first_roster();
    load_roster_checked();
  }

  // A new member needs only the coordinator's key: with no league.nodes yet, it takes the newest
  // roster of this league that a packet in Inbound carries, signed by that key and listing this
  // board with its own key (board 1's next packet carries the roster to every board).
  void take_first_roster() {
    std::error_code error;
    if (fs::symlink_status(dir_ / kRosterName, error).type() != fs::file_type::not_found) return;
    const std::optional<PublicKey> coordinator = read_coordinator_key(dir_);
    if (!coordinator) return;
    std::string best_text;
    std::string best_name;
    std::optional<Roster> best;
    for (const Listed& listed : list_inbound_packets(false)) {
      const Arrival arrival = read_arrival(listed);
      const std::string& name = arrival.name;
      std::string text = packet_roster_text(arrival.bytes);
      if (text.empty()) continue;
      RosterParse parse = verify_roster_text(text, *coordinator);
      if (!parse.roster || parse.roster->league != config_.league) continue;
      const RosterEntry* self = parse.roster->find(config_.board);
      if (self == nullptr || self->public_key != key_->public_key()) continue;
      if (best && best->serial >= parse.roster->serial) continue;
      best = std::move(parse.roster);
      best_text = std::move(text);
      best_name = name;
    }
    if (!best) {
      throw std::runtime_error(std::string("no roster (") + kRosterName +
                               ") yet, and no packet in Inbound brings one: board 1's next "
                               "packet does (or copy board 1's " +
                               kRosterName + " here)");
    }
    install_roster(dir_, best_text);
    say("roster: serial " + std::to_string(best->serial) + " from " + best_name +
        " is this board's first (" + plural(best->boards.size(), "board", "boards") + ")");
  }

  void load_roster_checked() {
    RosterParse parse = load_roster(dir_);
    if (!parse.roster) throw std::runtime_error(parse.error);
    if (parse.roster->league != config_.league) {
      throw std::runtime_error(std::string(kRosterName) + " is the roster of league " +
                               std::to_string(parse.roster->league) + ", but " + kLeagueConfigName +
                               " says league " + std::to_string(config_.league));
    }
    const RosterEntry* self = parse.roster->find(config_.board);
    if (self == nullptr) {
      throw std::runtime_error("board " + std::to_string(config_.board) +
                               " (league.cfg) is not in " + kRosterName);
    }
    if (self->public_key != key_->public_key()) {
      throw std::runtime_error(std::string(kBoardKeyName) + " is not the key " + kRosterName +
                               " lists for board " + std::to_string(config_.board));
    }
    roster_ = std::move(*parse.roster);
  }

  // The state as the last run left it, or, when it is missing or damaged, worked out again
  // from the league log and the packets this board still holds. Then the packets entered into
  // the league log after it was written (by a run that died before writing it) are taken in.
  void load_state() {
    const LeagueStateRead read = read_league_state(dir_);
    uint64_t scan_from = 0;
    if (read.state) {
      state_ = *read.state;
      scan_from = std::min<uint64_t>(state_.league_log_records, log_->records());
    } else if (!read.damage.empty() || log_->records() > 0) {
      rebuild_state(read.damage);
    }
    log_->scan_records_since(scan_from, [&](const LeagueRecord& record) {
      const int board = record.game.board;
      if (board == config_.board) {
        state_.own_sequence = std::max(state_.own_sequence, record.sequence);
        sent_.insert(own_game_key(record.game.name, record.game.date, record.game.score,
                                  record.game.last_frame));
      } else {
        BoardState& entry = state_.boards[board];
        entry.last_sequence = std::max(entry.last_sequence, record.sequence);
      }
    });
  }

  // Nothing is guessed: the league log says which packets of every board were applied and which
  // games this board sent; the spool, queue and sent folders hold this board's latest packets
  // (one that carried only a roster leaves no games in the league log). The times heard from
  // are lost. The play log is then compared whole with the league log.
  void rebuild_state(const std::string& damage) {
    const fs::path path = dir_ / kLeagueStateName;
    std::string line = "rebuilt " + std::string(kLeagueStateName) + " from " + kLeagueLogName +
                       " and this board's packets: it was ";
    if (damage.empty()) {
      line += "missing";
    } else {
      const fs::path kept(path.string() + ".bad");
      base::rename_file(path, kept);
      line += "damaged (" + damage + "; kept as " + kept.filename().string() + ")";
    }
    say(line);
    state_ = LeagueState{};
    state_.league_log_records = 0;
    for (const fs::path& folder : {spool_dir(), dir_ / kLeagueQueueDir, dir_ / kLeagueSentDir}) {
      std::error_code error;
      for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
           it.increment(error)) {
        std::string file = it->path().filename().string();
        if (file.ends_with(kLastPacketMark)) file.resize(file.size() - kLastPacketMark.size());
        const std::optional<PacketName> name = parse_packet_file_name(file);
        if (name && name->league == config_.league && name->board == config_.board) {
          state_.own_sequence = std::max(state_.own_sequence, name->sequence);
        }
      }
    }
  }

  fs::path spool_dir() const { return dir_ / kLeagueSpoolDir; }
  static std::string link_folder(int board) {
    char name[8];
    std::snprintf(name, sizeof name, "%03d", board);
    return name;
  }
  fs::path queue_dir(int board) const { return dir_ / kLeagueQueueDir / link_folder(board); }

  // The league's folders in the data directory are its own: a link or anything else planted at
  // one of their names stops the run before anything is read from or written through it. The
  // temporaries of runs killed before their rename are removed (every writer there holds the
  // league log's lock, so none of them is at work now).
  void check_own_folders() {
    base::remove_stale_temporaries_in(dir_, [](std::string_view name) {
      return name == kLeagueStateName || name == kRosterName || name == kLeagueMonthsName;
    });
    std::vector<fs::path> folders = {kLeagueSpoolDir, kLeagueRefusedDir};
    for (const char* parent : {kLeagueQueueDir, kLeagueSentDir}) {
      folders.emplace_back(parent);
      if (!base::own_directory_exists(dir_, parent)) continue;
      for (const RosterEntry& board : roster_.boards) {
        folders.push_back(fs::path(parent) / link_folder(board.number));
      }
    }
    for (const fs::path& folder : folders) {
      if (base::own_directory_exists(dir_, folder)) {
        base::remove_stale_temporaries_in(dir_ / folder, is_packet_name);
      }
    }
  }

  // Not flushed one by one: a hub queues each packet for every other link, and one flush of
  // the file system before anything that depends on the copies (the state, the removal of the
  // inbound packet) costs far less than a flush per copy.
  void queue_for(int board, const std::string& name, std::span<const uint8_t> bytes) {
    const fs::path dir =
        base::make_own_directory(dir_, fs::path(kLeagueQueueDir) / link_folder(board));
    write_whole_unflushed(dir / name, bytes);
  }

  // A packet on its way to links: a link that reads bundles gets it in this run's bundle for
  // it (the bytes are held once, however many links are owed them); every other link gets it
  // queued as a file of its own.
  void pass_on(const std::vector<int>& links, const std::string& name,
               std::span<const uint8_t> bytes) {
    bool held = false;
    for (int link : links) {
      if (!config_.sends_bundles_to(link)) {
        queue_for(link, name, bytes);
        continue;
      }
      if (!held) {
        to_bundle_.emplace_back(bytes.begin(), bytes.end());
        to_bundle_bytes_ += bytes.size();
        held = true;
      }
      bundle_for_[link].push_back(to_bundle_.size() - 1);
    }
  }

  // The league log's staged packets written out. Every copy a link is owed of them is in place
  // first (queued, or in a bundle), so a run killed at any moment after the log holds a packet
  // has passed it on: the next run takes the packet for a duplicate and does not send it again.
  void commit_log() {
    write_bundles();
    log_->commit();
  }

  // The packets held for bundles, written out: one bundle per link, named by a number no
  // bundle of this board had, straight into the link's file box; into its queue instead when a
  // mailer's outbound takes it (listed under the link's busy flag when the queue is delivered)
  // or its address cannot be used. Not flushed here: the run's one flush comes before
  // anything relies on them.
  void write_bundles() {
    if (bundle_for_.empty()) return;
    uint32_t number = std::max(state_.last_bundle + 1, static_cast<uint32_t>(now_));
    for (const auto& [link, held] : bundle_for_) {
      const std::optional<FtnAddress> address = parse_ftn_address(link_address(link));
      const bool into_box = address && config_.bso_outbound.empty() && !config_.outbound.empty();
      fs::path dir = queue_dir(link);
      if (into_box) {
        dir = make_file_box(config_.outbound, *address);
      } else {
        base::make_own_directory(dir_, fs::path(kLeagueQueueDir) / link_folder(link));
      }
      std::string name = bundle_file_name(config_.league, config_.board, number);
      while (bundle_name_taken(link, dir, name)) {
        name = bundle_file_name(config_.league, config_.board, ++number);
      }
      std::vector<std::span<const uint8_t>> packets;
      packets.reserve(held.size());
      for (std::size_t at : held) packets.emplace_back(to_bundle_[at]);
      write_bundle_unflushed(dir / name, config_.league, config_.board, packets);
      wrote_into_box_ = wrote_into_box_ || into_box;
      if (into_box) {
        sent_bundles_[link].push_back(
            "sent " + name + " (" + plural(packets.size(), "packet", "packets") + ") to board " +
            std::to_string(link) + " (" + link_address(link) + "): file box " + dir.string());
      }
    }
    state_.last_bundle = number;
    to_bundle_.clear();
    to_bundle_bytes_ = 0;
    bundle_for_.clear();
  }

  // Whether a bundle of that name is still on its way to the link: a new one must not take
  // the place of one the link has not received.
  bool bundle_name_taken(int link, const fs::path& dir, const std::string& name) const {
    std::error_code error;
    for (const fs::path& place :
         {dir, queue_dir(link), dir_ / kLeagueSentDir / link_folder(link)}) {
      if (fs::symlink_status(place / name, error).type() != fs::file_type::not_found) return true;
    }
    return false;
  }

  // The address packets for a link go to: the roster's, or league.cfg's Uplink for the uplink.
  std::string link_address(int link) const {
    if (!config_.uplink.empty() && link == roster_.find(config_.board)->uplink) {
      return config_.uplink;
    }
    return roster_.find(link)->address;
  }

  // This board's packet: queued for every link, entered into the league log as this board's.
  void enter_own_packet(const Packet& packet, const std::string& name,
                        std::span<const uint8_t> bytes) {
    pass_on(roster_.links_of(config_.board), name, bytes);
    // A packet the league log holds already (a run that died before writing the state) raised
    // own_sequence when the state was loaded; only its resume point is still to be taken.
    if (packet.sequence > state_.own_sequence) {
      log_->stage_packet(config_.board, packet.sequence, league_games(packet));
      state_.own_sequence = packet.sequence;
    }
    for (const TPlayRecord& game : packet.games) {
      sent_.insert(own_game_key(game.PlayerName, game.PlayDate, game.Score, game.LastFrame));
    }
  }

  static std::vector<LeagueGame> league_games(const Packet& packet) {
    std::vector<LeagueGame> games;
    games.reserve(packet.games.size());
    for (const TPlayRecord& game : packet.games) {
      games.push_back({packet.board, game.PlayerName, game.PlayDate, game.Score, game.LastFrame});
    }
    return games;
  }

  // A packet of this board's written by a run that died before finishing with it.
  void finish_own_spool() {
    std::error_code error;
    if (!fs::is_directory(spool_dir(), error)) return;
    for (const Listed& listed : list_arrivals(spool_dir())) {
      const Arrival own = read_arrival(listed);
      const PacketCheck check =
          check_packet(own.bytes, config_.league, roster_, first_date_, latest_);
      if (!check.packet || check.packet->board != config_.board) continue;
      enter_own_packet(*check.packet, own.name, own.bytes);
      say("resumed " + own.name + ": this board's packet " +
          std::to_string(check.packet->sequence) + " from a run cut short");
      done_.push_back(own.path);
    }
  }

  // Before any packet is applied, so that packets checked after it are checked against it.
  void take_newer_roster(const std::vector<Listed>& arrivals) {
    const std::optional<PublicKey> coordinator = read_coordinator_key(dir_);
    for (const Listed& listed : arrivals) {
      if (!packet_header_carries_roster(read_header(listed))) continue;
      const Arrival arrival = read_arrival(listed);
      const PacketCheck check =
          check_packet(arrival.bytes, config_.league, roster_, first_date_, latest_);
      if (!check.packet || check.packet->roster.empty() || !coordinator) continue;
      const RosterParse parse = verify_roster_text(check.packet->roster, *coordinator);
      if (!parse.roster) {
        // A packet is taken whole or not at all: one with a false roster is refused below.
        false_roster_[arrival.name] = parse.error;
        continue;
      }
      if (parse.roster->league != config_.league || parse.roster->serial <= roster_.serial) {
        continue;
      }
      const uint32_t old_serial = roster_.serial;
      install_roster(dir_, check.packet->roster);
      load_roster_checked();
      say("roster: serial " + std::to_string(roster_.serial) + " from " + arrival.name +
          " replaces serial " + std::to_string(old_serial) + " (" +
          plural(roster_.boards.size(), "board", "boards") + ")");
    }
  }

  // A refused file is moved to league.bad; a refused packet of a bundle is copied there (the
  // bundle goes once the run is done with its other packets).
  void refuse(Listed& listed, const Arrival& arrival, const std::string& why) {
    const fs::path bad = base::make_own_directory(dir_, kLeagueRefusedDir);
    const fs::path where =
        listed.in_bundle
            ? keep_aside(arrival.bytes, bad,
                         listed.in_bundle->name ? loose_name(listed)
                                                : listed.path.filename().string() + ".packet")
            : move_aside(arrival.path, bad);
    listed.set_aside = true;
    set_aside(arrival.name, why, where);
  }

  void set_aside(const std::string& name, const std::string& why, const fs::path& where) {
    say("refused " + name + ": " + why + "; moved to " + kLeagueRefusedDir + "/" +
        where.filename().string());
    ++refused_;
    report_.fault = true;
  }

  // A packet done with is removed once the state that covers it is written; a bundle's packets
  // go with their bundle.
  void finished(const Listed& listed) {
    if (!listed.in_bundle) done_.push_back(listed.path);
  }

  // A packet of a bundle that has to wait for an earlier one stays in Inbound as a loose packet
  // (the bundle itself goes at the end of the run), unless that very packet is there already. A
  // loose file of its name with other bytes (a damaged copy) is replaced: the bundle's copy has
  // been checked, and the damaged one would be refused and the packet lost with the bundle.
  void keep_waiting(const Arrival& arrival, const Listed& listed) {
    const fs::path loose = config_.inbound / loose_name(listed);
    std::optional<std::string> there;
    try {
      there = base::read_whole_file(loose, kMaxPacketSize);
    } catch (const base::IoError&) {
      // Not a regular file: replaced below (a rename never follows what is at the name).
    }
    if (there &&
        std::equal(there->begin(), there->end(), arrival.bytes.begin(), arrival.bytes.end(),
                   [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; })) {
      return;
    }
    write_whole_unflushed(loose, arrival.bytes);
    kept_in_inbound_ = true;
  }

  // The packets waiting in Inbound, loose and in bundles, in the order they are applied. A
  // bundle whose framing is damaged is refused whole (when `refuse_damaged`; else only passed
  // over) and one that ends early is left for its transport for a while, as a short packet is;
  // a sound one is removed with the packets that arrived loose, once the run is done with it.
  std::vector<Listed> list_inbound_packets(bool refuse_damaged) {
    InboundFiles files = list_inbound(config_.inbound);
    for (const fs::path& bundle : files.bundles) {
      const std::string name = bundle.filename().string();
      int64_t modified = 0;
      BundleIndex index;
      try {
        index = read_bundle_index(bundle, modified);
      } catch (const base::IoError& e) {
        // Set aside as an unreadable packet file is (a link, a FIFO, no permission).
        index.fault = PacketFault::Malformed;
        index.reason = e.what();
      }
      const std::optional<PacketName> named = parse_bundle_file_name(name);
      if (index.fault == PacketFault::None && index.league != config_.league) {
        index.fault = PacketFault::OtherLeague;
        index.reason = "a bundle of league " + std::to_string(index.league) +
                       ", not of this league (" + std::to_string(config_.league) + ")";
      } else if (index.fault == PacketFault::None &&
                 (named->league != index.league || named->board != index.board)) {
        index.fault = PacketFault::Malformed;
        index.reason = "its name does not match the bundle inside (league " +
                       std::to_string(index.league) + ", board " + std::to_string(index.board) +
                       ")";
      }
      if (index.fault == PacketFault::None) {
        list_bundle_entries(bundle, index, files.packets);
        if (refuse_damaged) done_.push_back(bundle);
        continue;
      }
      if (!refuse_damaged) continue;
      if (index.fault == PacketFault::Short && now_ - modified < kArrivalGraceSeconds) {
        say("arriving " + name + ": " + index.reason + "; left for its transport to finish");
        continue;
      }
      const std::string why =
          index.fault == PacketFault::Short ? "truncated: " + index.reason : index.reason;
      set_aside(name, why, move_aside(bundle, base::make_own_directory(dir_, kLeagueRefusedDir)));
    }
    sort_arrivals(files.packets);
    return std::move(files.packets);
  }

  // One packet at a time, each board's in sequence order: checked, then applied, kept waiting
  // for a gap, or set aside. The league log's staged packets are written out whenever they
  // pass kStageLimit, so memory stays about one packet's worth however many arrive.
  void apply_arrivals(std::vector<Listed>& arrivals) {
    static constexpr std::size_t kStageLimit = 8u << 20;
    for (auto& [board, entry] : state_.boards) entry.waiting_from = 0;
    std::set<int> seen;  // boards whose first good packet of this run was seen
    for (Listed& listed : arrivals) {
      const Arrival arrival = read_arrival(listed);
      if (!arrival.unreadable.empty()) {
        refuse(listed, arrival, arrival.unreadable);
        continue;
      }
      if (const auto found = false_roster_.find(arrival.name); found != false_roster_.end()) {
        refuse(listed, arrival, "carries a roster that is refused (" + found->second + ")");
        continue;
      }
      PacketCheck check =
          check_packet(arrival.bytes, config_.league, roster_, first_date_, latest_);
      if (check.fault == PacketFault::Short) {
        // A bundle is whole under its name: a short packet in it is damaged, not arriving.
        if (!listed.in_bundle && now_ - arrival.modified < kArrivalGraceSeconds) {
          say("arriving " + arrival.name + ": " + check.reason + "; left for its transport to " +
              "finish");
          continue;
        }
        refuse(listed, arrival, "truncated: " + check.reason);
        continue;
      }
      if (!check.packet) {
        refuse(listed, arrival, check.reason);
        continue;
      }
      const Packet& packet = *check.packet;
      if (listed.name.league != packet.league || listed.name.board != packet.board ||
          listed.name.sequence != packet.sequence) {
        refuse(listed, arrival,
               "its name does not match the packet inside (board " + std::to_string(packet.board) +
                   ", packet " + std::to_string(packet.sequence) + ")");
        continue;
      }
      const int board = packet.board;
      const uint32_t sequence = packet.sequence;
      if (board == config_.board) {
        say("ignored " + arrival.name + ": this board's own packet came back; removed");
        finished(listed);
        continue;
      }
      BoardState& entry = state_.boards[board];
      if (seen.insert(board).second && entry.last_sequence == 0) {
        start_late(board, sequence, arrivals, entry);
      }
      if (sequence <= entry.last_sequence) {
        say("duplicate " + arrival.name + ": board " + std::to_string(board) + "'s packet " +
            std::to_string(sequence) + " was applied before; removed");
        ++duplicates_;
        finished(listed);
      } else if (sequence == entry.last_sequence + 1) {
        const std::vector<int> onward = roster_.forward_to(config_.board, board);
        pass_on(onward, packet_file_name(packet.league, board, sequence), arrival.bytes);
        // A packet already in the league log (from a run that died before writing the state)
        // raised last_sequence when the state was loaded, so it is a duplicate above.
        log_->stage_packet(board, sequence, league_games(packet));
        // Bundles are held in memory until written: no more than the largest packet's size.
        if (log_->staged_size() > kStageLimit || to_bundle_bytes_ > kMaxPacketSize) commit_log();
        entry.last_sequence = sequence;
        entry.last_heard = now_;
        std::string line = "applied " + arrival.name + ": board " + std::to_string(board) +
                           "'s packet " + std::to_string(sequence) + ", " +
                           plural(packet.games.size(), "game", "games");
        if (!onward.empty()) line += "; passed on to board " + boards_text(onward);
        say(line);
        ++applied_;
        finished(listed);
      } else {
        if (entry.waiting_from == 0) entry.waiting_from = sequence;
        // Nothing of that board applied yet: a board that joined after the league started
        // and did not say so waits for packets that were never sent to it.
        const char* hint = entry.last_sequence == 0 && !joined_late(config_)
                               ? " (if this board joined the league after it started, give "
                                 "league.cfg a Joined line)"
                               : "";
        say("waiting " + arrival.name + ": board " + std::to_string(board) + "'s packet " +
            std::to_string(sequence) + " waits for its packet " +
            std::to_string(entry.last_sequence + 1) + hint);
        if (listed.in_bundle) keep_waiting(arrival, listed);
        ++waiting_;
      }
    }
  }

  // This board's last packet, named by an empty "NAME.last" in league.spool: a packet that
  // carried only a roster leaves no game in the league log, and a state rebuilt without it
  // would number the next packet as that one, which the other boards would take for the one
  // they have.
  void note_last_packet(const std::string& name) {
    const fs::path spool = base::make_own_directory(dir_, kLeagueSpoolDir);
    base::create_durably(spool / (name + std::string(kLastPacketMark)));
    std::error_code error;
    for (fs::directory_iterator it(spool, error), end; !error && it != end; it.increment(error)) {
      const std::string file = it->path().filename().string();
      if (file.ends_with(kLastPacketMark) && file != name + std::string(kLastPacketMark)) {
        base::remove_file(it->path());
      }
    }
  }

  // A board that joined the league late never receives the packets other boards sent before
  // the roster listed it: the first it receives of a board it has not heard from starts that
  // board's packets here. Not while a packet of that board with a lower number is still
  // arriving. A board in the league from its Start month waits for every board's packet 1.
  // (A lower packet that could not be read or was refused has been moved aside by now.)
  void start_late(int board, uint32_t first, const std::vector<Listed>& arrivals,
                  BoardState& entry) {
    if (first <= 1 || !joined_late(config_)) return;
    for (const Listed& arrival : arrivals) {
      if (arrival.name.board == board && arrival.name.sequence < first && !arrival.set_aside) {
        return;
      }
    }
    entry.last_sequence = first - 1;
    say("joined: board " + std::to_string(board) + "'s packet " + std::to_string(first) +
        " is the first this board receives (it joined the league after " +
        (first == 2 ? std::string("packet 1") : "packets 1 to " + std::to_string(first - 1)) + ")");
  }

  // The play log's league games that no packet of this board holds yet. While the play log
  // still begins with the records the state remembers (same count, same digest), only those
  // after them are new; otherwise (repaired, restored, rebuilt, or no state) the whole play log
  // is compared with every game of this board in the league log.
  std::vector<TPlayRecord> unsent_games() {
    // From the day this board joined: its games before it were dealt by its own value.
    PlayLogGames play = read_play_log_games(dir_, config_.joined, latest_, state_.own_log_records,
                                            state_.own_log_digest);
    const uint64_t from = play.prefix_matches ? state_.own_log_records : 0;
    if (!play.prefix_matches) {
      play = read_play_log_games(dir_, config_.joined, latest_, 0, std::nullopt);
      log_->scan_records_since(0, [&](const LeagueRecord& record) {
        if (record.game.board != config_.board) return;
        sent_.insert(own_game_key(record.game.name, record.game.date, record.game.score,
                                  record.game.last_frame));
      });
    }
    const std::size_t skipped = static_cast<std::size_t>(std::count_if(
        play.skipped.begin(), play.skipped.end(), [&](uint64_t at) { return at >= from; }));
    if (skipped > 0) {
      say("skipped " + plural(skipped, "play-log record", "play-log records") +
          " that cannot be games (see --verify)");
    }
    std::vector<TPlayRecord> games;
    for (auto& [at, game] : play.games) {
      if (at < from) continue;
      // A game is sent once, however often the play log holds it.
      if (sent_.insert(own_game_key(game.PlayerName, game.PlayDate, game.Score, game.LastFrame))
              .second) {
        games.push_back(std::move(game));
      }
    }
    state_.own_log_records = play.records;
    state_.own_log_digest = play.digest;
    return games;
  }

  void write_own_packet() {
    std::vector<TPlayRecord> games = unsent_games();
    const uint64_t end = state_.own_log_records;
    const bool send_roster = config_.board == 1 && roster_.serial > state_.roster_serial_sent;
    if (games.empty() && !send_roster) {
      say("no new games of this board: no packet written");
      return;
    }
    Packet packet;
    packet.league = config_.league;
    packet.board = config_.board;
    packet.sequence = state_.own_sequence + 1;
    packet.created = now_;
    packet.log_records = end;
    packet.games = std::move(games);
    if (send_roster) {
      packet.roster =
          base::read_start(base::open_file(dir_ / kRosterName, O_RDONLY, false), kMaxRosterSize);
      state_.roster_serial_sent = roster_.serial;
    }
    const std::vector<uint8_t> bytes = encode_packet(packet, *key_);
    const std::string name = packet_file_name(packet.league, packet.board, packet.sequence);
    base::replace_file(base::make_own_directory(dir_, kLeagueSpoolDir) / name, bytes);
    note_last_packet(name);
    enter_own_packet(packet, name, bytes);
    done_.push_back(spool_dir() / name);
    std::string line = "wrote " + name + ": this board's packet " +
                       std::to_string(packet.sequence) + ", " +
                       plural(packet.games.size(), "game", "games");
    if (send_roster) line += " and roster serial " + std::to_string(roster_.serial);
    const std::vector<int> links = roster_.links_of(config_.board);
    say(line + (links.empty() ? "; no other board in the roster to send it to"
                              : "; for board " + boards_text(links)));
  }

  void deliver() {
    for (int link : roster_.links_of(config_.board)) {
      for (std::string& line : sent_bundles_[link]) say(std::move(line));
      const std::string address = link_address(link);
      const fs::path sent =
          config_.bso_outbound.empty()
              ? fs::path()
              : base::make_own_directory(dir_, fs::path(kLeagueSentDir) / link_folder(link));
      std::vector<std::string> lines = deliver_queue(queue_dir(link), sent, link, address,
                                                     config_.outbound, config_.bso_outbound);
      for (std::string& line : lines) say(std::move(line));
    }
  }

  fs::path dir_;
  int64_t now_;
  engine::CalendarDate latest_;  // the last date a game can carry today (--verify's rule)
  LeagueConfig config_;
  engine::CalendarDate first_date_ = 0;
  std::optional<BoardKey> key_;
  Roster roster_;
  LeagueLogWriter* log_ = nullptr;
  LeagueState state_;
  std::set<OwnGameKey> sent_;  // this board's games in its packets (the league log, the spool)
  std::map<std::string, std::string> false_roster_;  // packet name: why its roster is refused
  std::vector<fs::path> done_;  // removed once the state that covers them is written
  // Packets passed on in bundles, held until they are written out (before each commit of the
  // league log), and for each link the ones it is owed, in the order they were applied.
  std::vector<std::vector<uint8_t>> to_bundle_;
  std::size_t to_bundle_bytes_ = 0;
  std::map<int, std::vector<std::size_t>> bundle_for_;
  std::map<int, std::vector<std::string>> sent_bundles_;  // said with the link's deliveries
  bool wrote_into_box_ = false;                           // a bundle went straight into a file box
  bool kept_in_inbound_ = false;  // packets of a bundle were left in Inbound to wait
  ExchangeReport report_;
  std::size_t applied_ = 0, duplicates_ = 0, waiting_ = 0, refused_ = 0;
};

std::string time_text(int64_t when) {
  if (when == 0) return "never";
  const std::time_t t = static_cast<std::time_t>(when);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
  return text;
}

}  // namespace

ExchangeReport run_league_exchange(const fs::path& data_dir, int64_t now) {
  return Exchange(data_dir, now).run();
}

std::vector<std::string> league_status(const fs::path& data_dir, int64_t now) {
  (void)now;
  LeagueConfigResult config = read_league_config(data_dir);
  if (!config.error.empty()) throw std::runtime_error(config.error);
  if (!config.config) {
    throw std::runtime_error(std::string("no ") + kLeagueConfigName +
                             " in the data directory: this board is in no league");
  }
  RosterParse parse = load_roster(data_dir);
  if (!parse.roster) throw std::runtime_error(parse.error);
  const LeagueStateRead read = read_league_state(data_dir);
  const LeagueState state = read.state.value_or(LeagueState{});
  std::vector<std::string> lines;
  lines.push_back("League " + std::to_string(config.config->league) + ", roster serial " +
                  std::to_string(parse.roster->serial) + ", this board " +
                  std::to_string(config.config->board));
  if (!read.damage.empty()) {
    lines.push_back(std::string(kLeagueStateName) + " is damaged (" + read.damage +
                    "); the next --league-exchange rebuilds it");
  }
  for (const RosterEntry& board : parse.roster->boards) {
    std::string line = "board " + std::to_string(board.number) + " (" + board.name + "): ";
    if (board.number == config.config->board) {
      line += "this board, last packet sent " + std::to_string(state.own_sequence);
    } else {
      const auto found = state.boards.find(board.number);
      const BoardState entry = found == state.boards.end() ? BoardState{} : found->second;
      line += "last packet " + std::to_string(entry.last_sequence) + ", heard from " +
              time_text(entry.last_heard);
      if (entry.waiting_from != 0) {
        line += ", gap: waiting for packet " + std::to_string(entry.last_sequence + 1) +
                " (packet " + std::to_string(entry.waiting_from) + " is here)";
      } else {
        line += ", no gap";
      }
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace records
