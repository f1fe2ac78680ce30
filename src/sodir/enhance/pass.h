#ifndef PLOXEN_SODIR_ENHANCE_PASS_H_
#define PLOXEN_SODIR_ENHANCE_PASS_H_

// The discovery-play enhancement pass: links Sodir discoveries and fields to
// geological plays from discovery.csv, wellbore.csv and play.csv, and writes
// _derived_discovery_play.csv (accepted links), _derived_discovery_play_
// candidate.csv (rejected candidates and discoveries whose rows disagree) and
// _derived_field_play.csv (published field examples) beside them.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "sodir/enhance/curated.h"
#include "sodir/error.h"

namespace sodir::enhance {

// The files the pass writes in the CSV directory.
inline constexpr std::string_view kLinkFile = "_derived_discovery_play.csv";
inline constexpr std::string_view kCandidateFile = "_derived_discovery_play_candidate.csv";
inline constexpr std::string_view kFieldPlayFile = "_derived_field_play.csv";

// The pass's counters, in report order.
struct EnhanceCounts {
  uint64_t links = 0;        // discovery_play_links: rows written to the link file
  uint64_t contained = 0;    // discovery_play_contained: "contains" links made
  uint64_t nearest = 0;      // discovery_play_nearest: "nearest" links made
  uint64_t unmatched = 0;    // discovery_play_unmatched: id-less rows and unmatched discoveries
  uint64_t candidates = 0;   // discovery_play_candidates: rows written to the candidate file
  uint64_t field_links = 0;  // field_play_links: rows written to the field-play file

  bool operator==(const EnhanceCounts&) const = default;
};

// Runs the pass in `csv_dir` with the compiled-in published examples. When
// discovery.csv, wellbore.csv or play.csv is not a regular file, each output
// whose first line begins with its own header is rewritten to that header
// alone (other files are left alone) and all counters are 0. Otherwise all
// three outputs are replaced whole. Errors: the SodirError of reading an
// input (nothing is written then) or of writing an output (the outputs
// written before it keep their new content, the later ones their old).
SodirResult<EnhanceCounts> enhance_discovery_play(const std::filesystem::path& csv_dir);

// The same with the given tables of published examples.
SodirResult<EnhanceCounts> enhance_discovery_play(const std::filesystem::path& csv_dir,
                                                  const CuratedTables& curated);

}  // namespace sodir::enhance

#endif  // PLOXEN_SODIR_ENHANCE_PASS_H_
