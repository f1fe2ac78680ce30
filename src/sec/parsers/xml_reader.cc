#include "sec/parsers/xml_reader.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "text/utf8.h"

namespace sec::parsers {
namespace {

constexpr int kReaderOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
constexpr size_t kProbeSize = 4096;  // bytes looked at for a displaced XML declaration

void init_libxml_once() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// How many leading bytes to drop so that an XML declaration preceded by white
// space (and possibly a byte-order mark) starts the document; 0 otherwise.
size_t displaced_declaration_offset(std::string_view head) {
  size_t start = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  size_t pos = start;
  while (pos < head.size() && is_xml_space(head[pos])) ++pos;
  if (pos == start) return 0;
  std::string_view rest = head.substr(pos);
  if (rest.size() < 6 || !rest.starts_with("<?xml") || !is_xml_space(rest[5])) return 0;
  return pos;
}

void ignore_error(void*, const char*, ...) {}

// Silences, for its lifetime and on this thread, the diagnostics that libxml2
// prints without a parser context (encoding and input/output failures); the
// reader's own errors reach State::on_error instead. Scopes nest: the
// outermost one on a thread replaces the handler and puts it back, so a
// reader sets it twice in its life, not on every event. (On the process's
// first libxml2 thread the handler is a global beside the flag that every
// libxml2 allocation of every thread reads; writing it per event made the
// parallel XML step stall on that cache line.)
class QuietLibxml {
 public:
  QuietLibxml() {
    Saved& saved = saved_;
    if (saved.depth++ > 0) return;
    saved.handler = xmlGenericError;
    saved.context = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, &ignore_error);
  }
  ~QuietLibxml() {
    Saved& saved = saved_;
    if (--saved.depth == 0) xmlSetGenericErrorFunc(saved.context, saved.handler);
  }
  QuietLibxml(const QuietLibxml&) = delete;
  QuietLibxml& operator=(const QuietLibxml&) = delete;

 private:
  // The open scopes of this thread and the handler the outermost replaced,
  // which the last to close puts back.
  struct Saved {
    int depth = 0;
    xmlGenericErrorFunc handler = nullptr;
    void* context = nullptr;
  };
  static thread_local Saved saved_;
};

thread_local QuietLibxml::Saved QuietLibxml::saved_;

std::string_view view(const xmlChar* s) {
  return s == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(s));
}

}  // namespace

struct XmlReader::State {
  QuietLibxml quiet;  // first made, last destroyed: covers the reader's whole life
  xmlTextReaderPtr reader = nullptr;
  std::istream* stream = nullptr;
  std::string head;        // stream bytes read ahead for the declaration probe
  size_t head_offset = 0;  // bytes of `head` already handed to the parser
  bool head_probed = false;
  std::string fatal_error;  // the last fatal error the parser reported
  int fatal_code = 0;
  int fatal_line = 0;
  bool fatal_after_root = false;  // the parser had closed the root element
  int fatal_open_elements = 0;    // elements the parser held open at the error
  std::string io_error;
  bool finished = false;
  std::string final_error;

  ~State() {
    if (reader != nullptr) xmlFreeTextReader(reader);
  }

  // Input callback: serves the probed head, then the stream.
  static int read_stream(void* context, char* buffer, int length) {
    auto* state = static_cast<State*>(context);
    try {
      if (!state->head_probed) state->probe_head();
      if (state->head_offset < state->head.size()) {
        size_t n = std::min(state->head.size() - state->head_offset, static_cast<size_t>(length));
        std::memcpy(buffer, state->head.data() + state->head_offset, n);
        state->head_offset += n;
        return static_cast<int>(n);
      }
      state->stream->read(buffer, length);
      if (state->stream->bad()) {
        state->io_error = "read error";
        return -1;
      }
      return static_cast<int>(state->stream->gcount());
    } catch (const std::exception& e) {
      state->io_error = fmt::format("read error: {}", e.what());
      return -1;
    } catch (...) {
      state->io_error = "read error";
      return -1;
    }
  }

  void probe_head() {
    head_probed = true;
    head.resize(kProbeSize);
    size_t filled = 0;
    while (filled < kProbeSize && stream->good()) {
      stream->read(head.data() + filled, static_cast<std::streamsize>(kProbeSize - filled));
      filled += static_cast<size_t>(stream->gcount());
    }
    if (stream->bad()) throw std::runtime_error("stream failed");
    head.resize(filled);
    head_offset = displaced_declaration_offset(head);
  }

  static void on_error(void* context, xmlErrorPtr error) {
    auto* state = static_cast<State*>(context);
    if (error == nullptr || error->level != XML_ERR_FATAL) return;
    std::string_view message = error->message == nullptr ? "" : error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
      message.remove_suffix(1);
    }
    // libxml2 quotes the offending input bytes, which need not be UTF-8.
    state->fatal_error = fmt::format("{} at line {}", text::make_valid_utf8(message), error->line);
    state->fatal_code = error->code;
    state->fatal_line = error->line;
    // The parser is ahead of the events handed out, so where the document
    // stood is read from the parser itself.
    const auto* parser = static_cast<const xmlParserCtxt*>(error->ctxt);
    state->fatal_after_root = parser != nullptr && parser->instate == XML_PARSER_EPILOG;
    state->fatal_open_elements = parser == nullptr ? 0 : parser->nameNr;
  }

  std::string error_text() const {
    if (!io_error.empty()) return io_error;
    // The text reader words both a document that stops early and one that
    // goes on after its root element as extra content.
    if (fatal_code == XML_ERR_DOCUMENT_END && fatal_after_root) {
      return fmt::format("text after the root element at line {}", fatal_line);
    }
    if (fatal_code == XML_ERR_DOCUMENT_END && fatal_open_elements > 0) {
      return fmt::format("unexpected end of input with {} element(s) still open",
                         fatal_open_elements);
    }
    if (!fatal_error.empty()) return fatal_error;
    return "malformed XML";
  }
};

XmlReader::XmlReader(std::unique_ptr<State> state) : state_(std::move(state)) {
  if (state_->reader != nullptr) {
    xmlTextReaderSetStructuredErrorHandler(state_->reader, &State::on_error, state_.get());
  }
}

XmlReader::XmlReader(XmlReader&&) noexcept = default;
XmlReader& XmlReader::operator=(XmlReader&&) noexcept = default;
XmlReader::~XmlReader() = default;

XmlReader XmlReader::over_memory(std::string_view bytes) {
  init_libxml_once();
  auto state = std::make_unique<State>();
  bytes.remove_prefix(displaced_declaration_offset(bytes.substr(0, kProbeSize)));
  if (bytes.size() <= static_cast<size_t>(std::numeric_limits<int>::max())) {
    state->reader = xmlReaderForMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                       nullptr, kReaderOptions);
  }
  if (state->reader == nullptr) state->io_error = "cannot read the document";
  return XmlReader(std::move(state));
}

XmlReader XmlReader::over_stream(std::istream& in) {
  init_libxml_once();
  auto state = std::make_unique<State>();
  state->stream = &in;
  state->reader =
      xmlReaderForIO(&State::read_stream, nullptr, state.get(), nullptr, nullptr, kReaderOptions);
  if (state->reader == nullptr && state->io_error.empty()) {
    state->io_error = "cannot read the document";
  }
  return XmlReader(std::move(state));
}

std::expected<XmlEvent, std::string> XmlReader::next() {
  State& s = *state_;
  if (s.finished) {
    if (s.final_error.empty()) return XmlEvent::End;
    return std::unexpected(s.final_error);
  }
  if (s.reader == nullptr) {
    s.finished = true;
    s.final_error = s.error_text();
    return std::unexpected(s.final_error);
  }
  for (;;) {
    int rc = xmlTextReaderRead(s.reader);
    if (rc == 0) {
      s.finished = true;
      return XmlEvent::End;
    }
    if (rc < 0) {
      s.finished = true;
      s.final_error = s.error_text();
      return std::unexpected(s.final_error);
    }
    switch (xmlTextReaderNodeType(s.reader)) {
      case XML_READER_TYPE_ELEMENT:
        if (xmlTextReaderIsEmptyElement(s.reader) == 1) return XmlEvent::EmptyTag;
        return XmlEvent::StartTag;
      case XML_READER_TYPE_END_ELEMENT:
        return XmlEvent::EndTag;
      case XML_READER_TYPE_TEXT:
      case XML_READER_TYPE_CDATA:
      case XML_READER_TYPE_WHITESPACE:
      case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
        return XmlEvent::Text;
      case XML_READER_TYPE_ENTITY_REFERENCE:
        return XmlEvent::EntityReference;
      default:
        break;  // comments, processing instructions, document type: passed over
    }
  }
}

std::string_view XmlReader::name() const { return view(xmlTextReaderConstName(state_->reader)); }

std::string_view XmlReader::text() const {
  return view(xmlTextReaderConstValue(state_->reader));
}

std::optional<std::string> XmlReader::attribute(const char* name) const {
  xmlChar* value =
      xmlTextReaderGetAttribute(state_->reader, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return std::nullopt;
  std::string out(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return out;
}

std::string_view local_name(std::string_view qualified_name) {
  size_t colon = qualified_name.find(':');
  return colon == std::string_view::npos ? qualified_name : qualified_name.substr(colon + 1);
}

}  // namespace sec::parsers
