#ifndef PLOXEN_SEC_EXTRACT_FORMS_SCHEDULE13_H_
#define PLOXEN_SEC_EXTRACT_FORMS_SCHEDULE13_H_

// The Schedule 13D/G step: for every reporting person of a beneficial
// ownership report an activist_filing row, a holding row and an identity
// (a person, or an institutional manager for an entity), and holder_group rows
// linking the first person to each other one, labelled with the filing's
// form type. The step itself, extract_schedule13, is in steps.h.

#include <filesystem>
#include <string>
#include <string_view>

#include "sec/extract/chunked_runner.h"
#include "sec/extract/filter.h"
#include "sec/parsers/sc13d.h"

namespace sec::extract {

// The forms of the step, in order.
inline constexpr std::string_view kSchedule13Forms[] = {
    "SC 13D",       "SC 13D/A",       "SC 13G",       "SC 13G/A",
    "SCHEDULE 13D", "SCHEDULE 13D/A", "SCHEDULE 13G", "SCHEDULE 13G/A"};

// A parsed report (at least one reporting person) and its issuer's CIK text
// (the grandparent directory's name, as it stands).
struct Schedule13Report {
  parsers::Schedule13Doc report;
  std::string cik;
};

// The per-document body, for a document of a filing of form `form_type`
// (empty when unknown; a Schedule 13G has no source of funds nor purpose):
// Failed when the document cannot be read as UTF-8; Skipped without
// reporting persons, without a CIK directory or when the filter refuses the
// CIK.
DocumentOutcome<Schedule13Report> parse_schedule13_filing(const std::filesystem::path& path,
                                                          const ExtractFilter& filter,
                                                          std::string_view form_type = {});

// The label of a report whose filing the catalogue lacks: "SC 13G" when the
// lower-cased document name holds "13g", else "SC 13D".
std::string_view schedule13_form_label(std::string_view document);

// Whether a reporting person is an entity: its type is exactly one of CO, PN,
// IA, BD, BK, IC, FI, or its name holds " L.P.", " LLC", " Inc" or " Corp".
bool is_reporting_entity(const parsers::ReportingPerson& person);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_FORMS_SCHEDULE13_H_
