#ifndef PLOXEN_SEC_EXTRACT_CHUNKED_RUNNER_H_
#define PLOXEN_SEC_EXTRACT_CHUNKED_RUNNER_H_

// Parsing a step's documents in parallel chunks on the worker pool while
// every row is written on the calling thread, in input order.

#include <algorithm>
#include <cstddef>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "sec/error.h"
#include "sec/extract/telemetry.h"
#include "util/worker_pool.h"

namespace sec::extract {

// Outcomes of a step's per-document body besides its own Parsed payload:
// nothing to write and not counted, or a document that could not be read or
// parsed (one parse error).
struct Skipped {};
struct Failed {};

template <typename Parsed>
using DocumentOutcome = std::variant<Skipped, Failed, Parsed>;

// Documents parsed at once before their rows are written.
inline constexpr size_t kChunkSize = 256;

// Parses `items` in chunks of kChunkSize: body(item) runs on the worker pool
// (it may only read its item and shared read-only state); then, on the
// calling thread and in input order, handle(item, outcome) takes each
// outcome. A body that throws gives Failed. The first error of handle ends
// the run at once; the rest of its chunk is dropped and no chunk follows.
template <typename Item, typename Body, typename Handle>
SecResult<void> run_chunked(std::span<const Item> items, Body&& body, Handle&& handle) {
  using Outcome = std::invoke_result_t<Body&, const Item&>;
  std::vector<Outcome> outcomes;
  for (size_t start = 0; start < items.size(); start += kChunkSize) {
    size_t count = std::min(kChunkSize, items.size() - start);
    outcomes.clear();
    outcomes.resize(count);
    util::run_in_parallel(count, [&](size_t i) {
      try {
        outcomes[i] = body(items[start + i]);
      } catch (...) {
        outcomes[i] = Failed{};
      }
    });
    for (size_t i = 0; i < count; ++i) {
      SecResult<void> handled = handle(items[start + i], std::move(outcomes[i]));
      if (!handled) return handled;
    }
  }
  return {};
}

// run_chunked with the common counting: Skipped counts nothing, Failed adds
// one parse error, Parsed goes to write(item, parsed), which writes the rows
// and adds to stats.rows_written; after it stats.files_read grows by one. A
// write error ends the run.
template <typename Item, typename Body, typename Write>
SecResult<void> run_documents(std::span<const Item> items, Body&& body, Write&& write,
                              FormStats& stats) {
  return run_chunked(items, body, [&](const Item& item, auto&& outcome) -> SecResult<void> {
    if (std::holds_alternative<Failed>(outcome)) {
      ++stats.parse_errors;
      return {};
    }
    if (std::holds_alternative<Skipped>(outcome)) return {};
    SecResult<void> written = write(item, std::get<2>(outcome));
    if (!written) return written;
    ++stats.files_read;
    return {};
  });
}

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_CHUNKED_RUNNER_H_
