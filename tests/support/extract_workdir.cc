/*
 * Holds the scratch tree and one extraction run at a time. Documents are written under raw/filings
 * and their forms are kept under the formatted accession. start opens a TableSink and builds a
 * RunContext from the filter, forms, sink and fresh identity sets. finish flushes and commits the
 * sink, then drops the context and the sink, so a new start begins a separate run. rows reads a
 * processed table back, using its first record as the header.
 */
#include "support/extract_workdir.h"

#include <gtest/gtest.h>

#include "sec/csv_reader.h"
#include "sec/extract/filing_documents.h"
#include "support/fixtures.h"

namespace testing_support {

namespace fs = std::filesystem;

ExtractWorkdir::ExtractWorkdir() { fs::create_directories(root() / "raw" / "filings"); }

fs::path ExtractWorkdir::add_document(std::string_view cik, std::string_view accession,
                                      std::string_view file, std::string_view content,
                                      std::string_view form) {
  fs::path path = root() / "raw" / "filings" / cik / accession / file;
  WriteFile(path, content);
  if (!form.empty()) index_filing(accession, form);
  return path;
}

fs::path ExtractWorkdir::add_fixture(std::string_view cik, std::string_view accession,
                                     std::string_view file, const std::string& fixture,
                                     std::string_view form) {
  return add_document(cik, accession, file, ReadFixture(fixture), form);
}

void ExtractWorkdir::index_filing(std::string_view accession, std::string_view form,
                                  std::string_view primary_document) {
  // Indexing an accession again replaces its form and primary document.
  forms_.insert_or_assign(sec::extract::format_accession(accession),
                          sec::extract::IndexedFiling{std::string(form),
                                                      std::string(primary_document)});
}

void ExtractWorkdir::start() {
  auto sink = sec::extract::TableSink::open(root());
  // On failure the ASSERT returns early, so sink_ and context_ stay unset.
  ASSERT_TRUE(sink.has_value()) << sec::message(sink.error());
  sink_.emplace(std::move(*sink));
  // Each run starts from empty identity sets.
  identities_ = {};
  context_.emplace(
      sec::extract::RunContext{root(), filter, forms_, *sink_, identities_, std::string(kStamp)});
}

void ExtractWorkdir::finish() {
  ASSERT_TRUE(sink_.has_value());
  auto flushed = sink_->flush_all();
  ASSERT_TRUE(flushed.has_value()) << sec::message(flushed.error());
  auto committed = sink_->commit_all();
  ASSERT_TRUE(committed.has_value()) << sec::message(committed.error());
  // The context goes first, in the reverse order from how start built them.
  context_.reset();
  sink_.reset();
}

std::vector<TableRow> ExtractWorkdir::rows(std::string_view table) const {
  std::vector<TableRow> rows;
  auto reader = sec::CsvReader::open(root() / "processed" / (std::string(table) + ".csv"));
  EXPECT_TRUE(reader.has_value()) << table;
  if (!reader) return rows;
  std::vector<std::string_view> fields;
  // A file with no header record gives no rows.
  if (reader->next(fields) != sec::CsvReader::Status::Record) return rows;
  std::vector<std::string> header(fields.begin(), fields.end());
  while (reader->next(fields) == sec::CsvReader::Status::Record) {
    // A record of the wrong length fails the test; only cells that have a header name are kept.
    EXPECT_EQ(fields.size(), header.size()) << table;
    TableRow& row = rows.emplace_back();
    for (size_t i = 0; i < fields.size() && i < header.size(); ++i) {
      row[header[i]] = std::string(fields[i]);
    }
  }
  return rows;
}

std::string ExtractWorkdir::text(std::string_view table) const {
  return ReadFile(root() / "processed" / (std::string(table) + ".csv"));
}

}  // namespace testing_support
