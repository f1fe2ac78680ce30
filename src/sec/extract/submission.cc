/*
 * Reads one company submissions JSON document through a pull reader into a SubmissionRecord. Each
 * read overload handles one record shape with json::read_record, which passes a field's position
 * in its kFields table, so each switch case must match that position. Former names are first kept
 * as raw objects in RawSubmission. Only after the whole document parses are they rendered into the
 * record's single text. The files list is reduced to document names.
 */
#include "sec/extract/submission.h"

#include <cstdint>
#include <utility>

#include "json/pull_reader.h"
#include "json/record_reader.h"
#include "text/char_class.h"
#include "util/decimal.h"

namespace sec::extract {

namespace {

// A company's earlier name as the document gives it; the record keeps the
// names rendered into one text.
struct RawFormerName {
  std::string name;
  std::string from;
  std::string to;
};

// A further document of older filings; the record keeps its name alone.
struct RawFilingFile {
  std::string name;
};

// The top-level object: the record's fields, with the former names still
// as read.
struct RawSubmission {
  SubmissionRecord record;
  std::vector<RawFormerName> former_names;
};

// Cases 0 and 1 follow kFields; default takes "to". Reordering kFields without the switch would
// send values to the wrong member.
bool read(json::PullReader& in, json::Event first, RawFormerName& out) {
  static constexpr json::Field kFields[] = {{"name"}, {"from"}, {"to"}};
  return json::read_record(in, first, {"RawFormerName", kFields},
                           [&](size_t field, json::Event value) {
                             switch (field) {
                               case 0:
                                 return json::read(in, value, out.name);
                               case 1:
                                 return json::read(in, value, out.from);
                               default:
                                 return json::read(in, value, out.to);
                             }
                           });
}

bool read(json::PullReader& in, json::Event first, RawFilingFile& out) {
  // Marking "name" required makes an element without it fail; read_files passes that false up and
  // the whole document fails.
  static constexpr json::Field kFields[] = {{"name", json::Presence::kRequired}};
  return json::read_record(in, first, {"RawFilingFile", kFields}, [&](size_t, json::Event value) {
    return json::read(in, value, out.name);
  });
}

// A list of texts: an array whose every element is a string.
bool read(json::PullReader& in, json::Event first, TextList& out) {
  return json::read_elements(in, first, [&](json::Event element) {
    // Any non-string element fails the read. Strings are appended, so text already in out is kept.
    if (element != json::Event::kString) return json::invalid_type(in, element, "a string");
    out.push_back(in.string());
    return true;
  });
}

bool read(json::PullReader& in, json::Event first, RawRecent& out) {
  static constexpr json::Field kFields[] = {
      {"accessionNumber"}, {"filingDate"}, {"reportDate"}, {"form"}, {"primaryDocument"}};
  // The column pointers are indexed by field position and must stay in the same order as kFields.
  // With both in step, field 3 ("form") lands in out.form.
  TextList* columns[] = {&out.accession_number, &out.filing_date, &out.report_date, &out.form,
                         &out.primary_document};
  return json::read_record(in, first, {"RawRecent", kFields}, [&](size_t field, json::Event value) {
    return read(in, value, *columns[field]);
  });
}

bool read_files(json::PullReader& in, json::Event first, std::vector<std::string>& names) {
  return json::read_elements(in, first, [&](json::Event element) {
    // Each element is read into its own RawFilingFile, and only its name is moved into the list.
    RawFilingFile file;
    if (!read(in, element, file)) return false;
    names.push_back(std::move(file.name));
    return true;
  });
}

bool read(json::PullReader& in, json::Event first, RawFilings& out) {
  static constexpr json::Field kFields[] = {{"recent"}, {"files"}};
  return json::read_record(
      in, first, {"RawFilings", kFields}, [&](size_t field, json::Event value) {
        // Field 0 is "recent"; the only other position, 1, is "files".
        return field == 0 ? read(in, value, out.recent) : read_files(in, value, out.files);
      });
}

// The CIK text of a "cik" value of any JSON type (see read_submission).
bool read_cik(json::PullReader& in, json::Event first, std::string& out) {
  // Cleared first, so a value that yields no CIK leaves the text empty rather than a previous one.
  out.clear();
  switch (first) {
    case json::Event::kInt64:
      // A negative integer leaves the CIK empty; 42 gives "42".
      if (in.int64_value() >= 0) out = std::to_string(in.int64_value());
      return true;
    case json::Event::kUint64:
      out = std::to_string(in.uint64_value());
      return true;
    case json::Event::kString: {
      // Only ASCII digits of a string are kept, and parsing drops leading zeros. "0000320193"
      // gives "320193" and "CIK-12" gives "12". A string without digits stays empty, and a digit
      // run that fails to parse gives "0".
      std::string digits;
      for (char c : in.string()) {
        if (text::is_ascii_digit(c)) digits.push_back(c);
      }
      if (!digits.empty()) out = std::to_string(util::parse_unsigned_decimal(digits).value_or(0));
      return true;
    }
    // A container is skipped whole and leaves the CIK empty; only a reader error makes this value
    // fail.
    case json::Event::kBeginArray:
    case json::Event::kBeginObject:
      return in.skip_container();
    case json::Event::kError:
      return false;
    default:  // a number that is no 64-bit natural, null, true, false
      return true;
  }
}

bool read(json::PullReader& in, json::Event first, RawSubmission& out) {
  static constexpr json::Field kFields[] = {
      {"cik"},           {"name"},    {"sic"},       {"sicDescription"}, {"stateOfIncorporation"},
      {"fiscalYearEnd"}, {"tickers"}, {"exchanges"}, {"entityType"},     {"formerNames"},
      {"filings"}};
  // The field numbers below follow the kFields order above. Field 10, "filings", falls to the
  // default case.
  SubmissionRecord& record = out.record;
  return json::read_record(in, first, {"RawSubmission", kFields},
                           [&](size_t field, json::Event value) {
                             switch (field) {
                               case 0:
                                 return read_cik(in, value, record.cik);
                               case 1:
                                 return json::read(in, value, record.name);
                               case 2:
                                 return json::read(in, value, record.sic);
                               case 3:
                                 return json::read(in, value, record.sic_description);
                               case 4:
                                 return json::read(in, value, record.state_of_incorporation);
                               case 5:
                                 return json::read(in, value, record.fiscal_year_end);
                               case 6:
                                 return json::read(in, value, record.tickers);
                               case 7:
                                 return json::read(in, value, record.exchanges);
                               case 8:
                                 return json::read(in, value, record.entity_type);
                               case 9:
                                 // Former names go to the raw list, not to the record;
                                 // read_submission renders them afterwards.
                                 return json::read(in, value, out.former_names);
                               default:
                                 return read(in, value, record.filings);
                             }
                           });
}

// "A (from D1, until D2); B (until D0)".
std::string render_former_names(const std::vector<RawFormerName>& names) {
  // An empty list gives the empty text. For example, names {"A", from "X", to ""} and {"B", from
  // "", to "Y"} give "A (from X); B (until Y)".
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    const RawFormerName& former = names[i];
    if (i > 0) text += "; ";
    text += former.name;
    // A name with neither date is written bare, without parentheses.
    if (former.from.empty() && former.to.empty()) continue;
    text += " (";
    if (!former.from.empty()) text += "from " + former.from;
    if (!former.from.empty() && !former.to.empty()) text += ", ";
    if (!former.to.empty()) text += "until " + former.to;
    text += ')';
  }
  return text;
}

}  // namespace

SecResult<SubmissionRecord> read_submission(std::string_view document) {
  json::PullReader in(document);
  RawSubmission raw;
  // On failure the reader's error is wrapped as a Decode error, and nothing of the partly read
  // record is returned.
  if (!json::read_document(in, raw)) {
    return std::unexpected(SecError::Decode("submission JSON: " + json::to_string(in.error())));
  }
  // Rendering waits until the document has been read whole, so the raw list holds every former
  // name before it is joined.
  raw.record.former_names = render_former_names(raw.former_names);
  return std::move(raw.record);
}

}  // namespace sec::extract
