#ifndef PLOXEN_SEC_SEC_DIRS_H_
#define PLOXEN_SEC_SEC_DIRS_H_

#include <filesystem>

#include "sec/error.h"

namespace sec {

// Creates the SEC folders of the workdir (raw tier and processed tables); a
// failure is Io "create SEC folders under <workdir>: <os error>".
SecResult<void> ensure_sec_dirs(const std::filesystem::path& workdir);

}  // namespace sec

#endif  // PLOXEN_SEC_SEC_DIRS_H_
