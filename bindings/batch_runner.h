#ifndef PLOXEN_BINDINGS_BATCH_RUNNER_H_
#define PLOXEN_BINDINGS_BATCH_RUNNER_H_

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "sec/client.h"

namespace py {

// What the progress events of one batch function report.
struct BatchProfile {
  std::string phase;
  std::string label;
  std::string unit;
};

// What one item adds to the (downloaded, skipped) counts.
struct ItemCounts {
  uint64_t downloaded = 0;
  uint64_t skipped = 0;
};

// Counts of a fetcher that writes one file: written is downloaded; skipped
// and failed items are skipped.
ItemCounts counts_of_file(const sec::SecResult<bool>& written);

// Counts of the Exhibit 21 fetcher: every attachment present is downloaded;
// a filing with none, or a failure, is skipped.
ItemCounts counts_of_attachments(const sec::SecResult<uint64_t>& present);

// Fetches the `count` items of one batch: builds the SEC client (10 requests
// per second, 3 retries), sends "start", runs `fetch_item(client, i)` for each
// item with the interpreter lock released, checking signals and sending
// "update" after each, then sends "complete" and returns the tuple
// (downloaded, skipped). An item in which memory runs out counts as skipped.
// `progress` (borrowed, may be null) gets each event dict; what it raises is
// discarded. A signal noticed after an item stops the batch with
// KeyboardInterrupt("fetch interrupted"). `fetch_item` must touch no Python
// object.
PyObject* run_batch(const BatchProfile& profile, const std::string& user_agent, size_t count,
                    PyObject* progress,
                    const std::function<ItemCounts(const sec::SecClient&, size_t)>& fetch_item);

}  // namespace py

#endif  // PLOXEN_BINDINGS_BATCH_RUNNER_H_
