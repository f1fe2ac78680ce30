// Fuzzes parse_schedule13: every text of the result is valid UTF-8, every
// name longer than two bytes, and the largest percentage within its range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sec/parsers/sc13d.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using text::is_valid_utf8;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  sec::parsers::Schedule13Doc doc = sec::parsers::parse_schedule13(input);
  if (!text::is_valid_utf8(doc.purpose_text)) std::abort();
  if (doc.max_percent != 0 && (doc.max_percent < 0.1 || doc.max_percent > 100)) std::abort();
  for (const auto& person : doc.persons) {
    if (person.name.size() <= 2 || !text::is_valid_utf8(person.name)) std::abort();
    if (!text::is_valid_utf8(person.source_of_funds) || !text::is_valid_utf8(person.citizenship) ||
        !text::is_valid_utf8(person.type_of_reporting_person)) {
      std::abort();
    }
  }
  return 0;
}
