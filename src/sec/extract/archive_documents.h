#ifndef PLOXEN_SEC_EXTRACT_ARCHIVE_DOCUMENTS_H_
#define PLOXEN_SEC_EXTRACT_ARCHIVE_DOCUMENTS_H_

// The whole-archive pass of the company step: every company document of the
// bulk submissions archive, read and parsed on the worker pool and handed
// over in archive order.

#include <cstdint>
#include <functional>
#include <string_view>

#include "sec/error.h"
#include "sec/extract/companies.h"
#include "sec/extract/filter.h"
#include "sec/extract/zip_archive.h"
#include "util/byte_budget.h"

namespace sec::extract {

// The most bytes that the entries read and not yet handed over hold
// together, each counted by ZipEntry::held_size: two entries near
// kMaxEntryBytes, far above what the pass needs for real documents of a
// few MiB.
inline constexpr uint64_t kArchiveBytesInFlight = uint64_t{512} << 20;

// Receives one entry: its name and its rows, or why it could not be read or
// parsed.
using TakeDocument =
    std::function<SecResult<void>(std::string_view name, const SecResult<DocumentRows>& rows)>;

// Hands every "CIK*.json" entry of `archive` to `take`, on the calling thread
// and in archive order, together with every entry that cannot be opened
// (named "entry <index>" when it has no name); other entries are passed
// over. The entries are read here a window at a time and inflated and parsed
// on the worker pool while earlier ones are handed over. Each entry takes
// its held size from `budget` before it is read and gives it back when it is
// handed over: an entry that does not fit waits until enough of the earlier
// ones are handed over, and one entry alone is always read. Ends with the
// first error of `take`.
SecResult<void> read_archive_documents(const ZipArchive& archive, const ExtractFilter& filter,
                                       util::ByteBudget& budget, const TakeDocument& take);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_ARCHIVE_DOCUMENTS_H_
