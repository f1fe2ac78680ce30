#ifndef PLOXEN_WIKIDATA_DUMP_H_
#define PLOXEN_WIKIDATA_DUMP_H_

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "wikidata/error.h"
#include "workdir/timestamp.h"

namespace wikidata {

// The public truthy N-Triples dump.
inline constexpr std::string_view kDumpUrl =
    "https://dumps.wikimedia.org/wikidatawiki/entities/latest-truthy.nt.bz2";

// The dump's file name in the workdir; a download grows under this name
// followed by ".part".
inline constexpr std::string_view kDumpFileName = "latest-truthy.nt.bz2";

// The overall time-out of the Last-Modified probe: a server that accepts the
// connection and never answers must not hold the caller for good.
inline constexpr std::chrono::milliseconds kProbeTimeout{60'000};

// Where the dump comes from and how its requests are watched.
struct DumpSource {
  std::string url{kDumpUrl};
  // A Last-Modified probe not answered within this time counts as unreachable.
  std::chrono::milliseconds probe_timeout{kProbeTimeout};
  // A transfer that receives nothing for this long fails; its partial stays.
  std::chrono::seconds stall_timeout{300};
  // The least time between two progress lines.
  std::chrono::milliseconds progress_interval{10'000};
};

// The local dump and the instant that dates it for the caller.
struct EnsuredDump {
  std::filesystem::path path;
  // The remote Last-Modified time when the dump was downloaded or the local
  // copy is at least as new; the local copy's own modification time when a
  // newer remote copy is left alone for the cooldown; none when the remote
  // could not be probed.
  std::optional<workdir::UtcInstant> instant;
};

// Keeps `<workdir>/latest-truthy.nt.bz2` current: probes the remote time,
// keeps the local copy while it is as new as the remote or younger than
// `cooldown_days`, and otherwise downloads (resuming a partial younger than
// the cooldown). A dump in place stays until its replacement is complete.
// Progress lines go to standard error when `verbose`. The call holds the lock
// file `<workdir>/.dump.lock` (util::RunLock) from before the probe to its
// return: while another call holds it, this one fails at once with Busy and
// touches nothing else, so two calls never write one partial file.
WikidataResult<EnsuredDump> ensure_dump(const std::filesystem::path& workdir,
                                        int64_t cooldown_days, bool verbose,
                                        const DumpSource& source = {});

// The Last-Modified time of the remote dump at `url` from one HEAD request, or
// none on any failure, a probe unanswered within `probe_timeout` included.
std::optional<workdir::UtcInstant> remote_last_modified(
    std::string_view url = kDumpUrl, std::chrono::milliseconds probe_timeout = kProbeTimeout);

}  // namespace wikidata

#endif  // PLOXEN_WIKIDATA_DUMP_H_
