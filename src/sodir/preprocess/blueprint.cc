/*
 * Walks a parsed blueprint for the CSV stems it refers to, and deep-merges two blueprint texts.
 * blueprint_stems visits the top-level `nodes` object, and for each node its `csv`, its junction
 * edges and its sub-nodes. Every `csv` value goes through insert_stem into a std::set, which sorts
 * and de-duplicates. merge_blueprint parses both texts, combines them with deep_merge and writes
 * the result back out.
 */
#include "sodir/preprocess/blueprint.h"

#include "json/reader.h"
#include "json/writer.h"

namespace sodir::preprocess {

namespace {

// The value of `object`'s member `name`, or null when `object` is no object
// or has no such member.
const nlohmann::json* member(const nlohmann::json& object, const char* name) {
  // A pointer lets callers chain lookups without checking types first. A non-object and an absent
  // member both end as null, which the callers here all accept.
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// The stems of the `csv` member of every object among `children`' values.
void insert_child_stems(const nlohmann::json* children, std::set<std::string>& stems) {
  // Only the values of the object are visited; their member names are ignored, and children that
  // are not objects are skipped.
  if (children == nullptr || !children->is_object()) return;
  for (const nlohmann::json& child : *children) {
    if (child.is_object()) insert_stem(member(child, "csv"), stems);
  }
}

}  // namespace

std::vector<std::string> blueprint_stems(const nlohmann::json& blueprint) {
  std::set<std::string> stems;
  const nlohmann::json* nodes = member(blueprint, "nodes");
  if (nodes != nullptr && nodes->is_object()) {
    for (const nlohmann::json& node : *nodes) {
      if (!node.is_object()) continue;
      insert_stem(member(node, "csv"), stems);
      const nlohmann::json* connections = member(node, "connections");
      // `connections` of any kind is passed to member, which gives null for a non-object, so a
      // connections value that is not an object adds nothing.
      if (connections != nullptr) insert_child_stems(member(*connections, "junction_edges"), stems);
      insert_child_stems(member(node, "sub_nodes"), stems);
    }
  }
  // The set already holds the stems sorted by byte and each once, so copying it out gives the
  // documented order.
  return {stems.begin(), stems.end()};
}

void insert_stem(const nlohmann::json* csv, std::set<std::string>& stems) {
  if (csv == nullptr || !csv->is_string()) return;
  std::string_view path = csv->get_ref<const std::string&>();
  // Both separators are searched, so "a/b\c.csv" and "a\b/c.csv" each give "c".
  size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only one lower-case suffix is removed: "x.csv.csv" gives "x.csv", and "x.CSV" stays as it is.
  if (name.ends_with(".csv")) name.remove_suffix(4);
  stems.emplace(name);
}

nlohmann::json deep_merge(const nlohmann::json& base, const nlohmann::json& complement,
                          bool overrides) {
  // A non-object on either side returns the base unchanged, which also ends the recursion at
  // leaves.
  if (!base.is_object() || !complement.is_object()) return base;
  nlohmann::json merged = base;
  // Example: base {"a":{"b":1},"c":2} with complement {"a":{"d":3},"c":4} gives
  // {"a":{"b":1,"d":3},"c":2}, or "c":4 with overrides. Arrays collide as whole values and are
  // never merged element by element.
  for (const auto& [name, value] : complement.items()) {
    auto it = merged.find(name);
    if (it == merged.end()) {
      merged.emplace(name, value);
    } else if (it->is_object() && value.is_object()) {
      *it = deep_merge(*it, value, overrides);
    } else if (overrides) {
      *it = value;
    }
  }
  return merged;
}

std::expected<std::string, std::string> merge_blueprint(
    std::string_view base_json, std::optional<std::string_view> complement_json,
    bool complement_overrides) {
  auto base = json::parse(base_json);
  if (!base) return std::unexpected("parse base blueprint: " + json::to_string(base.error()));
  nlohmann::json merged = std::move(*base);
  // Without a complement the base is still written out again, so even an unmerged base comes back
  // in the writer's form.
  if (complement_json) {
    auto complement = json::parse(*complement_json);
    if (!complement) {
      return std::unexpected("parse complement blueprint: " + json::to_string(complement.error()));
    }
    merged = deep_merge(merged, *complement, complement_overrides);
  }
  auto text = json::write(merged);
  if (!text) return std::unexpected("serialize merged blueprint: " + text.error());
  return text;
}

}  // namespace sodir::preprocess
