/*
 * Implements the typed reading declared in record_reader.h: scalar overloads check the event kind
 * and numeric range, then copy the value out of the reader. Faults go through FailOnValue, which
 * builds the message with describe() and Quoted() and puts it after a scalar or at an array's or
 * object's opening bracket. The nlohmann::json overload rebuilds any value by recursing through
 * read_elements and read_members. The internal helpers back read_record: they find a field's
 * index, check the seen-bit mask or element count once the container closes, and mark names that
 * repeat later for keep_last_of_each_name.
 */
#include "json/record_reader.h"

#include <cassert>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "json/number_text.h"

namespace json {
namespace {

// Appends one code point the way messages quote texts: quotes, backslashes
// and control characters escaped, everything else as it stands.
void AppendQuotedCharacter(std::string_view character, std::string& out) {
  unsigned char lead = static_cast<unsigned char>(character[0]);
  uint32_t code_point = lead;
  if (character.size() == 2) code_point = (lead & 0x1F) << 6 | (character[1] & 0x3F);
  switch (code_point) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\0':
      out += "\\0";
      return;
    default:
      break;
  }
  if (code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0)) {
    out += fmt::format("\\u{{{:x}}}", code_point);
  } else {
    out.append(character);
  }
}

// `text` in double quotes with AppendQuotedCharacter's escapes. The text is
// valid UTF-8 (the reader checked it).
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // The sequence length comes from the lead byte alone, so a malformed sequence would be cut
    // wrongly; the reader has already rejected invalid UTF-8.
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    AppendQuotedCharacter(text.substr(i, length), out);
    i += length;
  }
  out += '"';
  return out;
}

bool IsContainer(Event event) {
  return event == Event::kBeginArray || event == Event::kBeginObject;
}

// Records "{kind}: {found}, expected {expected}" about the value whose first
// event is `first`: after a scalar, before an array's or object's bracket.
bool FailOnValue(PullReader& in, Event first, std::string_view kind, std::string_view expected) {
  // A kError already carries the reader's own fault, so nothing more is recorded.
  if (first == Event::kError) return false;
  std::string message = fmt::format("{}: {}, expected {}", kind, describe(in, first), expected);
  // An array or object has been entered but not read past, so offset() would point inside it;
  // value_offset() points at its bracket.
  if (IsContainer(first)) return in.fail_at(in.value_offset(), message);
  return in.fail(message);
}

}  // namespace

std::string describe(const PullReader& in, Event first) {
  switch (first) {
    case Event::kNull:
      return "null";
    case Event::kBool:
      return fmt::format("boolean `{}`", in.bool_value());
    case Event::kInt64:
      return fmt::format("integer `{}`", in.int64_value());
    case Event::kUint64:
      return fmt::format("integer `{}`", in.uint64_value());
    case Event::kDouble:
      return fmt::format("floating point `{}`", format_double(in.double_value()));
    case Event::kString:
      return "string " + Quoted(in.string());
    case Event::kBeginArray:
      return "sequence";
    case Event::kBeginObject:
      return "map";
    // Reached by kError and by the structural events, such as kEndArray or kEnd.
    default:
      return "end of value";
  }
}

bool invalid_type(PullReader& in, Event first, std::string_view expected) {
  return FailOnValue(in, first, "invalid type", expected);
}

bool invalid_value(PullReader& in, Event first, std::string_view expected) {
  return FailOnValue(in, first, "invalid value", expected);
}

bool duplicate_field(PullReader& in, std::string_view name) {
  return in.fail(fmt::format("duplicate field `{}`", name));
}

bool missing_field(PullReader& in, std::string_view name) {
  return in.fail(fmt::format("missing field `{}`", name));
}

bool invalid_length(PullReader& in, size_t length, std::string_view expected) {
  return in.fail(fmt::format("invalid length {}, expected {}", length, expected));
}

bool read(PullReader& in, Event first, std::string& out) {
  if (first != Event::kString) return invalid_type(in, first, "a string");
  out.assign(in.string());
  return true;
}

bool read(PullReader& in, Event first, bool& out) {
  if (first != Event::kBool) return invalid_type(in, first, "a boolean");
  out = in.bool_value();
  return true;
}

bool read(PullReader& in, Event first, int64_t& out) {
  if (first == Event::kInt64) {
    out = in.int64_value();
    return true;
  }
  // A kUint64 is an integer above the i64 range, so it is the right type with the wrong value. For
  // example, 9223372036854775808 gives "invalid value: integer `9223372036854775808`, expected
  // i64".
  if (first == Event::kUint64) return invalid_value(in, first, "i64");
  return invalid_type(in, first, "i64");
}

bool read(PullReader& in, Event first, uint64_t& out) {
  if (first == Event::kUint64) {
    out = in.uint64_value();
    return true;
  }
  if (first == Event::kInt64 && in.int64_value() >= 0) {
    out = static_cast<uint64_t>(in.int64_value());
    return true;
  }
  // A negative integer such as -1 is reported as a value error; a non-integer is reported as a
  // type error.
  if (first == Event::kInt64) return invalid_value(in, first, "u64");
  return invalid_type(in, first, "u64");
}

bool read(PullReader& in, Event first, uint32_t& out) {
  constexpr int64_t kMax = std::numeric_limits<uint32_t>::max();
  // kMax is 4294967295 held as an int64, so the comparison cannot overflow; 4294967296, and any
  // kUint64, falls to invalid value.
  if (first == Event::kInt64 && in.int64_value() >= 0 && in.int64_value() <= kMax) {
    out = static_cast<uint32_t>(in.int64_value());
    return true;
  }
  if (first == Event::kInt64 || first == Event::kUint64) return invalid_value(in, first, "u32");
  return invalid_type(in, first, "u32");
}

bool read(PullReader& in, Event first, double& out) {
  switch (first) {
    case Event::kInt64:
      out = static_cast<double>(in.int64_value());
      return true;
    case Event::kUint64:
      // Integers above 2^53 may round to the nearest double.
      out = static_cast<double>(in.uint64_value());
      return true;
    case Event::kDouble:
      out = in.double_value();
      return true;
    default:
      return invalid_type(in, first, "f64");
  }
}

bool read(PullReader& in, Event first, nlohmann::json& out) {
  switch (first) {
    case Event::kNull:
      out = nullptr;
      return true;
    case Event::kBool:
      out = in.bool_value();
      return true;
    case Event::kInt64:
      out = in.int64_value();
      return true;
    case Event::kUint64:
      out = in.uint64_value();
      return true;
    case Event::kDouble:
      out = in.double_value();
      return true;
    case Event::kString:
      out = std::string(in.string());
      return true;
    case Event::kBeginArray:
      out = nlohmann::json::array();
      return read_elements(in, first, [&](Event event) {
        // get_ref is fetched again on each call instead of being held, and the element is added
        // before it is read, so a nested read fills it in place.
        out.get_ref<nlohmann::json::array_t&>().emplace_back();
        return read(in, event, out.get_ref<nlohmann::json::array_t&>().back());
      });
    case Event::kBeginObject:
      out = nlohmann::json::object();
      return read_members(in, first, [&](std::string_view name, Event event) {
        // The name is copied before read() runs, because a nested member name would invalidate the
        // view. operator[] replaces an existing entry, so a repeated name keeps its last value, as
        // json::parse does.
        nlohmann::json& value = out.get_ref<nlohmann::json::object_t&>()[std::string(name)];
        return read(in, event, value);
      });
    default:
      return false;
  }
}

namespace internal {

size_t FieldIndex(const Record& record, std::string_view name) {
  // The caller tracks which fields were seen as bits of a uint64_t, so field indices must stay
  // below 64.
  assert(record.fields.size() <= 64);
  for (size_t i = 0; i < record.fields.size(); ++i) {
    if (record.fields[i].name == name) return i;
  }
  return kNoField;
}

bool CheckMembers(PullReader& in, const Record& record, uint64_t seen) {
  for (size_t i = 0; i < record.fields.size(); ++i) {
    // Fields are checked in declaration order, so only the first missing required field is
    // reported.
    if (record.fields[i].presence == Presence::kRequired && !(seen >> i & 1)) {
      return missing_field(in, record.fields[i].name);
    }
  }
  return true;
}

bool CheckElements(PullReader& in, const Record& record, size_t count) {
  for (size_t i = count; i < record.fields.size(); ++i) {
    // kRequiredInArray counts as required here. For example, with 3 fields and count 1, a required
    // field 2 gives "invalid length 1, expected struct X with 3 elements".
    if (record.fields[i].presence != Presence::kOptional) {
      size_t size = record.fields.size();
      return invalid_length(
          in, count,
          fmt::format("struct {} with {} element{}", record.name, size, size == 1 ? "" : "s"));
    }
  }
  return true;
}

std::string StructName(const Record& record) { return fmt::format("struct {}", record.name); }

std::vector<bool> EarlierRepeats(std::span<const std::string* const> names) {
  std::vector<bool> earlier(names.size());
  std::unordered_set<std::string_view> later;
  // The list is walked from its end, so a failed insert means the name occurs later. For example,
  // names a, b, a give true, false, false. The views point into the caller's strings, which must
  // outlive this call.
  for (size_t i = names.size(); i-- > 0;) {
    earlier[i] = !later.insert(*names[i]).second;
  }
  return earlier;
}

}  // namespace internal
}  // namespace json
