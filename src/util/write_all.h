#ifndef PLOXEN_UTIL_WRITE_ALL_H_
#define PLOXEN_UTIL_WRITE_ALL_H_

#include <string_view>

namespace util {

// Writes every byte of `bytes` to the file descriptor `fd`, going on after
// short writes and interrupted calls. False on the first failure, with errno
// telling why.
bool write_all(int fd, std::string_view bytes);

}  // namespace util

#endif  // PLOXEN_UTIL_WRITE_ALL_H_
