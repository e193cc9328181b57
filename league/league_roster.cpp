#include "league/league_roster.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>

#include "base/file_io.h"
#include "base/text.h"
#include "records/dailyplay.h"

namespace records {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSignatureKeyword = "Signature ";

std::vector<std::string_view> split_words(std::string_view line, std::size_t most) {
  std::vector<std::string_view> words;
  while (!line.empty() && words.size() + 1 < most) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return words;
    line.remove_prefix(start);
    const std::size_t end = line.find_first_of(" \t");
    words.push_back(line.substr(0, end));
    line = end == std::string_view::npos ? std::string_view{} : line.substr(end);
  }
  const std::size_t start = line.find_first_not_of(" \t");
  if (start != std::string_view::npos) {
    std::string_view rest = line.substr(start);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    words.push_back(rest);
  }
  return words;
}

std::optional<long long> number_of(std::string_view word) {
  long long value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc{} || end != word.data() + word.size() || word.size() > 10) {
    return std::nullopt;
  }
  return value;
}

bool is_name_char(unsigned char c) { return c >= 0x20 && c != 0x7F; }

// A word of the input as an error message quotes it: at most 24 characters, control bytes as
// '?', so a line of any bytes gives a short message that is safe to print.
std::string shown(std::string_view word) {
  std::string text(word.substr(0, 24));
  for (char& c : text) {
    if (!is_name_char(static_cast<unsigned char>(c))) c = '?';
  }
  return word.size() > 24 ? text + "..." : text;
}

// Every board reaches board 1 by following uplinks (no loop, no missing board).
std::optional<int> unrooted_board(const Roster& roster) {
  for (const RosterEntry& entry : roster.boards) {
    int at = entry.number;
    for (std::size_t steps = 0; at != 1; ++steps) {
      const RosterEntry* next = roster.find(at);
      if (next == nullptr || steps > roster.boards.size()) return entry.number;
      at = next->uplink;
    }
  }
  return std::nullopt;
}

// Lines of the hand-written or the signed form; signed requires the League and Serial lines.
RosterParse parse_lines(std::string_view text, int league, std::string_view file_name,
                        bool signed_form) {
  Roster roster;
  roster.league = league;
  bool saw_league = false;
  bool saw_serial = false;
  std::map<int, RosterEntry> boards;
  int line_number = 0;
  auto fail = [&](const std::string& why) {
    return RosterParse{
        std::nullopt, std::string(file_name) + " line " + std::to_string(line_number) + ": " + why};
  };
  for (std::string_view line : base::split_lines(text)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> words = split_words(line, 6);
    if (words.empty() || words[0].front() == '#') continue;
    if (base::equal_ignoring_case(words[0], "League") && words.size() == 2) {
      const auto value = number_of(words[1]);
      if (!value || (league != 0 && *value != league) || *value < 1 || *value > 999) {
        return fail("League " + shown(words[1]) + " is not this league (" + std::to_string(league) +
                    ")");
      }
      roster.league = static_cast<int>(*value);
      saw_league = true;
    } else if (base::equal_ignoring_case(words[0], "Serial") && words.size() == 2) {
      const auto value = number_of(words[1]);
      if (!value || *value < 1 || *value > 0xFFFFFFFFll) return fail("Serial must be 1 or more");
      roster.serial = static_cast<uint32_t>(*value);
      saw_serial = true;
    } else if (base::equal_ignoring_case(words[0], "Node")) {
      if (words.size() != 6) return fail("expected Node NUMBER ADDRESS UPLINK KEY NAME");
      RosterEntry entry;
      const auto number = number_of(words[1]);
      if (!number || *number < 1 || *number > kMaxBoard) return fail("board numbers are 1-999");
      entry.number = static_cast<int>(*number);
      if (boards.count(entry.number) != 0) {
        return fail("board " + std::to_string(entry.number) + " is listed twice");
      }
      if (!parse_ftn_address(words[2])) {
        return fail("\"" + shown(words[2]) + "\" is not an address Z:N/F or Z:N/F.P");
      }
      entry.address = std::string(words[2]);
      const auto uplink = number_of(words[3]);
      if (!uplink || *uplink < 0 || *uplink > kMaxBoard || (*uplink == 0) != (entry.number == 1) ||
          *uplink == entry.number) {
        return fail("the uplink of board 1 is 0, and of every other board another board's number");
      }
      entry.uplink = static_cast<int>(*uplink);
      const std::optional<PublicKey> key = key_from_hex(words[4]);
      if (!key) return fail("the key must be 64 hexadecimal digits");
      entry.public_key = *key;
      // A key listed for two boards would let either sign as the other.
      for (const auto& [other, listed] : boards) {
        if (listed.public_key == entry.public_key) {
          return fail("board " + std::to_string(entry.number) + " has the key of board " +
                      std::to_string(other) + " (every board signs with a key of its own)");
        }
      }
      const std::string_view name = words[5];
      if (name.size() > 40 || !std::all_of(name.begin(), name.end(), [](char c) {
            return is_name_char(static_cast<unsigned char>(c));
          })) {
        return fail("a board name is 1 to 40 characters without control characters");
      }
      entry.name = std::string(name);
      boards[entry.number] = entry;
    } else {
      return fail("unknown line \"" + shown(words[0]) + "\"");
    }
  }
  auto fail_file = [&](const std::string& why) {
    return RosterParse{std::nullopt, std::string(file_name) + ": " + why};
  };
  if (signed_form && (!saw_league || !saw_serial)) return fail_file("no League or no Serial line");
  if (roster.league == 0) return fail_file("no League line");
  for (auto& [number, entry] : boards) roster.boards.push_back(entry);
  if (roster.find(1) == nullptr) return fail_file("board 1, the coordinator, is not listed");
  if (const std::optional<int> lost = unrooted_board(roster)) {
    return fail_file("board " + std::to_string(*lost) + "'s uplinks never lead to board 1");
  }
  return RosterParse{std::move(roster), ""};
}

}  // namespace

const RosterEntry* Roster::find(int number) const {
  const auto at =
      std::lower_bound(boards.begin(), boards.end(), number,
                       [](const RosterEntry& entry, int wanted) { return entry.number < wanted; });
  return at != boards.end() && at->number == number ? &*at : nullptr;
}

std::vector<int> Roster::links_of(int number) const {
  std::vector<int> links;
  const RosterEntry* self = find(number);
  if (self == nullptr) return links;
  if (self->uplink != 0) links.push_back(self->uplink);
  for (const RosterEntry& entry : boards) {
    if (entry.uplink == number) links.push_back(entry.number);
  }
  std::sort(links.begin(), links.end());
  return links;
}

std::vector<int> Roster::forward_to(int at, int source) const {
  // The link on the way back is the one whose side of the tree holds source: source's chain of
  // uplinks passes through a downlink of `at`, or, when it does not, source lies up the uplink.
  int back = find(at) != nullptr ? find(at)->uplink : 0;
  for (int walk = source, steps = 0; walk != 0 && steps <= static_cast<int>(boards.size());
       ++steps) {
    const RosterEntry* entry = find(walk);
    if (entry == nullptr) break;
    if (entry->uplink == at) {
      back = walk;
      break;
    }
    if (walk == at) {
      back = -1;  // a packet of at's own: it goes to every link
      break;
    }
    walk = entry->uplink;
  }
  std::vector<int> out;
  for (int link : links_of(at)) {
    if (link != back) out.push_back(link);
  }
  return out;
}

RosterParse parse_roster_lines(std::string_view text, int league, std::string_view file_name) {
  return parse_lines(text, league, file_name, false);
}

std::string signed_roster_text(const Roster& roster, const BoardKey& coordinator) {
  std::string text =
      "# Pinvale league roster, signed by the league's coordinator. Do not edit: any change\n"
      "# breaks the signature. Made by pinvale --league-sign-roster.\n";
  text += "League " + std::to_string(roster.league) + "\n";
  text += "Serial " + std::to_string(roster.serial) + "\n";
  for (const RosterEntry& entry : roster.boards) {
    PublicKey key{};
    std::copy(entry.public_key.begin(), entry.public_key.end(), key.begin());
    text += "Node " + std::to_string(entry.number) + " " + entry.address + " " +
            std::to_string(entry.uplink) + " " + key_to_hex(key) + " " + entry.name + "\n";
  }
  const Signature signature =
      coordinator.sign(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  text += std::string(kSignatureKeyword) + signature_to_hex(signature) + "\n";
  return text;
}

RosterParse verify_roster_text(std::string_view text, const PublicKey& coordinator) {
  const std::size_t at = text.rfind(std::string("\n") + std::string(kSignatureKeyword));
  if (at == std::string_view::npos) {
    return {std::nullopt, std::string(kRosterName) + ": not signed (no Signature line)"};
  }
  const std::string_view message = text.substr(0, at + 1);
  std::string_view hex = text.substr(at + 1 + kSignatureKeyword.size());
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.remove_suffix(1);
  const std::optional<Signature> signature = signature_from_hex(hex);
  if (!signature) {
    return {std::nullopt, std::string(kRosterName) + ": the Signature line is damaged"};
  }
  if (!verify_signature(coordinator,
                        std::span(reinterpret_cast<const uint8_t*>(message.data()), message.size()),
                        *signature)) {
    return {std::nullopt,
            std::string(kRosterName) + ": not signed by the recorded coordinator key"};
  }
  return parse_lines(message, 0, kRosterName, true);
}

RosterParse load_roster(const fs::path& data_dir) {
  std::optional<PublicKey> coordinator;
  try {
    coordinator = read_coordinator_key(data_dir);
  } catch (const KeyError& e) {
    return {std::nullopt, e.what()};
  }
  if (!coordinator) {
    return {std::nullopt, std::string("no coordinator key recorded (") + kCoordinatorKeyName +
                              "): record it with --league-coordinator-key"};
  }
  const base::FileHandle file = base::open_file(data_dir / kRosterName, O_RDONLY, true);
  if (!file.is_open()) return {std::nullopt, std::string("no roster (") + kRosterName + ") yet"};
  const uint64_t size = base::file_size(file);
  if (size > kMaxRosterSize) return {std::nullopt, std::string(kRosterName) + ": too large"};
  return verify_roster_text(base::read_start(file, static_cast<std::size_t>(size)), *coordinator);
}

std::vector<RosterEntry> read_roster(const fs::path& data_dir) {
  try {
    RosterParse parse = load_roster(data_dir);
    if (parse.roster) return std::move(parse.roster->boards);
  } catch (const base::IoError&) {
  }
  return {};
}

void install_roster(const fs::path& data_dir, std::string_view text) {
  base::replace_file(data_dir / kRosterName, text);
}

}  // namespace records
