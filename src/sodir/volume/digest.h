#ifndef PLOXEN_SODIR_VOLUME_DIGEST_H_
#define PLOXEN_SODIR_VOLUME_DIGEST_H_

#include <string>
#include <string_view>

namespace sodir::volume {

// The SHA-256 digest of the bytes of `text` as 64 lowercase hexadecimal digits.
std::string sha256_hex(std::string_view text);

}  // namespace sodir::volume

#endif  // PLOXEN_SODIR_VOLUME_DIGEST_H_
