#ifndef PLOXEN_SODIR_PREPROCESS_BLUEPRINT_H_
#define PLOXEN_SODIR_PREPROCESS_BLUEPRINT_H_

// Graph blueprints: the stems of the CSV files a blueprint names, and the
// deep merge of a base blueprint with a complement.

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sodir::preprocess {

// The stems, in ascending byte order and each once, of every string found at
// nodes.<node>.csv, nodes.<node>.connections.junction_edges.<edge>.csv and
// nodes.<node>.sub_nodes.<sub>.csv. Objects only are walked: a root, `nodes`,
// node, edge or sub-node of another kind contributes nothing. Never fails.
std::vector<std::string> blueprint_stems(const nlohmann::json& blueprint);

// Adds the stem of a `csv` member's value to `stems`: the part after the last
// '/' or '\', without one trailing ".csv" (lower case). Nothing for an absent
// value or one that is not a string; an empty stem is added like any other.
void insert_stem(const nlohmann::json* csv, std::set<std::string>& stems);

// The deep merge of two values: when both are objects, every member of the
// complement is added to a copy of the base, two objects under one name are
// merged again, and any other collision keeps the base's value unless
// `overrides`, which takes the complement's. When either is not an object,
// a copy of the base.
nlohmann::json deep_merge(const nlohmann::json& base, const nlohmann::json& complement,
                          bool overrides);

// Parses `base_json` and the optional `complement_json`, deep-merges them and
// writes the result as compact JSON with the members of every object in
// ascending byte order of their names. Errors: "parse base blueprint: {}",
// "parse complement blueprint: {}" (the reader's message), "serialize merged
// blueprint: {}".
std::expected<std::string, std::string> merge_blueprint(
    std::string_view base_json, std::optional<std::string_view> complement_json,
    bool complement_overrides);

}  // namespace sodir::preprocess

#endif  // PLOXEN_SODIR_PREPROCESS_BLUEPRINT_H_
