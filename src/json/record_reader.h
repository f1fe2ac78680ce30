#ifndef PLOXEN_JSON_RECORD_READER_H_
#define PLOXEN_JSON_RECORD_READER_H_

// Typed reading on top of the pull reader: texts, numbers, lists, maps and
// records whose members are checked as they are read, with exact messages.
//
// Every reading function takes the reader and the first event of the value
// (just returned by in.next()), reads the rest of the value and returns true,
// or records the fault in the reader and returns false; a kError event is
// passed through as false. A value of the wrong JSON type is
//   "invalid type: {found}, expected {wanted}"
// where {found} is "null", "boolean `true`", "integer `5`", "floating point
// `1.5`", "string \"a\"", "sequence" or "map", positioned after the value (for
// an array or object: before its bracket). A number of the right type out of
// the target's range is "invalid value: integer `-1`, expected u32".
//
// Records: a record is read from an object whose members may come in any order
// (unknown ones are skipped whatever their value; a known one given twice is
// "duplicate field `{name}`" positioned after its name; a required one absent
// is "missing field `{name}`", the first in declaration order, positioned after
// the closing brace), or from an array of its fields' values in declaration
// order (one value too many is "trailing characters" at that value; too few
// for the required fields "invalid length {n}, expected struct {Name} with
// {count} elements" after the closing bracket). Anything else is a type error
// expecting "struct {Name}".
//
//   bool read(json::PullReader& in, json::Event first, RawFormerName& out) {
//     static constexpr json::Field kFields[] = {{"name"}, {"from"}, {"to"}};
//     return json::read_record(in, first, {"RawFormerName", kFields},
//                              [&](size_t field, json::Event value) {
//       switch (field) {
//         case 0: return json::read(in, value, out.name);
//         case 1: return json::read(in, value, out.from);
//         default: return json::read(in, value, out.to);
//       }
//     });
//   }
//
// With such a read() beside its type, the templates below also read lists and
// maps of it (they find it by argument-dependent lookup).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/pull_reader.h"

namespace json {

// Whether a record's field may be left out. A field left out keeps the value
// the caller gave it before reading.
enum class Presence : uint8_t {
  kOptional,         // as a member and as a trailing array element
  kRequired,         // neither
  kRequiredInArray,  // as a member, but not as an array element
};

struct Field {
  std::string_view name;
  Presence presence = Presence::kOptional;
};

// A record type: its name as messages give it ("RawSubmission" reads
// "struct RawSubmission") and its fields in declaration order (at most 64).
struct Record {
  std::string_view name;
  std::span<const Field> fields;
};

// What the value whose first event is `first` is, for messages: "null",
// "boolean `true`", "integer `5`", "floating point `1.5`", "string \"a\"",
// "sequence", "map".
std::string describe(const PullReader& in, Event first);

// The faults of typed reading, recorded in `in` at the places given above.
// Each returns false.
bool invalid_type(PullReader& in, Event first, std::string_view expected);
bool invalid_value(PullReader& in, Event first, std::string_view expected);
bool duplicate_field(PullReader& in, std::string_view name);
bool missing_field(PullReader& in, std::string_view name);
bool invalid_length(PullReader& in, size_t length, std::string_view expected);

// Scalars. Expected texts: "a string", "a boolean", "i64", "u64", "u32", "f64"
// (any number, integers converted).
bool read(PullReader& in, Event first, std::string& out);
bool read(PullReader& in, Event first, bool& out);
bool read(PullReader& in, Event first, int64_t& out);
bool read(PullReader& in, Event first, uint64_t& out);
bool read(PullReader& in, Event first, uint32_t& out);
bool read(PullReader& in, Event first, double& out);
// Any value, as json::parse builds it (names sorted, a repeated name's last value).
bool read(PullReader& in, Event first, nlohmann::json& out);

// null, or a T.
template <class T>
bool read(PullReader& in, Event first, std::optional<T>& out);
// An array ("a sequence") of T, appended.
template <class T>
bool read(PullReader& in, Event first, std::vector<T>& out);
// An object ("a map") of T by name; a repeated name keeps its last value.
template <class T>
bool read(PullReader& in, Event first, std::map<std::string, T>& out);
// An object ("a map") of T, members in document order, repeated names kept.
template <class T>
bool read(PullReader& in, Event first, std::vector<std::pair<std::string, T>>& out);

// Reads the next value into `out`.
template <class T>
bool read(PullReader& in, T& out) {
  return read(in, in.next(), out);
}

// Reads the whole text as one value into `out`; only white space may follow.
template <class T>
bool read_document(PullReader& in, T& out) {
  return read(in, in.next(), out) && in.finish();
}

// Reads an object ("a map"), calling read_member(name, first event of the
// value) for each member in document order. `name` stays valid until the next
// member name is read (a nested one included).
template <class ReadMember>
bool read_members(PullReader& in, Event first, ReadMember&& read_member);

// Reads an array ("a sequence"), calling read_element(first event of the
// element) for each element.
template <class ReadElement>
bool read_elements(PullReader& in, Event first, ReadElement&& read_element);

// Reads a record of the shape `record` (see the top of this file), calling
// read_field(field index, first event of the value) for each field present.
template <class ReadField>
bool read_record(PullReader& in, Event first, const Record& record, ReadField&& read_field);

// Keeps only the last member of each name, where that member stands.
template <class T>
void keep_last_of_each_name(std::vector<std::pair<std::string, T>>& members);

// --- Implementation ---------------------------------------------------------

namespace internal {

inline constexpr size_t kNoField = static_cast<size_t>(-1);

// The index of the field called `name`, or kNoField.
size_t FieldIndex(const Record& record, std::string_view name);
// After an object's end: "missing field" for the first required field unseen.
bool CheckMembers(PullReader& in, const Record& record, uint64_t seen);
// After an array's end: "invalid length" when a field not given is required.
bool CheckElements(PullReader& in, const Record& record, size_t count);
// "struct {Name}".
std::string StructName(const Record& record);
// Marks every name that occurs again later in the list.
std::vector<bool> EarlierRepeats(std::span<const std::string* const> names);

}  // namespace internal

template <class T>
bool read(PullReader& in, Event first, std::optional<T>& out) {
  if (first == Event::kNull) {
    out.reset();
    return true;
  }
  return read(in, first, out.emplace());
}

template <class ReadElement>
bool read_elements(PullReader& in, Event first, ReadElement&& read_element) {
  if (first != Event::kBeginArray) return invalid_type(in, first, "a sequence");
  for (Event event = in.next(); event != Event::kEndArray; event = in.next()) {
    if (event == Event::kError || !read_element(event)) return false;
  }
  return true;
}

template <class T>
bool read(PullReader& in, Event first, std::vector<T>& out) {
  return read_elements(in, first, [&](Event event) { return read(in, event, out.emplace_back()); });
}

template <class ReadMember>
bool read_members(PullReader& in, Event first, ReadMember&& read_member) {
  if (first != Event::kBeginObject) return invalid_type(in, first, "a map");
  for (Event event = in.next(); event != Event::kEndObject; event = in.next()) {
    if (event != Event::kName) return false;
    std::string_view name = in.name();
    if (!read_member(name, in.next())) return false;
  }
  return true;
}

template <class T>
bool read(PullReader& in, Event first, std::map<std::string, T>& out) {
  return read_members(in, first, [&](std::string_view name, Event event) {
    T value{};
    std::string key(name);
    if (!read(in, event, value)) return false;
    out.insert_or_assign(std::move(key), std::move(value));
    return true;
  });
}

template <class T>
bool read(PullReader& in, Event first, std::vector<std::pair<std::string, T>>& out) {
  return read_members(in, first, [&](std::string_view name, Event event) {
    auto& member = out.emplace_back(std::string(name), T{});
    return read(in, event, member.second);
  });
}

template <class ReadField>
bool read_record(PullReader& in, Event first, const Record& record, ReadField&& read_field) {
  if (first == Event::kBeginObject) {
    uint64_t seen = 0;
    for (Event event = in.next(); event != Event::kEndObject; event = in.next()) {
      if (event != Event::kName) return false;
      size_t field = internal::FieldIndex(record, in.name());
      if (field == internal::kNoField) {
        if (!in.skip_value()) return false;
        continue;
      }
      uint64_t bit = uint64_t{1} << field;
      if (seen & bit) return duplicate_field(in, record.fields[field].name);
      seen |= bit;
      if (!read_field(field, in.next())) return false;
    }
    return internal::CheckMembers(in, record, seen);
  }
  if (first == Event::kBeginArray) {
    size_t count = 0;
    for (Event event = in.next(); event != Event::kEndArray; event = in.next(), ++count) {
      if (event == Event::kError) return false;
      if (count == record.fields.size())
        return in.fail_at(in.value_offset() + 1, "trailing characters");
      if (!read_field(count, event)) return false;
    }
    return internal::CheckElements(in, record, count);
  }
  return invalid_type(in, first, internal::StructName(record));
}

template <class T>
void keep_last_of_each_name(std::vector<std::pair<std::string, T>>& members) {
  std::vector<const std::string*> names;
  names.reserve(members.size());
  for (const auto& member : members) names.push_back(&member.first);
  std::vector<bool> earlier = internal::EarlierRepeats(names);
  size_t kept = 0;
  for (size_t i = 0; i < members.size(); ++i) {
    if (earlier[i]) continue;
    if (kept != i) members[kept] = std::move(members[i]);
    ++kept;
  }
  members.resize(kept);
}

}  // namespace json

#endif  // PLOXEN_JSON_RECORD_READER_H_
