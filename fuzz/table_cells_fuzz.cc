// Cuts arbitrary bytes into table rows and cells and reads their amounts;
// every cell must be valid UTF-8, trimmed and without runs of white space.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sec/parsers/offering.h"
#include "sec/parsers/summary_compensation.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace {

using namespace sec::parsers;

void require(bool condition) {
  if (!condition) std::abort();
}

void require_clean_cell(const std::string& cell) {
  require(text::is_valid_utf8(cell));
  require(text::collapse_white_space(cell) == cell);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view html(reinterpret_cast<const char*>(data), size);
  require_clean_cell(cell_text(html));
  for (const std::string& cell : row_cells(html)) {
    require(!cell.empty());
    require_clean_cell(cell);
  }
  for (const auto& row : table_rows(html)) {
    for (const std::string& cell : row) require_clean_cell(cell);
    for (double amount : numeric_cells(row)) require(amount >= 0);
    for (double shares : offering::numeric_cells(row)) require(shares >= 100);
  }
  return 0;
}
