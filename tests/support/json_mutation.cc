/*
 * Applies a small random number of byte edits to a text, driven entirely by the given generator.
 */
#include "support/json_mutation.h"

#include <string_view>

namespace testing_support {

std::string MutateJson(std::string text, std::mt19937& random) {
  constexpr std::string_view kAlphabet = "{}[]\",:\\/ \n\t0123456789.eE+-tfnulrsau\x80\xC3\xFF";
  // Between 1 and 4 edits.
  int mutations = 1 + static_cast<int>(random() % 4);
  // The loop stops early once an edit has emptied the text, since no position would be left to
  // pick.
  for (int m = 0; m < mutations && !text.empty(); ++m) {
    // A position in [0, size), so an insert never lands after the last byte and a cut at 0 empties
    // the text.
    size_t at = random() % text.size();
    char byte = kAlphabet[random() % kAlphabet.size()];
    switch (random() % 4) {
      case 0:
        text[at] = byte;
        break;
      case 1:
        text.insert(text.begin() + at, byte);
        break;
      case 2:
        text.erase(at, 1);
        break;
      case 3:
        // Drops everything from `at` on.
        text.resize(at);
        break;
    }
  }
  return text;
}

}  // namespace testing_support
