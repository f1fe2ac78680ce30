/*
 * Turns processed/filing_index.csv into a plan of filings per fetch bucket. find_columns locates
 * the needed columns by their header names. Each later row then goes through Planner::add, which
 * drops any row that fails one of its tests and appends the rest to the list of its form type's
 * bucket. A missing file, an empty file or a header without the required columns gives an empty
 * plan. Only failures to open or read the file become Io errors.
 */
#include "sec/dispatch.h"

#include <fmt/format.h>

#include <cstring>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "sec/csv_reader.h"
#include "text/utf8.h"
#include "util/decimal.h"
#include "workdir/workdir.h"

namespace sec::dispatch {

namespace {

// SIZE_MAX marks a column not found; it cannot be the index of a real header cell.
constexpr size_t kNoColumn = static_cast<size_t>(-1);

// Where the columns of the filing index stand in its header.
struct Columns {
  size_t cik = kNoColumn;
  size_t filed_date = kNoColumn;
  size_t form_type = kNoColumn;
  size_t primary_document = kNoColumn;  // optional
  size_t accession_number = kNoColumn;
};

// The columns of `header`, or none when a required column is missing or one
// of the five is named twice.
std::optional<Columns> find_columns(const std::vector<std::string_view>& header) {
  Columns columns;
  // Returns false when the slot was already filled, which means the header names the column twice.
  auto take = [](size_t& slot, size_t index) {
    if (slot != kNoColumn) return false;
    slot = index;
    return true;
  };
  // Names other than the five are ignored, so extra columns may stand anywhere. For example,
  // "cik,x,filed_date,form_type,accession_number" gives cik 0, filed_date 2, form_type 3 and
  // accession_number 4.
  for (size_t i = 0; i < header.size(); ++i) {
    std::string_view name = header[i];
    bool unique = true;
    if (name == "cik") {
      unique = take(columns.cik, i);
    } else if (name == "filed_date") {
      unique = take(columns.filed_date, i);
    } else if (name == "form_type") {
      unique = take(columns.form_type, i);
    } else if (name == "primary_document") {
      unique = take(columns.primary_document, i);
    } else if (name == "accession_number") {
      unique = take(columns.accession_number, i);
    }
    if (!unique) return std::nullopt;
  }
  // primary_document is left out of this check because it is optional.
  if (columns.cik == kNoColumn || columns.filed_date == kNoColumn ||
      columns.form_type == kNoColumn || columns.accession_number == kNoColumn) {
    return std::nullopt;
  }
  return columns;
}

bool is_ascii(std::string_view text) {
  // Every byte is ORed into one 64-bit word. A byte of 0x80 or more sets the high bit of some byte
  // lane, and the mask at the end tests all eight lanes.
  uint64_t any_high = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    // memcpy reads eight bytes at any alignment.
    std::memcpy(&word, text.data() + i, 8);
    any_high |= word;
  }
  // The bytes left after the last full word land in the low lane, which the mask covers as well.
  for (; i < text.size(); ++i) any_high |= static_cast<unsigned char>(text[i]);
  return (any_high & 0x8080808080808080u) == 0;
}

// Whether `text` is well-formed UTF-8; plain ASCII is settled word by word.
bool is_utf8(std::string_view text) { return is_ascii(text) || text::is_valid_utf8(text); }

// Applies the row tests in order; appends the row to its bucket when all pass.
class Planner {
 public:
  Planner(const Columns& columns, const DispatchFilter& filter)
      : columns_(columns), year_lo_(filter.year_lo), year_hi_(filter.year_hi) {
    // An empty company list leaves companies_ empty, the same as an absent list: every company is
    // kept.
    if (filter.companies && !filter.companies->empty()) {
      companies_.emplace(filter.companies->begin(), filter.companies->end());
    }
  }

  void add(const std::vector<std::string_view>& row, size_t header_size) {
    // The length check comes first. It keeps the column indices, all taken from the header, inside
    // the row.
    if (row.size() != header_size) return;
    for (std::string_view field : row) {
      // Every field must be UTF-8, not only the ones used, or the whole row is dropped.
      if (!is_utf8(field)) return;
    }
    // A row whose cik text parse_unsigned_decimal rejects is dropped before the company filter
    // runs.
    std::optional<uint64_t> cik = util::parse_unsigned_decimal(row[columns_.cik]);
    if (!cik) return;
    if (companies_ && !companies_->contains(*cik)) return;
    std::string_view filed_date = row[columns_.filed_date];
    if (filed_date.size() < 4) return;
    // The year is the first four characters of filed_date: "2021-03-15" gives 2021. Shorter dates
    // and prefixes that do not parse drop the row.
    std::optional<uint64_t> year = util::parse_unsigned_decimal(filed_date.substr(0, 4));
    // Both ends are inclusive: year_lo 2020 and year_hi 2021 keep 2020 and 2021.
    if (!year || *year < year_lo_ || *year > year_hi_) return;
    std::string_view accession_number = row[columns_.accession_number];
    if (accession_number.empty()) return;
    // Rows whose form type has no bucket are dropped.
    std::optional<FetchBucket> bucket = from_form_type(row[columns_.form_type]);
    if (!bucket) return;
    std::string_view primary_document;
    // Without a primary_document column, each entry carries an empty primary document.
    if (columns_.primary_document != kNoColumn) primary_document = row[columns_.primary_document];
    plan_[*bucket].push_back(
        {*cik, std::string(accession_number), std::string(primary_document)});
  }

  // Moves the plan out, so it is called once, after the last add.
  DispatchPlan take_plan() { return std::move(plan_); }

 private:
  Columns columns_;
  uint64_t year_lo_;
  uint64_t year_hi_;
  std::optional<std::unordered_set<uint64_t>> companies_;
  DispatchPlan plan_;
};

SecError read_error(std::error_code error) {
  return SecError::Io(fmt::format("failed to read filing_index.csv: {}", error.message()));
}

}  // namespace

SecResult<DispatchPlan> prepare_dispatch_plan(const std::filesystem::path& workdir,
                                              const DispatchFilter& filter) {
  std::filesystem::path path = workdir::SecWorkdir{workdir}.processed_csv("filing_index");
  std::error_code status_error;
  // Anything other than an existing regular file gives an empty plan; status_error is not
  // inspected.
  if (!std::filesystem::is_regular_file(path, status_error)) return DispatchPlan();

  auto reader = CsvReader::open(path);
  if (!reader) {
    return std::unexpected(SecError::Io(
        fmt::format("failed to open filing_index.csv: {}", reader.error().message())));
  }
  std::vector<std::string_view> header;
  CsvReader::Status status = reader->next(header);
  // A failed header read is an error, while a file with no record at all gives an empty plan.
  if (status == CsvReader::Status::ReadError) return std::unexpected(read_error(reader->error()));
  if (status != CsvReader::Status::Record) return DispatchPlan();
  std::optional<Columns> columns = find_columns(header);
  if (!columns) return DispatchPlan();

  Planner planner(*columns, filter);
  size_t header_size = header.size();
  // row is reused across next() calls, and the header vector is not touched again.
  std::vector<std::string_view> row;
  for (;;) {
    status = reader->next(row);
    if (status == CsvReader::Status::End) break;
    if (status == CsvReader::Status::ReadError) {
      return std::unexpected(read_error(reader->error()));
    }
    // Statuses other than Record, End and ReadError skip the row and reading goes on.
    if (status == CsvReader::Status::Record) planner.add(row, header_size);
  }
  return planner.take_plan();
}

}  // namespace sec::dispatch
