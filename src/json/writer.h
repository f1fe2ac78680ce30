#ifndef PLOXEN_JSON_WRITER_H_
#define PLOXEN_JSON_WRITER_H_

// The JSON writer, compact or pretty, driven event by event (members in the
// order the caller gives them) or from a value tree (members in the tree's
// order, ascending byte order of their names).
//
// Texts: '"' and '\\' are escaped with a backslash; backspace, form feed, line
// feed, carriage return and tab as \b, \f, \n, \r, \t; other bytes below 0x20
// as \u00 and two lower-case hexadecimal digits; everything else, non-ASCII
// included, as raw UTF-8. A text that is not valid UTF-8 makes the writing
// fail ("invalid UTF-8 in a text"): it could not be read back.
//
// Numbers: integers as plain decimal digits; other numbers as the shortest
// text that reads back to the same double (number_text.h: 100.0, 12.5, 1e-7,
// 1.5e17); a number that is not finite as null.
//
// Compact: no white space at all. Pretty: a line break after each opening
// bracket and after each member or element, two spaces of indent per level,
// ": " between a name and its value, the closing bracket on a line of its own
// at the container's indent, an empty container as {} or []; no line break
// after the last closing bracket.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace json {

enum class Style : uint8_t { kCompact, kPretty };

class Writer {
 public:
  explicit Writer(Style style = Style::kCompact) : style_(style) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // A member's name; its value follows.
  void name(std::string_view name);

  void string(std::string_view text);
  void int64(int64_t value);
  void uint64(uint64_t value);
  void float64(double value);
  void boolean(bool value);
  void null();
  // A whole value tree.
  void value(const nlohmann::json& value);

  // The text written, or the first fault. Call once the top value is complete.
  std::expected<std::string, std::string> take();

 private:
  // Starts a value: the separator and indent that come before it.
  void BeginValue();
  void Indent(size_t depth);
  void WriteEscaped(std::string_view text);

  Style style_;
  std::string out_;
  std::string fault_;
  // Per open container, innermost last: true until its first member or element.
  std::vector<bool> empty_;
  bool after_name_ = false;
};

// Writes `value` as one JSON text.
std::expected<std::string, std::string> write(const nlohmann::json& value,
                                              Style style = Style::kCompact);

}  // namespace json

#endif  // PLOXEN_JSON_WRITER_H_
