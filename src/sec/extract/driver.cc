#include "sec/extract/driver.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <system_error>
#include <utility>

#include "sec/extract/companies.h"
#include "sec/extract/filing_documents.h"
#include "sec/extract/run_context.h"
#include "sec/extract/steps.h"
#include "sec/extract/tables.h"
#include "sec/sec_dirs.h"
#include "util/run_lock.h"
#include "util/worker_pool.h"
#include "workdir/workdir.h"

namespace sec::extract {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The lock file under processed/ that one extraction run holds.
constexpr std::string_view kLockFileName = ".extract.lock";

constexpr std::string_view kS1Forms[] = {"S-1", "S-1/A"};
constexpr std::string_view kProspectusForms[] = {"424B1", "424B2", "424B3", "424B4",
                                                 "424B5", "424B7", "424B8"};

uint64_t elapsed_ms(Clock::time_point start) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Runs `step` and stores its time in *duration_ms.
template <typename Step>
auto timed(uint64_t* duration_ms, Step&& step) {
  Clock::time_point start = Clock::now();
  auto result = step();
  *duration_ms = elapsed_ms(start);
  return result;
}

// Runs a step that returns one FormStats into *stats, timed.
template <typename Step>
SecResult<void> run_step(FormStats* stats, Step&& step) {
  uint64_t duration = 0;
  SecResult<FormStats> result = timed(&duration, step);
  if (!result) return std::unexpected(std::move(result.error()));
  *stats = *result;
  stats->duration_ms = duration;
  return {};
}

// The form map of the run's new filing index, for the filings fetched under
// raw/filings: those are the only accessions the steps look up.
FilingForms load_run_forms(const fs::path& workdir, const CsvWriter& filing_index) {
  TextSet fetched = fetched_accessions(workdir::SecWorkdir{workdir}.filings_dir());
  if (fetched.empty()) return {};
  return load_filing_forms(filing_index.temp(), &fetched);
}

// Whether a completed run has left processed/holding.csv (a regular file,
// links followed).
bool has_holding_table(const fs::path& workdir) {
  std::error_code ignored;
  return fs::is_regular_file(workdir::SecWorkdir{workdir}.processed_csv("holding"), ignored);
}

// Whether `file_name` is an output file of the extraction under
// processed/: one of the tables, filing_index.csv or sic.csv.
bool is_extraction_output(std::string_view file_name) {
  if (!file_name.ends_with(".csv")) return false;
  std::string_view name = file_name.substr(0, file_name.size() - 4);
  if (name == "filing_index" || name == "sic") return true;
  for (size_t i = 0; i < kTableCount; ++i) {
    if (table_layout(static_cast<Table>(i)).name == name) return true;
  }
  return false;
}

// Takes the extraction lock of `workdir`, held until the result is dropped,
// and then removes the temporary files of its outputs that a killed run left
// under processed/: Busy when another run holds it, Io "lock {path}:
// {reason}" when the lock file cannot be opened or locked.
SecResult<util::RunLock> lock_workdir(const fs::path& workdir) {
  auto lock = util::lock_directory(workdir / "processed", kLockFileName, is_extraction_output);
  if (lock) return std::move(*lock);
  if (lock.error().held) return std::unexpected(SecError::Busy("extraction", workdir.string()));
  return std::unexpected(SecError::Io(util::describe(lock.error())));
}

// The 13 extraction steps in their fixed order.
SecResult<void> run_steps(RunContext& run, RunTelemetry& telemetry) {
  uint64_t xml_ms = 0;
  SecResult<OwnershipStats> xml = timed(&xml_ms, [&] { return extract_ownership_xml(run); });
  if (!xml) return std::unexpected(std::move(xml.error()));
  telemetry.form3 = xml->form3;
  telemetry.form4 = xml->form4;
  telemetry.form5 = xml->form5;
  telemetry.form144 = xml->form144;
  telemetry.formd = xml->formd;
  telemetry.form3.duration_ms = telemetry.form5.duration_ms = telemetry.form144.duration_ms =
      telemetry.formd.duration_ms = 0;
  telemetry.form4.duration_ms = xml_ms;

  auto no_extractor = [] { return SecResult<FormStats>(FormStats{}); };
  std::pair<FormStats*, std::function<SecResult<FormStats>()>> steps[] = {
      {&telemetry.form13f, [&] { return extract_13f(run); }},
      {&telemetry.schedule13, [&] { return extract_schedule13(run); }},
      {&telemetry.def14a, [&] { return extract_proxy(run); }},
      {&telemetry.eightk, [&] { return extract_eight_k(run); }},
      {&telemetry.ten_k, [&] { return extract_ten_k(run); }},
      {&telemetry.ten_q, no_extractor},
      {&telemetry.s1, [&] { return extract_offerings(run, kS1Forms, "S-1"); }},
      {&telemetry.s3, no_extractor},
      {&telemetry.s4, no_extractor},
      {&telemetry.prospectus, [&] { return extract_offerings(run, kProspectusForms, "424B"); }},
      {&telemetry.npx, no_extractor},
      {&telemetry.xbrl, [&] { return extract_financials(run); }},
  };
  for (auto& [stats, step] : steps) {
    if (auto done = run_step(stats, step); !done) return done;
  }
  return {};
}

// Writes out the tables and then puts every output file in place, the
// filing index and sic.csv first and holding.csv last.
SecResult<void> finish_outputs(TableSink& sink, CsvWriter& filing_index, CsvWriter& sic) {
  if (auto flushed = sink.flush_all(); !flushed) return flushed;
  for (CsvWriter* writer : {&filing_index, &sic}) {
    if (auto committed = writer->commit(); !committed) {
      return std::unexpected(file_failure_error(committed.error()));
    }
  }
  return sink.commit_all();
}

}  // namespace

std::string utc_now_rfc3339() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", fmt::gmtime(now));
}

SecResult<RunTelemetry> run_all(const fs::path& workdir, const ExtractFilter& filter, bool force,
                                std::string_view extracted_at) {
  Clock::time_point start = Clock::now();
  RunTelemetry telemetry;
  telemetry.extracted_at = extracted_at;
  if (auto dirs = ensure_sec_dirs(workdir); !dirs) return std::unexpected(dirs.error());
  // A run that changes nothing takes no lock; one that writes holds it to
  // the end, so that no other run renames its tables in between.
  if (!force && has_holding_table(workdir)) return telemetry;
  SecResult<util::RunLock> lock = lock_workdir(workdir);
  if (!lock) return std::unexpected(std::move(lock.error()));
  if (!force && has_holding_table(workdir)) return telemetry;  // a run ended meanwhile

  SecResult<TableSink> sink = TableSink::open(workdir);
  if (!sink) return std::unexpected(std::move(sink.error()));
  IdentitySets identities;
  // The company pass and the steps parse on the worker pool; its threads end
  // with the run.
  util::WorkerPoolScope pool;

  Clock::time_point identity_start = Clock::now();
  SecResult<CompanyIndex> index = build_companies_and_filing_index(
      workdir, filter, sink->writer(Table::kCompany), identities.company_keys);
  if (!index) return std::unexpected(std::move(index.error()));
  SecResult<CsvWriter> sic = write_sic_csv(workdir, index->summary.sic_descriptions);
  if (!sic) return std::unexpected(std::move(sic.error()));
  telemetry.identity_ms = elapsed_ms(identity_start);
  telemetry.submission_parse_errors = index->summary.submission_parse_errors;
  telemetry.distinct_sic_codes = index->summary.distinct_sic_codes;
  telemetry.failed_submissions = std::move(index->summary.failed_submissions);

  FilingForms forms = load_run_forms(workdir, index->filing_index);
  RunContext run{workdir, filter, forms, *sink, identities, std::string(extracted_at)};
  if (auto done = run_steps(run, telemetry); !done) return std::unexpected(done.error());
  if (auto finished = finish_outputs(*sink, index->filing_index, *sic); !finished) {
    return std::unexpected(std::move(finished.error()));
  }
  telemetry.companies = identities.company_keys.size();
  telemetry.people = identities.person_keys.size();
  telemetry.securities = identities.security_keys.size();
  telemetry.managers = identities.manager_keys.size();
  telemetry.total_ms = elapsed_ms(start);
  return telemetry;
}

SecResult<RunTelemetry> run_all_now(const fs::path& workdir, const ExtractFilter& filter,
                                    bool force) {
  return run_all(workdir, filter, force, utc_now_rfc3339());
}

}  // namespace sec::extract
