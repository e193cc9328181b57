// A strict JSON reader for checking the export: RFC 8259 syntax, strings that must be valid
// UTF-8 without raw control characters, \u escapes (surrogate pairs included) decoded to UTF-8.
// Throws std::runtime_error with the offset on anything malformed.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace maint_test {

struct Json {
  enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's value, as UTF-8
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;  // in document order

  // A member of an object; throws when there is none.
  const Json& operator[](std::string_view key) const;
  const Json& operator[](std::size_t index) const { return items.at(index); }
  std::vector<std::string> keys() const;
};

Json ParseJson(std::string_view document);

}  // namespace maint_test
