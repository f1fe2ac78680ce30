/*
 * run_element_loop drives an XmlReader, keeping the open-element path and the text of the current
 * element, and hands start, end and empty tags to a handler; read_alone runs one DocumentTry
 * through it and takes its record. The read_* wrappers, parse_xml_document and the describe
 * overloads build on these. one_pass_outcomes and separate_pass_outcomes return texts in the same
 * order, position by position, so that a test can compare the two vectors element by element.
 */
#ifndef PLOXEN_TESTS_SUPPORT_XML_REFERENCE_H_
#define PLOXEN_TESTS_SUPPORT_XML_REFERENCE_H_

// The XML filing parsers as they read before one pass of the reader served
// several tries: each try a pass of its own over the single-parser loop
// below, and the ownership entry trying Form 3/4/5, Form 144 and Form D one
// pass after the other. The tests, the fuzz targets and the benchmark hold
// the one-pass parsers against it, and describe() puts any outcome in one
// comparable text. Header-only: the fuzz targets and the benchmark link no
// test library.

#include <charconv>
#include <cstdint>
#include <istream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "sec/error.h"
#include "sec/parsers/element_loop.h"
#include "sec/parsers/element_path.h"
#include "sec/parsers/form13f.h"
#include "sec/parsers/form144.h"
#include "sec/parsers/form4.h"
#include "sec/parsers/formd.h"
#include "sec/parsers/xml_reader.h"
#include "sec/parsers/xml_text.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace testing_support::xml_reference {

using sec::SecError;
using sec::SecResult;
using namespace sec::parsers;

// One parser's loop over the whole document, stopping at its first failure.
template <typename Handler>
SecResult<void> run_element_loop(XmlReader& reader, const ElementLoopStyle& style,
                                 Handler& handler) {
  // path holds the open elements; buffer holds the text gathered since the last tag.
  ElementPath path;
  std::string buffer;
  // With tag_error_detail the message names the offending tag, made valid UTF-8 first; otherwise
  // it is the style's text alone.
  auto tag_error = [&](std::string_view what, std::string_view tag) {
    std::string text = style.tag_error_detail ? fmt::format("{}: invalid UTF-8 in `{}`", what,
                                                            text::make_valid_utf8(tag))
                                              : std::string(what);
    return std::unexpected(SecError::Decode(std::move(text)));
  };
  auto element_name = [&](std::string_view tag) {
    // With style.local_names the handler sees local_name(tag) instead of the tag as written.
    return style.local_names ? local_name(tag) : tag;
  };
  for (;;) {
    auto event = reader.next();
    // A reader failure ends the loop as a Decode error prefixed with style.parse_error.
    if (!event) {
      return std::unexpected(
          SecError::Decode(fmt::format("{}: {}", style.parse_error, event.error())));
    }
    switch (*event) {
      case XmlEvent::StartTag: {
        std::string_view name = element_name(reader.name());
        if (!text::is_valid_utf8(name)) return tag_error(style.start_tag_error, name);
        // Pushed before on_start so that the new element is innermost; text seen before the start
        // tag is dropped.
        path.push(name);
        buffer.clear();
        handler.on_start(path.innermost(), reader, path);
        break;
      }
      case XmlEvent::EndTag: {
        std::string_view name = element_name(reader.name());
        if (!text::is_valid_utf8(name)) return tag_error(style.end_tag_error, name);
        // on_end gets the trimmed text while the element is still on the path; it is popped only
        // afterwards.
        handler.on_end(name, text::trim(buffer), path);
        path.pop();
        buffer.clear();
        break;
      }
      case XmlEvent::EmptyTag: {
        std::string_view name = element_name(reader.name());
        // Empty tags are checked only when the style gives a message for them; otherwise an
        // invalid name goes on to on_empty.
        if (!style.empty_tag_error.empty() && !text::is_valid_utf8(name)) {
          return tag_error(style.empty_tag_error, name);
        }
        // An empty tag neither changes the path nor clears the buffer.
        handler.on_empty(name, reader, path);
        break;
      }
      case XmlEvent::Text: {
        auto appended = xml_text::append_text(buffer, reader.text(), style.text_context);
        // A failure to append text or an entity is returned as it is.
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

// `t` reading the document alone, over a pass of its own.
template <typename Record>
SecResult<Record> read_alone(XmlReader reader, DocumentTry<Record>& t) {
  // Any loop error is returned without calling take().
  auto done = run_element_loop(reader, t.style(), t);
  if (!done) return std::unexpected(done.error());
  return t.take();
}

inline SecResult<Form4Doc> read_form4(std::string_view bytes) {
  // The try from make_try() lives until the end of the full expression, which covers the whole
  // read.
  return read_alone(XmlReader::over_memory(bytes), *form4::make_try());
}

inline SecResult<Form144Doc> read_form144(std::string_view bytes) {
  return read_alone(XmlReader::over_memory(bytes), *form144::make_try());
}

inline SecResult<FormDDoc> read_formd(std::string_view bytes) {
  return read_alone(XmlReader::over_memory(bytes), *formd::make_try());
}

inline SecResult<std::vector<InfoTableHolding>> parse_info_table(std::istream& in) {
  return read_alone(XmlReader::over_stream(in), *form13f::make_try());
}

inline bool is_ownership_form(std::string_view type) {
  return type == "3" || type == "4" || type == "5" || type == "3/A" || type == "4/A" ||
         type == "5/A";
}

// No filter lets every CIK through. A leading "+" is dropped; "+42" gives 42, while "", "12x" or a
// value too large gives 0, and the filter then decides on 0.
inline bool passes(const CikFilter* filter, std::string_view cik) {
  if (filter == nullptr) return true;
  if (cik.starts_with('+')) cik.remove_prefix(1);
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(cik.data(), cik.data() + cik.size(), value);
  if (cik.empty() || ec != std::errc() || end != cik.data() + cik.size()) value = 0;
  return filter->contains(value);
}

// The ownership entry trying the three forms in order, a pass each.
inline std::optional<XmlFiling> parse_xml_document(const CikFilter* issuer_filter,
                                                   std::string_view bytes) {
  // Form 3/4/5 wins only when it parses and its type is one of the six ownership types; a document
  // missing either CIK is then skipped rather than tried as another form.
  if (auto doc = read_form4(bytes); doc && is_ownership_form(doc->document_type)) {
    if (doc->rpt_owner_cik.empty() || doc->issuer_cik.empty()) return XmlSkip{};
    if (!passes(issuer_filter, doc->issuer_cik)) return XmlSkip{};
    return std::move(*doc);
  }
  // Form 144 counts only when it has at least one security to be sold or one seller.
  if (auto doc = read_form144(bytes);
      doc && !(doc->securities_to_be_sold.empty() && doc->sellers.empty())) {
    if (doc->filer_cik.empty() || doc->issuer_cik.empty()) return XmlSkip{};
    if (!passes(issuer_filter, doc->issuer_cik)) return XmlSkip{};
    return std::move(*doc);
  }
  auto doc = read_formd(bytes);
  // A Form D that fails, lacks a CIK or has all three totals zero is absent, while one stopped by
  // the filter is skipped.
  if (!doc || doc->cik.empty()) return std::nullopt;
  if (doc->total_offering_amount == 0 && doc->total_amount_sold == 0 &&
      doc->total_already_invested == 0) {
    return std::nullopt;
  }
  if (!passes(issuer_filter, doc->cik)) return XmlSkip{};
  return std::move(*doc);
}

// Every field of a record, in order, as one text; numbers in their shortest
// exact form.
inline std::string describe(const Form4Doc& d) {
  // The four flags are printed one after the other with no separator.
  std::string out = fmt::format("4[{}|{}|{}|{}|{}|{}|{}|{}|{}{}{}{}]", d.document_type,
                                d.period_of_report, d.issuer_cik, d.issuer_name,
                                d.issuer_trading_symbol, d.rpt_owner_cik, d.rpt_owner_name,
                                d.officer_title, d.is_director, d.is_officer,
                                d.is_ten_percent_owner, d.is_other);
  for (const Form4Transaction& t : d.transactions) {
    out += fmt::format(" t[{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}]", t.security_title,
                       t.transaction_date, t.transaction_code, t.acquired_disposed_code,
                       t.direct_indirect, t.shares, t.price_per_share, t.shares_owned_following,
                       t.is_derivative, t.shares_text, t.price_text);
  }
  for (const Form4Holding& h : d.holdings) {
    out += fmt::format(" h[{}|{}|{}|{}]", h.security_title, h.direct_indirect,
                       h.shares_owned_following, h.is_derivative);
  }
  return out;
}

inline std::string describe(const Form144Doc& d) {
  std::string out = fmt::format("144[{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}]", d.filer_name,
                                d.filer_cik, d.issuer_name, d.issuer_cik, d.security_class,
                                d.broker_name, d.broker_address, d.securities_acquired_date,
                                d.nature_of_acquisition, d.nature_of_payment, d.approx_sale_date,
                                d.aggregate_market_value, d.shares);
  for (const Form144SecurityInfo& s : d.securities_to_be_sold) {
    // A missing market value is written as "-".
    std::string value = s.aggregate_market_value
                            ? fmt::format("{}", *s.aggregate_market_value)
                            : std::string("-");
    out += fmt::format(" s[{}|{}|{}|{}|{}]", s.security_class, s.approx_sale_date, s.shares,
                       s.broker_name, value);
  }
  for (const Form144Acquisition& a : d.acquisitions) {
    out += fmt::format(" a[{}|{}|{}]", a.security_class, a.acquired_date, a.nature_of_acquisition);
  }
  for (const Form144Seller& s : d.sellers) {
    out += fmt::format(" p[{}|{}|{}|{}|{}]", s.name, s.security_class, s.sale_date, s.amount_sold,
                       s.gross_proceeds);
  }
  return out;
}

inline std::string describe(const FormDDoc& d) {
  std::string out = fmt::format(
      "D[{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}]", d.cik, d.entity_name, d.entity_type,
      d.jurisdiction, d.year_of_inc, d.industry_group_type, d.is_indefinite_amount, d.first_sale,
      d.use_of_proceeds_summary, d.total_offering_amount, d.total_amount_sold, d.total_remaining,
      d.non_accredited_investors, d.total_already_invested, d.total_sales_commission,
      d.total_finders_fees);
  for (const std::string& type : d.security_types) out += " type[" + type + "]";
  for (const FormDRelatedPerson& p : d.related_persons) {
    // Relationships are joined with commas.
    out += fmt::format(" p[{}|{}|{}]", p.name, fmt::join(p.relationships, ","),
                       p.relationship_clarification);
  }
  return out;
}

inline std::string describe(const InfoTableHolding& h) {
  return fmt::format("[{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}]", h.name_of_issuer,
                     h.title_of_class, h.cusip, h.figi, h.value, h.shares, h.shares_type,
                     h.put_call, h.investment_discretion, h.other_managers, h.voting_sole,
                     h.voting_shared, h.voting_none);
}

inline std::string describe(const std::vector<InfoTableHolding>& holdings) {
  std::string out = "13F";
  for (const InfoTableHolding& h : holdings) out += " " + describe(h);
  return out;
}

inline std::string describe(const XmlSkip&) { return "skip"; }

// Errors carry a leading "! " so that no record text can equal them.
inline std::string describe(const SecError& error) { return "! " + sec::message(error); }

template <typename Record>
std::string describe(const SecResult<Record>& result) {
  return result ? describe(*result) : describe(result.error());
}

inline std::string describe(const std::optional<XmlFiling>& filing) {
  if (!filing) return "absent";
  // Dispatches to the describe overload for whichever record the filing holds.
  return std::visit([](const auto& record) { return describe(record); }, *filing);
}

// What the XML entries give for `bytes`, one text each: the Form 3/4/5, Form
// 144, Form D and 13F tries (all four read in one pass), parse_xml_document
// with no issuer filter, with {320193} and with an empty one, the 13F table
// streamed, and read_form4, read_form144 and read_formd.
inline std::vector<std::string> one_pass_outcomes(std::string_view bytes) {
  auto statement = form4::make_try();
  auto notice = form144::make_try();
  auto offering = formd::make_try();
  auto table = form13f::make_try();
  XmlReader reader = XmlReader::over_memory(bytes);
  // All four tries share this one reader, which run_tries reads once.
  ElementTry* const tries[] = {statement.get(), notice.get(), offering.get(), table.get()};
  run_tries(reader, tries);
  std::vector<std::string> out = {describe(statement->take()), describe(notice->take()),
                                  describe(offering->take()), describe(table->take())};
  const CikFilter apple = {320193};
  const CikFilter none;
  // Three filter cases: none, {320193} and an empty filter.
  for (const CikFilter* filter : {static_cast<const CikFilter*>(nullptr), &apple, &none}) {
    out.push_back(describe(form4::parse_xml_document(filter, bytes)));
  }
  // The 13F table is also read from a stream, a copy of the bytes.
  std::istringstream in{std::string(bytes)};
  out.push_back(describe(form13f::parse_info_table(in)));
  out.push_back(describe(form4::read_form4(bytes)));
  out.push_back(describe(form144::read_form144(bytes)));
  out.push_back(describe(formd::read_formd(bytes)));
  return out;
}

// The same entries as they read before: every try alone, the ownership
// entry one pass per form.
inline std::vector<std::string> separate_pass_outcomes(std::string_view bytes) {
  // The first four texts stand where one_pass_outcomes puts the four tries.
  std::vector<std::string> out = {
      describe(read_form4(bytes)), describe(read_form144(bytes)), describe(read_formd(bytes)),
      describe(read_alone(XmlReader::over_memory(bytes), *form13f::make_try()))};
  const CikFilter apple = {320193};
  const CikFilter none;
  for (const CikFilter* filter : {static_cast<const CikFilter*>(nullptr), &apple, &none}) {
    out.push_back(describe(parse_xml_document(filter, bytes)));
  }
  std::istringstream in{std::string(bytes)};
  out.push_back(describe(parse_info_table(in)));
  // The last three positions hold read_form4, read_form144 and read_formd, which here are the same
  // reads as the first three texts.
  out.push_back(out[0]);
  out.push_back(out[1]);
  out.push_back(out[2]);
  return out;
}

}  // namespace testing_support::xml_reference

#endif  // PLOXEN_TESTS_SUPPORT_XML_REFERENCE_H_
