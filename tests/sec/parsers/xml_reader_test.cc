/*
 * Checks the streaming XML reader by turning each document into a one-line event trace and
 * comparing it with the expected trace, for both the in-memory and the stream constructor. trace
 * pulls events with next until End or the first failed event, so an error can only appear as the
 * last entry, written "!message". Further tests pin the error texts and their UTF-8 validity, that
 * libxml2 prints nothing to stderr, that external entities and entity expansion stay contained,
 * and that libxml2's thread-wide generic error handler is replaced while readers live and restored
 * after the last one. The attribute lookup and local_name helpers are checked last.
 */
#include "sec/parsers/xml_reader.h"

#include <gtest/gtest.h>
#include <libxml/globals.h>
#include <libxml/xmlerror.h>

#include <sstream>
#include <string>

#include "text/utf8.h"

namespace sec::parsers {
namespace {

// The events of a document as one line: "<a" start, "</a" end, "<a/" empty,
// "'x'" text, "&x" entity reference, "!message" error.
std::string trace(XmlReader reader) {
  std::string out;
  for (;;) {
    auto event = reader.next();
    // A separator is added only between entries, so an immediate failure traces as "!message"
    // alone, as the empty document does.
    if (!out.empty()) out += ' ';
    // A failed next ends the trace at once: nothing after the first error is read, so a trace
    // holds at most one '!' entry.
    if (!event) return out + "!" + event.error();
    switch (*event) {
      case XmlEvent::StartTag: out += "<" + std::string(reader.name()); break;
      case XmlEvent::EndTag: out += "</" + std::string(reader.name()); break;
      case XmlEvent::EmptyTag: out += "<" + std::string(reader.name()) + "/"; break;
      case XmlEvent::Text: out += "'" + std::string(reader.text()) + "'"; break;
      case XmlEvent::EntityReference: out += "&" + std::string(reader.name()); break;
      // End closes the trace, so a well-formed document always ends in "END".
      case XmlEvent::End: return out + "END";
    }
  }
}

// Reads the document from memory.
std::string trace_memory(const std::string& doc) { return trace(XmlReader::over_memory(doc)); }

// Reads the same document through an istringstream, so each case can compare the stream path with
// the memory path.
std::string trace_stream(const std::string& doc) {
  // in lives until trace has consumed the reader and returned.
  std::istringstream in(doc);
  return trace(XmlReader::over_stream(in));
}

// Entities and character references merge into the surrounding text event, a CDATA section is a
// text event of its own, comments and processing instructions yield nothing, yet the text around
// them still comes as two events. A reference to an internally declared entity is reported as an
// EntityReference, not expanded, and whitespace-only text is kept.
TEST(XmlReaderTest, EventsOfWellFormedDocuments) {
  struct Case {
    std::string doc;
    std::string events;
  } cases[] = {
      {"<a>x</a>", "<a 'x' </a END"},
      {"<a><b/><c></c></a>", "<a <b/ <c </c </a END"},
      {"<ns1:a xmlns:ns1='u'><ns1:b>1</ns1:b></ns1:a>", "<ns1:a <ns1:b '1' </ns1:b </ns1:a END"},
      {"<x:a><x:b/></x:a>", "<x:a <x:b/ </x:a END"},  // undeclared prefix is no failure
      {"<a>AT&amp;T &#65;&#x42;</a>", "<a 'AT&T AB' </a END"},
      {"<a>p<![CDATA[<kept>]]>q</a>", "<a 'p' '<kept>' 'q' </a END"},
      {"<a>p<!-- c --><?pi x?>q</a>", "<a 'p' 'q' </a END"},
      {"<?xml version='1.0'?>\n<!DOCTYPE a>\n<a/>", "<a/ END"},
      {"\xEF\xBB\xBF<a/>", "<a/ END"},
      {"\n  <?xml version=\"1.0\"?><a/>", "<a/ END"},
      {"\xEF\xBB\xBF\r\n<?xml version=\"1.0\"?><a/>", "<a/ END"},
      {"<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", "<a &e </a END"},
      {"<a>  </a>", "<a '  ' </a END"},
  };
  // Every case runs through both constructors so the two input paths cannot drift apart unnoticed.
  for (const Case& c : cases) {
    EXPECT_EQ(trace_memory(c.doc), c.events) << c.doc;
    EXPECT_EQ(trace_stream(c.doc), c.events) << c.doc;
  }
}

// A mismatched close, an unclosed root, an undeclared entity, an invalid byte, two roots, a
// declaration after the root and bare text all have to fail somewhere in the trace.
TEST(XmlReaderTest, IllFormedDocumentsFail) {
  const std::string docs[] = {
      "",
      "<a><b></a>",
      "<a>",
      "<a>&nbsp;</a>",
      "<a>\xFF</a>",
      "<a/><b/>",
      "<a>x</a>\n<?xml version=\"1.0\"?>",
      "text",
  };
  for (const std::string& doc : docs) {
    std::string events = trace_memory(doc);
    // Only the presence of an error is checked here, not its position, since some documents give
    // events before failing.
    EXPECT_NE(events.find('!'), std::string::npos) << doc << " -> " << events;
    // The stream trace has to equal the memory trace exactly, error text included.
    EXPECT_EQ(trace_stream(doc), events) << doc;
  }
  EXPECT_NE(trace_memory("<a><b></a>").find("mismatch"), std::string::npos);
}

TEST(XmlReaderTest, ErrorsSayWhereTheDocumentStopped) {
  // Small documents fail before their first event, large ones after many:
  // the message is the same either way.
  std::string long_text(100000, 'x');
  struct Case {
    std::string doc;
    std::string error;
  } cases[] = {
      {"<a><b><c>x</c></b></a>junk", "text after the root element at line 1"},
      {"<a><b><c>x</c></b></a>\n<d>1</d>", "text after the root element at line 2"},
      {"<a/><b/>", "text after the root element at line 1"},
      {"<a><b>" + long_text + "</b><c>y</c></a>tail", "text after the root element at line 1"},
      {"<a><b><c>x", "unexpected end of input with 3 element(s) still open"},
      {"<a><b><c>x</c>", "unexpected end of input with 2 element(s) still open"},
      {"<a><b>" + long_text + "</b><c>y", "unexpected end of input with 2 element(s) still open"},
  };
  for (const Case& c : cases) {
    std::string memory = trace_memory(c.doc);
    // ends_with, because the events before the error differ from case to case while the message
    // itself is fixed.
    EXPECT_TRUE(memory.ends_with("!" + c.error)) << c.doc.substr(0, 40) << " -> " << memory;
    std::string stream = trace_stream(c.doc);
    EXPECT_TRUE(stream.ends_with("!" + c.error)) << c.doc.substr(0, 40) << " -> " << stream;
  }
  // Comments, processing instructions and white space may follow the root.
  EXPECT_EQ(trace_memory("<a/>\n<!-- c --><?pi x?>  \n"), "<a/ END");
}

TEST(XmlReaderTest, ErrorMessagesAreValidUtf8) {
  // The parser's message quotes the byte 0xEC that cannot start a name.
  for (const std::string doc : {"<\xEC<a>", "<a \xEC='1'/>", "<a>\xC3</a>"}) {
    std::string events = trace_memory(doc);
    ASSERT_NE(events.find('!'), std::string::npos) << events;
    // The whole trace, the parser's message included, has to be valid UTF-8 even though that
    // message quotes a byte that is not.
    EXPECT_TRUE(text::is_valid_utf8(events)) << events;
  }
}

TEST(XmlReaderTest, FailuresPrintNothing) {
  // stderr is captured across the whole loop, so a diagnostic from either constructor, for a wrong
  // or unknown encoding, a mismatch or an undeclared prefix, makes the comparison fail.
  testing::internal::CaptureStderr();
  const std::string docs[] = {
      "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><a>\xFF\xFF\xFF\xFF</a>",
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\xFF</a>",
      "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><a/>",
      "<a><b></a>",
      "<x:a/>",
  };
  for (const std::string& doc : docs) {
    trace_memory(doc);
    trace_stream(doc);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(XmlReaderTest, ExternalEntitiesAreNeverLoaded) {
  // The external entity points at a local file; the trace shows it only as a reference, never as
  // text read from that file.
  std::string doc =
      "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><a>&e;</a>";
  EXPECT_EQ(trace_memory(doc), "<a &e </a END");
  // An external DTD subset is likewise not fetched and the document parses as if it had none.
  EXPECT_EQ(trace_memory("<!DOCTYPE a SYSTEM \"file:///etc/hostname\"><a/>"), "<a/ END");
}

TEST(XmlReaderTest, EntityExpansionBombFailsOrStaysSmall) {
  // e0 is 16 bytes and each of e1 to e11 holds 16 references to the one before, so e11 would
  // expand to 16^12 bytes, about 2.8 × 10^14. The reader may either fail or report the reference,
  // but the trace has to stay under 1000 bytes.
  std::string doc = "<!DOCTYPE a [<!ENTITY e0 'xxxxxxxxxxxxxxxx'>";
  for (int i = 1; i < 12; ++i) {
    doc += "<!ENTITY e" + std::to_string(i) + " '";
    for (int j = 0; j < 16; ++j) doc += "&e" + std::to_string(i - 1) + ";";
    doc += "'>";
  }
  doc += "]><a>&e11;</a>";
  std::string events = trace_memory(doc);
  EXPECT_LT(events.size(), 1000u) << events.substr(0, 200);
}

// Matching is by exact name: neither the prefixed x:id nor the differently cased ID answers for
// id.
TEST(XmlReaderTest, AttributesAreReadByExactName) {
  XmlReader reader = XmlReader::over_memory("<a id='F1' x:id='no' ID='no'/>");
  ASSERT_EQ(reader.next().value(), XmlEvent::EmptyTag);
  EXPECT_EQ(reader.attribute("id"), "F1");
  EXPECT_EQ(reader.attribute("missing"), std::nullopt);
}

TEST(XmlReaderTest, ReadFailureOfTheStreamIsAnError) {
  std::istringstream in("<a>");
  // badbit is set before any read, so the reader has to report a read error rather than treat the
  // stream as empty input.
  in.setstate(std::ios::badbit);
  XmlReader reader = XmlReader::over_stream(in);
  auto event = reader.next();
  ASSERT_FALSE(event.has_value());
  EXPECT_NE(event.error().find("read error"), std::string::npos) << event.error();
}

TEST(XmlReaderTest, StreamOfManyChunksReadsWhole) {
  std::string doc = "<t>";
  // About 229,000 bytes in all; counting the closed r elements shows no event is lost or repeated
  // anywhere in the stream.
  for (int i = 0; i < 20000; ++i) doc += "<r>" + std::to_string(i) + "</r>";
  doc += "</t>";
  std::istringstream in(doc);
  XmlReader reader = XmlReader::over_stream(in);
  int rows = 0;
  for (;;) {
    auto event = reader.next();
    ASSERT_TRUE(event.has_value()) << event.error();
    if (*event == XmlEvent::End) break;
    if (*event == XmlEvent::EndTag && reader.name() == "r") ++rows;
  }
  EXPECT_EQ(rows, 20000);
}

TEST(XmlReaderTest, LocalName) {
  EXPECT_EQ(local_name("ns1:infoTable"), "infoTable");
  EXPECT_EQ(local_name("infoTable"), "infoTable");
  // Only the first colon splits, so a:b:c keeps b:c, and a leading colon leaves everything after
  // it.
  EXPECT_EQ(local_name("a:b:c"), "b:c");
  EXPECT_EQ(local_name(":x"), "x");
}

// libxml2's diagnostics without a parser context stay silent while a reader
// lives on this thread, and the thread's own handler is back once the last
// reader has gone, in whatever order they go.
int diagnostics_printed = 0;
// Counts each call that reaches this handler; the test expects none.
void count_diagnostic(void*, const char*, ...) { ++diagnostics_printed; }

TEST(XmlReaderTest, TheThreadsDiagnosticHandlerIsBackAfterTheLastReader) {
  EXPECT_EQ(trace(XmlReader::over_memory("<x/>")), "<x/ END");  // libxml2 set up
  int context = 0;
  // The thread's own handler is installed after libxml2 is set up, so the readers have to save and
  // restore this handler and its context.
  xmlSetGenericErrorFunc(&context, &count_diagnostic);
  std::string first_document = "<a>1</a>";
  std::string second_document = "<b><c/></b>";
  {
    // first is held by pointer so it can be destroyed while second still lives, the opposite of
    // the order scope exit would use.
    auto first = std::make_unique<XmlReader>(XmlReader::over_memory(first_document));
    XmlReader second = XmlReader::over_memory(second_document);
    ASSERT_TRUE(first->next().has_value());
    EXPECT_NE(xmlGenericError, &count_diagnostic);
    // A call through the global while readers live goes to their silencing handler, not to
    // count_diagnostic.
    xmlGenericError(xmlGenericErrorContext, "silenced\n");
    first.reset();
    // Releasing one reader while another lives must not restore the handler yet.
    EXPECT_NE(xmlGenericError, &count_diagnostic);
    EXPECT_EQ(trace(std::move(second)), "<b <c/ </b END");
  }
  // Only once the last reader is gone are both the function and its context back.
  EXPECT_EQ(xmlGenericError, &count_diagnostic);
  EXPECT_EQ(xmlGenericErrorContext, &context);
  EXPECT_EQ(diagnostics_printed, 0);
  // Resets the thread to libxml2's default handler so later tests in this process do not count
  // into this one.
  xmlSetGenericErrorFunc(nullptr, nullptr);
}

}  // namespace
}  // namespace sec::parsers
