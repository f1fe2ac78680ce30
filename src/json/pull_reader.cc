/*
 * Reads a JSON text one event at a time with the same token rules and messages as the tree reader.
 * state_ records what may come next, and depth_ with in_object_ records the container kind at each
 * level. NextEvent dispatches on state_ to ReadValue, ReadName and AfterValue. The kDecode flag
 * chooses whether strings are decoded into views or only checked.
 */
#include "json/pull_reader.h"

namespace json {

using internal::IsDigit;

// The structure around the tokens, step for step as json::parse reads it, so
// that both meet every fault at the same place with the same message.
template <bool kDecode>
[[gnu::always_inline]] inline Event PullReader::NextEvent() {
  // Faults are sticky: once one is recorded, every later call returns kError without reading.
  if (HasError()) return Event::kError;
  switch (state_) {
    case State::kValue:
      SkipWhitespace();
      if (cur_ == end_) return Failed(internal::kEofValue, end_);
      return ReadValue<kDecode>();
    case State::kFirstInArray:
      SkipWhitespace();
      if (cur_ == end_) return Failed(internal::kEofList, end_);
      if (*cur_ == ']') return LeaveContainer(Event::kEndArray);
      return ReadValue<kDecode>();
    case State::kFirstInObject:
      SkipWhitespace();
      if (cur_ == end_) return Failed(internal::kEofObject, end_);
      if (*cur_ == '}') return LeaveContainer(Event::kEndObject);
      return ReadName<kDecode>();
    // ReadName has already skipped the white space after the name, so the colon is expected at
    // cur_.
    case State::kAfterName:
      if (cur_ == end_) return Failed(internal::kEofObject, end_);
      if (*cur_ != ':') return Failed(internal::kExpectedColon, cur_ + 1);
      ++cur_;
      SkipWhitespace();
      if (cur_ == end_) return Failed(internal::kEofValue, end_);
      return ReadValue<kDecode>();
    case State::kAfterValue:
      return AfterValue<kDecode>();
    case State::kDone:
      return Event::kEnd;
  }
  return Event::kError;
}

template <bool kDecode>
[[gnu::always_inline]] inline Event PullReader::AfterValue() {
  SkipWhitespace();
  // Depth zero means the top-level value is complete; only white space may follow it.
  if (depth_ == 0) {
    if (cur_ != end_) return Failed(internal::kTrailingCharacters, cur_ + 1);
    state_ = State::kDone;
    return Event::kEnd;
  }
  // in_object_ is indexed by depth; slot 0 is never written because EnterContainer pre-increments.
  if (in_object_[depth_]) {
    if (cur_ == end_) return Failed(internal::kEofObject, end_);
    if (*cur_ == '}') return LeaveContainer(Event::kEndObject);
    if (*cur_ != ',') return Failed(internal::kExpectedObjectCommaOrEnd, cur_ + 1);
    ++cur_;
    SkipWhitespace();
    if (cur_ == end_) return Failed(internal::kEofValue, end_);
    if (*cur_ == '}') return Failed(internal::kTrailingComma, cur_ + 1);
    return ReadName<kDecode>();
  }
  if (cur_ == end_) return Failed(internal::kEofList, end_);
  if (*cur_ == ']') return LeaveContainer(Event::kEndArray);
  if (*cur_ != ',') return Failed(internal::kExpectedListCommaOrEnd, cur_ + 1);
  ++cur_;
  SkipWhitespace();
  // "[1,]" fails with a trailing comma reported just after the ']'; "[1," fails with an
  // end-of-value error.
  if (cur_ != end_ && *cur_ == ']') return Failed(internal::kTrailingComma, cur_ + 1);
  if (cur_ == end_) return Failed(internal::kEofValue, end_);
  return ReadValue<kDecode>();
}

// A member name at `cur_` (not white space, not the end).
template <bool kDecode>
[[gnu::always_inline]] inline Event PullReader::ReadName() {
  if (*cur_ != '"') return Failed(internal::kKeyMustBeString, cur_ + 1);
  // With kDecode false the name is only checked into discard_, and name_ keeps its old view.
  bool read = kDecode ? ParseStringView(name_, name_scratch_) : ParseString(discard_);
  if (!read) return Event::kError;
  SkipWhitespace();
  state_ = State::kAfterName;
  return Event::kName;
}

// A value at `cur_` (not white space, not the end).
template <bool kDecode>
[[gnu::always_inline]] inline Event PullReader::ReadValue() {
  value_offset_ = Offset(cur_);
  state_ = State::kAfterValue;
  switch (*cur_) {
    case '{':
      return EnterContainer(/*is_object=*/true);
    case '[':
      return EnterContainer(/*is_object=*/false);
    case '"': {
      bool read = kDecode ? ParseStringView(string_, string_scratch_) : ParseString(discard_);
      return read ? Event::kString : Event::kError;
    }
    case 't':
      bool_ = true;
      return ParseLiteral("true") ? Event::kBool : Event::kError;
    case 'f':
      bool_ = false;
      return ParseLiteral("false") ? Event::kBool : Event::kError;
    case 'n':
      return ParseLiteral("null") ? Event::kNull : Event::kError;
    default:
      if (*cur_ != '-' && !IsDigit(*cur_)) {
        return Failed(internal::kExpectedValue, cur_ + 1);
      }
      if (!ParseNumber(number_)) return Event::kError;
      switch (number_.kind) {
        case internal::Number::Kind::kInt64:
          return Event::kInt64;
        case internal::Number::Kind::kUint64:
          return Event::kUint64;
        case internal::Number::Kind::kDouble:
          return Event::kDouble;
      }
      return Event::kError;
  }
}

Event PullReader::EnterContainer(bool is_object) {
  ++cur_;
  // cur_ moves past the bracket first, so the fault is placed just after it; with kMaxDepth 128,
  // the 129th nested opening fails.
  if (depth_ == internal::kMaxDepth) return Failed(internal::kRecursionLimit, cur_);
  in_object_[++depth_] = is_object;
  state_ = is_object ? State::kFirstInObject : State::kFirstInArray;
  return is_object ? Event::kBeginObject : Event::kBeginArray;
}

Event PullReader::LeaveContainer(Event end) {
  ++cur_;
  --depth_;
  state_ = State::kAfterValue;
  return end;
}

// The steps above are inlined into each of these: one event costs no calls.
Event PullReader::next() { return NextEvent<true>(); }

bool PullReader::skip_value() {
  // Example: at a '[' with depth 1, the first event raises depth to 2, and the loop runs until the
  // matching ']' brings it back to 1; a scalar takes one event.
  int outer = depth_;
  Event event = NextEvent<false>();
  while (depth_ > outer && event != Event::kError) event = NextEvent<false>();
  return event != Event::kError;
}

bool PullReader::skip_container() {
  // With no open container there is nothing to skip; the result only reports whether a fault was
  // recorded earlier.
  if (depth_ == 0) return !failed();
  int outer = depth_ - 1;
  // A non-error seed lets the loop start; it stops once the current container's closing bracket
  // drops depth below the starting level.
  Event event = Event::kNull;
  while (depth_ > outer && event != Event::kError) event = NextEvent<false>();
  return event != Event::kError;
}

bool PullReader::finish() {
  Event event = next();
  if (event == Event::kEnd) return true;
  // Any other event means more text follows; the fault is placed one byte past where the latest
  // value began.
  if (event != Event::kError) fail_at(value_offset_ + 1, internal::kTrailingCharacters);
  return false;
}

ParseError PullReader::error() const {
  // Without a recorded fault, a descriptive message at the current offset is returned instead.
  if (!HasError()) return internal::ErrorAt(Text(), offset(), "read stopped without a fault");
  return TakeError();
}

Position PullReader::position_at(size_t offset) const {
  ParseError place = internal::ErrorAt(Text(), offset, {});
  return {place.line, place.column};
}

bool PullReader::fail_at(size_t at, std::string_view message) {
  // Only the first fault is kept; later calls leave it as recorded.
  if (!HasError()) Fail(message, begin_ + at);
  return false;
}

}  // namespace json
