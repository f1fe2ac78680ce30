/*
 * Extracts XBRL company facts from each companyfacts file under the financials directory. A pull
 * reader parses the file into nested lists of taxonomies, concepts, units and facts. These are
 * flattened into FlatFact values tagged "{taxonomy}:{concept}" and written as metric_fact rows.
 * Concepts outside kFinancialConcepts are still walked and type-checked, but nothing is copied
 * from them. Files are taken in listing order through run_documents, and a file that cannot be
 * read or parsed is reported as Failed.
 */
#include "sec/extract/forms/financials.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

#include "json/pull_reader.h"
#include "json/record_reader.h"
#include "sec/extract/document.h"
#include "sec/extract/number_text.h"
#include "sec/extract/steps.h"
#include "sec/filing_names.h"
#include "util/read_file.h"
#include "workdir/workdir.h"

namespace sec::extract {

namespace fs = std::filesystem;

// Only membership matters here: is_kept searches this list linearly by exact name, and the facts
// keep document order.
const std::string_view kFinancialConcepts[24] = {
    "Revenues",
    "RevenueFromContractWithCustomerExcludingAssessedTax",
    "CostOfRevenue",
    "GrossProfit",
    "OperatingIncomeLoss",
    "NetIncomeLoss",
    "EarningsPerShareBasic",
    "EarningsPerShareDiluted",
    "ResearchAndDevelopmentExpense",
    "SellingGeneralAndAdministrativeExpense",
    "Assets",
    "AssetsCurrent",
    "Liabilities",
    "LiabilitiesCurrent",
    "StockholdersEquity",
    "CashAndCashEquivalentsAtCarryingValue",
    "LongTermDebtNoncurrent",
    "RetainedEarningsAccumulatedDeficit",
    "NetCashProvidedByUsedInOperatingActivities",
    "NetCashProvidedByUsedInInvestingActivities",
    "NetCashProvidedByUsedInFinancingActivities",
    "CommonStockSharesOutstanding",
    "WeightedAverageNumberOfSharesOutstandingBasic",
    "WeightedAverageNumberOfDilutedSharesOutstanding",
};

namespace {

// Facts of one unit, one concept's units, one taxonomy's kept concepts, and
// the taxonomies, each with its name, in document order.
using Facts = std::vector<FlatFact>;
using Units = std::vector<std::pair<std::string, Facts>>;
using Concepts = std::vector<std::pair<std::string, Units>>;
using Taxonomies = std::vector<std::pair<std::string, Concepts>>;

// read_fact and check_fact switch on indexes into this array: 0 start, 1 end, 2 val, 3 fy, 4 fp, 5
// form, 6 accn, 7 frame.
constexpr json::Field kFactFields[] = {{"start"}, {"end"},  {"val"},  {"fy"},
                                       {"fp"},    {"form"}, {"accn"}, {"frame"}};
constexpr json::Record kFactRecord = {"RawFact", kFactFields};

// Reads one fact into `fact` (its tag and unit untouched).
bool read_fact(json::PullReader& in, json::Event first, FlatFact& fact) {
  return json::read_record(in, first, kFactRecord, [&](size_t field, json::Event value) {
    switch (field) {
      case 0:
        return json::read(in, value, fact.start);
      case 1:
        return json::read(in, value, fact.end);
      case 2:
        return json::read(in, value, fact.val);
      case 3: {
        std::optional<int64_t> fy;
        if (!json::read(in, value, fy)) return false;
        // A null fy reads as an empty optional and becomes 0, the same as an absent one.
        fact.fy = fy.value_or(0);
        return true;
      }
      case 4:
        // A null fp is accepted and clears the text; any other non-string is left to json::read to
        // reject.
        if (value == json::Event::kNull) {
          fact.fp.clear();
          return true;
        }
        return json::read(in, value, fact.fp);
      case 5:
        return json::read(in, value, fact.form);
      case 6:
        return json::read(in, value, fact.accn);
      // Index 7, the frame.
      default:
        return json::read(in, value, fact.frame);
    }
  });
}

// Checks one fact of a concept that is not kept, as read_fact would read it,
// without copying anything out.
bool check_fact(json::PullReader& in, json::Event first) {
  using json::Event;
  return json::read_record(in, first, kFactRecord, [&](size_t field, Event value) {
    switch (field) {
      case 2:
        // val accepts any numeric event, as a read into a double would.
        return value == Event::kInt64 || value == Event::kUint64 || value == Event::kDouble ||
               json::invalid_type(in, value, "f64");
      case 3:
        // A uint64 event means a value beyond the i64 range, so it is reported as a bad value;
        // other events are reported as the wrong type.
        if (value == Event::kNull || value == Event::kInt64) return true;
        return value == Event::kUint64 ? json::invalid_value(in, value, "i64")
                                       : json::invalid_type(in, value, "i64");
      case 4:
        return value == Event::kNull || value == Event::kString ||
               json::invalid_type(in, value, "a string");
      default:
        return value == Event::kString || json::invalid_type(in, value, "a string");
    }
  });
}

// Reads the facts of a unit, appending them to `facts`, or only checking them
// when `facts` is null.
bool read_unit_facts(json::PullReader& in, json::Event first, Facts* facts) {
  return json::read_elements(in, first, [&](json::Event event) {
    // The fact is appended before it is read, so a failed read leaves a partial fact; that failure
    // then fails the whole document.
    return facts == nullptr ? check_fact(in, event) : read_fact(in, event, facts->emplace_back());
  });
}

// Reads a concept object, keeping its units in `units` unless it is null.
bool read_concept(json::PullReader& in, json::Event first, Units* units) {
  static constexpr json::Field kFields[] = {{"units"}};
  return json::read_record(in, first, {"Concept", kFields}, [&](size_t, json::Event value) {
    return json::read_members(in, value, [&](std::string_view unit, json::Event facts) {
      if (units == nullptr) return read_unit_facts(in, facts, nullptr);
      // A kept concept gets one entry per unit, even when the unit's array is empty.
      Facts& kept = units->emplace_back(std::string(unit), Facts{}).second;
      return read_unit_facts(in, facts, &kept);
    });
  });
}

bool is_kept(std::string_view concept_name, std::span<const std::string_view> concepts) {
  // An empty span keeps every concept.
  return concepts.empty() ||
         std::find(concepts.begin(), concepts.end(), concept_name) != concepts.end();
}

bool read_taxonomies(json::PullReader& in, json::Event first,
                     std::span<const std::string_view> concepts, Taxonomies& taxonomies) {
  return json::read_members(in, first, [&](std::string_view taxonomy, json::Event value) {
    // Every taxonomy gets an entry, even one without kept concepts; flatten then yields nothing
    // for it.
    Concepts& kept = taxonomies.emplace_back(std::string(taxonomy), Concepts{}).second;
    return json::read_members(in, value, [&](std::string_view concept_name, json::Event body) {
      if (!is_kept(concept_name, concepts)) return read_concept(in, body, nullptr);
      Units& units = kept.emplace_back(std::string(concept_name), Units{}).second;
      return read_concept(in, body, &units);
    });
  });
}

bool read_document(json::PullReader& in, std::span<const std::string_view> concepts,
                   Taxonomies& taxonomies) {
  static constexpr json::Field kFields[] = {{"facts"}};
  // in.next() supplies the first event, and the read counts only if in.finish() also succeeds
  // afterwards.
  bool read = json::read_record(
      in, in.next(), {"CompanyFacts", kFields},
      [&](size_t, json::Event value) { return read_taxonomies(in, value, concepts, taxonomies); });
  return read && in.finish();
}

// The facts of the taxonomies, each name's last member only, in order.
Facts flatten(Taxonomies& taxonomies) {
  Facts flat;
  // Duplicates are reduced at each level before it is walked, so a repeated concept or unit yields
  // only its last member's facts.
  json::keep_last_of_each_name(taxonomies);
  for (auto& [taxonomy, concepts] : taxonomies) {
    json::keep_last_of_each_name(concepts);
    for (auto& [concept_name, units] : concepts) {
      json::keep_last_of_each_name(units);
      // For example, taxonomy "us-gaap" and concept "Revenues" give the tag "us-gaap:Revenues".
      std::string tag = taxonomy + ":" + concept_name;
      for (auto& [unit, facts] : units) {
        for (FlatFact& fact : facts) {
          fact.tag = tag;
          fact.unit = unit;
          // Facts are moved out, which empties `taxonomies`; this is why it is taken by non-const
          // reference.
          flat.push_back(std::move(fact));
        }
      }
    }
  }
  return flat;
}

SecResult<void> write_fact_rows(const CompanyFacts& company, RunContext& run, FormStats& stats) {
  // The issuer CIK loses its leading zeros, so "0000012345" becomes "12345".
  std::string issuer_cik = strip_cik_zeros(company.cik);
  CsvWriter& writer = run.sink.writer(Table::kMetricFact);
  for (size_t i = 0; i < company.facts.size(); ++i) {
    const FlatFact& fact = company.facts[i];
    // A fact without a form is labelled "10-K".
    std::string_view form = fact.form.empty() ? std::string_view("10-K") : fact.form;
    Provenance provenance =
        Provenance::of_document(form, fact.accn, issuer_cik, "", run.extracted_at);
    // The fact's index in the company's flat list keeps ids distinct when one accession reports
    // the same tag more than once.
    std::string nid = fmt::format("{}-{}-{}", fact.accn, i, fact.tag);
    std::string quarters = std::to_string(fact_quarters(fact));
    std::string value = fact_value_text(fact.val);
    std::string context = fact_context(fact);
    auto written = write_info_row(
        writer, {nid, issuer_cik, fact.tag, fact.end, quarters, fact.unit, value, context},
        provenance);
    if (!written) return written;
    ++stats.rows_written;
  }
  return {};
}

// The entries of `dir` in listing order; nothing when it cannot be listed.
std::vector<fs::path> list_directory(const fs::path& dir) {
  std::vector<fs::path> entries;
  std::error_code error;
  fs::directory_iterator it(dir, error);
  // Listing stops at the first error and keeps the entries gathered so far.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    entries.push_back(it->path());
  }
  return entries;
}

}  // namespace

std::expected<std::vector<FlatFact>, std::string> read_company_facts(
    std::string_view document, std::span<const std::string_view> concepts) {
  json::PullReader in(document);
  Taxonomies taxonomies;
  if (!read_document(in, concepts, taxonomies)) {
    // The pull reader's error, with its position, follows the fixed prefix.
    return std::unexpected("companyfacts JSON: " + json::to_string(in.error()));
  }
  return flatten(taxonomies);
}

int fact_quarters(const FlatFact& fact) {
  // A fact without a start is an instant and has 0 quarters; with a start, fp "FY" gives 4, fp
  // "Q2" gives 1, and any other fp gives 0.
  if (fact.start.empty()) return 0;
  if (fact.fp == "FY") return 4;
  if (fact.fp == "Q1" || fact.fp == "Q2" || fact.fp == "Q3" || fact.fp == "Q4") return 1;
  return 0;
}

std::string fact_context(const FlatFact& fact) {
  if (!fact.frame.empty()) return fact.frame;
  // With no frame, fy 2023 and fp "Q1" give "2023Q1"; an absent fy and fp give "0".
  return std::to_string(fact.fy) + fact.fp;
}

DocumentOutcome<CompanyFacts> parse_company_facts_file(const fs::path& path,
                                                       const ExtractFilter& filter) {
  std::string name = document_name(path);
  std::optional<std::string_view> cik = company_facts_cik(name);
  // The CIK comes from the file name and is checked before the file is read, so refused companies'
  // files are never opened.
  if (!cik || !filter.admits_cik_text(*cik)) return Skipped{};
  std::optional<std::string> text = util::read_file(path);
  if (!text) return Failed{};
  auto facts = read_company_facts(*text, kFinancialConcepts);
  if (!facts) return Failed{};
  // A file with no kept facts is skipped, which keeps CompanyFacts::facts non-empty.
  if (facts->empty()) return Skipped{};
  return CompanyFacts{std::move(*facts), std::string(*cik)};
}

SecResult<FormStats> extract_financials(RunContext& run) {
  FormStats stats;
  fs::path financials_dir = workdir::SecWorkdir{run.workdir}.financials_dir();
  // A missing financials directory yields zero stats, not an error.
  if (!is_directory_path(financials_dir)) return stats;
  std::vector<fs::path> paths = list_directory(financials_dir);
  auto done = run_documents(
      std::span<const fs::path>(paths),
      [&](const fs::path& path) { return parse_company_facts_file(path, run.filter); },
      [&](const fs::path&, const CompanyFacts& company) {
        return write_fact_rows(company, run, stats);
      },
      stats);
  if (!done) return std::unexpected(std::move(done.error()));
  return stats;
}

}  // namespace sec::extract
