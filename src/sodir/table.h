#ifndef PLOXEN_SODIR_TABLE_H_
#define PLOXEN_SODIR_TABLE_H_

// The Sodir CSV table: one CSV file held in memory as header names and rows
// of text cells, with the one reader and the writers of the Sodir dialect.
//
// Read: comma-separated, double-quote quoting (a doubled quote inside a
// quoted field is one quote; text after a closing quote up to the next comma
// or record end is appended; a quote inside an unquoted field is ordinary).
// Records end at LF, CR or CRLF, the last needs none; empty lines are
// skipped; a UTF-8 byte-order mark at the start is skipped. Fields are taken
// as they stand (no trimming) and must be valid UTF-8.
//
// Written: fields joined by commas, each record ending with one LF; a field
// is quoted only when it holds a comma, a quote, CR or LF, its quotes
// doubled; a record with no field or one empty field is written as "" so that
// it reads back as one empty field. Every record has as many fields as the
// header row.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sodir/error.h"

namespace sodir {

using CsvRow = std::vector<std::string>;

struct SodirTable {
  // The names of the first record, duplicates and empty names included.
  std::vector<std::string> headers;
  // The later records in file order. After read() every row has at least
  // headers.size() cells (short records are padded with empty cells); longer
  // records keep their extra cells.
  std::vector<CsvRow> rows;

  // A table with copies of `headers`, in that order, and no rows.
  static SodirTable with_headers(std::span<const std::string_view> headers);
  static SodirTable with_headers(std::initializer_list<std::string_view> headers) {
    return with_headers(std::span(headers.begin(), headers.size()));
  }

  // Reads the CSV file at `path` whole. An empty file (or one of empty lines
  // or a byte-order mark only) gives no headers and no rows. Errors, all
  // SodirError::Csv: "open {path}: {os error}", "headers {path}: {reason}",
  // "row {path}: {reason}", where an invalid UTF-8 field's reason is
  // "CSV parse error: record {r} (line {l}, field: {f}, byte: {b}): invalid
  // utf-8: invalid UTF-8 in field {f} near byte index {n}" (r counts records
  // from the header row as 0; l is the 1-based line and b the byte offset at
  // which the record starts; n is the number of valid bytes the field starts
  // with). Each row has room for `spare_cells` more cells, for columns the
  // caller means to add.
  static SodirResult<SodirTable> read(const std::filesystem::path& path, size_t spare_cells = 0);

  // read(path) without the padding: every row holds exactly the fields of its
  // record, fewer than the header names or more.
  static SodirResult<SodirTable> read_records(const std::filesystem::path& path);

  // Writes `headers` and then `rows` to `path` through "<path>.tmp" and a
  // random suffix (util::ReplacingFile), renamed over `path` once complete; on
  // any failure `path` is left as it was and the temporary file removed.
  // Errors: SodirError::Csv "open {path}: {}", "header {path}: {}" or
  // "row {path}: {}" (a row whose width differs from the header row's: "CSV
  // error: found record with {row width} fields, but the previous record has
  // {header width} fields"); SodirError::Io "{step} {path}: {os error}" when
  // the final flush, close or rename fails.
  static SodirResult<void> write(const std::filesystem::path& path,
                                 std::span<const std::string> headers,
                                 std::span<const CsvRow> rows);

  // write(path, headers, rows) of this table.
  SodirResult<void> write(const std::filesystem::path& path) const {
    return write(path, headers, rows);
  }

  // The position of the first header exactly equal to `name` (bytes), or none.
  std::optional<size_t> column_index(std::string_view name) const;

  // Gives the column `name` the `values`, one per row in row order: the first
  // column of that name has its cells replaced in place (each row must have a
  // cell there, as rows from read() do), or a new last column is appended.
  // Pairing stops at the shorter list: surplus values are dropped, and rows
  // without a value keep their cells (one short after an append).
  void set_column(std::string_view name, std::vector<std::string> values);
};

// Writes `columns` as the header and then `rows` to `target` as
// SodirTable::write does, but its errors name the temporary file: its stem
// "<target>.tmp" in SodirError::Csv "open {stem}: {}" (the temporary file
// cannot be created), "header {stem}: {}" or "row {stem}: {}" (a failed write
// of the header or a row), "row {stem}: CSV error: found record with {n}
// fields, but the previous record has {m} fields" (a row whose width differs
// from the header's); its whole name in SodirError::Io "{step} {temp}: {os
// error}" when writing out, closing or renaming fails.
SodirResult<void> write_rows_csv(const std::filesystem::path& target,
                                 std::span<const std::string> columns,
                                 std::span<const CsvRow> rows);

// Appends one record of `fields` and its LF; a record of no field or of one
// empty field is written as "".
void append_csv_record(std::string& out, std::span<const std::string> fields);

}  // namespace sodir

#endif  // PLOXEN_SODIR_TABLE_H_
