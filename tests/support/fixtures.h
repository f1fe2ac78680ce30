#ifndef PLOXEN_TESTS_SUPPORT_FIXTURES_H_
#define PLOXEN_TESTS_SUPPORT_FIXTURES_H_

#include <string>

namespace testing_support {

// Absolute path of a file under tests/fixtures, e.g. FixturePath("sec/x.xml").
std::string FixturePath(const std::string& relative);

// The whole content of a fixture file; fails the current test when unreadable.
std::string ReadFixture(const std::string& relative);

}  // namespace testing_support

#endif  // PLOXEN_TESTS_SUPPORT_FIXTURES_H_
