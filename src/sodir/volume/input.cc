/*
 * Builds table rows that share one column layout per file. RowLayout sorts the header names and
 * merges repeated ones, Row holds a record's cells by position, and ColumnRef keeps a name's
 * Column for the last layout it saw. read_csv_rows makes one layout per file and zips each record
 * onto it, so a ColumnRef searches the names once per file. used_cell adds the blank test on top
 * of that lookup.
 */
#include "sodir/volume/input.h"

#include <algorithm>

#include "sodir/table.h"
#include "text/white_space.h"

namespace sodir::volume {

RowLayout::RowLayout(const std::vector<std::string>& headers) : width_(headers.size()) {
  for (size_t i = 0; i < headers.size(); ++i) columns_.push_back({headers[i], {i}});
  // The sort is stable, so entries of a repeated name stay in header order and its merged
  // positions come out ascending; e.g. headers a,b,a give a:{0,2} and b:{1}.
  std::stable_sort(columns_.begin(), columns_.end(),
                   [](const Column& a, const Column& b) { return a.name < b.name; });
  // Merge the positions of repeated names, which the stable sort left adjacent.
  std::vector<Column> merged;
  for (Column& column : columns_) {
    if (!merged.empty() && merged.back().name == column.name) {
      merged.back().positions.push_back(column.positions.front());
    } else {
      merged.push_back(std::move(column));
    }
  }
  columns_ = std::move(merged);
}

const RowLayout::Column* RowLayout::find(std::string_view name) const {
  auto it = std::lower_bound(columns_.begin(), columns_.end(), name,
                             [](const Column& c, std::string_view n) { return c.name < n; });
  return it != columns_.end() && it->name == name ? &*it : nullptr;
}

Row::Row(std::shared_ptr<const RowLayout> layout, std::vector<std::string> cells)
    : layout_(std::move(layout)), cells_(std::move(cells)) {}

Row::Row(std::initializer_list<std::pair<std::string, std::string>> pairs) {
  std::vector<std::string> names;
  for (const auto& [name, cell] : pairs) {
    names.push_back(name);
    cells_.push_back(cell);
  }
  layout_ = std::make_shared<const RowLayout>(names);
}

const std::string* Row::cell(const RowLayout::Column& column) const {
  // The positions are walked from last to first, so the later cell of a repeated name wins. A
  // position past the end of a short record is skipped, which falls back to an earlier position or
  // to null.
  for (auto it = column.positions.rbegin(); it != column.positions.rend(); ++it) {
    if (*it < cells_.size()) return &cells_[*it];
  }
  return nullptr;
}

const std::string* ColumnRef::in(const Row& row) {
  if (row.layout() == nullptr) return nullptr;
  // A cached column is valid only for the layout it was found in. Comparing layout pointers lets
  // the rows of one file reuse it, while a row of another layout triggers a new search.
  if (row.layout() != layout_) {
    layout_ = row.layout();
    column_ = layout_->find(name_);
  }
  return column_ == nullptr ? nullptr : row.cell(*column_);
}

const std::string* find_cell(const Row& row, std::string_view column) {
  return ColumnRef(column).in(row);
}

bool is_blank(std::string_view cell) { return text::trim(cell).empty(); }

const std::string* used_cell(const Row& row, ColumnRef& column) {
  const std::string* cell = column.in(row);
  return cell == nullptr || is_blank(*cell) ? nullptr : cell;
}

const std::string* used_cell(const Row& row, std::string_view column) {
  ColumnRef ref(column);
  return used_cell(row, ref);
}

Row zip_header_row(std::shared_ptr<const RowLayout> layout, std::vector<std::string> record) {
  // Extra cells are cut off, but a shorter record is kept as is; Row::cell then treats its missing
  // positions as absent.
  if (record.size() > layout->width()) record.resize(layout->width());
  return Row(std::move(layout), std::move(record));
}

SodirResult<std::vector<Row>> read_csv_rows(const std::filesystem::path& path) {
  auto table = SodirTable::read_records(path);
  if (!table) return std::unexpected(std::move(table.error()));
  auto layout = std::make_shared<const RowLayout>(table->headers);
  std::vector<Row> rows;
  rows.reserve(table->rows.size());
  for (CsvRow& record : table->rows) rows.push_back(zip_header_row(layout, std::move(record)));
  return rows;
}

}  // namespace sodir::volume
