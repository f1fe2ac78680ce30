#ifndef PLOXEN_WIKIDATA_CLIENT_H_
#define PLOXEN_WIKIDATA_CLIENT_H_

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "http/agent.h"
#include "http/dataset_client.h"
#include "wikidata/error.h"
#include "workdir/timestamp.h"

namespace wikidata {

// The client of the dump keeper: no overall time-out, no retry, no rate
// limit. Only its agent is used; every request goes out exactly once.
http::DatasetClient make_client();

namespace client {

// How a download reports and watches its transfer.
struct DownloadOptions {
  bool verbose = false;
  // A transfer that receives nothing for this long fails; its partial stays.
  std::chrono::seconds stall_timeout{300};
  // The least time between two progress lines.
  std::chrono::milliseconds progress_interval{10'000};
};

// Sends `request` once and reads its whole answer. A transport failure is
// `Http`; a status of 400 or more is `BadResponse` with `request.url`.
WikidataResult<http::Response> send(const http::DatasetClient& client,
                                    const http::Request& request);

// The Last-Modified time of `url` from one HEAD request that fails as `Http`
// when it has not completed within `timeout`; none when the header is missing
// or not an HTTP date.
WikidataResult<std::optional<workdir::UtcInstant>> head_last_modified(
    const http::DatasetClient& client, std::string_view url, std::chrono::milliseconds timeout);

// Downloads `url` into the file at `partial`, resuming from its length when
// the file holds the start of the same remote version (checked with If-Range
// against the Last-Modified kept beside it, see validator_path) and starting
// afresh otherwise. Succeeds only when the file then holds the whole length
// the server announced (or the transfer ended cleanly without an announced
// length). On failure the file keeps what arrived. Neither the partial nor
// its version record is written through a link: an entry at the partial's
// name that is no regular file is removed and the download starts afresh.
WikidataResult<void> download(const http::DatasetClient& client, std::string_view url,
                              const std::filesystem::path& partial,
                              const DownloadOptions& options);

// Where the Last-Modified value of the version a partial file holds is kept:
// the partial's path followed by ".validator".
std::filesystem::path validator_path(const std::filesystem::path& partial);

}  // namespace client

}  // namespace wikidata

#endif  // PLOXEN_WIKIDATA_CLIENT_H_
