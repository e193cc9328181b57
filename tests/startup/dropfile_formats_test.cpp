// The drop-file layouts read from literal fixtures, in every line-ending and padding variant
// boards produce, and the traps of the formats: handles that are no socket, "unlimited" times,
// names in capitals, files under the wrong name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/dropfile.h"

namespace {

using door::DropData;
using door::DropFileError;
using door::DropFormat;
using door::Encoding;
using door::parse_drop_text;

// Every line gets the ending, the last one too, so {"a", "b"} with "\n" gives "a\nb\n". A test
// that wants an unfinished last line has to cut the ending off itself.
std::string join(const std::vector<std::string>& lines, const std::string& eol) {
  std::string text;
  for (const std::string& line : lines) text += line + eol;
  return text;
}

const std::vector<std::string> kDoor32 = {
    "2", "7", "115200", "Synchronet 3.20", "42", "John Q Public", "Johnny", "90", "45", "1", "3",
};

// DOOR.SYS, 31-line form; lines 14, 23 and 24 are blank as many boards leave them.
const std::vector<std::string> kDoorSys31 = {
    "COM1:",
    "115200",
    "8",
    "2",
    "115200",
    "Y",
    "N",
    "N",
    "N",
    "JOHN DOE",
    "Springfield, IL",
    "555-1234",
    "555-5678",
    "",
    "100",
    "12",
    "09-12-25",
    "2700",
    "45",
    "GR",
    "25",
    "N",
    "",
    "",
    "12-31-99",
    "42",
    "Z",
    "0",
    "0",
    "0",
    "9999",
};

std::vector<std::string> door_sys_52() {
  std::vector<std::string> lines = kDoorSys31;
  const std::vector<std::string> tail = {
      "01-01-80", "/bbs/data", "/bbs/gen", "Sysop Sam", "Johnny",      "none",  "Y",
      "N",        "Y",         "7",        "0",         "09-01-25",    "12:34", "11:00",
      "100",      "0",         "0",        "0",         "Plays a lot", "3",     "1",
  };
  lines.insert(lines.end(), tail.begin(), tail.end());
  return lines;
}

const std::vector<std::string> kDorinfo = {
    "My BBS", "SAM", "SYSOP", "COM1", "38400 BAUD,N,8,1", "0", "JOHN", "DOE", "Springfield",
    "1",      "100", "45",    "-1",
};

const std::vector<std::string> kDoorDrop = {
    "; written by the board",
    "[COMM]",
    "COMM_TYPE=socket",
    "COMM_HANDLE=5",
    "COMM_CHARSET=UTF-8",
    "[USER]",
    "USER_ALIAS=Johnny",
    "USER_NAME=John Doe",
    "",
    "[SYS]",
    "SYS_NODE_NUM=4",
    "TIME_LEFT=2700",
};

// A parse error is recorded without ending the test, so the remaining rows of a table still run.
// The caller then gets a default DropData, and its own comparisons may add further failures after
// the real one.
DropData parse_ok(const std::string& name, const std::string& text) {
  const auto result = parse_drop_text(name, text);
  if (const auto* error = std::get_if<DropFileError>(&result)) {
    ADD_FAILURE() << "unexpected error: " << error->describe();
    return {};
  }
  return std::get<DropData>(result);
}

// The rows fill this by position, so the order of the fields matters. The character set is left
// out; the connection test checks it.
struct Expected {
  DropFormat format;
  std::string alias;
  std::string real_name;
  int node;
  int64_t time_left_seconds;
  int comm_type;
  int comm_handle;
};

void expect_data(const DropData& data, const Expected& e) {
  EXPECT_EQ(data.format, e.format);
  EXPECT_EQ(data.alias, e.alias);
  EXPECT_EQ(data.real_name, e.real_name);
  EXPECT_EQ(data.node, e.node);
  EXPECT_EQ(data.time_left_seconds, e.time_left_seconds);
  EXPECT_EQ(data.comm_type, e.comm_type);
  EXPECT_EQ(data.comm_handle, e.comm_handle);
}

struct FormatCase {
  const char* name;
  std::vector<std::string> lines;
  Expected expected;
};

// A variant is built as head, then the lines with suffix and ending, then tail. The default for
// `head` lets the rows that need none leave it out.
struct Variant {
  const char* label;
  std::string eol;
  std::string line_suffix;  // appended to every line
  std::string tail;         // appended after the last line
  std::string head = "";    // written before the first line
};

TEST(DropFileFormats, EachFormatInEveryLineEndingAndPadding) {
  // A handle of -1 is expected where the format carries no handle, as in DOOR.SYS and DORINFO. The
  // same INI text is listed under two names because the name alone tells DoorDropIni from
  // BbsDevDrp. Times given in minutes are written as 45 * 60, those in seconds as 2700, which is
  // the same value.
  const FormatCase formats[] = {
      {"door32.sys", kDoor32, {DropFormat::Door32, "Johnny", "John Q Public", 3, 45 * 60, 2, 7}},
      {"DOOR.SYS", kDoorSys31, {DropFormat::DoorSys, "JOHN DOE", "JOHN DOE", 2, 2700, 1, -1}},
      {"door.sys", door_sys_52(), {DropFormat::DoorSys, "Johnny", "JOHN DOE", 2, 2700, 1, -1}},
      {"DORINFO1.DEF", kDorinfo, {DropFormat::Dorinfo, "JOHN DOE", "JOHN DOE", 1, 45 * 60, 1, -1}},
      {"doordrop.ini", kDoorDrop, {DropFormat::DoorDropIni, "Johnny", "John Doe", 4, 2700, 2, 5}},
      {"bbsdev.drp", kDoorDrop, {DropFormat::BbsDevDrp, "Johnny", "John Doe", 4, 2700, 2, 5}},
  };
  const Variant variants[] = {
      {"CR LF", "\r\n", "", ""},
      {"LF", "\n", "", ""},
      {"Ctrl-Z", "\r\n", "", "\x1a\x1a\x1a garbage after the end\r\n"},
      {"trailing blanks", "\r\n", "   \t ", ""},
      {"extra lines", "\n", "", "EXTRA_ONE=1\nEXTRA_TWO=2\n\n\n"},
      {"blank lines at the end", "\r\n", "", "\r\n\r\n   \r\n"},
      {"no line end after the last line", "\n", "", ""},
      {"UTF-8 byte-order mark", "\r\n", "", "", "\xef\xbb\xbf"},
  };
  for (const FormatCase& f : formats) {
    for (const Variant& v : variants) {
      SCOPED_TRACE(std::string(f.name) + ", " + v.label);
      std::vector<std::string> lines = f.lines;
      // The suffix goes on blank lines as well, so an empty field becomes a field of blanks and a
      // number such as "7" is followed by blanks and a tab.
      for (std::string& line : lines) line += v.line_suffix;
      // The byte-order mark has to come directly before the first field, so for door32.sys the
      // parser meets it glued to the "2" of the connection type.
      std::string text = v.head + join(lines, v.eol) + v.tail;
      // One character is the whole ending here because this variant uses "\n"; with "\r\n" a lone
      // "\r" would remain. The step hangs on the label's text, so a renamed label must be changed
      // here too.
      if (std::string(v.label) == "no line end after the last line") text.pop_back();
      expect_data(parse_ok(f.name, text), f.expected);
    }
  }
}

// Both parts are trimmed and joined with one blank, and an empty last name leaves no blank behind:
// "  Johnny  " and "  B.  " give "Johnny B.", while "Johnny" and "" give "Johnny".
TEST(DropFileFormats, DorinfoJoinsFirstAndLastName) {
  struct Case {
    std::string first, last, expected;
  } cases[] = {
      {"JOHN", "DOE", "JOHN DOE"},
      {"Johnny", "", "Johnny"},
      {"  Johnny  ", "  B.  ", "Johnny B."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + "|" + c.last);
    std::vector<std::string> lines = kDorinfo;
    lines[6] = c.first;
    lines[7] = c.last;
    const DropData data = parse_ok("dorinfo1.def", join(lines, "\r\n"));
    // The format has a single name, so alias and real name must both receive it.
    EXPECT_EQ(data.alias, c.expected);
    EXPECT_EQ(data.real_name, c.expected);
  }
}

// All digits before the extension count, so dorinfo12.def is node 12 and not 1 or 2. With no
// digit, or a letter in its place, the node is 1.
TEST(DropFileFormats, DorinfoNodeComesFromTheFileName) {
  const std::pair<const char*, int> cases[] = {
      {"dorinfo1.def", 1}, {"DORINFO3.DEF", 3}, {"dorinfo12.def", 12},
      {"DORINFO.DEF", 1},  {"dorinfoA.def", 1}, {"/bbs/node7/dorinfo7.def", 7},
  };
  for (const auto& [name, node] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(parse_ok(name, join(kDorinfo, "\n")).node, node);
  }
}

// Time left comes as minutes or seconds and as "unlimited" values of any size; it is clamped to
// one minute .. 24 hours before anything adds to it.
TEST(DropFileFormats, TimeLeftIsClampedFromEveryFormat) {
  struct Case {
    const char* file;
    std::vector<std::string> lines;
    int line;  // 1-based line that gets `value`
    const char* value;
    int64_t expected;
  } cases[] = {
      {"door32.sys", kDoor32, 9, "32767", 24 * 3600},
      {"door32.sys", kDoor32, 9, "99999999999999999999999999", 24 * 3600},
      {"door32.sys", kDoor32, 9, "1440", 24 * 3600},
      {"door32.sys", kDoor32, 9, "1", 60},
      {"door32.sys", kDoor32, 9, "0", 60},
      {"door32.sys", kDoor32, 9, "-5", 60},
      {"door32.sys", kDoor32, 9, "-99999999999999999999999", 60},
      {"dorinfo1.def", kDorinfo, 12, "15360", 24 * 3600},
      {"door.sys", kDoorSys31, 18, "1965600", 24 * 3600},
      {"door.sys", kDoorSys31, 18, "90", 90},
      {"door.sys", kDoorSys31, 18, "30", 60},
      // Seconds unreadable: the minutes of line 19 (45) stand in.
      {"door.sys", kDoorSys31, 18, "n/a", 45 * 60},
      {"doordrop.ini", kDoorDrop, 12, "TIME_LEFT=32767000", 24 * 3600},
      {"doordrop.ini", kDoorDrop, 12, "TIME_LEFT=61", 61},
      {"doordrop.ini", kDoorDrop, 12, "; no time given", 60 * 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " line " + std::to_string(c.line) + " = " + c.value);
    std::vector<std::string> lines = c.lines;
    lines[c.line - 1] = c.value;
    EXPECT_EQ(parse_ok(c.file, join(lines, "\r\n")).time_left_seconds, c.expected);
  }
}

// The types are 0 for local, 1 for standard input and output and 2 for a socket. COM0, with or
// without its colon, means local and another COM port means type 1. The handle is reported even
// when the type makes no use of it, as in the rows with type 0 and handle 7. Character set names
// match in any letter case and within quotes, and an unknown one such as ISO-8859-1 leaves the
// field empty without an error.
TEST(DropFileFormats, ConnectionAndCharsetAsTheBoardStatesThem) {
  struct Case {
    const char* file;
    std::vector<std::string> lines;
    int line;
    const char* value;
    int comm_type;
    int comm_handle;
    std::optional<Encoding> charset;
  } cases[] = {
      // Type 2 with handle -1 or 0 is no socket; the parser keeps the values, the door refuses.
      {"door32.sys", kDoor32, 2, "-1", 2, -1, std::nullopt},
      {"door32.sys", kDoor32, 2, "0", 2, 0, std::nullopt},
      {"door32.sys", kDoor32, 1, "0", 0, 7, std::nullopt},
      {"door32.sys", kDoor32, 1, "1", 1, 7, std::nullopt},
      {"door.sys", kDoorSys31, 1, "COM0:", 0, -1, std::nullopt},
      {"door.sys", kDoorSys31, 1, "COM0", 0, -1, std::nullopt},
      {"door.sys", kDoorSys31, 1, "COM2", 1, -1, std::nullopt},
      {"dorinfo1.def", kDorinfo, 4, "COM0", 0, -1, std::nullopt},
      {"dorinfo1.def", kDorinfo, 4, "0", 0, -1, std::nullopt},
      {"doordrop.ini", kDoorDrop, 3, "COMM_TYPE=local", 0, 5, Encoding::Utf8},
      {"doordrop.ini", kDoorDrop, 3, "COMM_TYPE=STDIO", 1, 5, Encoding::Utf8},
      {"doordrop.ini", kDoorDrop, 3, "comm_type = Telnet", 2, 5, Encoding::Utf8},
      {"doordrop.ini", kDoorDrop, 5, "COMM_CHARSET=CP437", 2, 5, Encoding::Cp437},
      {"doordrop.ini", kDoorDrop, 5, "COMM_CHARSET=\"ibm437\"", 2, 5, Encoding::Cp437},
      {"doordrop.ini", kDoorDrop, 5, "COMM_CHARSET=utf8", 2, 5, Encoding::Utf8},
      {"doordrop.ini", kDoorDrop, 5, "COMM_CHARSET=ISO-8859-1", 2, 5, std::nullopt},
      {"bbsdev.drp", kDoorDrop, 4, "COMM_HANDLE=-1", 2, -1, Encoding::Utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " line " + std::to_string(c.line) + " = " + c.value);
    std::vector<std::string> lines = c.lines;
    lines[c.line - 1] = c.value;
    const DropData data = parse_ok(c.file, join(lines, "\n"));
    EXPECT_EQ(data.comm_type, c.comm_type);
    EXPECT_EQ(data.comm_handle, c.comm_handle);
    EXPECT_EQ(data.charset, c.charset);
  }
}

TEST(DropFileFormats, IniKeysInsideSectionsAndWithoutThem) {
  // The draft's keys may stand plainly or under a section named by their prefix.
  const std::string flat = "USER_ALIAS=Zed\nSYS_NODE_NUM=9\nCOMM_TYPE=socket\nCOMM_HANDLE=11\n";
  // The section name supplies the missing prefix, so `type` under [Comm] is read as COMM_TYPE and
  // `node_num` under [sys] as SYS_NODE_NUM. Letter case, quotes and blanks around the equals sign
  // make no difference.
  const std::string sectioned =
      "[user]\nALIAS = \"Zed\"\n[sys]\nnode_num=9\n[Comm]\ntype=socket\nhandle=11\n";
  for (const std::string& text : {flat, sectioned}) {
    SCOPED_TRACE(text);
    const DropData data = parse_ok("doordrop.ini", text);
    EXPECT_EQ(data.alias, "Zed");
    // A missing real name stays empty here; it is not filled from the alias, unlike in the formats
    // that carry one name for both.
    EXPECT_EQ(data.real_name, "");
    EXPECT_EQ(data.node, 9);
    EXPECT_EQ(data.comm_type, 2);
    EXPECT_EQ(data.comm_handle, 11);
  }
  // USER_REALNAME is accepted as a second spelling of USER_NAME, and a text without any alias
  // still parses.
  EXPECT_EQ(parse_ok("doordrop.ini", "USER_REALNAME=Only Real\n").real_name, "Only Real");
}

// Names are kept as the board wrote them: capitals stay capitals.
TEST(DropFileFormats, NamesKeepTheirLetterCase) {
  std::vector<std::string> lines = kDoor32;
  lines[5] = "JOHN Q. PUBLIC";
  lines[6] = "JoHnNy";
  const DropData data = parse_ok("door32.sys", join(lines, "\n"));
  EXPECT_EQ(data.real_name, "JOHN Q. PUBLIC");
  EXPECT_EQ(data.alias, "JoHnNy");
}

// The first line-based rows swap the two names, so a parser that trusted the name would read the
// fields from the wrong lines. The others use names that belong to no format, and INI text under
// such a name counts as DoorDropIni.
TEST(DropFileFormats, ContentDecidesWhenTheNameDoesNotFit) {
  struct Case {
    const char* file;
    std::vector<std::string> lines;
    DropFormat expected;
  } cases[] = {
      {"door.sys", kDoor32, DropFormat::Door32},
      {"door32.sys", kDoorSys31, DropFormat::DoorSys},
      {"INFO.BBS", kDoorSys31, DropFormat::DoorSys},
      {"info.txt", kDoor32, DropFormat::Door32},
      {"callinfo.bbs", kDorinfo, DropFormat::Dorinfo},
      {"node.drop", kDoorDrop, DropFormat::DoorDropIni},
      {"DROPFILE.INI", kDoorDrop, DropFormat::DoorDropIni},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(parse_ok(c.file, join(c.lines, "\r\n")).format, c.expected);
  }
  // A board whose name starts with "COM" is still a DORINFO file, not a DOOR.SYS.
  std::vector<std::string> commodore = kDorinfo;
  // DOOR.SYS starts with a port such as "COM1:", so a test for the three letters alone would take
  // this board name for one.
  commodore[0] = "COMMODORE CORNER";
  EXPECT_EQ(parse_ok("dorinfo1.def", join(commodore, "\r\n")).format, DropFormat::Dorinfo);
}

}  // namespace
