// Checks the invariants of the parsers' text toolkit and number readers on
// arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "text/ascii_case.h"
#include "text/utf8.h"
#include "text/white_space.h"
#include "util/decimal.h"
#include "util/float_text.h"
#include "sec/parsers/form4.h"
#include "sec/parsers/xml_text.h"

namespace {

using namespace sec::parsers;

void require(bool condition) {
  if (!condition) std::abort();
}

// A position counts as a character boundary when flooring it leaves it unchanged.
bool is_boundary(std::string_view s, size_t pos) {
  return text::floor_char_boundary(s, pos) == pos;
}

// A plain decimal read exactly agrees with its double reading; its product
// with 1 is its value written plainly, and a tenth of it times 10 is that
// again.
void check_exact_decimal(std::string_view s) {
  std::optional<util::ExactDecimal> decimal = util::parse_exact_decimal(s);
  require(decimal.has_value() == util::parse_decimal(s).has_value());
  // Inputs that neither reader accepts, or that are longer than 400 bytes, stop after the
  // agreement check.
  if (!decimal || s.size() > 400) return;
  std::string one = util::exact_product_text(*decimal, util::ExactDecimal{"1", 0});
  // Per the comment above, `ten` holds a tenth of the value: for "2.50", `one` is "2.5", `ten` is
  // "0.25", and 0.25 × 10 gives "2.5" again.
  std::string ten = util::exact_product_text(*decimal, util::ExactDecimal{"1", 1});
  require(one == util::exact_product_text(util::ExactDecimal{"1", 0}, *decimal));
  require(!one.empty() && one.find_first_not_of("0123456789.") == std::string::npos);
  // Plain form has no leading zero except for a zero value or one below one: "007" must come out
  // as "7", while "0.5" keeps its zero.
  require(one == "0" || (one.front() != '0' || one.starts_with("0.")));
  // A fraction never ends in a dot or a zero, so "2.50" must read "2.5".
  require(!one.ends_with('.') && !(one.find('.') != std::string::npos && one.ends_with('0')));
  require(util::parse_decimal(one) == util::parse_decimal(s));
  std::optional<util::ExactDecimal> tenth = util::parse_exact_decimal(ten);
  require(tenth && util::exact_product_text(*tenth, util::ExactDecimal{"10", 0}) == one);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view s(reinterpret_cast<const char*>(data), size);
  std::string valid = text::make_valid_utf8(s);
  require(text::is_valid_utf8(valid));
  // Repair changes only invalid input; valid input comes back byte for byte.
  require(text::is_valid_utf8(s) == (valid == s));
  require(text::ascii_lowercase(s).size() == s.size());

  std::string_view trimmed = text::trim(valid);
  size_t first_length;
  require(trimmed.empty() || (!text::is_white_space(text::decode_utf8(trimmed, 0, &first_length)) &&
                              text::is_valid_utf8(trimmed)));
  for (std::string_view piece : text::split_white_space(valid)) {
    require(!piece.empty() && text::trim(piece) == piece && text::is_valid_utf8(piece));
  }
  require(text::collapse_white_space(valid).size() <= valid.size());

  // The step grows with pos, so long inputs are sampled sparsely; going to size + 1 also tests
  // positions past the end.
  for (size_t pos = 0; pos <= s.size() + 1; pos += 1 + pos / 8) {
    size_t floor = text::floor_char_boundary(s, pos);
    size_t ceil = text::ceil_char_boundary(s, pos);
    require(floor <= pos && floor <= s.size() && ceil >= std::min(pos, s.size()));
    require(is_boundary(s, floor) && is_boundary(s, ceil));
    // Cutting at a floored position never splits a character.
    require(text::is_valid_utf8(valid.substr(0, text::floor_char_boundary(valid, pos))));
  }

  size_t count = text::char_count(valid);
  for (size_t max : {size_t{0}, size_t{1}, count / 2, count}) {
    std::string cut = text::truncate_chars(valid, max);
    require(text::is_valid_utf8(cut));
    // When a cut is needed, the result holds one character more than max, e.g. 10 characters cut
    // to 5 give 6; otherwise all count remain.
    require(text::char_count(cut) == (count > max ? max + 1 : count));
  }

  // These results are not checked; the readers only have to return without crashing.
  form4::parse_f64_or_zero(s);
  form4::strip_cik_zeros(s);
  util::parse_float(s);
  check_exact_decimal(s);
  std::string buffer;
  if (xml_text::append_entity(buffer, s, "fuzz")) require(text::is_valid_utf8(buffer));
  return 0;
}
