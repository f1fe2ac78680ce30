#ifndef PLOXEN_SEC_PARSERS_ELEMENT_LOOP_H_
#define PLOXEN_SEC_PARSERS_ELEMENT_LOOP_H_

// The event loop that the XML filing parsers share: it keeps the path of open
// elements and the character data gathered since the last start or end tag,
// and hands each element to the parser's handler when it closes.
//
// One pass of the reader can serve several parsers at once, each a "try" at
// reading the document as its own form: every try is told exactly what it
// would be told reading the document alone, in its own style (names whole or
// local, its own error texts and checks), and one that fails is told nothing
// more while the others read on.

#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "sec/error.h"
#include "sec/parsers/element_path.h"
#include "sec/parsers/xml_reader.h"

namespace sec::parsers {

// How one parser names its failures and its elements.
struct ElementLoopStyle {
  std::string_view start_tag_error;  // e.g. "Form 4 tag"
  std::string_view end_tag_error;    // e.g. "Form 4 end tag"
  std::string_view empty_tag_error;  // e.g. "Form 4 empty tag"; empty: names unchecked
  std::string_view parse_error;      // e.g. "Form 4 XML parse"
  std::string_view text_context;     // e.g. "Form 4 text"
  bool local_names = false;          // path entries drop the prefix ("ns1:x" is "x")
  bool tag_error_detail = true;      // tag errors carry the decoding error after ": "
};

// One parser's side of a pass. The pass calls
//   on_start(name, reader, path) after `name` has been pushed onto the path;
//   on_end(name, text, path) with the element's character data trimmed of
//     Unicode white space, while the path still holds the element (it is
//     popped afterwards);
//   on_empty(name, reader, path) for an empty-element tag, which changes
//     neither the path nor the text.
// Names and path entries are whole or local as the style says. Only character
// data after an element's last child reaches its text, because every start
// and end tag clears it.
class ElementTry {
 public:
  explicit ElementTry(const ElementLoopStyle& style) : style_(style) {}
  virtual ~ElementTry() = default;
  ElementTry(const ElementTry&) = delete;
  ElementTry& operator=(const ElementTry&) = delete;

  const ElementLoopStyle& style() const { return style_; }
  // The failure that ended the try, if any.
  const std::optional<SecError>& failure() const { return failure_; }
  // Ends the try with `error`; a pass tells it nothing more.
  void fail(SecError error) { failure_ = std::move(error); }

  virtual void on_start(std::string_view name, const XmlReader& reader,
                        const ElementPath& path) = 0;
  virtual void on_end(std::string_view name, std::string_view text, const ElementPath& path) = 0;
  virtual void on_empty(std::string_view name, const XmlReader& reader,
                        const ElementPath& path) = 0;

 private:
  const ElementLoopStyle& style_;
  std::optional<SecError> failure_;
};

// A try that builds a record of type Record.
template <typename Record>
class DocumentTry : public ElementTry {
 public:
  using ElementTry::ElementTry;

  // After the pass: the record built, or the try's failure. Call it once.
  SecResult<Record> take() {
    if (failure()) return std::unexpected(*failure());
    return take_record();
  }

 private:
  virtual Record take_record() = 0;
};

// The try of a handler that provides on_start, on_end and on_empty as above,
// and take(), which yields its record at the end of the document.
template <typename Handler>
class HandlerTry final : public DocumentTry<decltype(std::declval<Handler&>().take())> {
  using Record = decltype(std::declval<Handler&>().take());

 public:
  explicit HandlerTry(const ElementLoopStyle& style, Handler handler = Handler())
      : DocumentTry<Record>(style), handler_(std::move(handler)) {}

  void on_start(std::string_view name, const XmlReader& reader,
                const ElementPath& path) override {
    handler_.on_start(name, reader, path);
  }
  void on_end(std::string_view name, std::string_view text, const ElementPath& path) override {
    handler_.on_end(name, text, path);
  }
  void on_empty(std::string_view name, const XmlReader& reader,
                const ElementPath& path) override {
    handler_.on_empty(name, reader, path);
  }

 private:
  Record take_record() override { return handler_.take(); }

  Handler handler_;
};

// Reads `reader` to the end of the document once, serving the tries in
// order, event by event. A try that fails (a tag name that is not UTF-8 as
// it reads it, text that cannot be decoded, a reader error) gets its failure
// in its own words and is told nothing more; the pass stops as soon as every
// try has failed. Tries that had failed before the pass are left alone.
void run_tries(XmlReader& reader, std::span<ElementTry* const> tries);

// One pass over `reader` with `handler` alone: handler.take(), the record the
// handler built, or the failure.
template <typename Handler>
auto read_document(XmlReader reader, const ElementLoopStyle& style, Handler handler)
    -> SecResult<decltype(handler.take())> {
  HandlerTry<Handler> alone(style, std::move(handler));
  ElementTry* tries[] = {&alone};
  run_tries(reader, tries);
  return alone.take();
}

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_ELEMENT_LOOP_H_
