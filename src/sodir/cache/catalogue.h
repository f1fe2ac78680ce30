#ifndef PLOXEN_SODIR_CACHE_CATALOGUE_H_
#define PLOXEN_SODIR_CACHE_CATALOGUE_H_

// The catalogue of Sodir datasets that can be downloaded: the layers and
// tables of the two FactMaps ArcGIS FeatureServer services, each known by its
// name (also its cache file stem) and its number within its service. Lookups
// compare names exactly (bytes, case-sensitive) and scan the layer table,
// then the table table, then the FactMaps table.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "sodir/error.h"

namespace sodir::cache {

// The public FactMaps REST host, the root that service paths are appended to.
inline constexpr std::string_view kFactmapsRestRoot = "https://factmaps.sodir.no";

// The service path of the DataService layers and tables, and of the
// FactMapsWGS84 map layers, after the REST root.
inline constexpr std::string_view kDataServicePath =
    "/api/rest/services/DataService/Data/FeatureServer";
inline constexpr std::string_view kFactmapsServicePath =
    "/api/rest/services/Factmaps/FactMapsWGS84/FeatureServer";

enum class DatasetKind : uint8_t {
  Layer,     // DataService spatial layer
  Table,     // DataService table without geometry
  Factmaps,  // FactMapsWGS84 map layer
};

// "layer", "table" or "factmaps": the kind as stored in the cache index.
std::string_view kind_name(DatasetKind kind);

struct CatalogueEntry {
  std::string_view name;
  uint32_t layer_id;
};

extern const std::array<CatalogueEntry, 39> LAYER_DATASETS;
extern const std::array<CatalogueEntry, 71> TABLE_DATASETS;
extern const std::array<CatalogueEntry, 39> FACTMAPS_DATASETS;

// Where a dataset is fetched from: "{base_url}/{layer_id}" is its layer address.
struct DatasetAddress {
  std::string base_url;  // REST root + service path
  uint32_t layer_id = 0;
};

// Whether `name` is a catalogue dataset.
bool is_catalogue_dataset(std::string_view name);

// The kind of the catalogue dataset `name`; UnknownDatasetStem with the name
// as given when it is not one.
SodirResult<DatasetKind> dataset_kind(std::string_view name);

// The service base address (under `rest_root`) and number of the catalogue
// dataset `name`; UnknownDatasetStem with the name as given when it is not one.
SodirResult<DatasetAddress> dataset_url(std::string_view name,
                                        std::string_view rest_root = kFactmapsRestRoot);

}  // namespace sodir::cache

#endif  // PLOXEN_SODIR_CACHE_CATALOGUE_H_
