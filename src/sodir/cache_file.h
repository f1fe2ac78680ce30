#ifndef PLOXEN_SODIR_CACHE_FILE_H_
#define PLOXEN_SODIR_CACHE_FILE_H_

// Presence and removal of files in the Sodir CSV cache directory.

#include <filesystem>

#include "sodir/error.h"

namespace sodir {

// Whether `path` names a regular file, links followed. A directory, a missing
// path and one that cannot be examined are all absent.
bool is_present(const std::filesystem::path& path);

// Removes `path` when it is a regular file (links followed), so that no output
// outlives its source; anything else is left alone. Io "remove {path}: {os
// error}" when the removal fails.
SodirResult<void> remove_stale(const std::filesystem::path& path);

}  // namespace sodir

#endif  // PLOXEN_SODIR_CACHE_FILE_H_
