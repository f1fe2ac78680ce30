#ifndef PLOXEN_SODIR_VOLUME_INPUT_H_
#define PLOXEN_SODIR_VOLUME_INPUT_H_

// The rows of the cached tables that the discovery volume pass reads: each
// record keyed by the header names, read with the Sodir CSV reader
// (sodir/table.h). The rows of one file share one layout of their columns,
// so a column is found once per file rather than once per row (ColumnRef).

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sodir/error.h"

namespace sodir::volume {

// The columns of a file: each header name once, in byte order, with the
// positions it has in a record.
class RowLayout {
 public:
  explicit RowLayout(const std::vector<std::string>& headers);

  struct Column {
    std::string name;
    std::vector<size_t> positions;  // ascending
  };

  const std::vector<Column>& columns() const { return columns_; }

  // The number of header names, repeated ones included.
  size_t width() const { return width_; }

  // The column named `name`, or null.
  const Column* find(std::string_view name) const;

 private:
  std::vector<Column> columns_;
  size_t width_ = 0;
};

// One record: column name to cell text, in byte order of the names. A column
// that the file lacks, or for which the record has no cell, is absent; with a
// repeated name the later cell wins.
class Row {
 public:
  Row() = default;
  Row(std::shared_ptr<const RowLayout> layout, std::vector<std::string> cells);
  // A row of these (name, cell) pairs, as a record under a header of the names.
  Row(std::initializer_list<std::pair<std::string, std::string>> pairs);

  const RowLayout* layout() const { return layout_.get(); }

  // The cell of `column` in this row, or null when absent.
  const std::string* cell(const RowLayout::Column& column) const;

  // Calls visit(name, cell) for every present column in name order.
  template <typename Visit>
  void for_each(Visit visit) const {
    if (!layout_) return;
    for (const RowLayout::Column& column : layout_->columns()) {
      if (const std::string* value = cell(column)) visit(column.name, *value);
    }
  }

 private:
  std::shared_ptr<const RowLayout> layout_;
  std::vector<std::string> cells_;
};

// A column looked up by name, the lookup kept for the layout of the last row
// asked: rows of one file are answered without searching the names.
class ColumnRef {
 public:
  explicit ColumnRef(std::string_view name) : name_(name) {}

  // The row's cell in this column, or null when absent.
  const std::string* in(const Row& row);

 private:
  std::string_view name_;
  const RowLayout* layout_ = nullptr;
  const RowLayout::Column* column_ = nullptr;
};

// The row's cell in `column`, or null when absent.
const std::string* find_cell(const Row& row, std::string_view column);

// Whether `cell` is blank: empty or Unicode white space only.
bool is_blank(std::string_view cell);

// The row's cell in `column` when present and not blank, exactly as read; null otherwise.
const std::string* used_cell(const Row& row, std::string_view column);
const std::string* used_cell(const Row& row, ColumnRef& column);

// The row of one record under `layout`: cells beyond the header are dropped.
Row zip_header_row(std::shared_ptr<const RowLayout> layout, std::vector<std::string> record);

// Reads the CSV file at `path` whole: one row per record after the header
// record, in file order; an empty or header-only file gives none. Errors
// (SodirError::Csv, no rows then): "open {path}: {}", "headers {path}: {}",
// "row {path}: {}".
SodirResult<std::vector<Row>> read_csv_rows(const std::filesystem::path& path);

}  // namespace sodir::volume

#endif  // PLOXEN_SODIR_VOLUME_INPUT_H_
