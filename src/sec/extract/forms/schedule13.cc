/*
 * Turns Schedule 13D and 13G documents into activist_filing, holding, identity and holder_group
 * rows. extract_schedule13 lists the kSchedule13Forms filings, looks up each document's form type
 * in the filing catalogue and passes it to parse_schedule13_filing. write_report then walks the
 * reporting persons in order, calling write_person_rows for each, and finally links person 0 to
 * every later person. Identity rows are written once per run through the run.identities key sets,
 * with is_reporting_entity choosing between the manager and person sets. One Provenance is reused
 * across persons, with its source_lot set to each person's index.
 */
#include "sec/extract/forms/schedule13.h"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "sec/extract/document.h"
#include "sec/extract/number_text.h"
#include "sec/extract/slug.h"
#include "sec/extract/steps.h"
#include "text/ascii_case.h"
#include "workdir/workdir.h"

namespace sec::extract {

namespace fs = std::filesystem;

namespace {

// Writes the identity, activist_filing and holding rows of reporting person
// `i`.
SecResult<void> write_person_rows(const parsers::ReportingPerson& person, size_t i,
                                  std::string_view key, const DocumentIds& ids,
                                  const parsers::Schedule13Doc& report, Provenance& row,
                                  RunContext& run, FormStats& stats) {
  // This one test picks both the key set and the table: an entity becomes an institutional manager
  // (key, name), and anyone else becomes a person (key, name, empty third cell).
  bool entity = is_reporting_entity(person);
  TextSet& keys = entity ? run.identities.manager_keys : run.identities.person_keys;
  // insert_new succeeds only the first time a key is seen in the run, so a holder named in many
  // reports gets one identity row. Keys come from slug(name), so two names that slug alike share
  // one identity.
  if (insert_new(keys, key)) {
    auto written =
        entity
            ? write_identity_row(run.sink.writer(Table::kInstitutionalManager), {key, person.name})
            : write_identity_row(run.sink.writer(Table::kPerson), {key, person.name, ""});
    if (!written) return written;
  }
  // This changes the caller's Provenance, so both rows of person i carry lot i.
  row.source_lot = i;
  // The amount and the voting and dispositive powers go through std::to_string, so zero appears as
  // "0". The percent goes through shortest_text, which writes non-finite values as "NaN", "inf" or
  // "-inf".
  std::string amount = std::to_string(person.aggregate_amount);
  std::string percent = shortest_text(person.percent_of_class);
  std::string sole_voting = std::to_string(person.sole_voting_power);
  std::string shared_voting = std::to_string(person.shared_voting_power);
  std::string sole_dispositive = std::to_string(person.sole_dispositive_power);
  std::string shared_dispositive = std::to_string(person.shared_dispositive_power);
  // The cell holds "1" for any amendment_number that tests true, not the number itself; for
  // example, amendment 3 still writes "1".
  std::string_view amendment = report.amendment_number ? "1" : "0";
  // The id is the accession, the person index and "-act", for example "A-0-act". The security
  // class is always "Common Stock", and the purpose text comes from the report, so every person of
  // the report shares it.
  auto written = write_info_row(run.sink.writer(Table::kActivistFiling),
                                {fmt::format("{}-{}-act", ids.accession, i),
                                 key,
                                 entity ? "entity" : "person",
                                 person.name,
                                 ids.cik,
                                 "",
                                 "Common Stock",
                                 amount,
                                 percent,
                                 sole_voting,
                                 shared_voting,
                                 sole_dispositive,
                                 shared_dispositive,
                                 person.type_of_reporting_person,
                                 person.citizenship,
                                 report.purpose_text,
                                 person.source_of_funds,
                                 "",
                                 amendment,
                                 ""},
                                row);
  if (!written) return written;
  ++stats.rows_written;
  // The holding row "A-0-h" repeats the activist row's amount and percent under the same key.
  written = write_info_row(run.sink.writer(Table::kHolding),
                           {fmt::format("{}-{}-h", ids.accession, i), key, ids.cik, "Common Stock",
                            "", amount, percent, "", "0"},
                           row);
  if (!written) return written;
  ++stats.rows_written;
  return {};
}

// The form type of the filing that `path` belongs to, by the filing
// catalogue; empty when the catalogue does not know it.
std::string_view filing_form(const fs::path& path, const FilingForms& forms) {
  // A path with no accession, or an accession the catalogue lacks, gives an empty form type, which
  // parse_schedule13_filing treats as unknown.
  std::optional<std::string> accession = accession_of_filing_path(path);
  return accession ? filing_form_label(forms, *accession, "") : std::string_view();
}

SecResult<void> write_report(const fs::path& path, const Schedule13Report& parsed, RunContext& run,
                             FormStats& stats) {
  DocumentIds ids = document_ids(path, parsed.cik);
  // When the catalogue lacks the filing, the label falls back to the document name; for example,
  // "x-13g.htm" gives "SC 13G".
  Provenance base =
      ids.provenance(run.forms, schedule13_form_label(ids.document), run.extracted_at);
  Provenance row = base;
  // Keys are kept in person order so the holder_group loop can link keys[0] to the rest.
  std::vector<std::string> keys;
  keys.reserve(parsed.report.persons.size());
  for (size_t i = 0; i < parsed.report.persons.size(); ++i) {
    const parsers::ReportingPerson& person = parsed.report.persons[i];
    keys.push_back("rp-" + slug(person.name));
    auto written = write_person_rows(person, i, keys.back(), ids, parsed.report, row, run, stats);
    if (!written) return written;
  }
  // Starts at 1: three persons give "A-grp-1" (0 to 1) and "A-grp-2" (0 to 2), and a single person
  // gives none. These rows use base, not the per-person row.
  for (size_t j = 1; j < keys.size(); ++j) {
    auto written = write_info_row(
        run.sink.writer(Table::kHolderGroup),
        {fmt::format("{}-grp-{}", ids.accession, j), keys[0], keys[j], ids.cik}, base);
    if (!written) return written;
    ++stats.rows_written;
  }
  return {};
}

}  // namespace

std::string_view schedule13_form_label(std::string_view document) {
  // The whole document name is lowercased before the search, so "SC13G.htm" matches. Any name
  // without "13g" gets "SC 13D".
  return text::ascii_lowercase(document).find("13g") != std::string::npos ? "SC 13G" : "SC 13D";
}

bool is_reporting_entity(const parsers::ReportingPerson& person) {
  // The type must match a code exactly and case-sensitively; "co" does not match.
  for (std::string_view code : {"CO", "PN", "IA", "BD", "BK", "IC", "FI"}) {
    if (person.type_of_reporting_person == code) return true;
  }
  // A case-sensitive substring test with a leading space, so " Inc" also matches a name such as
  // "Alpha Income Trust".
  for (std::string_view marker : {" L.P.", " LLC", " Inc", " Corp"}) {
    if (person.name.find(marker) != std::string::npos) return true;
  }
  return false;
}

DocumentOutcome<Schedule13Report> parse_schedule13_filing(const fs::path& path,
                                                          const ExtractFilter& filter,
                                                          std::string_view form_type) {
  // Steps run in order: read, parse with the form type, check for persons, then check the CIK.
  std::optional<std::string> text = read_utf8_document(path);
  if (!text) return Failed{};
  parsers::Schedule13Doc report = parsers::parse_schedule13(*text, form_type);
  if (report.persons.empty()) return Skipped{};
  std::optional<std::string> cik = admitted_cik(path, filter);
  if (!cik) return Skipped{};
  return Schedule13Report{std::move(report), std::move(*cik)};
}

SecResult<FormStats> extract_schedule13(RunContext& run) {
  FormStats stats;
  fs::path filings_dir = workdir::SecWorkdir{run.workdir}.filings_dir();
  if (!is_directory_path(filings_dir)) return stats;
  std::vector<fs::path> paths = list_filings(filings_dir, run.forms, kSchedule13Forms);
  // Same shape as the proxy step, except that the parse callback also looks up each path's form
  // type in the catalogue.
  auto done = run_documents(
      std::span<const fs::path>(paths),
      [&](const fs::path& path) {
        return parse_schedule13_filing(path, run.filter, filing_form(path, run.forms));
      },
      [&](const fs::path& path, const Schedule13Report& parsed) {
        return write_report(path, parsed, run, stats);
      },
      stats);
  if (!done) return std::unexpected(std::move(done.error()));
  return stats;
}

}  // namespace sec::extract
