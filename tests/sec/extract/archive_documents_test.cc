#include "sec/extract/archive_documents.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/zip_builder.h"

namespace sec::extract {
namespace {

using testing_support::DeflatedZeros;
using testing_support::RawZip;
using testing_support::RawZipMember;
using testing_support::ScratchDir;
using testing_support::StoredMember;
using testing_support::WriteFile;

constexpr uint64_t kMiB = uint64_t{1} << 20;

std::string entry_name(uint64_t cik) { return fmt::format("CIK{:010}.json", cik); }

// A small document of company `cik`, stored as it is.
RawZipMember small_document(uint64_t cik) {
  return StoredMember(entry_name(cik),
                      fmt::format(R"({{"cik": "{}", "name": "Company {}", "filings": {{}}}})",
                                  cik, cik));
}

// An entry that declares `size` bytes but holds a short deflate stream: it is
// counted by its declared size and fails, cheaply, once it is inflated.
RawZipMember large_entry(uint64_t cik, uint64_t size) {
  return {entry_name(cik), DeflatedZeros(1000), true, static_cast<uint32_t>(size), 0};
}

// Each member's name and the CIK of its rows, or "failed" for the large
// entries, which fail.
std::vector<std::string> handed_in_order(const std::vector<RawZipMember>& members) {
  std::vector<std::string> handed;
  for (const RawZipMember& member : members) {
    std::string cik = std::to_string(std::stoull(member.name.substr(3, 10)));
    handed.push_back(member.name + " " + (member.deflated ? "failed" : cik));
  }
  return handed;
}

// What the pass handed over, in order: each entry's name and the CIK of its
// rows, or "failed".
struct Pass {
  std::vector<std::string> handed;
  uint64_t peak = 0;
  uint64_t left_taken = 0;
};

Pass run_pass(const std::filesystem::path& path, uint64_t limit) {
  Pass pass;
  auto archive = ZipArchive::open(path);
  EXPECT_TRUE(archive.has_value());
  if (!archive) return pass;
  util::ByteBudget budget(limit);
  auto done = read_archive_documents(
      *archive, ExtractFilter{}, budget,
      [&](std::string_view name, const SecResult<DocumentRows>& rows) -> SecResult<void> {
        pass.handed.push_back(fmt::format("{} {}", name, rows ? rows->cik : "failed"));
        return {};
      });
  EXPECT_TRUE(done.has_value());
  pass.peak = budget.peak();
  pass.left_taken = budget.taken();
  return pass;
}

// The entries in flight, counted by the held size each takes from the
// budget before it is read, never hold more than the budget together, but
// for one entry alone; entries wait for room in archive order and all are
// handed over in that order.
TEST(ArchiveDocumentsTest, TheEntriesInFlightKeepWithinTheBudget) {
  const uint64_t near_bound = kMaxEntryBytes - 1;
  struct Case {
    const char* name;
    std::vector<RawZipMember> members;
    uint64_t limit;
    uint64_t peak;  // the most held at once
  };
  std::vector<Case> cases;
  {
    Case c{"sixteen entries just under the entry bound", {}, kArchiveBytesInFlight,
           2 * near_bound};
    for (uint64_t cik = 1; cik <= 16; ++cik) c.members.push_back(large_entry(cik, near_bound));
    cases.push_back(std::move(c));
  }
  cases.push_back({"an entry larger than the budget is read alone",
                   {small_document(1), large_entry(2, 150 * kMiB), small_document(3)},
                   100 * kMiB,
                   150 * kMiB});
  cases.push_back({"entries that do not fit wait for the earlier ones",
                   {large_entry(1, 200 * kMiB), large_entry(2, 250 * kMiB),
                    large_entry(3, 100 * kMiB), large_entry(4, 150 * kMiB),
                    large_entry(5, 250 * kMiB)},
                   kArchiveBytesInFlight,
                   500 * kMiB});
  cases.push_back({"an entry past the entry bound takes nothing and is refused",
                   {large_entry(1, 250 * kMiB), large_entry(2, kMaxEntryBytes + 1),
                    large_entry(3, 250 * kMiB)},
                   kArchiveBytesInFlight,
                   500 * kMiB});
  {
    // Eight windows of 128 entries fit in the budget: every document is read
    // ahead at once, as without a budget.
    Case c{"small documents are read ahead as before", {}, kArchiveBytesInFlight, 0};
    for (uint64_t cik = 1; cik <= 1000; ++cik) {
      c.members.push_back(small_document(cik));
      c.peak += c.members.back().data.size();
    }
    cases.push_back(std::move(c));
  }

  ScratchDir scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path path = scratch.path() / "submissions.zip";
    WriteFile(path, RawZip(c.members));
    Pass pass = run_pass(path, c.limit);
    EXPECT_EQ(pass.peak, c.peak);
    EXPECT_EQ(pass.left_taken, 0u);
    EXPECT_EQ(pass.handed, handed_in_order(c.members));
  }
}

}  // namespace
}  // namespace sec::extract
