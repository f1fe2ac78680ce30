#ifndef PLOXEN_TESTS_SUPPORT_EXTRACT_WORKDIR_H_
#define PLOXEN_TESTS_SUPPORT_EXTRACT_WORKDIR_H_

// A scratch workdir for the extraction steps: filing documents placed under
// raw/filings with their filing's form, one run's sink and identity sets, and
// the tables read back by column name.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sec/extract/filter.h"
#include "sec/extract/run_context.h"
#include "sec/extract/tables.h"
#include "support/scratch_dir.h"

namespace testing_support {

// One table row, cells by column name.
using TableRow = std::map<std::string, std::string>;

class ExtractWorkdir {
 public:
  static constexpr std::string_view kStamp = "2024-05-01T12:34:56Z";

  ExtractWorkdir();

  const std::filesystem::path& root() const { return scratch_.path(); }

  // Writes raw/filings/<cik>/<accession>/<file> and, unless `form` is empty,
  // lists the filing in the run's form map under its dashed accession (with
  // no primary document).
  std::filesystem::path add_document(std::string_view cik, std::string_view accession,
                                     std::string_view file, std::string_view content,
                                     std::string_view form);
  // add_document with the content of tests/fixtures/<fixture>.
  std::filesystem::path add_fixture(std::string_view cik, std::string_view accession,
                                    std::string_view file, const std::string& fixture,
                                    std::string_view form);
  // Lists a filing in the form map without placing a document.
  void index_filing(std::string_view accession, std::string_view form,
                    std::string_view primary_document = "");

  sec::extract::ExtractFilter filter;

  // Starts a run: opens the sink (the tables' temporary files) with empty
  // identity sets. Must be called once before run().
  void start();
  // The current run's context.
  sec::extract::RunContext& run() { return *context_; }
  // Writes out and puts the tables in place.
  void finish();
  // Runs `step` (a function of the run's context giving a SecResult of its
  // counters) alone, between start() and finish(). A step that fails fails
  // the test and gives zero counters.
  template <typename Step>
  auto run_step(Step&& step) {
    start();
    auto stats = step(run());
    EXPECT_TRUE(stats.has_value()) << sec::message(stats.error());
    finish();
    return stats.value_or(typename decltype(stats)::value_type{});
  }

  // The rows of processed/<table>.csv after finish(), by column name.
  std::vector<TableRow> rows(std::string_view table) const;
  // The file processed/<table>.csv as it stands.
  std::string text(std::string_view table) const;

 private:
  ScratchDir scratch_;
  sec::extract::FilingForms forms_;
  std::optional<sec::extract::TableSink> sink_;
  sec::extract::IdentitySets identities_;
  std::optional<sec::extract::RunContext> context_;
};

}  // namespace testing_support

#endif  // PLOXEN_TESTS_SUPPORT_EXTRACT_WORKDIR_H_
