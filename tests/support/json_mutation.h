#ifndef PLOXEN_TESTS_SUPPORT_JSON_MUTATION_H_
#define PLOXEN_TESTS_SUPPORT_JSON_MUTATION_H_

#include <random>
#include <string>

namespace testing_support {

// `text` after one to four random edits for the readers' random-text tests:
// at a random place a byte is replaced, inserted or erased, or the text is
// cut; the bytes come from JSON's own characters and a few that are not
// UTF-8. The same `random` state gives the same edits.
std::string MutateJson(std::string text, std::mt19937& random);

}  // namespace testing_support

#endif  // PLOXEN_TESTS_SUPPORT_JSON_MUTATION_H_
