/*
 * Adds up the info rows written by the 17 extraction steps of a run; identity rows are not part of
 * the total.
 */
#include "sec/extract/telemetry.h"

namespace sec::extract {

uint64_t RunTelemetry::total_rows() const {
  uint64_t sum = 0;
  for (const FormStats* stats :
       {&form3, &form4, &form5, &form144, &form13f, &schedule13, &def14a, &eightk, &ten_k, &ten_q,
        &s1, &s3, &s4, &prospectus, &formd, &npx, &xbrl}) {
    sum += stats->rows_written;
  }
  return sum;
}

}  // namespace sec::extract
