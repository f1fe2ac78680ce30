// Reads arbitrary bytes as an Exhibit 21: names non-empty, valid UTF-8 text
// values (trimmed, no run of spaces), sorted, and unique also upper-cased.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "sec/parsers/exhibit21.h"
#include "text/upper_case.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sec::parsers;
  std::string_view doc(reinterpret_cast<const char*>(data), size);
  auto subsidiaries = parse_subsidiaries(doc);
  std::set<std::string> upper_names;
  for (size_t i = 0; i < subsidiaries.size(); ++i) {
    const Subsidiary& s = subsidiaries[i];
    require(!s.name.empty() && text::is_valid_utf8(s.name) && text::is_valid_utf8(s.jurisdiction));
    require(text::trim(s.name) == s.name && text::trim(s.jurisdiction) == s.jurisdiction);
    require(!s.name.contains("  ") && !s.jurisdiction.contains("  "));
    if (i > 0) require(subsidiaries[i - 1].name < s.name);
    require(upper_names.insert(text::to_upper(s.name)).second);
  }
  return 0;
}
