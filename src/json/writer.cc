/*
 * Serializes JSON into one string buffer, either from direct event calls or by walking a
 * nlohmann::json tree through those same calls. Every value-producing call first goes through
 * BeginValue. BeginValue uses a stack of per-container "still empty" flags and an after-name flag
 * to decide whether a comma, line break and indent come first. Only the first fault is kept, and
 * writing goes on past it; take() then returns that fault instead of the text. Each end_* call
 * pops the flag its begin_* pushed, so calls must nest.
 */
#include "json/writer.h"

#include <charconv>
#include <cmath>

#include "json/number_text.h"
#include "text/utf8.h"

namespace json {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The escape of a byte that may not stand in a text as it is, or null.
const char* ShortEscape(unsigned char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      return nullptr;
  }
}

// Bytes 0x80 and above never need an escape, so UTF-8 sequences pass through unchanged.
bool NeedsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

template <class Integer>
void AppendInteger(Integer value, std::string& out) {
  // 24 bytes hold the longest 64-bit value (20 digits, or 19 plus a minus sign); to_chars writes
  // no terminator, so only [digits, end) is appended.
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace

void Writer::begin_object() {
  BeginValue();
  out_.push_back('{');
  empty_.push_back(true);
}

void Writer::end_object() {
  bool empty = empty_.back();
  empty_.pop_back();
  // An empty container gets no line break, so it stays {} or []; the depth after popping is the
  // container's own indent level.
  if (!empty) Indent(empty_.size());
  out_.push_back('}');
}

void Writer::begin_array() {
  BeginValue();
  out_.push_back('[');
  empty_.push_back(true);
}

void Writer::end_array() {
  bool empty = empty_.back();
  empty_.pop_back();
  if (!empty) Indent(empty_.size());
  out_.push_back(']');
}

void Writer::name(std::string_view name) {
  BeginValue();
  WriteEscaped(name);
  out_ += style_ == Style::kPretty ? ": " : ":";
  // Makes the next BeginValue add no comma or indent, so the value lands on the name's line.
  after_name_ = true;
}

void Writer::string(std::string_view text) {
  BeginValue();
  WriteEscaped(text);
}

void Writer::int64(int64_t value) {
  BeginValue();
  AppendInteger(value, out_);
}

void Writer::uint64(uint64_t value) {
  BeginValue();
  AppendInteger(value, out_);
}

void Writer::float64(double value) {
  BeginValue();
  // Infinity and NaN have no JSON form; they become null without recording a fault.
  if (std::isfinite(value)) {
    append_double(value, out_);
  } else {
    out_ += "null";
  }
}

void Writer::boolean(bool value) {
  BeginValue();
  out_ += value ? "true" : "false";
}

void Writer::null() {
  BeginValue();
  out_ += "null";
}

void Writer::value(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::object:
      begin_object();
      for (auto member = value.begin(); member != value.end(); ++member) {
        name(member.key());
        this->value(*member);
      }
      end_object();
      return;
    case Type::array:
      begin_array();
      for (const nlohmann::json& element : value) this->value(element);
      end_array();
      return;
    case Type::string:
      string(value.get_ref<const std::string&>());
      return;
    case Type::boolean:
      boolean(value.get<bool>());
      return;
    case Type::number_integer:
      int64(value.get<int64_t>());
      return;
    case Type::number_unsigned:
      uint64(value.get<uint64_t>());
      return;
    case Type::number_float:
      float64(value.get<double>());
      return;
    case Type::null:
      null();
      return;
    case Type::binary:
    case Type::discarded:
      // Only the first fault is kept; null is still written so the surrounding text stays
      // well-formed.
      if (fault_.empty()) fault_ = "a binary or discarded value has no JSON text";
      null();
      return;
  }
}

std::expected<std::string, std::string> Writer::take() {
  if (!fault_.empty()) return std::unexpected(fault_);
  return std::move(out_);
}

void Writer::BeginValue() {
  // Pretty {"a":1}: the name's BeginValue finds the object's flag true, so it adds no comma,
  // clears the flag and indents "\n  ". The 1 then hits after_name_ and adds nothing, and
  // end_object adds "\n". The result is {\n  "a": 1\n}.
  if (after_name_) {
    after_name_ = false;
    return;
  }
  // A top-level value gets no separator and no indent.
  if (empty_.empty()) return;
  if (!empty_.back()) out_.push_back(',');
  empty_.back() = false;
  Indent(empty_.size());
}

void Writer::Indent(size_t depth) {
  if (style_ != Style::kPretty) return;
  out_.push_back('\n');
  out_.append(2 * depth, ' ');
}

void Writer::WriteEscaped(std::string_view text) {
  // Invalid bytes are still copied as they are; only the recorded fault makes take() fail.
  if (!text::is_valid_utf8(text) && fault_.empty()) fault_ = "invalid UTF-8 in a text";
  out_.push_back('"');
  size_t run = 0;  // start of the bytes not yet written
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!NeedsEscape(c)) continue;
    // The bytes since the last escape are appended as one run, not byte by byte.
    out_.append(text.substr(run, i - run));
    if (const char* escape = ShortEscape(c)) {
      out_ += escape;
    } else {
      char unicode[] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
      out_.append(unicode, sizeof unicode);
    }
    run = i + 1;
  }
  out_.append(text.substr(run));
  out_.push_back('"');
}

std::expected<std::string, std::string> write(const nlohmann::json& value, Style style) {
  Writer writer(style);
  writer.value(value);
  return writer.take();
}

}  // namespace json
