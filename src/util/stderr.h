#ifndef PLOXEN_UTIL_STDERR_H_
#define PLOXEN_UTIL_STDERR_H_

#include <string_view>

namespace util {

// Writes `text` to standard error and flushes it. A failed write is ignored:
// progress and warning lines must not fail a process whose standard error is
// closed (fmt::print would throw there).
void write_stderr(std::string_view text);

}  // namespace util

#endif  // PLOXEN_UTIL_STDERR_H_
