#ifndef PLOXEN_SEC_PARSERS_ELEMENT_LOOP_H_
#define PLOXEN_SEC_PARSERS_ELEMENT_LOOP_H_

// The event loop that the XML filing parsers share: it keeps the path of open
// elements and the character data gathered since the last start or end tag,
// and hands each element to the parser's handler when it closes.

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "sec/error.h"
#include "sec/parsers/element_path.h"
#include "text/utf8.h"
#include "text/white_space.h"
#include "sec/parsers/xml_reader.h"
#include "sec/parsers/xml_text.h"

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

// Runs the reader to the end of the document. The handler provides
//   void on_start(std::string_view name, const XmlReader&, const ElementPath&);
//     after `name` has been pushed onto the path;
//   void on_end(std::string_view name, std::string_view text, const ElementPath&);
//     with the element's character data trimmed of Unicode white space, while
//     the path still holds the element; the path is popped afterwards;
//   void on_empty(std::string_view name, const XmlReader&, const ElementPath&);
//     for an empty-element tag, which changes neither the path nor the text.
// Only character data after an element's last child reaches its text, because
// every start and end tag clears the buffer.
template <typename Handler>
SecResult<void> run_element_loop(XmlReader& reader, const ElementLoopStyle& style,
                                 Handler& handler) {
  ElementPath path;
  std::string buffer;
  auto tag_error = [&](std::string_view what, std::string_view tag) {
    std::string text = style.tag_error_detail ? fmt::format("{}: invalid UTF-8 in `{}`", what,
                                                            text::make_valid_utf8(tag))
                                              : std::string(what);
    return std::unexpected(SecError::Decode(std::move(text)));
  };
  auto element_name = [&](std::string_view tag) {
    return style.local_names ? local_name(tag) : tag;
  };
  for (;;) {
    auto event = reader.next();
    if (!event) {
      return std::unexpected(
          SecError::Decode(fmt::format("{}: {}", style.parse_error, event.error())));
    }
    switch (*event) {
      case XmlEvent::StartTag: {
        std::string_view name = element_name(reader.name());
        if (!text::is_valid_utf8(name)) return tag_error(style.start_tag_error, name);
        path.push(name);
        buffer.clear();
        handler.on_start(path.innermost(), reader, path);
        break;
      }
      case XmlEvent::EndTag: {
        std::string_view name = element_name(reader.name());
        if (!text::is_valid_utf8(name)) return tag_error(style.end_tag_error, name);
        handler.on_end(name, text::trim(buffer), path);
        path.pop();
        buffer.clear();
        break;
      }
      case XmlEvent::EmptyTag: {
        std::string_view name = element_name(reader.name());
        if (!style.empty_tag_error.empty() && !text::is_valid_utf8(name)) {
          return tag_error(style.empty_tag_error, name);
        }
        handler.on_empty(name, reader, path);
        break;
      }
      case XmlEvent::Text: {
        auto appended = xml_text::append_text(buffer, reader.text(), style.text_context);
        if (!appended) return appended;
        break;
      }
      case XmlEvent::EntityReference: {
        auto appended = xml_text::append_entity(buffer, reader.name(), style.text_context);
        if (!appended) return appended;
        break;
      }
      case XmlEvent::End:
        return {};
    }
  }
}

// Runs the loop over `reader` with `handler` and returns handler.take(), the
// record the handler built, or the loop's failure.
template <typename Handler>
auto read_document(XmlReader reader, const ElementLoopStyle& style, Handler handler)
    -> SecResult<decltype(handler.take())> {
  auto done = run_element_loop(reader, style, handler);
  if (!done) return std::unexpected(done.error());
  return handler.take();
}

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_ELEMENT_LOOP_H_
