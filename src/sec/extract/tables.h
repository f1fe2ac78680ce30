#ifndef PLOXEN_SEC_EXTRACT_TABLES_H_
#define PLOXEN_SEC_EXTRACT_TABLES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sec/csv_writer.h"
#include "sec/error.h"
#include "sec/extract/provenance.h"

namespace sec::extract {

// The 33 output tables under processed/, in table order. The first four are
// identity tables (one row per entity and run, no provenance); the others are
// info tables, whose rows end with the eight provenance columns.
enum class Table : uint8_t {
  kCompany,
  kPerson,
  kSecurity,
  kInstitutionalManager,
  kInsiderTransaction,
  kHolding,
  kRole,
  kPlannedSale,
  kInstitutionalHolding,
  kActivistFiling,
  kHolderGroup,
  kSubsidiary,
  kRelatedPartyTransaction,
  kAuditor,
  kCorporateEvent,
  kOfficerChange,
  kMaEvent,
  kVoteResult,
  kAuditorChange,
  kRestatement,
  kEarningsRelease,
  kProposal,
  kCompensation,
  kPayVsPerformance,
  kCeoPayRatio,
  kAuditFees,
  kFundVote,
  kOffering,
  kSellingStockholder,
  kUnderwriter,
  kUseOfProceeds,
  kMerger,
  kMetricFact,
};

inline constexpr size_t kTableCount = 33;

// A table's file stem ("holding" for processed/holding.csv), its own columns
// in order and whether it is an info table.
struct TableLayout {
  std::string_view name;
  std::span<const std::string_view> columns;
  bool info;
};

const TableLayout& table_layout(Table table);

// The 33 writers of one run, each writing "<name>.csv.tmp.<random suffix>"
// beside its target. Used on the run's calling thread only. Dropping the sink
// without commit_all() removes the temporary files and leaves every table as
// it was.
class TableSink {
 public:
  // Creates processed/ (Io on failure), starts the 33 tables in table order
  // and writes their headers. Malformed "open {}: {}" when a table cannot be
  // started (also when its target is a directory); Malformed
  // "write header: {}" when a header cannot be written.
  static SecResult<TableSink> open(const std::filesystem::path& workdir);

  CsvWriter& writer(Table table) { return writers_[static_cast<size_t>(table)]; }

  // Writes out every table's buffered rows to its temporary file, in table
  // order; the first failure is Io.
  SecResult<void> flush_all();

  // Renames every temporary file over its table, holding.csv last; the first
  // failure is Io, and the tables not yet renamed are left as they were.
  SecResult<void> commit_all();

 private:
  explicit TableSink(std::vector<CsvWriter> writers) : writers_(std::move(writers)) {}

  std::vector<CsvWriter> writers_;
};

// Starts the replacement of the output file `target`:
// "<target>.tmp.<random suffix>" is created. A target that is a directory is
// refused at once (EISDIR), since the final rename could not replace it.
std::expected<CsvWriter, util::FileFailure> start_output_file(const std::filesystem::path& target);

// Starts the table `name` (processed/<name>.csv) of `workdir`; Malformed
// "open {path}: {reason}" when it cannot be created or its target is a
// directory.
SecResult<CsvWriter> open_table_writer(const std::filesystem::path& workdir, std::string_view name);

// Writes a header of the given columns; Malformed "write header: {}".
SecResult<void> write_plain_header(CsvWriter& writer, std::span<const std::string_view> columns);
// Writes a header of the own columns followed by the provenance columns.
SecResult<void> write_header_with_provenance(CsvWriter& writer,
                                             std::span<const std::string_view> columns);

// Writes an identity row; Malformed "write identity row: {}".
SecResult<void> write_identity_row(CsvWriter& writer, std::span<const std::string_view> cells);
SecResult<void> write_identity_row(CsvWriter& writer,
                                   std::initializer_list<std::string_view> cells);

// Writes an info row: the cells, then the provenance columns. Malformed
// "write info row: {}", also for a row of the wrong length.
SecResult<void> write_info_row(CsvWriter& writer, std::span<const std::string_view> cells,
                               const Provenance& provenance);
SecResult<void> write_info_row(CsvWriter& writer, std::initializer_list<std::string_view> cells,
                               const Provenance& provenance);
SecResult<void> write_info_row_owned(CsvWriter& writer, std::span<const std::string> cells,
                                     const Provenance& provenance);

// Io for a failed write-out or rename of an output file: "{step} {path}: {reason}".
SecError file_failure_error(const util::FileFailure& failure);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_TABLES_H_
