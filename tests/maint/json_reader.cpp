/*
 * Turns JSON text into a tree of Json values for the tests, strictly enough that a parse is itself
 * a check of syntax, escapes and UTF-8. ParseJson reads one document with a Reader, whose Value
 * looks at the next character and hands over to the string, number or list code; lists and objects
 * call Value again for what they hold. They all share one offset that only moves forward, and the
 * first fault throws with that offset. The lookups at the end then serve the finished tree.
 */
#include "tests/maint/json_reader.h"

#include <cstdlib>
#include <stdexcept>

#include "door/cp437.h"

namespace maint_test {
namespace {

// Keeps a view of the text, not a copy, so the text must outlive the reader. The offset is not set
// back, so one reader serves one document.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  Json Document() {
    Json value = Value();
    Space();
    if (i_ != s_.size()) fail("text after the document");
    return value;
  }

 private:
  // Marked noreturn so that a failing branch may leave a variable unset, as in RawUtf8.
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(i_));
  }
  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
      ++i_;
  }
  // Skips spaces but does not take the character. Inside strings and numbers, where a space
  // counts, s_[i_] is read directly.
  char Peek() {
    Space();
    if (i_ >= s_.size()) fail("unexpected end");
    return s_[i_];
  }
  void Expect(char c) {
    if (Peek() != c) fail(std::string("expected '") + c + "'");
    ++i_;
  }
  bool Literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  // The elements of an object or array, the opening bracket next: `element` reads each, the
  // commas between them and the closing bracket are taken here.
  template <class Element>
  void Elements(char close, Element element) {
    ++i_;
    // An empty list is settled before the loop. After a comma an element must follow, so "[1,]"
    // reaches Number at the bracket and fails.
    if (Peek() == close) {
      ++i_;
      return;
    }
    for (;;) {
      element();
      if (Peek() != ',') break;
      ++i_;
    }
    Expect(close);
  }

  Json Value() {
    Json v;
    const char c = Peek();
    if (c == '{') {
      v.type = Json::Type::Object;
      Elements('}', [&] {
        if (Peek() != '"') fail("expected a key");
        std::string key = String();
        Expect(':');
        v.members.emplace_back(std::move(key), Value());
      });
      return v;
    }
    if (c == '[') {
      v.type = Json::Type::Array;
      Elements(']', [&] { v.items.push_back(Value()); });
      return v;
    }
    if (c == '"') {
      v.type = Json::Type::String;
      v.text = String();
      return v;
    }
    if (Literal("true")) {
      v.type = Json::Type::Bool;
      v.boolean = true;
      return v;
    }
    if (Literal("false")) {
      v.type = Json::Type::Bool;
      return v;
    }
    // null leaves the fresh value as it is, so Json's default type must be Null.
    if (Literal("null")) return v;
    v.type = Json::Type::Number;
    v.number = Number();
    return v;
  }

  double Number() {
    const std::size_t start = i_;
    if (i_ < s_.size() && s_[i_] == '-') ++i_;
    if (i_ >= s_.size() || !isdigit(s_[i_])) fail("bad number");
    // A leading 0 stands alone: in "01" the 1 is left over and the caller refuses it.
    if (s_[i_] == '0') {
      ++i_;
    } else {
      while (i_ < s_.size() && isdigit(s_[i_])) ++i_;
    }
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (i_ >= s_.size() || !isdigit(s_[i_])) fail("bad fraction");
      while (i_ < s_.size() && isdigit(s_[i_])) ++i_;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (i_ >= s_.size() || !isdigit(s_[i_])) fail("bad exponent");
      while (i_ < s_.size() && isdigit(s_[i_])) ++i_;
    }
    // strtod needs a terminated string, hence the copy. The syntax is checked first because strtod
    // also takes forms such as "inf" and hex.
    return std::strtod(std::string(s_.substr(start, i_ - start)).c_str(), nullptr);
  }

  // Hides the C function, which is undefined for negative char values other than EOF.
  static bool isdigit(char c) { return c >= '0' && c <= '9'; }

  unsigned Hex4() {
    if (i_ + 4 > s_.size()) fail("short \\u escape");
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<unsigned>(c - 'A' + 10);
      else
        fail("bad hex digit");
    }
    return v;
  }

  void RawUtf8(std::string& out) {
    const auto b = static_cast<unsigned char>(s_[i_]);
    int more;
    unsigned cp;
    if (b >= 0xC2 && b <= 0xDF) {
      more = 1;
      cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      more = 2;
      cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
      more = 3;
      cp = b & 0x07u;
    } else {
      fail("invalid UTF-8 lead byte");
    }
    if (i_ + static_cast<std::size_t>(more) >= s_.size()) fail("short UTF-8 sequence");
    for (int k = 1; k <= more; ++k) {
      const auto c = static_cast<unsigned char>(s_[i_ + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) fail("bad UTF-8 continuation");
      cp = (cp << 6) | (c & 0x3Fu);
    }
    // Refuses longer forms than needed, surrogates and values past 0x10FFFF. Two-byte forms need
    // no test, as their leads start at 0xC2. The bytes E2 96 88 give 0x2588 and pass.
    if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      fail("overlong or invalid UTF-8");
    }
    out.append(s_.substr(i_, static_cast<std::size_t>(more) + 1));
    i_ += static_cast<std::size_t>(more) + 1;
  }

  std::string String() {
    Expect('"');
    std::string out;
    for (;;) {
      if (i_ >= s_.size()) fail("unterminated string");
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return out;
      }
      if (c < 0x20) fail("raw control character in a string");
      if (c >= 0x80) {
        RawUtf8(out);
        continue;
      }
      ++i_;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (i_ >= s_.size()) fail("unterminated escape");
      const char e = s_[i_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned cp = Hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (!Literal("\\u")) fail("lone high surrogate");
            const unsigned low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) fail("bad low surrogate");
            // Each half brings 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            fail("lone low surrogate");
          }
          door::append_utf8(out, static_cast<char32_t>(cp));
          break;
        }
        default:
          fail("bad escape");
      }
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

// Returns the first match if a key occurs twice. A missing key, or a value with no members,
// throws, so a test fails with the key's name.
const Json& Json::operator[](std::string_view key) const {
  for (const auto& [k, v] : members) {
    if (k == key) return v;
  }
  throw std::runtime_error("JSON: no member \"" + std::string(key) + "\"");
}

std::vector<std::string> Json::keys() const {
  std::vector<std::string> out;
  for (const auto& member : members) out.push_back(member.first);
  return out;
}

Json ParseJson(std::string_view document) { return Reader(document).Document(); }

}  // namespace maint_test
