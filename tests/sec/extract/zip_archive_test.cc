/*
 * Checks zip reading: ZipArchive::open lists the entries, open_entry inflates an entry into text,
 * and open_stored returns its raw bytes as EntryBytes for entry_content to turn into content.
 * Content is checked against the entry's declared size and CRC, entries past a size limit are
 * refused, and running out of memory or a corrupt stream comes back as a failure with a text.
 */
#include "sec/extract/zip_archive.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/zip_builder.h"

namespace sec::extract {
namespace {

namespace fs = std::filesystem;
using testing_support::Crc32;
using testing_support::DeflatedZeros;
using testing_support::RawZip;
using testing_support::ScratchDir;
using testing_support::StoredMember;
using testing_support::WriteFile;

constexpr uint64_t kGiB = uint64_t{1} << 30;

// Pairs a deflate stream with the size and CRC the entry claims, which need not match the stream.
EntryBytes deflated(std::string stream, uint64_t declared_size, uint32_t crc) {
  return {EntryBytes::Form::kDeflated, declared_size, crc, std::move(stream)};
}

TEST(EntryContentTest, TheContentMustHaveItsDeclaredSizeAndChecksum) {
  // 3 MiB plus 5 is 3145733 bytes, the size in the cut-short message; declaring one more byte
  // gives 3145734.
  const uint64_t size = 3 * (1 << 20) + 5;
  const std::string zeros(size, '\0');
  const uint32_t crc = Crc32(zeros);
  std::string stream = DeflatedZeros(size);
  std::string corrupt = stream;
  corrupt[0] = static_cast<char>(0xff);  // a reserved block type

  auto whole = entry_content(deflated(stream, size, crc));
  ASSERT_TRUE(whole.has_value()) << whole.error().text;
  EXPECT_EQ(*whole, zeros);
  auto stored = entry_content({EntryBytes::Form::kStored, 3, Crc32("abc"), "abc"});
  ASSERT_TRUE(stored.has_value()) << stored.error().text;
  EXPECT_EQ(*stored, "abc");

  struct Case {
    const char* what;
    EntryBytes entry;
    std::string failure;
  };
  // Size is checked while inflating. Declaring fewer bytes than the stream yields fails as going
  // on past the size, and declaring more, or cutting the stream, fails as ending short. A stream
  // of the right size with a wrong CRC fails as a CRC error, and stored entries get the same
  // checks.
  std::vector<Case> cases = {
      {"declared smaller", deflated(stream, 1000, crc),
       "entry goes on past its declared size of 1000 bytes"},
      {"declared larger", deflated(stream, size + 1, crc),
       "entry ends short of its declared size of 3145734 bytes"},
      {"cut short", deflated(stream.substr(0, stream.size() / 2), size, crc),
       "entry ends short of its declared size of 3145733 bytes"},
      {"bad checksum", deflated(stream, size, crc + 1), "CRC error"},
      {"invalid stream", deflated(corrupt, size, crc), "Compressed data invalid"},
      {"stored, declared larger", {EntryBytes::Form::kStored, 4, Crc32("abc"), "abc"},
       "entry ends short of its declared size of 4 bytes"},
      {"stored, bad checksum", {EntryBytes::Form::kStored, 3, 0, "abc"}, "CRC error"},
  };
  for (Case& c : cases) {
    auto content = entry_content(std::move(c.entry));
    ASSERT_FALSE(content.has_value()) << c.what;
    EXPECT_EQ(content.error().text, c.failure) << c.what;
  }
}

// Memory that runs out while an entry is inflated is a failure, not an
// exception: the address space is held to a little more than the process
// uses, and the entry needs 200 MiB.
TEST(EntryContentTest, MemoryRunningOutIsAFailure) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator ends the process instead of failing";
#endif
  // 200 << 20 is 209715200 bytes, the figure in the expected message.
  const uint64_t size = 200 << 20;
  std::string stream = DeflatedZeros(size);
  long pages = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  ASSERT_NE(statm, nullptr);
  // The first field of /proc/self/statm is the process's total size in pages. Taking 4096-byte
  // pages plus 64 MiB of headroom, the address-space limit leaves no room for the 200 MiB result.
  ASSERT_EQ(std::fscanf(statm, "%ld", &pages), 1);
  std::fclose(statm);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  rlimit limited = old;
  limited.rlim_cur = static_cast<rlim_t>(pages) * 4096 + (64 << 20);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
  auto content = entry_content(deflated(std::move(stream), size, 0));
  // The old limit is restored before any assertion. A failing ASSERT returns at once and would
  // otherwise leave the process limited for later tests.
  setrlimit(RLIMIT_AS, &old);
  ASSERT_FALSE(content.has_value());
  EXPECT_EQ(content.error().text, "out of memory for an entry of 209715200 bytes");
}

class ZipArchiveTest : public testing::Test {
 protected:
  // Every call writes the same archive.zip, replacing what an earlier call wrote.
  fs::path write(const std::string& bytes) {
    fs::path path = scratch_.path() / "archive.zip";
    WriteFile(path, bytes);
    return path;
  }

  ScratchDir scratch_;
};

TEST_F(ZipArchiveTest, AnEmptyFileOrAnEmptyDirectoryIsNoArchive) {
  // An empty file and a well-formed archive with no entries are both refused at open, with Zip
  // kind.
  for (const auto& [bytes, text] :
       {std::pair<std::string, std::string>{"", "zip error: Not a zip archive: the file is empty"},
        {RawZip({}), "zip error: archive lists no entries"}}) {
    auto archive = ZipArchive::open(write(bytes));
    ASSERT_FALSE(archive.has_value());
    EXPECT_EQ(archive.error().kind, SecErrorKind::Zip);
    EXPECT_EQ(message(archive.error()), text);
  }
}

// An entry honest about its 1 GiB is refused before a byte is read; one that
// declares 1000 bytes and inflates to 1 GiB is stopped after 1000, read
// either way.
TEST_F(ZipArchiveTest, AnEntryIsReadUnderItsDeclaredSizeAndTheLimit) {
  // One deflate stream of 1 GiB of zeros, shared by two entries that differ only in their declared
  // size.
  std::string bomb = DeflatedZeros(kGiB);
  fs::path path = write(RawZip({
      {"honest.json", bomb, true, static_cast<uint32_t>(kGiB), 0},
      {"lying.json", bomb, true, 1000, 0},
      StoredMember("plain.json", "{}"),
  }));
  auto archive = ZipArchive::open(path);
  ASSERT_TRUE(archive.has_value()) << message(archive.error());
  // The limit is 268435456 bytes (256 MiB). The honest entry is refused on its declared 1 GiB
  // alone.
  const std::string past_the_limit =
      "entry of 1073741824 bytes is past the limit of 268435456 bytes";
  const std::string past_its_size = "entry goes on past its declared size of 1000 bytes";

  std::string out;
  auto honest = archive->open_entry(0);
  ASSERT_TRUE(honest.has_value());
  EXPECT_EQ(honest->read_all(out).error().text, past_the_limit);
  auto lying = archive->open_entry(1);
  ASSERT_TRUE(lying.has_value());
  EXPECT_EQ(lying->read_all(out).error().text, past_its_size);
  auto plain = archive->open_entry(2);
  ASSERT_TRUE(plain.has_value());
  ASSERT_TRUE(plain->read_all(out).has_value());
  EXPECT_EQ(out, "{}");

  // open_stored applies the same limit to the declared size before returning bytes. It leaves the
  // declared-size check to entry_content, so the lying entry's bytes come back and fail only when
  // inflated.
  auto honest_bytes = archive->open_stored(0)->read_bytes();
  ASSERT_FALSE(honest_bytes.has_value());
  EXPECT_EQ(honest_bytes.error().text, past_the_limit);
  auto lying_bytes = archive->open_stored(1)->read_bytes();
  ASSERT_TRUE(lying_bytes.has_value());
  EXPECT_EQ(lying_bytes->form, EntryBytes::Form::kDeflated);
  EXPECT_EQ(entry_content(std::move(*lying_bytes)).error().text, past_its_size);
  auto plain_bytes = archive->open_stored(2)->read_bytes();
  ASSERT_TRUE(plain_bytes.has_value());
  EXPECT_EQ(plain_bytes->form, EntryBytes::Form::kStored);
  EXPECT_EQ(entry_content(std::move(*plain_bytes)).value_or("?"), "{}");
}

}  // namespace
}  // namespace sec::extract
