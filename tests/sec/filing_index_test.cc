/*
 * Tests how filing_index_items extracts the directory.item array from a filing's index.json, and
 * how choose_info_table and exhibit21_names pick entry names from that array.
 */
#include "sec/filing_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sec {
namespace {

// Wraps an item array in a minimal index document and parses it. On failure it records a test
// failure and returns an empty array, so the caller's check still runs.
nlohmann::json Items(const std::string& items_json) {
  auto items = filing_index_items(R"({"directory": {"name": "x", "item": )" + items_json + "}}");
  EXPECT_TRUE(items.has_value()) << (items ? "" : message(items.error()));
  return items.value_or(nlohmann::json::array());
}

TEST(FilingIndexTest, ItemsNeedTheDirectoryItemArray) {
  auto bad_json = filing_index_items("<html>");
  ASSERT_FALSE(bad_json.has_value());
  EXPECT_EQ(message(bad_json.error()),
            "decode error: filing index.json: expected value at line 1 column 1");
  // Valid JSON whose root, directory or item is absent or of the wrong type gives the same
  // missing-directory.item message.
  for (std::string shape : {"[]", "{}", R"({"directory": []})", R"({"directory": {}})",
                            R"({"directory": {"item": {}}})"}) {
    auto items = filing_index_items(shape);
    ASSERT_FALSE(items.has_value()) << shape;
    EXPECT_EQ(message(items.error()), "decode error: filing index: missing directory.item");
  }
}

TEST(FilingIndexTest, ChoosesTheInformationTable) {
  struct Case {
    std::string items;
    std::optional<std::string> chosen;
  };
  // Names containing an info-table pattern beat plain .xml names, and primary_doc.xml is passed
  // over. Entries that are not objects, or whose name is not a string, are ignored, and
  // InfoTable.XML in capitals is not taken over a.xml.
  const Case cases[] = {
      {R"([{"name": "primary_doc.xml"}, {"name": "holdings.xml"}])", "holdings.xml"},
      {R"([{"name": "a.xml"}, {"name": "b.xml", "type": "Information Table"}])", "b.xml"},
      {R"([{"name": "a.xml"}, {"name": "InfoTable.XML"}])", "a.xml"},
      {R"([{"name": "a.xml"}, {"name": "form13fInfoTable.xml"}])", "form13fInfoTable.xml"},
      {R"([{"name": "a.xml"}, {"name": "my_info_table.xml"}])", "my_info_table.xml"},
      {R"([{"name": "primary_doc.xml"}])", std::nullopt},
      {R"([{"name": "x.htm", "type": "INFORMATION TABLE"}, {"name": "xml"}, 3, {"name": 7}])",
       std::nullopt},
      {R"([{"name": "a.xml", "type": "INFORMATION TABLES"}, {"name": "b.xml"}])", "a.xml"},
      {"[]", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_info_table(Items(c.items)), c.chosen) << c.items;
}

TEST(FilingIndexTest, FindsExhibit21Attachments) {
  auto names = exhibit21_names(Items(
      R"([{"name": "EX-21.1.htm"}, {"name": "ex21.pdf"}, {"name": "exhibit21.txt"},
          {"name": "d10k.htm"}, {"name": "Exhibit-21_subs.HTML"}, {"name": ""}, {"type": "x"},
          {"name": "EX-21.1.htm"}])"));
  // Matches keep index order and duplicates. ex21.pdf and d10k.htm are left out, as are entries
  // with an empty or missing name.
  EXPECT_EQ(names, (std::vector<std::string>{"EX-21.1.htm", "exhibit21.txt",
                                             "Exhibit-21_subs.HTML", "EX-21.1.htm"}));
}

}  // namespace
}  // namespace sec
