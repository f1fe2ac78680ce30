// The form extractors are not written yet: until each one replaces its entry
// here, its step finds nothing and reports zero counts.
#include "sec/extract/steps.h"

namespace sec::extract {

SecResult<FormStats> extract_financials(RunContext&) { return FormStats{}; }

}  // namespace sec::extract
