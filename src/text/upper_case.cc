#include "text/upper_case.h"

#include <unicode/ucasemap.h>

#include <algorithm>
#include <memory>

#include "text/ascii_case.h"

namespace text {
namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};
using CaseMap = std::unique_ptr<UCaseMap, CaseMapCloser>;

// The root locale's case map, one per thread (a UCaseMap is not shared).
UCaseMap* root_case_map() {
  thread_local CaseMap map = [] {
    UErrorCode status = U_ZERO_ERROR;
    return CaseMap(ucasemap_open("", 0, &status));
  }();
  return map.get();
}

// ICU measures texts in int32_t; the result may be three times the input.
constexpr size_t kMaxInput = 0x7FFFFFFF / 3 - 16;

bool is_ascii(std::string_view s) {
  return std::ranges::all_of(s, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string to_upper(std::string_view s) {
  if (is_ascii(s)) return ascii_uppercase(s);
  UCaseMap* map = root_case_map();
  if (map == nullptr || s.size() > kMaxInput) return std::string(s);
  // Upper-casing grows a text at most threefold (e.g. U+0390 to three
  // characters of two bytes each); one retry covers any other outcome.
  std::string out(s.size() * 3 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ucasemap_utf8ToUpper(map, out.data(), static_cast<int32_t>(out.size()),
                                          s.data(), static_cast<int32_t>(s.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<size_t>(length));
      continue;
    }
    if (U_FAILURE(status)) return std::string(s);
    out.resize(static_cast<size_t>(length));
    return out;
  }
  return std::string(s);
}

}  // namespace text
