#ifndef PLOXEN_SEC_EXTRACT_STEPS_H_
#define PLOXEN_SEC_EXTRACT_STEPS_H_

// The extraction steps that run_all calls after the company and filing-index
// step, in its order. Each one selects its documents (list_filings or
// list_indexed_documents over run.forms), parses them with run_documents or
// run_chunked, writes its rows through the row writers of tables.h and
// returns its counters with duration_ms 0 (the driver times it), or the first
// error met while writing a row, which ends the run. In outline:
//
//   SecResult<FormStats> extract_eight_k(RunContext& run) {
//     FormStats stats;
//     constexpr std::string_view kForms[] = {"8-K", "8-K/A"};
//     std::vector<fs::path> documents =
//         list_filings(workdir::SecWorkdir{run.workdir}.filings_dir(), run.forms, kForms);
//     auto parse = [&](const fs::path& document) -> DocumentOutcome<Items> {...};  // a worker
//     auto write = [&](const fs::path& document, Items& items) -> SecResult<void> {
//       ... write_info_row(run.sink.writer(Table::kCorporateEvent), {...}, provenance) ...
//       ++stats.rows_written;
//     };
//     auto done = run_documents(std::span<const fs::path>(documents), parse, write, stats);
//     if (!done) return std::unexpected(done.error());
//     return stats;
//   }

#include <span>
#include <string_view>

#include "sec/error.h"
#include "sec/extract/run_context.h"
#include "sec/extract/telemetry.h"

namespace sec::extract {

// The counters of the ownership XML step, one per document kind.
struct OwnershipStats {
  FormStats form3, form4, form5, form144, formd;
};

// Forms 3, 4, 5, 144 and D from the XML documents of the indexed filings.
SecResult<OwnershipStats> extract_ownership_xml(RunContext& run);

// 13F-HR information tables.
SecResult<FormStats> extract_13f(RunContext& run);

// Schedules 13D and 13G.
SecResult<FormStats> extract_schedule13(RunContext& run);

// Proxy statements (DEF 14A, DEFA14A, PRE 14A).
SecResult<FormStats> extract_proxy(RunContext& run);

// 8-K reports.
SecResult<FormStats> extract_eight_k(RunContext& run);

// 10-K reports and their Exhibit 21 documents.
SecResult<FormStats> extract_ten_k(RunContext& run);

// Prospectuses and registration statements of `form_types`, whose rows carry
// their filing's form type as their source form (`form_label` where the
// catalogue lacks the filing).
SecResult<FormStats> extract_offerings(RunContext& run,
                                       std::span<const std::string_view> form_types,
                                       std::string_view form_label);

// XBRL company facts under raw/financials; uses no identity set.
SecResult<FormStats> extract_financials(RunContext& run);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_STEPS_H_
