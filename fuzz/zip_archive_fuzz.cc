// Feeds bytes as a submissions archive. Every entry is read both ways: by
// libzip as it inflates (ZipEntry::read_all), and as stored, then turned into
// its content by entry_content, as the whole-archive pass does. Both ways must
// accept alike and give the same bytes, of the entry's declared size; but for
// one case: an entry whose stored bytes run past the end of the archive, which
// libzip takes when its deflate stream ends before, and which cannot be read
// as stored ("Premature end of file"). Reading an entry as stored holds no
// more than its held size.
//
// The whole-archive pass then reads the archive under a small byte budget:
// it hands over entries in archive order, holds no more than the budget at
// once (or one entry alone, when larger) and gives back all it took.
#include <sys/mman.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "sec/extract/archive_documents.h"
#include "sec/extract/zip_archive.h"

namespace {

constexpr uint64_t kMostEntries = 32;
constexpr uint64_t kBudgetBytes = 4096;

// A file in memory that holds the current input.
const std::string& input_path(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("zip_archive_fuzz", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0 || ftruncate(fd, 0) != 0 ||
      pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
    std::abort();
  }
  return path;
}

// Runs the whole-archive pass under a budget of kBudgetBytes; aborts when it
// breaks its promises.
void check_archive_pass(const sec::extract::ZipArchive& archive) {
  uint64_t largest = 0;
  for (uint64_t i = 0; i < archive.entry_count(); ++i) {
    if (auto entry = archive.open_stored(i)) largest = std::max(largest, entry->held_size());
  }
  sec::extract::ExtractFilter filter;
  util::ByteBudget budget(kBudgetBytes);
  uint64_t next = 0;  // the index after the last entry handed over
  auto pass = sec::extract::read_archive_documents(
      archive, filter, budget,
      [&](std::string_view name, const auto&) -> sec::SecResult<void> {
        for (;; ++next) {
          if (next == archive.entry_count()) std::abort();  // not in archive order
          std::optional<std::string_view> stored = archive.entry_name(next);
          if (stored ? *stored == name : name == "entry " + std::to_string(next)) break;
        }
        ++next;
        return {};
      });
  if (!pass || budget.taken() != 0 || budget.peak() > std::max(kBudgetBytes, largest)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using sec::extract::entry_content;
  auto archive = sec::extract::ZipArchive::open(input_path(data, size));
  if (!archive) return 0;
  if (archive->entry_count() == 0) std::abort();
  for (uint64_t i = 0; i < archive->entry_count() && i < kMostEntries; ++i) {
    std::string inflated;
    auto entry = archive->open_entry(i);
    bool read = entry && entry->read_all(inflated);
    auto stored = archive->open_stored(i);
    if (stored.has_value() != entry.has_value()) std::abort();
    if (!stored) continue;
    auto bytes = stored->read_bytes();
    if (!bytes) {
      if (read && bytes.error().code != ZIP_ER_EOF) std::abort();
      continue;
    }
    if (bytes->bytes.size() > stored->held_size() || bytes->size > stored->held_size()) {
      std::abort();
    }
    uint64_t declared = bytes->size;
    auto content = entry_content(std::move(*bytes));
    if (content.has_value() != read) std::abort();
    if (!content) continue;
    if (*content != inflated || content->size() != declared ||
        declared > sec::extract::kMaxEntryBytes) {
      std::abort();
    }
  }
  check_archive_pass(*archive);
  return 0;
}
