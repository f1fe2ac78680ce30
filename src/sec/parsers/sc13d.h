#ifndef PLOXEN_SEC_PARSERS_SC13D_H_
#define PLOXEN_SEC_PARSERS_SC13D_H_

// The cover pages of a Schedule 13D or 13G: one numbered-row block per
// reporting person, the purpose of the transaction, the amendment number and
// the largest percentage that the document states.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sec::parsers {

// One cover page. Each row is found by its printed label ("SOLE VOTING
// POWER", ASCII case ignored, any white-space run matching one space), or,
// without its label, by its Schedule 13D marker ("(7)"). A value is not read
// past the next row's label or marker. A number is the first within 120
// characters. A text runs from the first line after the label that holds
// anything (the label's own line when it does) to the next line that holds
// nothing, wrapped lines joined ("United" over "States"), 120 characters at
// most; a text that no later row ends is that first line alone.
struct ReportingPerson {
  std::string name;                      // row 1, at least three bytes
  std::string source_of_funds;           // "SOURCE OF FUNDS", (4); empty when absent and
                                         // in a Schedule 13G, which has no such row
  std::string citizenship;               // "CITIZENSHIP OR PLACE OF ORGANIZATION", (6)
  std::string type_of_reporting_person;  // "TYPE OF REPORTING PERSON", (14)
  uint64_t sole_voting_power = 0;        // "SOLE VOTING POWER", (7); 0 when absent
  uint64_t shared_voting_power = 0;      // "SHARED VOTING POWER", (8)
  uint64_t sole_dispositive_power = 0;   // "SOLE DISPOSITIVE POWER", (9)
  uint64_t shared_dispositive_power = 0; // "SHARED DISPOSITIVE POWER", (10)
  uint64_t aggregate_amount = 0;         // "AGGREGATE AMOUNT BENEFICIALLY OWNED ...", (11)
  double percent_of_class = 0;           // "PERCENT OF CLASS ...", (13): the number before
                                         // its first "%"
};

// One Schedule 13D/G document. Its texts, and the names and text rows of its
// persons, are text values (decode_text_value).
struct Schedule13Doc {
  std::string purpose_text;               // item 4, at most 1000 characters plus "…"; empty
                                          // in a Schedule 13G, whose item 4 is the ownership
  std::vector<ReportingPerson> persons;   // in document order
  // The digits after "Amendment No" when the first of them lies within the 20
  // characters that follow on the same line, with only ".", ":", "#" and
  // spaces before it; absent otherwise or when they exceed 32 bits.
  std::optional<uint32_t> amendment_number;
  double max_percent = 0;  // largest "<number>%" from 0.1 to 100 anywhere; 0 when none
};

// The cover pages and figures of the Schedule 13D or 13G document `html`
// (HTML or plain) filed as `form_type` ("SC 13G", "SCHEDULE 13D/A"; empty
// when unknown, and then the document's first "SCHEDULE 13D" or "SCHEDULE
// 13G" tells). Lines are those a browser shows: in an HTML document only a
// block tag (p, div, br, tr, td, li, h1 to h6) ends a line, and a run of
// source white space outside pre elements is one space. Never fails: what is
// missing stays empty or 0.
Schedule13Doc parse_schedule13(std::string_view html, std::string_view form_type = {});

// The number in the 120 characters after the first `marker` of `block`:
// its digits, commas passed over, up to the first other character after a
// digit. 0 when the marker or a number is missing or the number overflows.
uint64_t number_after(std::string_view block, std::string_view marker);

// The rest of the line after the first `marker` of `block` as a text value,
// from its first letter or digit, at most 120 characters; empty without the
// marker.
std::string text_after(std::string_view block, std::string_view marker);

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_SC13D_H_
