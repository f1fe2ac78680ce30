#ifndef PLOXEN_SODIR_PENDING_VOLUME_H_
#define PLOXEN_SODIR_PENDING_VOLUME_H_

// Stands in for the discovery volume pass until it is written: the same names
// and signature, failing whenever it would run. The preprocessing pass
// includes this header in place of the real one; internal linkage keeps it
// apart from the real pass.

#include <cstdint>
#include <filesystem>

#include "sodir/error.h"

namespace sodir::volume {
namespace {

struct VolumeCounts {
  uint64_t discovery = 0;
  uint64_t field_fallback = 0;
  uint64_t null = 0;
};

SodirResult<VolumeCounts> derive_discovery_volumes(const std::filesystem::path&) {
  return std::unexpected(SodirError::Malformed("derive_discovery_volumes: not built yet"));
}

}  // namespace
}  // namespace sodir::volume

#endif  // PLOXEN_SODIR_PENDING_VOLUME_H_
