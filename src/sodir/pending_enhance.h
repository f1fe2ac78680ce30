#ifndef PLOXEN_SODIR_PENDING_ENHANCE_H_
#define PLOXEN_SODIR_PENDING_ENHANCE_H_

// Stands in for the discovery-play enhancement until it is written: the same
// names and signature, failing whenever it would run. The preprocessing pass
// includes this header in place of the real one.

#include <cstdint>
#include <filesystem>

#include "sodir/error.h"

namespace sodir::enhance {

struct EnhanceCounts {
  uint64_t links = 0;
  uint64_t contained = 0;
  uint64_t nearest = 0;
  uint64_t unmatched = 0;
  uint64_t candidates = 0;
  uint64_t field_links = 0;
};

inline SodirResult<EnhanceCounts> enhance_discovery_play(const std::filesystem::path&) {
  return std::unexpected(SodirError::Malformed("enhance_discovery_play: not built yet"));
}

}  // namespace sodir::enhance

#endif  // PLOXEN_SODIR_PENDING_ENHANCE_H_
