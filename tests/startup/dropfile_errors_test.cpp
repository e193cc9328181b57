// Malformed drop files give one message naming the file and the line; names are cleaned of
// control bytes; no input of any shape crashes the parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/dropfile.h"

namespace {

using door::clean_name;
using door::DropData;
using door::DropFileError;
using door::parse_drop_text;

// The last line gets its CR LF too, so a list cut by first() is a file with whole lines missing,
// not one that stops inside a line.
std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> with(std::vector<std::string> lines, int line, std::string value) {
  if (static_cast<int>(lines.size()) < line) lines.resize(static_cast<std::size_t>(line));
  lines[static_cast<std::size_t>(line - 1)] = std::move(value);
  return lines;
}

// Cutting to count lines makes count + 1 the line reported missing. A count above the size would
// add empty lines instead.
std::vector<std::string> first(std::vector<std::string> lines, std::size_t count) {
  lines.resize(count);
  return lines;
}

const std::vector<std::string> kDoor32 = {
    "2", "7", "115200", "Mystic 1.12", "42", "John Q Public", "Johnny", "90", "45", "1", "3",
};

std::vector<std::string> door_sys() {
  std::vector<std::string> lines(31, "0");
  lines[0] = "COM1:";
  lines[3] = "2";
  lines[9] = "JOHN DOE";
  lines[17] = "2700";
  lines[18] = "45";
  return lines;
}

const std::vector<std::string> kDorinfo = {
    "My BBS", "SAM", "SYSOP", "COM1", "38400 BAUD,N,8,1", "0", "JOHN", "DOE", "Springfield",
    "1",      "100", "45",    "-1",
};

// The file name decides how the text is read, whatever its folder or letter case, and the message
// repeats it as given.
struct ErrorCase {
  std::string file;
  std::string text;
  std::string expected;  // DropFileError::describe()
};

TEST(DropFileErrors, NameTheFileAndTheLine) {
  const ErrorCase cases[] = {
      {"door32.sys", join(first(kDoor32, 6)), "door32.sys, line 7: the alias line is missing"},
      {"door32.sys", join(first(kDoor32, 10)),
       "door32.sys, line 11: the node number line is missing"},
      {"door32.sys", join(with(kDoor32, 1, "x")),
       "door32.sys, line 1: the comm type \"x\" is not a number"},
      {"door32.sys", join(with(kDoor32, 1, "7")),
       "door32.sys, line 1: comm type 7 is not 0 (local), 1 (serial) or 2 (telnet)"},
      {"door32.sys", join(with(kDoor32, 2, "socket")),
       "door32.sys, line 2: the comm handle \"socket\" is not a number"},
      {"door32.sys", join(with(kDoor32, 2, "99999999999")),
       "door32.sys, line 2: comm handle 99999999999 is out of range"},
      {"door32.sys", join(with(kDoor32, 9, "lots")),
       "door32.sys, line 9: the time left \"lots\" is not a number"},
      {"door32.sys", join(with(kDoor32, 11, "0")),
       "door32.sys, line 11: node 0 is not within 1 to 9999"},
      {"door32.sys", join(with(kDoor32, 11, "10000")),
       "door32.sys, line 11: node 10000 is not within 1 to 9999"},
      {"door32.sys", join(with(with(kDoor32, 6, ""), 7, "\x1b\x1b  ")),
       "door32.sys, line 7: the alias and the real name are both empty"},
      {"door32.sys", join(with(kDoor32, 7, std::string("Joh\0nny", 7))),
       "door32.sys, line 7: the alias line holds binary data (a NUL byte)"},
      {"/bbs/node3/DOOR.SYS", join(first(door_sys(), 17)),
       "/bbs/node3/DOOR.SYS, line 18: the time left (seconds) line is missing"},
      {"door.sys", join(first(door_sys(), 3)), "door.sys, line 4: the node number line is missing"},
      {"door.sys", join(with(door_sys(), 4, "two")),
       "door.sys, line 4: the node number \"two\" is not a number"},
      {"door.sys", join(with(with(door_sys(), 18, "x"), 19, "y")),
       "door.sys, line 18: the time left \"x\" is not a number"},
      {"door.sys", join(first(with(door_sys(), 18, "x"), 18)),
       "door.sys, line 18: the time left \"x\" is not a number"},
      {"door.sys", join(with(door_sys(), 10, "")), "door.sys, line 10: the user name is empty"},
      {"dorinfo1.def", join(first(kDorinfo, 11)),
       "dorinfo1.def, line 12: the time left line is missing"},
      {"dorinfo1.def", join(with(with(kDorinfo, 7, ""), 8, "")),
       "dorinfo1.def, line 7: the caller's name is empty"},
      {"dorinfo1.def", join(with(kDorinfo, 12, "forever")),
       "dorinfo1.def, line 12: the time left \"forever\" is not a number"},
      {"doordrop.ini", "[COMM\nUSER_ALIAS=x\n",
       "doordrop.ini, line 1: the section header has no closing \"]\""},
      {"doordrop.ini", "USER_ALIAS=x\njust some words\n",
       "doordrop.ini, line 2: expected KEY=value"},
      {"doordrop.ini", "USER_ALIAS=x\n = 5\n",
       "doordrop.ini, line 2: the key before \"=\" is empty"},
      {"doordrop.ini", "USER_ALIAS=x\nCOMM_TYPE=pigeon\n",
       "doordrop.ini, line 2: COMM_TYPE \"pigeon\" is not local, stdio, serial, socket, telnet "
       "or rlogin"},
      {"doordrop.ini", "USER_ALIAS=x\n\nSYS_NODE_NUM=one\n",
       "doordrop.ini, line 3: SYS_NODE_NUM \"one\" is not a number"},
      {"doordrop.ini", "USER_ALIAS=x\nSYS_NODE_NUM=0\n",
       "doordrop.ini, line 2: node 0 is not within 1 to 9999"},
      {"doordrop.ini", "USER_ALIAS=x\nTIME_LEFT=soon\n",
       "doordrop.ini, line 2: TIME_LEFT \"soon\" is not a number"},
      {"doordrop.ini", "USER_ALIAS=x\nCOMM_HANDLE=\"-\"\n",
       "doordrop.ini, line 2: COMM_HANDLE \"-\" is not a number"},
      {"bbsdev.drp", "COMM_TYPE=stdio\n", "bbsdev.drp: no user name (USER_ALIAS or USER_NAME)"},
      {"doordrop.ini", "USER_ALIAS=\x1b\n",
       "doordrop.ini, line 1: no user name (USER_ALIAS or "
       "USER_NAME)"},
      {"door32.sys", "", "door32.sys: the file is empty"},
      {"door32.sys", "\x1a" + join(kDoor32), "door32.sys: the file is empty"},
      {"door.sys", "\r\n\r\n  \r\n", "door.sys: the file is empty"},
      {"door32.sys", std::string(door::kMaxDropFileBytes + 1, '1'),
       "door32.sys: the file is larger than 64 KiB; it is not a drop file"},
      {"INFO.BBS", "Phoenix BBS\nJohn\nDoe\n",
       "INFO.BBS: not a drop file Pinvale can read (DOOR32.SYS, DOOR.SYS, DORINFOx.DEF, "
       "DOORDROP.INI or BBSDEV.DRP)"},
      {"garbage.bin",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0\0",
                   12),
       "garbage.bin: not a drop file Pinvale can read (DOOR32.SYS, DOOR.SYS, DORINFOx.DEF, "
       "DOORDROP.INI or BBSDEV.DRP)"},
      {"door32.sys", std::string("\0\0\0\0\x01\x02\n\0\0", 9),
       "door32.sys, line 1: the comm type line holds binary data (a NUL byte)"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.expected);
    const auto result = parse_drop_text(c.file, c.text);
    const auto* error = std::get_if<DropFileError>(&result);
    if (error == nullptr) {
      // The failure is only recorded, so the remaining cases still run; without the continue, the
      // checks below would dereference a null pointer.
      ADD_FAILURE() << "parsed without complaint";
      continue;
    }
    EXPECT_EQ(error->describe(), c.expected);
    EXPECT_EQ(error->file, c.file);
  }
}

// Every prefix and every one-byte change of each fixture either parses or fails cleanly with a
// line inside the file; under the sanitizers this also shows no read out of bounds.
TEST(DropFileErrors, DamagedFilesNeverCrash) {
  const std::pair<const char*, std::string> fixtures[] = {
      {"door32.sys", join(kDoor32)},
      {"door.sys", join(door_sys())},
      {"dorinfo1.def", join(kDorinfo)},
      {"doordrop.ini", "[COMM]\nCOMM_TYPE=socket\nCOMM_HANDLE=5\nUSER_ALIAS=Zed\n"},
  };
  // These bytes can change how the text is split or read: NUL, 0x1A, line ends, the INI marks, a
  // minus sign, a byte above 0x7F and a blank.
  const char damage[] = {'\0', '\x1a', '\n', '\r', '=', '[', ']', '-', '\xff', ' '};
  for (const auto& [name, text] : fixtures) {
    // The capture name = name makes an ordinary variable, since not every compiler lets a lambda
    // capture a structured binding.
    const auto check = [&, name = name](const std::string& input) {
      const auto result = parse_drop_text(name, input);
      if (const auto* error = std::get_if<DropFileError>(&result)) {
        EXPECT_GE(error->line, 0);
        // The longest fixture has 31 lines and one changed byte adds at most one more, so 64 is a
        // loose bound.
        EXPECT_LE(error->line, 64) << error->describe();
        EXPECT_FALSE(error->message.empty());
      } else {
        const DropData& data = std::get<DropData>(result);
        EXPECT_LE(data.alias.size(), 40u);
        // A number that is accepted must still end up within the limits, for example when damage
        // turns 45 minutes into -5.
        EXPECT_GE(data.time_left_seconds, door::kMinTimeLeftSeconds);
        EXPECT_LE(data.time_left_seconds, door::kMaxTimeLeftSeconds);
      }
    };
    // Both ends are included: length 0 is the empty file and text.size() the undamaged one.
    for (std::size_t length = 0; length <= text.size(); ++length) check(text.substr(0, length));
    for (std::size_t at = 0; at < text.size(); ++at) {
      for (char byte : damage) {
        std::string input = text;
        input[at] = byte;
        check(input);
      }
    }
  }
}

// Control bytes are dropped singly, so the printable rest of an escape sequence stays: ESC [2J
// becomes [2J. Bytes from 0x80 up are kept. Blanks go only from the end, and after the cut: 39
// letters, a blank and a B are cut to 40, then lose the blank.
TEST(CleanName, StripsControlBytesCutsTo40AndKeepsPrintables) {
  // Some literals are split because a hex escape takes every hex digit after it: \x07 directly
  // before Bob would swallow the B.
  const std::pair<std::string, std::string> cases[] = {
      {"Johnny", "Johnny"},
      {"\x1b[2J\x1b[31mRed Baron", "[2J[31mRed Baron"},  // CSI: clear screen, colour
      {"\x1b]0;owned\x07"
       "Bob",
       "]0;ownedBob"},                             // OSC: window title
      {std::string("Bob\0Smith", 9), "BobSmith"},  // NUL
      {"Tab\tCR\rLF\nDEL\x7f", "TabCRLFDEL"},
      {"|1FBlue|07 Pipe", "|1FBlue|07 Pipe"},            // pipe codes are printable
      {"Caf\x82 \x9b\xe1\xff", "Caf\x82 \x9b\xe1\xff"},  // CP437 letters and signs
      {"Bob   ", "Bob"},
      {"  Bob", "  Bob"},
      {std::string(200, 'A'), std::string(40, 'A')},
      {std::string(39, 'A') + " B", std::string(39, 'A')},            // no blank left at the cut
      {"\x1b\x1b\x1b" + std::string(40, 'x'), std::string(40, 'x')},  // cut after cleaning
      {"\x01\x02\x1f", ""},
      {"", ""},
  };
  for (const auto& [raw, expected] : cases) {
    SCOPED_TRACE(raw);
    EXPECT_EQ(clean_name(raw), expected);
  }
}

TEST(CleanName, AppliesToNamesFromEveryFormat) {
  const std::string hostile = "\x1b[2J\x1b[5mEvil" + std::string(60, 'e');
  const std::string cleaned = clean_name(hostile);
  // The text [2J[5mEvil is 10 characters long, so 30 of the added e's fit within 40. Without this
  // check, the comparisons below would only measure clean_name against itself.
  ASSERT_EQ(cleaned, "[2J[5mEvil" + std::string(30, 'e'));
  const std::pair<const char*, std::string> cases[] = {
      {"door32.sys", join(with(with(kDoor32, 6, hostile), 7, hostile))},
      {"door.sys", join(with(with(first(door_sys(), 31), 10, hostile), 36, hostile))},
      {"dorinfo1.def", join(with(with(kDorinfo, 7, hostile), 8, ""))},
      {"doordrop.ini", "USER_ALIAS=" + hostile + "\nUSER_NAME=" + hostile + "\n"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    const auto result = parse_drop_text(name, text);
    // The text after << is evaluated only on failure; on success result holds DropData and that
    // std::get would throw. A failure also ends the test before the lines below can read the wrong
    // type.
    ASSERT_TRUE(std::holds_alternative<DropData>(result))
        << std::get<DropFileError>(result).describe();
    EXPECT_EQ(std::get<DropData>(result).alias, cleaned);
    EXPECT_EQ(std::get<DropData>(result).real_name, cleaned);
  }
}

}  // namespace
