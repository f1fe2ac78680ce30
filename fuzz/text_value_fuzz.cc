// Fuzzes the decoding of returned text values: any bytes give valid UTF-8
// without zero-width characters, trimmed, with single spaces between words;
// every reference read lies inside the input and names a character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sec/parsers/text_value.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void check_value(std::string_view input, std::string_view value) {
  require(text::is_valid_utf8(value));
  require(value.size() <= 3 * input.size());
  require(text::trim(value) == value);
  bool after_space = false;
  for (size_t pos = 0; pos < value.size();) {
    size_t length = 0;
    char32_t c = text::decode_utf8(value, pos, &length);
    require(!sec::parsers::is_zero_width(c));
    bool space = text::is_white_space(c);
    require(!space || (c == ' ' && !after_space));
    after_space = space;
    pos += length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  check_value(input, sec::parsers::decode_text_value(input));
  for (size_t amp = input.find('&'); amp != std::string_view::npos; amp = input.find('&', amp + 1)) {
    size_t length = 0;
    if (auto c = sec::parsers::char_reference_at(input, amp, &length)) {
      require(length >= 4 && amp + length <= input.size() && input[amp + length - 1] == ';');
      require(*c <= 0x10FFFF && (*c < 0xD800 || *c > 0xDFFF));
    }
  }
  return 0;
}
