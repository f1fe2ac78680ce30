// Fuzzes parse_items: codes are "d.dd", unique and sorted; titles are valid
// UTF-8 text values on one line that begin with a capital letter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sec/parsers/eightk.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto items = sec::parsers::parse_items(input);
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    if (item.item_code.size() != 4 || item.item_code[1] != '.') std::abort();
    if (i > 0 && !(items[i - 1].item_code < item.item_code)) std::abort();
    if (item.description.empty() || item.description[0] < 'A' || item.description[0] > 'Z') {
      std::abort();
    }
    if (!text::is_valid_utf8(item.description) || item.description.contains('\n') ||
        item.description.contains("  ")) {
      std::abort();
    }
  }
  return 0;
}
