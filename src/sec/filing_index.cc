/*
 * Reads a filing's index.json and picks file names from its item list. filing_index_items extracts
 * the directory.item array. choose_info_table and exhibit21_names then scan that array, skipping
 * through ItemName any item that is not an object with a string "name".
 */
#include "sec/filing_index.h"

#include "json/reader.h"
#include "text/ascii_case.h"

namespace sec {

namespace {

// The "name" of an index item when it is an object with a text name.
const std::string* ItemName(const nlohmann::json& item) {
  if (!item.is_object()) return nullptr;
  auto name = item.find("name");
  if (name == item.end() || !name->is_string()) return nullptr;
  // The pointer points into `item`, so it is valid only while the items array lives unchanged.
  return name->get_ptr<const std::string*>();
}

bool IsInformationTableType(const nlohmann::json& item) {
  auto type = item.find("type");
  return type != item.end() && type->is_string() &&
         text::ascii_lowercase(type->get_ref<const std::string&>()) == "information table";
}

bool ContainsAny(std::string_view text, std::initializer_list<std::string_view> needles) {
  for (std::string_view needle : needles) {
    if (text.find(needle) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

SecResult<nlohmann::json> filing_index_items(std::string_view body) {
  auto root = json::parse(body);
  if (!root) {
    return std::unexpected(SecError::Decode("filing index.json: " + json::to_string(root.error())));
  }
  if (root->is_object()) {
    auto directory = root->find("directory");
    if (directory != root->end() && directory->is_object()) {
      auto items = directory->find("item");
      if (items != directory->end() && items->is_array()) return std::move(*items);
    }
  }
  return std::unexpected(SecError::Decode("filing index: missing directory.item"));
}

std::optional<std::string> choose_info_table(const nlohmann::json& items) {
  std::optional<std::string> fallback;
  for (const nlohmann::json& item : items) {
    const std::string* name = ItemName(item);
    // The ".xml" suffix is tested on the name as it is, so "TABLE.XML" is skipped, while the other
    // tests use the lower-cased name.
    if (name == nullptr || name->size() < 4 || !name->ends_with(".xml")) continue;
    std::string lower = text::ascii_lowercase(*name);
    if (IsInformationTableType(item) || ContainsAny(lower, {"infotable", "info_table"})) {
      return *name;
    }
    // A fallback does not stop the scan: with "primary_doc.xml", "holdings.xml" and
    // "form13fInfoTable.xml" the last is returned; without it, "holdings.xml".
    if (!fallback && *name != "primary_doc.xml") fallback = *name;
  }
  return fallback;
}

std::vector<std::string> exhibit21_names(const nlohmann::json& items) {
  std::vector<std::string> names;
  for (const nlohmann::json& item : items) {
    const std::string* name = ItemName(item);
    if (name == nullptr || name->empty()) continue;
    std::string lower = text::ascii_lowercase(*name);
    bool document = lower.ends_with(".htm") || lower.ends_with(".html") || lower.ends_with(".txt");
    // Needles match anywhere, so "d123ex21.htm" and "EX-21.1.HTM" both qualify; names are not
    // checked for slashes here, as fetch_exhibit21 does that.
    if (document && ContainsAny(lower, {"ex21", "exhibit21", "ex-21", "exhibit-21"})) {
      names.push_back(*name);
    }
  }
  return names;
}

}  // namespace sec
