#ifndef PLOXEN_SODIR_PREPROCESS_STEM_DATASETS_H_
#define PLOXEN_SODIR_PREPROCESS_STEM_DATASETS_H_

// Which Sodir dataset each stem of a blueprint needs.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sodir::preprocess {

// The dataset `stem` is built from: the source table of a valid-time copy
// (_derived_temporal_<table>), else the source dataset of a derived table of
// the registry, else the stem itself (a dataset of the service, or a CSV the
// user placed in the cache).
std::string_view dataset_for_stem(std::string_view stem);

// dataset_for_stem of every stem, ascending by bytes, each once.
std::vector<std::string> datasets_for_stems(std::span<const std::string> stems);

}  // namespace sodir::preprocess

#endif  // PLOXEN_SODIR_PREPROCESS_STEM_DATASETS_H_
