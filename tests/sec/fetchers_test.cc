/*
 * Tests the SEC fetchers against a local HTTP server that answers from an in-memory table of
 * documents. Each test checks what a fetcher writes under the work directory, which paths it
 * requests, and when it skips or refuses. SetUp installs one catch-all handler, starts the server
 * and builds one SecClient whose /www/ and /data/ roots both point at it, so every fetch in every
 * test reaches that handler. Tests register documents with Serve or ServeGzipped before fetching.
 * They read the request log with TakeRequests, which also clears it, so each check sees only the
 * requests since the previous call.
 */
#include "sec/fetchers.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "support/loopback_server.h"
#include "support/scratch_dir.h"

namespace sec {
namespace {

namespace fs = std::filesystem;

using testing_support::ReadFile;
using testing_support::TempFilesIn;
using testing_support::WriteFile;

// Dashed accession; the fetchers file it under the 18-digit key 000000032024000001 seen in
// kFilingPath and Filing().
constexpr char kAccession[] = "0000000320-24-000001";
// Server path of company 320's filing folder under the /www/ root; tests append document names to
// it.
constexpr char kFilingPath[] = "/www/Archives/edgar/data/320/000000032024000001/";

// A stand-in for the SEC: serves `documents` by decoded path, 404 for the
// rest, and records every requested path.
class FetchersTest : public testing::Test {
 protected:
  void SetUp() override {
    // The pattern matches every path, and the handler runs on server threads, so it takes mu_
    // before touching the tables the test body also changes.
    server_.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mu_);
      // The path is logged before the lookup, so requests answered with 404 are recorded too; the
      // exhibit-21 test counts on that.
      requests_.push_back(req.path);
      auto found = documents_.find(req.path);
      if (found == documents_.end()) {
        res.status = 404;
      } else {
        // The stored bytes are already the gzip form, so the client must expand them to reach the
        // document.
        if (gzipped_.contains(req.path)) res.set_header("Content-Encoding", "gzip");
        // The stored status is sent even for registered paths, which lets tests answer 403 or 503.
        res.status = found->second.first;
        res.set_content(found->second.second, "application/octet-stream");
      }
    });
    server_.Start();
    // Both roots lead to this server, so URLs the fetchers build arrive with a /www/ or /data/
    // prefix.
    SecRoots roots{server_.Url("/www/"), server_.Url("/data/")};
    auto client = SecClient::create("Test Suite test@example.com", 1000, 1, roots, 1);
    ASSERT_TRUE(client.has_value());
    // Kept in an optional because the client can only be built after the server has started; tests
    // dereference client_.
    client_.emplace(*client);
  }
  // Registers or replaces the answer for path; tests call it again on the same path to change the
  // body or status between fetches.
  void Serve(const std::string& path, std::string body, int status = 200) {
    std::lock_guard<std::mutex> lock(mu_);
    documents_[path] = {status, std::move(body)};
  }
  // Serves `gzip` as the gzip-encoded form of the document at `path`.
  void ServeGzipped(const std::string& path, std::string gzip) {
    // Serve takes and releases mu_ itself, so the lock here is taken only afterwards; std::mutex
    // must not be locked twice by one thread.
    Serve(path, std::move(gzip));
    std::lock_guard<std::mutex> lock(mu_);
    gzipped_.insert(path);
  }
  std::vector<std::string> TakeRequests() {
    std::lock_guard<std::mutex> lock(mu_);
    // Hands back the log and leaves it empty in one locked step.
    return std::exchange(requests_, {});
  }
  // Local folder of the filing: raw/filings/<company>/<18-digit accession key>.
  fs::path Filing() const { return workdir_ / "raw/filings/320/000000032024000001"; }

  testing_support::LoopbackServer server_;
  std::mutex mu_;
  std::map<std::string, std::pair<int, std::string>> documents_;
  std::set<std::string> gzipped_;
  std::vector<std::string> requests_;
  testing_support::ScratchDir scratch_;
  // Initialised after scratch_, which is declared above it; the workdir is not created here,
  // because the fetchers make their own folders.
  fs::path workdir_ = scratch_.path() / "workdir";
  std::optional<SecClient> client_;
};

// Only the last component of the primary-document path, doc4.xml, is requested, and the body is
// saved as form4.xml.
TEST_F(FetchersTest, Form4FetchesTheBareDocumentNameOnce) {
  Serve(std::string(kFilingPath) + "doc4.xml", "<ownershipDocument/>");
  auto first = fetch_form4(*client_, workdir_, 320, kAccession, "xslF345X05/doc4.xml");
  ASSERT_TRUE(first.has_value()) << message(first.error());
  EXPECT_TRUE(*first);
  EXPECT_EQ(ReadFile(Filing() / "form4.xml"), "<ownershipDocument/>");
  EXPECT_EQ(TakeRequests(), std::vector<std::string>{std::string(kFilingPath) + "doc4.xml"});

  // The second call finds form4.xml present and returns false without any request.
  auto again = fetch_form4(*client_, workdir_, 320, kAccession, "xslF345X05/doc4.xml");
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(*again);
  EXPECT_TRUE(TakeRequests().empty());
}

// A symlink at form4.xml.tmp must neither be written through nor renamed into place. The outside
// file keeps its content, and form4.xml ends up a regular file holding the body.
TEST_F(FetchersTest, ALinkPlantedAtTheTemporaryNameIsNotFollowed) {
  Serve(std::string(kFilingPath) + "doc4.xml", "<ownershipDocument/>");
  fs::path outside = scratch_.path() / "outside";
  WriteFile(outside, "precious");
  fs::create_directories(Filing());
  fs::create_symlink(outside, Filing() / "form4.xml.tmp");
  auto wrote = fetch_form4(*client_, workdir_, 320, kAccession, "doc4.xml");
  ASSERT_TRUE(wrote.has_value()) << message(wrote.error());
  EXPECT_TRUE(*wrote);
  EXPECT_EQ(ReadFile(outside), "precious");
  EXPECT_FALSE(fs::is_symlink(Filing() / "form4.xml"));
  EXPECT_EQ(ReadFile(Filing() / "form4.xml"), "<ownershipDocument/>");
}

// The address space the process maps now, in bytes.
uint64_t MappedBytes() {
  // The first field of /proc/self/statm is the total program size in pages; times the page size it
  // gives bytes, e.g. 50,000 pages of 4096 bytes are about 195 MiB. A failed read leaves pages at
  // 0.
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

// An allocation failure while one item's body arrives fails that item alone:
// the fetcher returns an error (it throws nothing) and the next item of the
// batch is fetched. Run in a child process whose address space is capped a
// little above what it maps, so that a body expanding to 512 MiB cannot fit.
TEST_F(FetchersTest, AnItemThatMemoryCannotHoldFailsAloneAndTheNextIsFetched) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than a cap allows";
#endif
  // 256 << 20 is 268,435,456 bytes; the gzip body expands to twice that.
  constexpr uint64_t kHeadroom = uint64_t{256} << 20;
  constexpr char kSecondAccession[] = "0000000320-24-000002";
  ServeGzipped(std::string(kFilingPath) + "bomb.xml", testing_support::GzipZeros(2 * kHeadroom));
  // The second filing has its own folder key, 000000032024000002, so its result does not depend on
  // the first item's files.
  Serve("/www/Archives/edgar/data/320/000000032024000002/doc4.xml", "<ownershipDocument/>");
  // fork copies the fixture and client_ into the child, but only the calling thread; the server
  // threads keep running in the parent and answer the child over loopback.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Measured inside the child after fork, so the cap counts what the child maps at that moment.
    uint64_t cap = MappedBytes() + kHeadroom;
    rlimit limit{cap, cap};
    // Exit codes tell the parent which check failed: 10 for a cap that could not be set, 11 if the
    // oversized item succeeded, 12 if the second item failed or wrote nothing, 13 if anything
    // threw. A later code overwrites 10.
    int code = ::setrlimit(RLIMIT_AS, &limit) == 0 ? 0 : 10;
    try {
      auto first = fetch_form4(*client_, workdir_, 320, kAccession, "bomb.xml");
      auto second = fetch_form4(*client_, workdir_, 320, kSecondAccession, "doc4.xml");
      if (first.has_value()) code = 11;
      if (!second.has_value() || !*second) code = 12;
    } catch (...) {
      code = 13;
    }
    ::_exit(code);
  }
  // The child leaves through _exit, which skips destructors and gtest's exit handling in the
  // copied process; the parent reaps it and reads the code.
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The failed item leaves behind neither the target file nor a temporary file.
  EXPECT_FALSE(fs::exists(Filing() / "form4.xml"));
  EXPECT_TRUE(TempFilesIn(Filing()).empty());
  EXPECT_EQ(ReadFile(workdir_ / "raw/filings/320/000000032024000002/form4.xml"),
            "<ownershipDocument/>");
}

// An empty name and one ending in a slash both have an empty last component, so fetch_form4
// returns false without a request or a file.
TEST_F(FetchersTest, Form4WithoutADocumentNameIsSkipped) {
  for (const char* document : {"", "xslF345X05/"}) {
    auto result = fetch_form4(*client_, workdir_, 320, kAccession, document);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
  }
  EXPECT_TRUE(TakeRequests().empty());
  EXPECT_FALSE(fs::exists(Filing() / "form4.xml"));
}

// Unlike fetch_form4, fetch_filing keeps the subfolder and the name under Filing() and
// percent-encodes the URL. The handler sees the decoded path, space included.
TEST_F(FetchersTest, FilingKeepsTheDocumentPathAndEncodesItInTheUrl) {
  Serve(std::string(kFilingPath) + "xslF345X05/doc4.xml", "nested");
  Serve(std::string(kFilingPath) + "annual report.htm", "spaced");
  auto nested = fetch_filing(*client_, workdir_, 320, kAccession, "xslF345X05/doc4.xml");
  ASSERT_TRUE(nested.has_value()) << message(nested.error());
  EXPECT_TRUE(*nested);
  EXPECT_EQ(ReadFile(Filing() / "xslF345X05" / "doc4.xml"), "nested");

  auto spaced = fetch_filing(*client_, workdir_, 320, kAccession, "annual report.htm");
  ASSERT_TRUE(spaced.has_value()) << message(spaced.error());
  EXPECT_EQ(ReadFile(Filing() / "annual report.htm"), "spaced");

  // An empty document is skipped with false and no request, so only the two real fetches are
  // logged.
  auto empty = fetch_filing(*client_, workdir_, 320, kAccession, "");
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(*empty);
  EXPECT_EQ(TakeRequests().size(), 2u);
}

// Parent steps, absolute paths, backslashes, doubled slashes and control characters in the
// document fail with a Decode error. So do a 17-digit, a path-shaped and an empty accession. Each
// fails before any request, in both fetchers.
TEST_F(FetchersTest, NamesThatWouldLeaveTheFilingFolderAreRefusedWithoutARequest) {
  struct Case {
    const char* accession;
    const char* document;
  };
  const Case cases[] = {
      {kAccession, "../../../../escape.htm"}, {kAccession, "/etc/passwd"},
      {kAccession, "a/../../b.htm"},          {kAccession, "a\\b.htm"},
      {kAccession, "a//b.htm"},               {kAccession, "doc\r\n.htm"},
      {"0000000320-24-00001", "doc.htm"},     {"../../../../tmp/x", "doc.htm"},
      {"", "doc.htm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.accession) + " " + c.document);
    // Both fetchers share one signature, so their addresses fit one initializer list.
    for (auto fetch : {&fetch_form4, &fetch_filing}) {
      auto result = fetch(*client_, workdir_, 320, c.accession, c.document);
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().kind, SecErrorKind::Decode);
    }
  }
  // A 5-digit accession is refused by the index-based fetchers too, before index.json is asked
  // for.
  auto infotable = fetch_13f_infotable(*client_, workdir_, 320, "12345");
  ASSERT_FALSE(infotable.has_value());
  EXPECT_EQ(infotable.error().kind, SecErrorKind::Decode);
  EXPECT_FALSE(fetch_exhibit21(*client_, workdir_, 320, "x-y").has_value());
  EXPECT_TRUE(TakeRequests().empty());
  EXPECT_FALSE(fs::exists(workdir_.parent_path() / "escape.htm"));
}

// The entry typed INFORMATION TABLE wins over primary_doc.xml and is saved as 13f-infotable.xml.
TEST_F(FetchersTest, InfoTableIsChosenFromTheIndexAndFetchedOnce) {
  Serve(std::string(kFilingPath) + "index.json",
        R"({"directory": {"item": [{"name": "primary_doc.xml"},
                                   {"name": "b.xml", "type": "INFORMATION TABLE"}]}})");
  Serve(std::string(kFilingPath) + "b.xml", "<informationTable/>");
  auto first = fetch_13f_infotable(*client_, workdir_, 320, kAccession);
  ASSERT_TRUE(first.has_value()) << message(first.error());
  EXPECT_TRUE(*first);
  EXPECT_EQ(ReadFile(Filing() / "13f-infotable.xml"), "<informationTable/>");
  EXPECT_EQ(TakeRequests(), (std::vector<std::string>{std::string(kFilingPath) + "index.json",
                                                      std::string(kFilingPath) + "b.xml"}));
  // The existing 13f-infotable.xml alone decides the skip, so the index is not fetched again.
  auto again = fetch_13f_infotable(*client_, workdir_, 320, kAccession);
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(*again);
  EXPECT_TRUE(TakeRequests().empty());  // not even the index
}

// A 404 on the index names its full URL, an index without an info table names the accession,
// unparsable JSON is a decode error, and a 503 is reported as rate limiting after one retry.
TEST_F(FetchersTest, InfoTableFailures) {
  auto missing_index = fetch_13f_infotable(*client_, workdir_, 320, kAccession);
  ASSERT_FALSE(missing_index.has_value());
  EXPECT_EQ(message(missing_index.error()),
            "bad response from SEC: 404 for " + server_.Url(std::string(kFilingPath) + "index.json"));

  Serve(std::string(kFilingPath) + "index.json",
        R"({"directory": {"item": [{"name": "primary_doc.xml"}]}})");
  auto none = fetch_13f_infotable(*client_, workdir_, 320, kAccession);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(message(none.error()), "decode error: no info-table XML in 0000000320-24-000001");

  Serve(std::string(kFilingPath) + "index.json", "not json");
  auto bad = fetch_13f_infotable(*client_, workdir_, 320, kAccession);
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(message(bad.error()).starts_with("decode error: filing index.json: "));

  Serve(std::string(kFilingPath) + "index.json", "", 503);
  // Captured to keep the retry's output out of the test log; what was written is not checked.
  testing::internal::CaptureStderr();
  auto busy = fetch_13f_infotable(*client_, workdir_, 320, kAccession);
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(busy.has_value());
  EXPECT_EQ(message(busy.error()),
            "rate limited by SEC after 1 retries; back off and try again later");
  // None of the four failures writes the target file.
  EXPECT_FALSE(fs::exists(Filing() / "13f-infotable.xml"));
}

// ex21.pdf is not an exhibit-21 name and ../ex21.htm is never requested. The missing attachment
// gets a 404 and is not counted, yet the call still succeeds.
TEST_F(FetchersTest, Exhibit21CountsTheAttachmentsPresentAfterwards) {
  Serve(std::string(kFilingPath) + "index.json",
        R"({"directory": {"item": [{"name": "EX-21.1.htm"}, {"name": "ex21.pdf"},
                                   {"name": "exhibit21.txt"}, {"name": "ex21-missing.htm"},
                                   {"name": "../ex21.htm"}]}})");
  Serve(std::string(kFilingPath) + "EX-21.1.htm", "subsidiaries");
  Serve(std::string(kFilingPath) + "exhibit21.txt", "more");
  auto first = fetch_exhibit21(*client_, workdir_, 320, kAccession);
  ASSERT_TRUE(first.has_value()) << message(first.error());
  EXPECT_EQ(*first, 2u);
  EXPECT_EQ(ReadFile(Filing() / "EX-21.1.htm"), "subsidiaries");
  EXPECT_EQ(ReadFile(Filing() / "exhibit21.txt"), "more");
  EXPECT_EQ(TakeRequests(), (std::vector<std::string>{
                                std::string(kFilingPath) + "index.json",
                                std::string(kFilingPath) + "EX-21.1.htm",
                                std::string(kFilingPath) + "exhibit21.txt",
                                std::string(kFilingPath) + "ex21-missing.htm",
                            }));

  // The count is of files present afterwards, so it stays 2 while only the missing attachment is
  // asked for again.
  auto again = fetch_exhibit21(*client_, workdir_, 320, kAccession);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, 2u);
  EXPECT_EQ(TakeRequests(), (std::vector<std::string>{std::string(kFilingPath) + "index.json",
                                                      std::string(kFilingPath) + "ex21-missing.htm"}));
}

// A 404 for company facts is not an error: the call returns false and writes nothing, though the
// SEC folder tree, including processed, is made first.
TEST_F(FetchersTest, CompanyFactsSkip404AndRefetchWhenForced) {
  // Company 320 is zero-padded to ten digits, both in the URL and in the local file name.
  const std::string url_path = "/data/api/xbrl/companyfacts/CIK0000000320.json";
  const fs::path target = workdir_ / "raw/financials/companyfacts_CIK0000000320.json";
  auto unknown = fetch_company_facts(*client_, workdir_, 320, false);
  ASSERT_TRUE(unknown.has_value()) << message(unknown.error());
  EXPECT_FALSE(*unknown);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fs::is_directory(workdir_ / "processed"));  // the SEC folders are made
  EXPECT_EQ(TakeRequests(), std::vector<std::string>{url_path});

  Serve(url_path, "{\"v\":1}");
  EXPECT_TRUE(fetch_company_facts(*client_, workdir_, 320, false).value());
  EXPECT_FALSE(fetch_company_facts(*client_, workdir_, 320, false).value());
  Serve(url_path, "{\"v\":2}");
  // With force set, the existing file is fetched again and replaced by the new body.
  EXPECT_TRUE(fetch_company_facts(*client_, workdir_, 320, true).value());
  EXPECT_EQ(ReadFile(target), "{\"v\":2}");
  // Only the first successful fetch and the forced one reach the server; the unforced repeat is
  // answered from disk.
  EXPECT_EQ(TakeRequests().size(), 2u);

  Serve(url_path, "", 403);
  // A forced fetch that gets 403 fails with that status and leaves the earlier file unchanged.
  auto refused = fetch_company_facts(*client_, workdir_, 320, true);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().status, 403);
  EXPECT_EQ(ReadFile(target), "{\"v\":2}");
}

TEST_F(FetchersTest, CompanySubmissionsGoUnderRawSubmissions) {
  Serve("/data/submissions/CIK0000000320.json", "{}");
  EXPECT_TRUE(fetch_company_submissions(*client_, workdir_, 320, false).value());
  EXPECT_EQ(ReadFile(workdir_ / "raw/submissions/CIK0000000320.json"), "{}");
  EXPECT_FALSE(fetch_company_submissions(*client_, workdir_, 320, false).value());
  // Company 321 has nothing served, so its 404 gives false.
  EXPECT_FALSE(fetch_company_submissions(*client_, workdir_, 321, false).value());  // 404
}

// A regular file in place of the workdir makes folder creation fail with an Io error before any
// request.
TEST_F(FetchersTest, AnUncreatableWorkdirIsAnIoError) {
  WriteFile(workdir_ / "file", "x");
  auto result = fetch_company_facts(*client_, workdir_ / "file", 320, false);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, SecErrorKind::Io);
  EXPECT_TRUE(TakeRequests().empty());
}

}  // namespace
}  // namespace sec
