/*
 * Maps each blueprint stem to the dataset it comes from, checking valid-time copies before the
 * derived registry, and reduces a list of stems to their sorted distinct datasets.
 */
#include "sodir/preprocess/stem_datasets.h"

#include <algorithm>

#include "sodir/derived/mod.h"
#include "sodir/preprocess/temporal.h"

namespace sodir::preprocess {

std::string_view dataset_for_stem(std::string_view stem) {
  if (auto table = temporal_source(stem)) return *table;
  if (auto source = derived::source_dataset(stem)) return *source;
  return stem;
}

std::vector<std::string> datasets_for_stems(std::span<const std::string> stems) {
  std::vector<std::string> datasets;
  datasets.reserve(stems.size());
  for (const std::string& stem : stems) datasets.emplace_back(dataset_for_stem(stem));
  std::ranges::sort(datasets);
  // std::unique only merges equal neighbours, so the sort before it is what makes each dataset
  // appear once.
  datasets.erase(std::unique(datasets.begin(), datasets.end()), datasets.end());
  return datasets;
}

}  // namespace sodir::preprocess
