/*
 * Extracts rows from the XML documents of indexed filings: ownership statements of Forms 3, 4 and
 * 5, Form 144 notices and Form D notices. extract_ownership_xml lists the .xml documents, parses
 * each through parse_ownership_xml with the run's optional CIK filter, and hands each parsed
 * document to write_ownership_rows, which picks the writer by the variant's alternative. For a
 * statement, write_statement_rows writes the owner's person row once, then role rows and holdings
 * for a Form 3, or role rows, transactions and holdings otherwise, all counted under the
 * statement's kind in OwnershipStats.
 */
#include "sec/extract/forms/ownership_xml.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sec/extract/chunked_runner.h"
#include "sec/extract/document.h"
#include "sec/extract/filing_documents.h"
#include "sec/extract/forms/notice_rows.h"
#include "sec/extract/number_text.h"
#include "workdir/workdir.h"

namespace sec::extract {

namespace fs = std::filesystem;

namespace {

std::string_view derivative_text(bool is_derivative) { return is_derivative ? "1" : "0"; }

// The counters of a statement's kind, by its documentType.
FormStats& statement_stats(std::string_view document_type, OwnershipStats& stats) {
  // Only exact "3", "3/A", "5" and "5/A" are told apart; "4", "4/A" and any other type, empty
  // included, count as form4.
  if (document_type == "3" || document_type == "3/A") return stats.form3;
  if (document_type == "5" || document_type == "5/A") return stats.form5;
  return stats.form4;
}

// What the role rows of one statement share.
struct OwnerRoles {
  // Views and references only: an OwnerRoles must not outlive the strings, provenance, writer and
  // counters it was built from, which write_statement_rows keeps alive for the whole statement.
  std::string_view owner_cik;
  std::string_view issuer_cik;
  std::string_view person_key;
  std::string_view period_of_report;  // the since_date of a Form 3 role
  const Provenance& provenance;
  CsvWriter& writer;
  FormStats& stats;
};

SecResult<void> write_role_row(const OwnerRoles& roles, std::string_view nid, std::string_view role,
                               std::string_view officer_title, std::string_view since_date) {
  auto written = write_info_row(
      roles.writer, {nid, roles.person_key, roles.issuer_cik, role, officer_title, since_date},
      roles.provenance);
  // The row counts only when the write succeeds.
  if (written) ++roles.stats.rows_written;
  return written;
}

// Writes the Form 3 role row "{owner}-{issuer}-initial-{role}", dated the
// period of report.
SecResult<void> write_initial_role(const OwnerRoles& roles, std::string_view role,
                                   std::string_view officer_title) {
  // Example: owner 1234, issuer 5678 and role director give "1234-5678-initial-director".
  std::string nid = fmt::format("{}-{}-initial-{}", roles.owner_cik, roles.issuer_cik, role);
  return write_role_row(roles, nid, role, officer_title, roles.period_of_report);
}

// Writes the Form 4/5 role row "{owner}-{issuer}-{role}", undated.
SecResult<void> write_role(const OwnerRoles& roles, std::string_view role,
                           std::string_view officer_title) {
  // The id has no accession in it, so each Form 4 or 5 from the same owner to the same issuer
  // gives the same role id again.
  std::string nid = fmt::format("{}-{}-{}", roles.owner_cik, roles.issuer_cik, role);
  return write_role_row(roles, nid, role, officer_title, "");
}

// The 14 cells of the insider_transaction row of a Form 4/5 transaction.
std::array<std::string, 14> build_transaction_row(
    std::string_view transaction_id, std::string_view person_key, std::string_view issuer_cik,
    const parsers::Form4Transaction& transaction, std::string total_value,
    std::string_view is_derivative, std::string_view direction) {
  // The id is the transaction id plus the direction, as in "A-0-purchase"; the direction also
  // fills the fourth cell, and the last two cells stay empty.
  return {fmt::format("{}-{}", transaction_id, direction),
          std::string(person_key),
          std::string(issuer_cik),
          std::string(direction),
          transaction.security_title,
          transaction.transaction_date,
          transaction.transaction_code,
          number_text(transaction.shares),
          number_text(transaction.price_per_share),
          std::move(total_value),
          transaction.direct_indirect,
          std::string(is_derivative),
          std::string(),
          std::string()};
}

// The total value of a transaction: empty unless its shares and price are
// both above 0; then the exact product of their texts, or, when either text
// is no plain decimal ("1E3"), the product of the two numbers.
std::string total_value_text(const parsers::Form4Transaction& transaction) {
  // Zero, negative or NaN shares or price fail this test, since every comparison with NaN is
  // false, and give an empty total.
  if (!(transaction.shares > 0 && transaction.price_per_share > 0)) return {};
  std::optional<std::string> exact = exact_product(transaction.shares_text, transaction.price_text);
  return exact ? std::move(*exact) : number_text(transaction.shares * transaction.price_per_share);
}

// Writes one role row per relationship flag set, in the order director,
// officer, ten percent owner, other.
template <typename WriteRole>
SecResult<void> write_roles(const parsers::Form4Doc& statement, WriteRole&& write) {
  // Only the officer role carries a title; the others pass an empty one. A statement with no flag
  // set writes no role row.
  const std::pair<bool, std::string_view> flags[] = {
      {statement.is_director, "director"},
      {statement.is_officer, "officer"},
      {statement.is_ten_percent_owner, "ten_pct_owner"},
      {statement.is_other, "other"},
  };
  for (const auto& [set, role] : flags) {
    if (!set) continue;
    std::string_view title = role == "officer" ? std::string_view(statement.officer_title) : "";
    // The first failed role write ends the loop and its error is returned.
    if (auto written = write(role, title); !written) return written;
  }
  return {};
}

SecResult<void> write_holding(CsvWriter& writer, std::string_view nid, const OwnerRoles& owner,
                              std::string_view security_title, std::string_view as_of_date,
                              double shares, std::string_view direct_indirect, bool is_derivative,
                              const Provenance& provenance) {
  // Holding rows leave the seventh cell empty and count only on success.
  std::string shares_text = number_text(shares);
  auto written =
      write_info_row(writer,
                     {nid, owner.person_key, owner.issuer_cik, security_title, as_of_date,
                      shares_text, "", direct_indirect, derivative_text(is_derivative)},
                     provenance);
  if (written) ++owner.stats.rows_written;
  return written;
}

// Writes a holding row "{accession}-{tag}-{j}" per entry of the statement's
// holdings table, as of its period of report, in lots from `first_lot` on.
SecResult<void> write_statement_holdings(const parsers::Form4Doc& statement,
                                         const OwnerRoles& owner, std::string_view accession,
                                         std::string_view tag, size_t first_lot, TableSink& sink) {
  // The provenance is copied so each holding can carry its own lot without touching the caller's.
  Provenance row = owner.provenance;
  for (size_t j = 0; j < statement.holdings.size(); ++j) {
    const parsers::Form4Holding& holding = statement.holdings[j];
    // Example: a Form 4 with 3 transactions and 2 holdings uses lots 0 to 2 for the transactions
    // and 3 and 4 for these rows, with ids "A-sh-0" and "A-sh-1".
    row.source_lot = first_lot + j;
    auto written = write_holding(
        sink.writer(Table::kHolding), fmt::format("{}-{}-{}", accession, tag, j), owner,
        holding.security_title, statement.period_of_report, holding.shares_owned_following,
        holding.direct_indirect, holding.is_derivative, row);
    if (!written) return written;
  }
  return {};
}

// A Form 3 writes roles dated by the period of report and its holdings under tag "h" from lot 0;
// any transactions it lists are not written.
SecResult<void> write_form3_rows(const parsers::Form4Doc& statement, const OwnerRoles& owner,
                                 std::string_view accession, TableSink& sink) {
  auto roles = write_roles(statement, [&](std::string_view role, std::string_view title) {
    return write_initial_role(owner, role, title);
  });
  if (!roles) return roles;
  return write_statement_holdings(statement, owner, accession, "h", 0, sink);
}

// The direction of an acquired/disposed code, exactly "A" or "D"; empty for
// any other code.
std::string_view direction_of(std::string_view code) {
  if (code == "A") return "purchase";
  if (code == "D") return "sale";
  return {};
}

SecResult<void> write_form4_rows(const parsers::Form4Doc& statement, const OwnerRoles& owner,
                                 std::string_view accession, TableSink& sink) {
  auto roles = write_roles(statement, [&](std::string_view role, std::string_view title) {
    return write_role(owner, role, title);
  });
  if (!roles) return roles;
  Provenance row = owner.provenance;
  size_t transaction_count = statement.transactions.size();
  for (size_t i = 0; i < transaction_count; ++i) {
    const parsers::Form4Transaction& transaction = statement.transactions[i];
    row.source_lot = i;
    std::string id = fmt::format("{}-{}", accession, i);
    // An empty direction drops only the transaction row; the holding after the transaction is
    // still written.
    std::string_view direction = direction_of(transaction.acquired_disposed_code);
    if (!direction.empty()) {
      std::array<std::string, 14> cells = build_transaction_row(
          id, owner.person_key, owner.issuer_cik, transaction, total_value_text(transaction),
          derivative_text(transaction.is_derivative), direction);
      auto written = write_info_row_owned(sink.writer(Table::kInsiderTransaction), cells, row);
      if (!written) return written;
      ++owner.stats.rows_written;
    }
    // Each transaction also gives a holding row "{id}-h", dated the transaction date with the
    // shares owned after it, sharing the transaction's lot.
    auto written =
        write_holding(sink.writer(Table::kHolding), id + "-h", owner, transaction.security_title,
                      transaction.transaction_date, transaction.shares_owned_following,
                      transaction.direct_indirect, transaction.is_derivative, row);
    if (!written) return written;
  }
  // Statement-level holdings follow under tag "sh", their lots starting after the last
  // transaction's.
  return write_statement_holdings(statement, owner, accession, "sh", transaction_count, sink);
}

SecResult<void> write_statement_rows(const parsers::Form4Doc& statement,
                                     const XmlDocumentSource& source, TableSink& sink,
                                     IdentitySets& identities, OwnershipStats& stats) {
  // The file counts as read under its kind before anything is written.
  FormStats& kind = statement_stats(statement.document_type, stats);
  ++kind.files_read;
  std::string owner_cik = strip_cik_zeros(statement.rpt_owner_cik);
  std::string issuer_cik = strip_cik_zeros(statement.issuer_cik);
  std::string person_key = "cik-" + owner_cik;
  // insert_new guards the person row, so an owner already in identities.person_keys gets no second
  // one.
  if (insert_new(identities.person_keys, person_key)) {
    auto written = write_identity_row(sink.writer(Table::kPerson),
                                      {person_key, statement.rpt_owner_name, owner_cik});
    if (!written) return written;
  }
  DocumentIds ids{owner_cik, std::string(source.accession), std::string(source.document)};
  // The statement's own document type labels the provenance.
  Provenance provenance =
      ids.provenance(source.forms, statement.document_type, source.extracted_at);
  OwnerRoles owner{owner_cik,  issuer_cik,
                   person_key, statement.period_of_report,
                   provenance, sink.writer(Table::kRole),
                   kind};
  // Form 3 is told by the address of the chosen counters; Form 5 and every other type take the
  // Form 4 path.
  bool is_form3 = &kind == &stats.form3;
  return is_form3 ? write_form3_rows(statement, owner, source.accession, sink)
                  : write_form4_rows(statement, owner, source.accession, sink);
}

// The extension check is case-sensitive: "FORM4.XML" is not listed.
bool has_xml_extension(std::string_view name) { return name.ends_with(".xml"); }

}  // namespace

std::optional<parsers::XmlFiling> parse_ownership_xml(const fs::path& path,
                                                      const parsers::CikFilter* ciks) {
  // ciks may be null, as extract_ownership_xml passes when the run has no XML CIK filter.
  return parsers::form4::parse_xml_filing(ciks, path);
}

SecResult<void> write_ownership_rows(parsers::XmlFiling document, const fs::path& path,
                                     const FilingForms& forms, TableSink& sink,
                                     IdentitySets& identities, std::string_view extracted_at,
                                     OwnershipStats& stats) {
  // A path with no accession in it gives an empty accession, so the ids that begin with it begin
  // with "-".
  std::string accession = accession_of_filing_path(path).value_or("");
  std::string name = document_name(path);
  XmlDocumentSource source{accession, name, forms, extracted_at};
  if (auto* statement = std::get_if<parsers::Form4Doc>(&document)) {
    return write_statement_rows(*statement, source, sink, identities, stats);
  }
  if (auto* notice = std::get_if<parsers::Form144Doc>(&document)) {
    return write_form144_rows(*notice, source, sink, identities, stats.form144);
  }
  if (auto* notice = std::get_if<parsers::FormDDoc>(&document)) {
    return write_formd_rows(*notice, source, sink, stats.formd);
  }
  // Any other alternative is accepted without writing or counting anything.
  return {};
}

SecResult<OwnershipStats> extract_ownership_xml(RunContext& run) {
  OwnershipStats stats;
  fs::path filings_dir = workdir::SecWorkdir{run.workdir}.filings_dir();
  if (!is_directory_path(filings_dir)) return stats;
  std::vector<fs::path> paths = list_indexed_documents(filings_dir, run.forms, has_xml_extension);
  // ciks lives until the function returns, so cik_set, a pointer into it or null without a filter,
  // stays valid for every parse.
  std::optional<parsers::CikFilter> ciks = xml_cik_filter(run.filter);
  const parsers::CikFilter* cik_set = ciks ? &*ciks : nullptr;
  auto body = [&](const fs::path& path) -> DocumentOutcome<parsers::XmlFiling> {
    std::optional<parsers::XmlFiling> parsed = parse_ownership_xml(path, cik_set);
    // A parse that gives nothing is a failure; this body never reports a skip.
    if (!parsed) return Failed{};
    return std::move(*parsed);
  };
  // A file of no known kind has no kind's counters: it counts under form4.
  auto handle = [&](const fs::path& path,
                    DocumentOutcome<parsers::XmlFiling> outcome) -> SecResult<void> {
    if (std::holds_alternative<Failed>(outcome)) {
      ++stats.form4.parse_errors;
      return {};
    }
    if (std::holds_alternative<Skipped>(outcome)) return {};
    // The outcome was taken by value, so the parsed document is moved out into
    // write_ownership_rows.
    return write_ownership_rows(std::get<parsers::XmlFiling>(std::move(outcome)), path, run.forms,
                                run.sink, run.identities, run.extracted_at, stats);
  };
  auto done = run_chunked(std::span<const fs::path>(paths), body, handle);
  // An error from run_chunked ends the step, and the stats gathered so far are dropped with it.
  if (!done) return std::unexpected(std::move(done.error()));
  return stats;
}

}  // namespace sec::extract
