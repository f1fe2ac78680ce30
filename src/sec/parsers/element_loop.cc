#include "sec/parsers/element_loop.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "sec/parsers/xml_text.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace sec::parsers {
namespace {

// The name as a try of `style` reads it; `local` is its local part.
std::string_view name_as(const ElementLoopStyle& style, std::string_view name,
                         std::string_view local) {
  return style.local_names ? local : name;
}

SecError tag_error(const ElementLoopStyle& style, std::string_view what, std::string_view name) {
  if (!style.tag_error_detail) return SecError::Decode(std::string(what));
  return SecError::Decode(
      fmt::format("{}: invalid UTF-8 in `{}`", what, text::make_valid_utf8(name)));
}

using AppendPiece = SecResult<void> (*)(std::string&, std::string_view, std::string_view);

// The state the tries of one pass share: the tries still reading, the open
// elements under either naming, and the character data since the last tag.
// Every try still reading has seen the same events, so it would have built
// the same path and text alone.
class Pass {
 public:
  Pass(XmlReader& reader, std::span<ElementTry* const> tries) : reader_(reader) {
    live_.reserve(tries.size());
    for (ElementTry* t : tries) {
      if (!t->failure()) live_.push_back({t, &path_of(t->style())});
    }
    count_namings();
  }

  void run() {
    while (!live_.empty()) {
      auto event = reader_.next();
      if (!event) {
        fail_each([&](const ElementLoopStyle& style) {
          return SecError::Decode(fmt::format("{}: {}", style.parse_error, event.error()));
        });
        return;
      }
      switch (*event) {
        case XmlEvent::StartTag:
          start_tag(reader_.name());
          break;
        case XmlEvent::EndTag:
          end_tag(reader_.name());
          break;
        case XmlEvent::EmptyTag:
          empty_tag(reader_.name());
          break;
        case XmlEvent::Text:
          append(&xml_text::append_text, reader_.text());
          break;
        case XmlEvent::EntityReference:
          append(&xml_text::append_entity, reader_.name());
          break;
        case XmlEvent::End:
          return;
      }
    }
  }

 private:
  struct Live {
    ElementTry* element_try;
    ElementPath* path;  // of the try's naming
  };

  ElementPath& path_of(const ElementLoopStyle& style) {
    return style.local_names ? local_path_ : qualified_path_;
  }

  // Fails every try still reading with the error `error_of` words in its style.
  template <typename ErrorOf>
  void fail_each(ErrorOf&& error_of) {
    for (const Live& live : live_) live.element_try->fail(error_of(live.element_try->style()));
    live_.clear();
    count_namings();
  }

  // Fails the tries that cannot read the tag's name, with their `what` error
  // (their start, end or empty-tag error; an empty one means unchecked).
  void drop_unreadable(std::string_view name, std::string_view ElementLoopStyle::*what) {
    if (!text::is_valid_utf8(name)) [[unlikely]] drop_unreadable_slowly(name, what);
  }

  // drop_unreadable for a name that is not UTF-8, though its local part may be.
  void drop_unreadable_slowly(std::string_view name, std::string_view ElementLoopStyle::*what) {
    std::string_view local = local_name(name);
    bool local_valid = text::is_valid_utf8(local);
    std::erase_if(live_, [&](const Live& live) {
      const ElementLoopStyle& style = live.element_try->style();
      if ((style.*what).empty() || (style.local_names && local_valid)) return false;
      live.element_try->fail(tag_error(style, style.*what, name_as(style, name, local)));
      return true;
    });
    count_namings();
  }

  void count_namings() {
    reads_whole_ = reads_local_ = false;
    for (const Live& live : live_) {
      (live.element_try->style().local_names ? reads_local_ : reads_whole_) = true;
    }
  }

  void start_tag(std::string_view name) {
    drop_unreadable(name, &ElementLoopStyle::start_tag_error);
    if (reads_whole_) qualified_path_.push(name);
    if (reads_local_) local_path_.push(local_name(name));
    buffer_.clear();
    for (const Live& live : live_) {
      live.element_try->on_start(live.path->innermost(), reader_, *live.path);
    }
  }

  void end_tag(std::string_view name) {
    drop_unreadable(name, &ElementLoopStyle::end_tag_error);
    std::string_view local = reads_local_ ? local_name(name) : name;
    std::string_view text = text::trim(buffer_);
    for (const Live& live : live_) {
      ElementTry& t = *live.element_try;
      t.on_end(name_as(t.style(), name, local), text, *live.path);
    }
    qualified_path_.pop();
    local_path_.pop();
    buffer_.clear();
  }

  void empty_tag(std::string_view name) {
    drop_unreadable(name, &ElementLoopStyle::empty_tag_error);
    std::string_view local = reads_local_ ? local_name(name) : name;
    for (const Live& live : live_) {
      ElementTry& t = *live.element_try;
      t.on_empty(name_as(t.style(), name, local), reader_, *live.path);
    }
  }

  // Whether a piece of character data or a reference can be appended does
  // not depend on the context, only the wording of the failure does.
  void append(AppendPiece append_piece, std::string_view piece) {
    const ElementLoopStyle& first = live_.front().element_try->style();
    if (append_piece(buffer_, piece, first.text_context)) return;
    fail_each([&](const ElementLoopStyle& style) {
      std::string unused;
      return append_piece(unused, piece, style.text_context).error();
    });
  }

  XmlReader& reader_;
  std::vector<Live> live_;  // the tries still reading, in order
  bool reads_whole_ = false;  // some try still reading takes names whole
  bool reads_local_ = false;  // some try still reading takes local names
  ElementPath qualified_path_;
  ElementPath local_path_;
  std::string buffer_;
};

}  // namespace

void run_tries(XmlReader& reader, std::span<ElementTry* const> tries) {
  Pass(reader, tries).run();
}

}  // namespace sec::parsers
