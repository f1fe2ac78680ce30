/*
 * Runs one batch fetch for the module's Python functions. run_batch builds an SEC client, then
 * calls the caller's per-item fetcher with the interpreter lock released. The helpers here build
 * the "start", "update" and "complete" event dicts for an optional progress callable. Per-item
 * counts are summed into a (downloaded, skipped) tuple, and counts_of_file and
 * counts_of_attachments turn a fetcher's result into such counts. Signals are checked with the
 * lock held, between items, so an interrupt takes effect only once the current item returns.
 */
#include "batch_runner.h"

#include <chrono>
#include <new>

#include "call_guard.h"
#include "errors.h"
#include "py_ref.h"
#include "values.h"

namespace py {

namespace {

using Clock = std::chrono::steady_clock;

PyObject* new_start_event(const BatchProfile& profile, size_t total) {
  Ref event(PyDict_New());
  // The || chain stops at the first failed step; the Ref then drops the partial dict and the
  // Python error stays set, so the caller sees only nullptr.
  if (!event || !dict_put(event.get(), "kind", new_text("start")) ||
      !dict_put(event.get(), "phase", new_text(profile.phase)) ||
      !dict_put(event.get(), "label", new_text(profile.label)) ||
      !dict_put(event.get(), "unit", new_text(profile.unit)) ||
      !dict_put(event.get(), "total", new_u64(total))) {
    return nullptr;
  }
  return event.release();
}

PyObject* new_update_event(const BatchProfile& profile, uint64_t current) {
  Ref event(PyDict_New());
  if (!event || !dict_put(event.get(), "kind", new_text("update")) ||
      !dict_put(event.get(), "phase", new_text(profile.phase)) ||
      !dict_put(event.get(), "current", new_u64(current))) {
    return nullptr;
  }
  return event.release();
}

// Seconds since `start`: whole seconds plus nanoseconds / 1e9.
double elapsed_seconds(Clock::time_point start) {
  auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  // Whole seconds and the nanosecond remainder are converted separately: 2,500,000,000 ns gives 2
  // + 500,000,000 / 1e9 = 2.5.
  return static_cast<double>(seconds.count()) +
         static_cast<double>((elapsed - seconds).count()) / 1e9;
}

PyObject* new_complete_event(const BatchProfile& profile, Clock::time_point start) {
  Ref event(PyDict_New());
  if (!event || !dict_put(event.get(), "kind", new_text("complete")) ||
      !dict_put(event.get(), "phase", new_text(profile.phase)) ||
      !dict_put(event.get(), "elapsed_s", new_float(elapsed_seconds(start)))) {
    return nullptr;
  }
  return event.release();
}

// Calls the progress callable with `event` (a new reference, consumed);
// whatever the call raises is discarded.
void report(PyObject* progress, PyObject* event) {
  Ref owned(event);
  Ref result(PyObject_CallFunctionObjArgs(progress, owned.get(), nullptr));
  // A failing progress callback must not end the batch, so its exception is cleared here rather
  // than passed on.
  if (!result) PyErr_Clear();
}

// Runs one item; memory running out inside it fails that item alone, which
// is skipped like any other failed item.
ItemCounts fetch_item_alone(
    const std::function<ItemCounts(const sec::SecClient&, size_t)>& fetch_item,
    const sec::SecClient& client, size_t i) {
  try {
    return fetch_item(client, i);
  } catch (const std::bad_alloc&) {
    // The item counts as one skipped, the same as a failed fetch, and the loop moves on to the
    // next item.
    return ItemCounts{0, 1};
  }
}

}  // namespace

ItemCounts counts_of_file(const sec::SecResult<bool>& written) {
  // Both an error result and a false result give false here, so either counts as one skipped item.
  return written.value_or(false) ? ItemCounts{1, 0} : ItemCounts{0, 1};
}

ItemCounts counts_of_attachments(const sec::SecResult<uint64_t>& present) {
  uint64_t count = present.value_or(0);
  // For example, 3 attachments give {3, 0}, while zero attachments or an error give {0, 1}; one
  // filing adds at most one to skipped.
  return ItemCounts{count, count == 0 ? 1u : 0u};
}

PyObject* run_batch(const BatchProfile& profile, const std::string& user_agent, size_t count,
                    PyObject* progress,
                    const std::function<ItemCounts(const sec::SecClient&, size_t)>& fetch_item) {
  auto client = sec::SecClient::create(user_agent, 10, 3);
  if (!client) return raise(sec_error_to_pyerr(std::move(client.error())));
  Clock::time_point start = Clock::now();
  // Checked before "start", so an interrupt already pending on entry raises at once with its own
  // exception.
  if (PyErr_CheckSignals() != 0) return nullptr;
  if (progress != nullptr) {
    PyObject* event = new_start_event(profile, count);
    if (event == nullptr) return nullptr;
    report(progress, event);
  }

  ItemCounts totals;
  bool stopped = false;
  for (size_t i = 0; i < count; ++i) {
    ItemCounts counts = without_gil([&] { return fetch_item_alone(fetch_item, *client, i); });
    // The signal's exception is cleared and replaced by KeyboardInterrupt below; the item just
    // fetched is not added to the totals.
    if (PyErr_CheckSignals() != 0) {
      PyErr_Clear();
      stopped = true;
      break;
    }
    if (progress != nullptr) {
      PyObject* event = new_update_event(profile, i + 1);
      // Failing to build an update event stops the batch the same way an interrupt does.
      if (event == nullptr) {
        PyErr_Clear();
        stopped = true;
        break;
      }
      report(progress, event);
    }
    totals.downloaded += counts.downloaded;
    totals.skipped += counts.skipped;
  }
  if (stopped) return raise_message(PyExc_KeyboardInterrupt, "fetch interrupted");

  // A signal noticed after the last item does not discard the work: it is cleared, only the
  // "complete" event is skipped, and the totals are still returned.
  if (PyErr_CheckSignals() != 0) {
    PyErr_Clear();
  } else if (progress != nullptr) {
    PyObject* event = new_complete_event(profile, start);
    if (event == nullptr) {
      PyErr_Clear();
    } else {
      report(progress, event);
    }
  }
  Ref downloaded(new_u64(totals.downloaded));
  Ref skipped(new_u64(totals.skipped));
  if (!downloaded || !skipped) return nullptr;
  return PyTuple_Pack(2, downloaded.get(), skipped.get());
}

}  // namespace py
