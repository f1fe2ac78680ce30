#ifndef PLOXEN_SEC_EXTRACT_TELEMETRY_H_
#define PLOXEN_SEC_EXTRACT_TELEMETRY_H_

#include <cstdint>
#include <string>
#include <vector>

namespace sec::extract {

// The counters of one extraction step.
struct FormStats {
  uint64_t files_read = 0;    // documents whose parse gave a result and whose rows were written
  uint64_t parse_errors = 0;  // documents that could not be read or parsed
  uint64_t rows_written = 0;  // info rows written; identity rows are not counted
  uint64_t duration_ms = 0;   // whole milliseconds of the step, measured by the driver
};

// The result of an extraction run.
struct RunTelemetry {
  std::string extracted_at;  // the run's stamp, as in every source_extracted_at cell
  uint64_t submission_parse_errors = 0;
  uint64_t distinct_sic_codes = 0;
  uint64_t total_ms = 0;     // from the start of the run to the end of the final flush
  uint64_t identity_ms = 0;  // the company and filing-index step and sic.csv
  uint64_t companies = 0;    // keys in the four identity sets at the end of the run
  uint64_t people = 0;
  uint64_t securities = 0;
  uint64_t managers = 0;
  FormStats form3, form4, form5, form144, form13f, schedule13, def14a, eightk, ten_k, ten_q, s1, s3,
      s4, prospectus, formd, npx, xbrl;
  // The first few of the submission_parse_errors documents, in the order
  // met, each "<file or entry name>: <why>".
  std::vector<std::string> failed_submissions;

  // The sum of rows_written over the 17 steps' counters.
  uint64_t total_rows() const;
};

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_TELEMETRY_H_
