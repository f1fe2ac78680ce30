#include "text/ascii_case.h"

namespace text {
namespace {

// A copy of `s` with the 26 ASCII letters from `first` flipped in case; the
// loop is branch-free so that the compiler can vectorise it.
std::string flip_ascii_case(std::string_view s, char first) {
  std::string out(s.size(), '\0');
  const unsigned char* in = reinterpret_cast<const unsigned char*>(s.data());
  unsigned char* to = reinterpret_cast<unsigned char*>(out.data());
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char letter = static_cast<unsigned char>(in[i] - first) < 26;
    to[i] = in[i] ^ static_cast<unsigned char>(letter << 5);
  }
  return out;
}

}  // namespace

std::string ascii_lowercase(std::string_view s) { return flip_ascii_case(s, 'A'); }

std::string ascii_uppercase(std::string_view s) { return flip_ascii_case(s, 'a'); }

}  // namespace text
