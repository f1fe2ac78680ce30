#include "sec/extract/archive_documents.h"

#include <fmt/format.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/worker_pool.h"

namespace sec::extract {

namespace {

// The pass reads its entries in windows of at most kWindowEntries entries and
// (unless one entry alone is larger) kWindowBytes of held size, and has up to
// kWindowsInFlight windows read and not yet handed over at a time: enough
// that one large entry holding up its window leaves the workers others to
// parse, few enough to bound the memory.
constexpr size_t kWindowEntries = 128;
constexpr uint64_t kWindowBytes = 4 << 20;
constexpr size_t kWindowsInFlight = 8;

// Whether an archive entry named `name` is a company's document.
bool is_document_name(std::optional<std::string_view> name) {
  return name && name->starts_with("CIK") && name->ends_with(".json");
}

// One entry: read on the calling thread, parsed on the worker pool, handed
// over on the calling thread.
struct WindowEntry {
  std::string name;
  EntryBytes bytes;  // the entry as read, while it waits to be parsed
  bool to_parse = false;
  SecResult<DocumentRows> parsed;  // or why it could not be read or parsed
  uint64_t held = 0;               // what it took from the budget
};

void parse_entry(WindowEntry& entry, const ExtractFilter& filter) {
  if (!entry.to_parse) return;
  std::expected<std::string, ZipFailure> content = entry_content(std::move(entry.bytes));
  if (content) {
    entry.parsed = parse_document(*content, filter);
  } else {
    entry.parsed = std::unexpected(SecError::Zip(content.error().text));
  }
}

// A window of entries being parsed on the worker pool.
struct ParsedWindow {
  std::vector<WindowEntry> entries;
  std::function<void(size_t)> parse;
  std::optional<util::BackgroundRun> parsing;  // ends first, waiting for the tasks
};

// Starts parsing `entries` on the worker pool.
std::unique_ptr<ParsedWindow> parse_window(std::vector<WindowEntry> entries,
                                           const ExtractFilter& filter) {
  auto window = std::make_unique<ParsedWindow>();
  window->entries = std::move(entries);
  window->parse = [entries = &window->entries, &filter](size_t i) {
    parse_entry((*entries)[i], filter);
  };
  window->parsing.emplace(window->entries.size(), window->parse);
  return window;
}

// Reads the archive's entries in order, a window at a time.
class ArchiveWindows {
 public:
  explicit ArchiveWindows(const ZipArchive& archive)
      : archive_(archive), count_(archive.entry_count()) {}

  bool done() const { return next_ == count_; }

  // The next window: the entries that failed to open or be read, and the
  // documents read, in archive order; other entries are passed over. A
  // document that does not fit `budget` ends the window and is tried again
  // by the next call. Empty at the end, or when the first document does not
  // fit.
  std::vector<WindowEntry> next(util::ByteBudget& budget) {
    std::vector<WindowEntry> window;
    uint64_t bytes = 0;
    while (next_ < count_ && window.size() < kWindowEntries && bytes < kWindowBytes) {
      uint64_t index = next_;
      std::optional<std::string_view> name = archive_.entry_name(index);
      auto entry = archive_.open_stored(index);
      if (!entry) {
        ++next_;
        window.push_back(failed(index, name, entry.error()));
        continue;
      }
      if (!is_document_name(name)) {
        ++next_;
        continue;
      }
      uint64_t held = entry->held_size();
      if (!budget.fits(held)) break;
      ++next_;
      budget.take(held);
      auto read = entry->read_bytes();
      if (!read) {
        budget.give_back(held);
        window.push_back(failed(index, name, read.error()));
        continue;
      }
      bytes += held;
      window.push_back({std::string(*name), std::move(*read), true, {}, held});
    }
    return window;
  }

 private:
  static WindowEntry failed(uint64_t index, std::optional<std::string_view> name,
                            const ZipFailure& failure) {
    return {name ? std::string(*name) : fmt::format("entry {}", index), {}, false,
            std::unexpected(SecError::Zip(failure.text)), 0};
  }

  const ZipArchive& archive_;
  uint64_t count_;
  uint64_t next_ = 0;
};

}  // namespace

// While the worker pool parses the windows in flight, the calling thread
// hands over the entries of the oldest once it is parsed and reads the next.
SecResult<void> read_archive_documents(const ZipArchive& archive, const ExtractFilter& filter,
                                       util::ByteBudget& budget, const TakeDocument& take) {
  ArchiveWindows windows(archive);
  std::deque<std::unique_ptr<ParsedWindow>> in_flight;
  for (;;) {
    while (!windows.done() && in_flight.size() < kWindowsInFlight) {
      std::vector<WindowEntry> entries = windows.next(budget);
      if (entries.empty()) break;  // done, or the next document waits for room
      in_flight.push_back(parse_window(std::move(entries), filter));
    }
    // With no window in flight nothing is taken, so the next document fits.
    if (in_flight.empty()) return {};
    ParsedWindow& oldest = *in_flight.front();
    oldest.parsing->wait();
    for (WindowEntry& entry : oldest.entries) {
      budget.give_back(entry.held);
      if (auto taken = take(entry.name, entry.parsed); !taken) return taken;
    }
    in_flight.pop_front();
  }
}

}  // namespace sec::extract
