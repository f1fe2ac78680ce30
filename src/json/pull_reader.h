#ifndef PLOXEN_JSON_PULL_READER_H_
#define PLOXEN_JSON_PULL_READER_H_

// The strict JSON reader in pull form: the text is read one event at a time,
// members in document order, repeated member names as they stand. It accepts
// exactly what json::parse accepts (same tokens, number kinds, string rules,
// depth limit of 128) and fails with the same messages at the same places;
// see reader.h for those rules and for how positions are counted.
//
//   json::PullReader in(text);
//   for (json::Event e = in.next(); e != json::Event::kEnd; e = in.next()) {
//     if (e == json::Event::kError) return json::to_string(in.error());
//     ...
//   }
//
// The first fault is kept: from then on next() returns kError and every other
// call that reads fails. A consumer may record a fault of its own (a wrong
// type, a missing member) with fail(), positioned like the reader's own.
// record_reader.h builds typed records on top of this.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/lexer.h"
#include "json/reader.h"

namespace json {

enum class Event : uint8_t {
  kBeginObject,
  kEndObject,
  kName,  // a member name; its value's events follow
  kBeginArray,
  kEndArray,
  kString,
  kInt64,   // an integer that fits a signed 64-bit integer
  kUint64,  // a non-negative integer above the signed 64-bit range
  kDouble,  // any other number; "-0" is -0.0
  kBool,
  kNull,
  kEnd,    // the value is complete and nothing but white space follows it
  kError,  // see error()
};

// A place in the text: the line counts from 1, the column is the number of
// bytes of that line before the place.
struct Position {
  size_t line = 1;
  size_t column = 0;
};

class PullReader : private internal::Lexer {
 public:
  // `text` must outlive the reader.
  explicit PullReader(std::string_view text) : Lexer(text) {}
  explicit PullReader(const char* text) : PullReader(std::string_view(text)) {}
  explicit PullReader(std::string&& text) = delete;  // would not outlive the reader
  PullReader(const PullReader&) = delete;
  PullReader& operator=(const PullReader&) = delete;

  // Reads the next event. After kEnd, kEnd again; after a fault, kError.
  Event next();

  // Reads past the next value (one scalar, or a whole array or object): after
  // kName, or where a value is due. Strings are checked but not decoded.
  bool skip_value();
  // Reads past the rest of the innermost open array or object, its end event
  // included: e.g. right after its kBeginArray or kBeginObject.
  bool skip_container();
  // Once the top value has been read: true when only white space follows.
  bool finish();

  // The decoded text of the last kName, valid until the next kName; of the
  // last kString, valid until the next kString. Skipping decodes nothing.
  std::string_view name() const { return name_; }
  std::string_view string() const { return string_; }
  // The value of the last kInt64, kUint64, kDouble or kBool.
  int64_t int64_value() const { return number_.int64; }
  uint64_t uint64_value() const { return number_.uint64; }
  double double_value() const { return number_.float64; }
  bool bool_value() const { return bool_; }

  // Open arrays and objects.
  int depth() const { return depth_; }
  // Bytes read so far: the end of the last event's token (after a kName also
  // the white space behind it).
  size_t offset() const { return Offset(cur_); }
  // Offset of the first byte of the last value begun: the scalar, or the '['
  // or '{' of the last kBeginArray or kBeginObject.
  size_t value_offset() const { return value_offset_; }
  Position position() const { return position_at(offset()); }
  Position position_at(size_t offset) const;

  bool failed() const { return HasError(); }
  // The first fault, with its position. Without one (a typed reader that
  // returned false without recording its fault) "read stopped without a fault"
  // at offset().
  ParseError error() const;
  // Records `message` as a fault at offset() (or at `at`), unless a fault is
  // already recorded. Returns false.
  bool fail(std::string_view message) { return fail_at(offset(), message); }
  bool fail_at(size_t at, std::string_view message);

 private:
  // What the next event may be.
  enum class State : uint8_t {
    kValue,          // the top value, at the start
    kFirstInArray,   // after '[': a value or ']'
    kFirstInObject,  // after '{': a name or '}'
    kAfterName,      // ':' and a value
    kAfterValue,     // ',' or the end of the container; at the top, the end of the text
    kDone,           // kEnd has been returned
  };

  // `kDecode` false: strings are checked, not decoded (skipping).
  template <bool kDecode>
  Event NextEvent();
  template <bool kDecode>
  Event ReadValue();
  template <bool kDecode>
  Event ReadName();
  template <bool kDecode>
  Event AfterValue();
  Event EnterContainer(bool is_object);
  Event LeaveContainer(Event end);
  // Records `message` as found once the bytes before `after` had been read.
  Event Failed(const char* message, const unsigned char* after) {
    Fail(message, after);
    return Event::kError;
  }

  State state_ = State::kValue;
  int depth_ = 0;
  bool in_object_[internal::kMaxDepth + 1] = {};  // per open container, innermost at depth_
  size_t value_offset_ = 0;
  std::string_view name_;
  std::string_view string_;
  internal::Number number_{};
  bool bool_ = false;
  std::string name_scratch_;    // decoded names that held escapes
  std::string string_scratch_;  // decoded strings that held escapes
  internal::DiscardText discard_;
};

}  // namespace json

#endif  // PLOXEN_JSON_PULL_READER_H_
