/*
 * Defines the column layout of every output table and the TableSink that holds one CsvWriter per
 * table. kTables is indexed by the Table enum's value, so its entries must stay in enum order for
 * table_layout, open and commit_all to reach the right table. open creates the work directories,
 * opens every writer and writes every header before any row. Info tables get the eight provenance
 * columns after their own; the first four, identity tables, do not. Rows go through
 * write_identity_row or write_info_row, and commit_all commits holding.csv after all the others.
 */
#include "sec/extract/tables.h"

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include "sec/sec_dirs.h"
#include "workdir/workdir.h"

namespace sec::extract {

namespace {

// These arrays give only header names. Each row writer must pass its cells in this same order,
// because header and rows are written separately and nothing here matches them up.
constexpr std::string_view kCompanyColumns[] = {"cik",
                                                "name",
                                                "sic",
                                                "sic_description",
                                                "state_of_incorporation",
                                                "fiscal_year_end",
                                                "tickers",
                                                "exchanges",
                                                "entity_type",
                                                "former_names"};
// The cik cell stays empty for a person known by name only; write_named_person writes "" there.
constexpr std::string_view kPersonColumns[] = {"person_nid", "display_name", "cik"};
constexpr std::string_view kSecurityColumns[] = {"cusip", "name", "title_of_class"};
constexpr std::string_view kInstitutionalManagerColumns[] = {"manager_cik", "name"};
// The fourteen names match the fourteen cells that build_transaction_row returns, in the same
// order.
constexpr std::string_view kInsiderTransactionColumns[] = {
    "transaction_nid",  "person_nid",       "issuer_cik",  "direction",       "security_title",
    "transaction_date", "transaction_code", "shares",      "price_per_share", "total_value",
    "direct_indirect",  "is_derivative",    "equity_swap", "footnote_text"};
// The nine holding columns match the nine cells write_ownership_table_rows passes, from the id to
// is_derivative.
constexpr std::string_view kHoldingColumns[] = {
    "holding_nid", "person_nid",       "issuer_cik",      "security_title", "as_of_date",
    "shares",      "percent_of_class", "direct_indirect", "is_derivative"};
// since_date is filled for a Form 3 initial role and empty for the undated Form 4/5 roles.
constexpr std::string_view kRoleColumns[] = {"role_nid",  "person_nid",    "issuer_cik",
                                             "role_type", "officer_title", "since_date"};
constexpr std::string_view kPlannedSaleColumns[] = {"planned_sale_nid",
                                                    "person_nid",
                                                    "issuer_cik",
                                                    "security_class",
                                                    "shares",
                                                    "approx_sale_date",
                                                    "broker_name",
                                                    "aggregate_market_value",
                                                    "payment_date",
                                                    "securities_acquired_date",
                                                    "nature_of_acquisition"};
// A row of this table needs all sixteen cells before its eight provenance cells, twenty-four in
// all.
constexpr std::string_view kInstitutionalHoldingColumns[] = {"institutional_holding_nid",
                                                             "manager_cik",
                                                             "cusip",
                                                             "name_of_issuer",
                                                             "title_of_class",
                                                             "figi",
                                                             "value",
                                                             "shares",
                                                             "shares_type",
                                                             "put_call",
                                                             "investment_discretion",
                                                             "voting_sole",
                                                             "voting_shared",
                                                             "voting_none",
                                                             "other_managers",
                                                             "quarter"};
constexpr std::string_view kActivistFilingColumns[] = {"activist_filing_nid",
                                                       "filer_nid",
                                                       "filer_type",
                                                       "filer_name",
                                                       "issuer_cik",
                                                       "security_cusip",
                                                       "security_class",
                                                       "aggregate_amount",
                                                       "percent_of_class",
                                                       "sole_voting_power",
                                                       "shared_voting_power",
                                                       "sole_dispositive_power",
                                                       "shared_dispositive_power",
                                                       "type_of_reporting_person",
                                                       "citizenship",
                                                       "purpose_text",
                                                       "source_of_funds",
                                                       "member_of_group",
                                                       "is_amendment",
                                                       "original_filing_accession"};
constexpr std::string_view kHolderGroupColumns[] = {"group_link_nid", "filer_a_nid", "filer_b_nid",
                                                    "issuer_cik"};
constexpr std::string_view kSubsidiaryColumns[] = {"subsidiary_nid", "parent_cik", "name",
                                                   "jurisdiction"};
// Seven columns, matching the seven cells of write_related_party_rows: id, issuer, counterparty,
// relationship, year, amount and description.
constexpr std::string_view kRelatedPartyTransactionColumns[] = {
    "rpt_nid", "issuer_cik", "counterparty_name", "relationship",
    "year",    "amount_usd", "description"};
constexpr std::string_view kAuditorColumns[] = {"auditor_record_nid", "issuer_cik", "auditor_name",
                                                "auditor_location",   "pcaob_id",   "fiscal_year"};
constexpr std::string_view kCorporateEventColumns[] = {"event_nid", "issuer_cik", "item_code",
                                                       "description", "event_date"};
constexpr std::string_view kOfficerChangeColumns[] = {
    "officer_change_nid", "issuer_cik",     "person_name",    "person_nid",
    "change_type",        "position_title", "effective_date", "reason_summary"};
constexpr std::string_view kMaEventColumns[] = {
    "ma_event_nid",     "issuer_cik",     "counterparty_name",     "counterparty_cik",
    "transaction_type", "effective_date", "consideration_summary", "deal_value_usd"};
constexpr std::string_view kVoteResultColumns[] = {
    "vote_result_nid", "issuer_cik",    "meeting_date",  "proposal_number",  "proposal_description",
    "votes_for",       "votes_against", "votes_abstain", "broker_non_votes", "outcome"};
constexpr std::string_view kAuditorChangeColumns[] = {"auditor_change_nid", "issuer_cik",
                                                      "prior_auditor",      "new_auditor",
                                                      "change_date",        "reason_summary"};
constexpr std::string_view kRestatementColumns[] = {
    "restatement_nid",     "issuer_cik",     "filing_date",   "period_restated_start",
    "period_restated_end", "items_affected", "reason_summary"};
constexpr std::string_view kEarningsReleaseColumns[] = {"earnings_release_nid",
                                                        "issuer_cik",
                                                        "period_end_date",
                                                        "fiscal_period",
                                                        "revenue",
                                                        "net_income",
                                                        "eps_basic",
                                                        "eps_diluted",
                                                        "guidance_revenue_low",
                                                        "guidance_revenue_high",
                                                        "guidance_eps_low",
                                                        "guidance_eps_high"};
constexpr std::string_view kProposalColumns[] = {
    "proposal_nid", "issuer_cik",           "meeting_date", "proposal_number",
    "description",  "board_recommendation", "proposal_type"};
constexpr std::string_view kCompensationColumns[] = {"compensation_nid",
                                                     "person_name",
                                                     "person_nid",
                                                     "issuer_cik",
                                                     "fiscal_year",
                                                     "position_title",
                                                     "salary",
                                                     "bonus",
                                                     "stock_awards",
                                                     "option_awards",
                                                     "non_equity_incentive",
                                                     "pension_change",
                                                     "other_compensation",
                                                     "total"};
constexpr std::string_view kPayVsPerformanceColumns[] = {"pvp_nid",
                                                         "issuer_cik",
                                                         "fiscal_year",
                                                         "ceo_actual_comp",
                                                         "ceo_reported_comp",
                                                         "avg_neo_actual_comp",
                                                         "avg_neo_reported_comp",
                                                         "total_shareholder_return",
                                                         "peer_tsr",
                                                         "net_income",
                                                         "company_selected_measure"};
constexpr std::string_view kCeoPayRatioColumns[] = {"ceo_pay_ratio_nid",    "issuer_cik",
                                                    "fiscal_year",          "ceo_total_comp",
                                                    "median_employee_comp", "ratio"};
constexpr std::string_view kAuditFeesColumns[] = {
    "audit_fees_nid", "issuer_cik",         "fiscal_year", "auditor_name",
    "audit_fees",     "audit_related_fees", "tax_fees",    "other_fees"};
constexpr std::string_view kFundVoteColumns[] = {"fund_vote_nid",
                                                 "manager_cik",
                                                 "series_id",
                                                 "issuer_name",
                                                 "security_cusip",
                                                 "meeting_date",
                                                 "proposal_description",
                                                 "shares_voted",
                                                 "shares_on_loan",
                                                 "vote_for",
                                                 "vote_against",
                                                 "vote_abstain",
                                                 "vote_withhold",
                                                 "management_recommendation",
                                                 "vote_source"};
constexpr std::string_view kOfferingColumns[] = {
    "offering_nid",   "issuer_cik",      "offering_type",
    "shares_offered", "price_per_share", "gross_proceeds",
    "net_proceeds",   "currency",        "is_overallotment_exercised"};
constexpr std::string_view kSellingStockholderColumns[] = {
    "ss_nid",         "person_nid",   "holder_name", "issuer_cik", "shares_before",
    "shares_offered", "shares_after", "pct_before",  "pct_after"};
constexpr std::string_view kUnderwriterColumns[] = {"underwriter_nid",     "underwriter_name",
                                                    "issuer_cik",          "role",
                                                    "shares_underwritten", "discount_per_share"};
constexpr std::string_view kUseOfProceedsColumns[] = {"uop_nid", "issuer_cik", "category",
                                                      "amount_usd", "narrative"};
constexpr std::string_view kMergerColumns[] = {
    "merger_nid",     "target_cik",         "target_name",    "acquirer_cik",
    "acquirer_name",  "consideration_type", "cash_per_share", "exchange_ratio",
    "deal_value_usd", "expected_close_date"};
// metric_fact is the last entry of kTables, so its Table value is the highest.
constexpr std::string_view kMetricFactColumns[] = {
    "metric_fact_nid", "issuer_cik", "tag", "ddate", "qtrs", "uom", "value", "dimensional_context"};

// The array is sized by kTableCount, and position i describes Table value i. The third field marks
// an info table, whose header and rows carry provenance; only company, person, security and
// institutional_manager are false. Inserting an entry out of enum order would pair writers with
// the wrong names and headers.
constexpr TableLayout kTables[kTableCount] = {
    {"company", kCompanyColumns, false},
    {"person", kPersonColumns, false},
    {"security", kSecurityColumns, false},
    {"institutional_manager", kInstitutionalManagerColumns, false},
    {"insider_transaction", kInsiderTransactionColumns, true},
    {"holding", kHoldingColumns, true},
    {"role", kRoleColumns, true},
    {"planned_sale", kPlannedSaleColumns, true},
    {"institutional_holding", kInstitutionalHoldingColumns, true},
    {"activist_filing", kActivistFilingColumns, true},
    {"holder_group", kHolderGroupColumns, true},
    {"subsidiary", kSubsidiaryColumns, true},
    {"related_party_transaction", kRelatedPartyTransactionColumns, true},
    {"auditor", kAuditorColumns, true},
    {"corporate_event", kCorporateEventColumns, true},
    {"officer_change", kOfficerChangeColumns, true},
    {"ma_event", kMaEventColumns, true},
    {"vote_result", kVoteResultColumns, true},
    {"auditor_change", kAuditorChangeColumns, true},
    {"restatement", kRestatementColumns, true},
    {"earnings_release", kEarningsReleaseColumns, true},
    {"proposal", kProposalColumns, true},
    {"compensation", kCompensationColumns, true},
    {"pay_vs_performance", kPayVsPerformanceColumns, true},
    {"ceo_pay_ratio", kCeoPayRatioColumns, true},
    {"audit_fees", kAuditFeesColumns, true},
    {"fund_vote", kFundVoteColumns, true},
    {"offering", kOfferingColumns, true},
    {"selling_stockholder", kSellingStockholderColumns, true},
    {"underwriter", kUnderwriterColumns, true},
    {"use_of_proceeds", kUseOfProceedsColumns, true},
    {"merger", kMergerColumns, true},
    {"metric_fact", kMetricFactColumns, true},
};

// The template lets one body take both string_view and owned std::string spans. The provenance
// cells are passed as a second range after the table's own cells. A holding row, for example, is
// written as 9 cells followed by 8, matching its 17-name header.
template <typename Cells>
SecResult<void> write_info_cells(CsvWriter& writer, Cells cells, const Provenance& provenance) {
  // columns() gives the cells in kProvenanceColumns order, so they line up with the names
  // write_header_with_provenance appends.
  std::array<std::string, 8> tail = provenance.columns();
  auto written = writer.write_record(cells, tail);
  // A write failure becomes a Malformed error prefixed "write info row: ".
  if (!written) return std::unexpected(SecError::Malformed("write info row: " + written.error()));
  return {};
}

}  // namespace

// The enum value is used directly as the index into kTables, relying on kTables following the enum
// order.
const TableLayout& table_layout(Table table) { return kTables[static_cast<size_t>(table)]; }

// Refuses to start a file where a directory stands. symlink_status does not follow links, so only
// a real directory at the target is refused. A status error such as a missing target is ignored
// and reads as not a directory, so a new file is created normally.
std::expected<CsvWriter, util::FileFailure> start_output_file(const std::filesystem::path& target) {
  std::error_code ignored;
  if (std::filesystem::is_directory(std::filesystem::symlink_status(target, ignored))) {
    return std::unexpected(
        util::FileFailure{"create", target, std::make_error_code(std::errc::is_a_directory)});
  }
  return CsvWriter::create(target);
}

SecResult<CsvWriter> open_table_writer(const std::filesystem::path& workdir,
                                       std::string_view name) {
  // The table's file path comes from the work directory's processed_csv for the layout name, for
  // example "holding".
  std::filesystem::path path = workdir::SecWorkdir{workdir}.processed_csv(name);
  auto writer = start_output_file(path);
  if (!writer) {
    // The error names the path and the system's message for the failure code.
    return std::unexpected(SecError::Malformed(
        fmt::format("open {}: {}", path.string(), writer.error().code.message())));
  }
  return std::move(*writer);
}

SecResult<TableSink> TableSink::open(const std::filesystem::path& workdir) {
  // The SEC directories are ensured first, so the processed directory exists before any writer is
  // opened in it.
  if (auto dirs = ensure_sec_dirs(workdir); !dirs) return std::unexpected(dirs.error());
  std::vector<CsvWriter> writers;
  writers.reserve(kTableCount);
  // Every writer is opened before any header is written. The first table that cannot be opened
  // returns its error at once.
  for (const TableLayout& layout : kTables) {
    auto writer = open_table_writer(workdir, layout.name);
    if (!writer) return std::unexpected(std::move(writer.error()));
    writers.push_back(std::move(*writer));
  }
  // Writer i gets the header of kTables[i]: with the provenance columns for info tables, the plain
  // names for the others.
  for (size_t i = 0; i < kTableCount; ++i) {
    auto written = kTables[i].info ? write_header_with_provenance(writers[i], kTables[i].columns)
                                   : write_plain_header(writers[i], kTables[i].columns);
    // The first failed header write ends open with its error, and no sink is returned.
    if (!written) return std::unexpected(std::move(written.error()));
  }
  // The writers are kept in kTables order, so position i in writers_ is Table value i for writer()
  // and commit_all.
  return TableSink(std::move(writers));
}

// Flushes in table order and stops at the first failure, so later writers are left unflushed.
SecResult<void> TableSink::flush_all() {
  for (CsvWriter& writer : writers_) {
    if (auto flushed = writer.flush(); !flushed) {
      return std::unexpected(file_failure_error(flushed.error()));
    }
  }
  return {};
}

SecResult<void> TableSink::commit_all() {
  // The lambda turns a commit failure into the run's Io error form.
  auto commit = [&](Table table) -> SecResult<void> {
    auto committed = writer(table).commit();
    if (!committed) return std::unexpected(file_failure_error(committed.error()));
    return {};
  };
  // The loop walks every table except holding. The first failed commit returns before holding is
  // committed, so a run that fails partway never brings holding.csv into place.
  for (size_t i = 0; i < kTableCount; ++i) {
    if (static_cast<Table>(i) == Table::kHolding) continue;
    if (auto committed = commit(static_cast<Table>(i)); !committed) return committed;
  }
  // holding.csv marks a completed run, so it comes into place last.
  return commit(Table::kHolding);
}

// Used for identity headers directly, and by write_header_with_provenance for info headers.
SecResult<void> write_plain_header(CsvWriter& writer, std::span<const std::string_view> columns) {
  auto written = writer.write_record(columns);
  if (!written) return std::unexpected(SecError::Malformed("write header: " + written.error()));
  return {};
}

SecResult<void> write_header_with_provenance(CsvWriter& writer,
                                             std::span<const std::string_view> columns) {
  // The names are copied into a vector so that the provenance names can be appended. Holding's 9
  // names become 17.
  std::vector<std::string_view> header(columns.begin(), columns.end());
  header.insert(header.end(), kProvenanceColumns.begin(), kProvenanceColumns.end());
  return write_plain_header(writer, header);
}

// Identity rows carry no provenance, so their cell count must equal their table's own column
// count.
SecResult<void> write_identity_row(CsvWriter& writer, std::span<const std::string_view> cells) {
  auto written = writer.write_record(cells);
  if (!written) {
    return std::unexpected(SecError::Malformed("write identity row: " + written.error()));
  }
  return {};
}

// This overload lets callers pass a braced list such as {key, name, ""}. The list's storage lasts
// for the whole call.
SecResult<void> write_identity_row(CsvWriter& writer,
                                   std::initializer_list<std::string_view> cells) {
  return write_identity_row(writer, std::span<const std::string_view>(cells.begin(), cells.size()));
}

SecResult<void> write_info_row(CsvWriter& writer, std::span<const std::string_view> cells,
                               const Provenance& provenance) {
  return write_info_cells(writer, cells, provenance);
}

// The braced-list form of write_info_row; the cells are viewed as a span and handled like the
// overload above.
SecResult<void> write_info_row(CsvWriter& writer, std::initializer_list<std::string_view> cells,
                               const Provenance& provenance) {
  return write_info_cells(writer, std::span<const std::string_view>(cells.begin(), cells.size()),
                          provenance);
}

// For rows whose cells are owned strings, such as the fourteen-cell array of
// build_transaction_row, so the cells need not be turned into views first.
SecResult<void> write_info_row_owned(CsvWriter& writer, std::span<const std::string> cells,
                                     const Provenance& provenance) {
  return write_info_cells(writer, cells, provenance);
}

// File failures from flush and commit become Io errors carrying the failure's description.
SecError file_failure_error(const util::FileFailure& failure) {
  return SecError::Io(util::describe(failure));
}

}  // namespace sec::extract
