#ifndef PLOXEN_SEC_PARSERS_XML_READER_H_
#define PLOXEN_SEC_PARSERS_XML_READER_H_

// A streaming XML pull reader over libxml2's text reader, set up the way the
// filing parsers read SEC documents: no network, no DTD loading, no entity
// substitution, no diagnostics printed. Empty-element tags come as one event;
// character data is reported untrimmed with the predefined entities and
// character references already resolved; CDATA content counts as character
// data; comments, processing instructions and the document type declaration
// are passed over. A leading byte-order mark is skipped, and so is white space
// in front of an XML declaration (some filers' documents start with a line
// feed). An end tag that does not match its start tag, input that ends while
// elements are still open, and text after the root element are errors.
// A reader is used and destroyed on the thread that made it: for its life it
// keeps libxml2's diagnostics on that thread silent.

#include <expected>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sec::parsers {

enum class XmlEvent {
  StartTag,         // <name ...>
  EndTag,           // </name>
  EmptyTag,         // <name .../>
  Text,             // character data (text(); may arrive in several pieces)
  EntityReference,  // a reference to an entity declared in the document (name())
  End,              // the document ended well-formed
};

class XmlReader {
 public:
  // Reads `bytes`, which must outlive the reader.
  static XmlReader over_memory(std::string_view bytes);
  // Reads `in` to its end in chunks; never holds the whole document.
  static XmlReader over_stream(std::istream& in);

  XmlReader(XmlReader&&) noexcept;
  XmlReader& operator=(XmlReader&&) noexcept;
  ~XmlReader();

  // The next event, or the reader's error message (input/output failure,
  // ill-formed markup, bad encoding). After End or an error, stays there.
  std::expected<XmlEvent, std::string> next();

  // The qualified name of the current tag, or the name of the current entity
  // reference. Valid until the next call of next().
  std::string_view name() const;
  // The character data of the current Text event.
  std::string_view text() const;
  // The value of the current tag's attribute named exactly `name`, if any.
  std::optional<std::string> attribute(const char* name) const;

 private:
  struct State;
  explicit XmlReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The part of a qualified name after its first ':', or the whole name.
std::string_view local_name(std::string_view qualified_name);

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_XML_READER_H_
