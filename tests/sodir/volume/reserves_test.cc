/*
 * Tests how reserve rows become one estimate per group: parsing the recoverable columns, the
 * twelve-decimal values signature, canonical row JSON, and the selection done by volume_entry,
 * aggregate_reserves, group_rows_by and reserve_date_rows. The tests show that the latest date
 * whose rows agree is chosen and that rows of different classes at that date are summed. Rows
 * whose values match to twelve decimals count as duplicates, and a date with conflicting rows is
 * dropped in favour of an earlier one.
 */
#include "sodir/volume/reserves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sodir/volume/digest.h"
#include "sodir/volume/json.h"

namespace sodir::volume {
namespace {

constexpr std::string_view kDate = "dscDateOffResEstDisplay";

// A discovery_reserves row of discovery `id`.
Row reserve(std::string id, std::string date, std::string rc, std::string oil, std::string gas = "",
            std::string note = "") {
  // The note lets a row change without changing its values.
  return Row{{"dscNpdidDiscovery", id},  {"dscDateOffResEstDisplay", date},
             {"dscReservesRC", rc},      {"dscRecoverableOil", oil},
             {"dscRecoverableGas", gas}, {"dscReservesNote", note}};
}

// The group points into `rows`, so it stays valid only while the vector lives and its elements do
// not move.
RowGroup refs(const std::vector<Row>& rows) {
  RowGroup group;
  for (const Row& row : rows) group.push_back(&row);
  return group;
}

std::optional<ReserveEntry> latest(const std::vector<Row>& rows) {
  return volume_entry(refs(rows), kDate, ReserveFlavour::Discovery);
}

TEST(VolumeReservesTest, RecoverableColumnsReadDecimalNumbers) {
  // Cells are trimmed and may use exponents, while text, infinities and empty cells read as
  // absent. The field flavour reads only the fld columns, so this row gives it just the OE slot.
  Row row = {{"dscRecoverableOil", " 1e3 "}, {"dscRecoverableGas", "inf"},
             {"dscRecoverableNGL", "abc"},   {"dscRecoverableCondensate", ""},
             {"dscRecoverableOe", "-2.5"},   {"fldRecoverableOE", "7"}};
  Recoverable values = recoverable_columns(row, ReserveFlavour::Discovery);
  EXPECT_EQ(values, (Recoverable{1000.0, std::nullopt, std::nullopt, std::nullopt, -2.5}));
  EXPECT_EQ(recoverable_columns(row, ReserveFlavour::Field),
            (Recoverable{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 7.0}));
  // A value outside double range and NaN are also absent, which leaves all five slots empty.
  Row huge = {{"dscRecoverableOil", "1e400"}, {"dscRecoverableGas", "NaN"}};
  EXPECT_EQ(recoverable_columns(huge, ReserveFlavour::Discovery), Recoverable{});
}

TEST(VolumeReservesTest, ValuesSignatureHasTwelveDecimals) {
  // Each slot is printed with twelve decimals and the slots are joined by '|', so five slots give
  // four bars. 1e-13 rounds to zero.
  EXPECT_EQ(values_signature({1.0, std::nullopt, -0.5, 1e-13, std::nullopt}),
            "1.000000000000||-0.500000000000|0.000000000000|");
  EXPECT_EQ(values_signature({}), "||||");
  // 2^-13 and 3 * 2^-13 end on an exact tie at the thirteenth decimal: to even.
  EXPECT_EQ(values_signature({0.0001220703125, 0.0003662109375, {}, {}, {}}),
            "0.000122070312|0.000366210938|||");
  // Negative zero keeps its sign in the signature.
  EXPECT_EQ(values_signature({-0.0, {}, {}, {}, {}}), "-0.000000000000||||");
}

TEST(VolumeReservesTest, RowJsonIsSortedAndEscaped) {
  Row row = {{"b", "x\"y"}, {"a", ""}, {"c\n", "ø"}};
  // Keys are sorted and both keys and values are escaped; non-ASCII text stays as it is.
  EXPECT_EQ(row_json(row), R"({"a":"","b":"x\"y","c\n":"ø"})");
  EXPECT_EQ(row_json(Row{}), "{}");
  // cmp_row_json is a strict order on the JSON text. {"a":"1"} comes first because its closing
  // quote (0x22) sorts before '2'.
  EXPECT_TRUE(cmp_row_json(Row{{"a", "1"}}, Row{{"a", "12"}}));
  EXPECT_FALSE(cmp_row_json(Row{{"a", "12"}}, Row{{"a", "1"}}));
  EXPECT_FALSE(cmp_row_json(Row{{"a", "1"}}, Row{{"a", "1"}}));
}

TEST(VolumeReservesTest, ConflictingLatestDateFallsBackToTheEarlierOne) {
  // Oil 1 and oil 2 in one class at 2020-01-01 conflict, so that date is dropped and oil 5 at
  // 2019-01-01 is used.
  std::vector<Row> rows = {reserve("1", "2020-01-01", "19A", "1"),
                           reserve("1", "2019-01-01", "19A", "5"),
                           reserve("1", "2020-01-01", "19A", "2")};
  auto entry = latest(rows);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->estimate_date, "2019-01-01");
  EXPECT_EQ(entry->recoverable[0], 5.0);
  EXPECT_EQ(entry->resource_class, R"(["19A"])");

  // At 2019-01-01 a 19A row with no values now meets one with gas 7, which is another conflict.
  rows[1] = reserve("1", "2019-01-01", "19A", "");
  rows.push_back(reserve("1", "2019-01-01", "19A", "", "7"));
  EXPECT_FALSE(latest(rows));  // every date in conflict
  // At a named date, aggregate_reserves fails on the conflict instead of moving to another date.
  EXPECT_FALSE(aggregate_reserves(refs(rows), kDate, ReserveFlavour::Discovery, "2020-01-01"));
}

TEST(VolumeReservesTest, ValuesEqualToTwelveDecimalsAgree) {
  // Both print as 1.000000000000, so the two rows agree and count as one duplicate.
  std::vector<Row> close = {reserve("1", "2020-01-01", "19A", "1.0000000000001"),
                            reserve("1", "2020-01-01", "19A", "1")};
  auto entry = latest(close);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->source_duplicate_count, 1u);
  // JSON order puts "1" first, so its value is the one kept.
  EXPECT_EQ(entry->recoverable[0], 1.0);

  // The difference at the twelfth decimal conflicts, and there is no other date to fall back on.
  std::vector<Row> apart = {reserve("1", "2020-01-01", "19A", "1.000000000001"),
                            reserve("1", "2020-01-01", "19A", "1")};
  EXPECT_FALSE(latest(apart));
}

TEST(VolumeReservesTest, IdenticalRowsCountOnceAndStayInTheRecord) {
  // The value is added once (4, not 8), yet both rows stay in the source record.
  std::vector<Row> rows = {reserve("1", "2020-01-01", "19A", "4"),
                           reserve("1", "2020-01-01", "19A", "4")};
  auto entry = latest(rows);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->recoverable[0], 4.0);
  EXPECT_EQ(entry->source_duplicate_count, 1u);
  std::string one = row_json(rows[0]);
  EXPECT_EQ(entry->source_record_json, "[" + one + "," + one + "]");
  EXPECT_EQ(entry->source_record_identity, sha256_hex(entry->source_record_json));
}

TEST(VolumeReservesTest, ClassesAreSummedAndListed) {
  // Classes are summed per slot: oil 2.5 + 1 + 0.25 = 3.75, and gas 1 comes from the only row that
  // has it. The blank class adds its values but no name, and the names are sorted.
  std::vector<Row> rows = {reserve("1", "2020-01-01", "7F", "2.5", "1"),
                           reserve("1", "2020-01-01", "19A", "1"),
                           reserve("1", "2020-01-01", " ", "0.25")};
  auto entry = latest(rows);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->recoverable[0], 3.75);
  EXPECT_EQ(entry->recoverable[1], 1.0);
  EXPECT_EQ(entry->recoverable[2], std::nullopt);
  EXPECT_EQ(entry->resource_class, R"(["19A","7F"])");
  // In JSON order, the empty gas cells of rows[1] and rows[2] sort before the "1" of rows[0], and
  // oil "0.25" sorts before "1".
  EXPECT_EQ(entry->source_duplicate_count, 0u);
  // The record lists the rows in JSON order.
  EXPECT_EQ(entry->source_record_json,
            "[" + row_json(rows[2]) + "," + row_json(rows[1]) + "," + row_json(rows[0]) + "]");
}

TEST(VolumeReservesTest, ASingleNegativeZeroPassesThrough) {
  std::vector<Row> rows = {reserve("1", "2020-01-01", "19A", "-0")};
  auto entry = latest(rows);
  ASSERT_TRUE(entry);
  ASSERT_TRUE(entry->recoverable[0]);
  EXPECT_TRUE(std::signbit(*entry->recoverable[0]));
}

TEST(VolumeReservesTest, RowsDifferingOutsideTheValuesAgree) {
  // Only the note differs, so the signatures match; note "a" puts rows[1] first.
  std::vector<Row> rows = {reserve("1", "2020-01-01", "19A", "3", "", "b"),
                           reserve("1", "2020-01-01", "19A", "3", "", "a")};
  auto entry = latest(rows);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->source_duplicate_count, 1u);
  EXPECT_EQ(entry->source_record_json, "[" + row_json(rows[1]) + "," + row_json(rows[0]) + "]");
}

TEST(VolumeReservesTest, DatesWithoutValuesAndUndatedRowsArePassedOver) {
  // The date with no values, the empty date and month 13 are each skipped, so 2018-05-01 is used.
  std::vector<Row> rows = {reserve("1", "2021-01-01", "19A", "", ""), reserve("1", "", "19A", "9"),
                           reserve("1", "2021-13-01", "19A", "9"),
                           reserve("1", "2018-05-01", "19A", "2")};
  auto entry = latest(rows);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->estimate_date, "2018-05-01");
  EXPECT_EQ(entry->recoverable[0], 2.0);
}

TEST(VolumeReservesTest, EpochAndIsoDatesMeetOnlyAfterNormalizing) {
  // All three date forms give the same day, so the classes sum: 1 + 2 + 4 = 7.
  std::vector<Row> rows = {reserve("1", "2021-03-04", "19A", "1"),
                           reserve("1", "1614816000000", "7F", "2"),
                           reserve("1", "20210304", "30", "4")};
  auto entry = latest(rows);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->estimate_date, "2021-03-04");
  EXPECT_EQ(entry->recoverable[0], 7.0);
  auto at = aggregate_reserves(refs(rows), kDate, ReserveFlavour::Discovery, "2021-03-04");
  ASSERT_TRUE(at);
  EXPECT_EQ(at->recoverable[0], 7.0);
}

TEST(VolumeReservesTest, FieldRowsHaveNoClasses) {
  std::vector<Row> rows = {
      {{"fldNpdidField", "F"},
       {"fldDateOffResEstDisplay", "2020-01-01"},
       {"fldRecoverableOil", "10"},
       {"fldRecoverableOE", "12"}},
      {{"fldNpdidField", "F"},
       {"fldDateOffResEstDisplay", "2020-01-01"},
       {"fldRecoverableOil", "11"}},
      {{"fldNpdidField", "F"},
       {"fldDateOffResEstDisplay", "2019-01-01"},
       {"fldRecoverableOil", "8"},
       {"fldRecoverableOE", "9"}},
      {{"fldNpdidField", " "},
       {"fldDateOffResEstDisplay", "2019-01-01"},
       {"fldRecoverableOil", "8"}},
      {{"fldNpdidField", "G"}, {"fldDateOffResEstDisplay", "2019-01-01"}},
  };
  // Field rows have no class column. The row whose id is a single space and G, which has no
  // values, give no entry.
  ReserveEntries entries =
      group_rows_by(rows, "fldNpdidField", "fldDateOffResEstDisplay", ReserveFlavour::Field);
  ASSERT_EQ(entries.size(), 1u);
  const ReserveEntry& f = entries.at("F");
  // Two different value sets at 2020-01-01 share the one empty class.
  EXPECT_EQ(f.estimate_date, "2019-01-01");
  EXPECT_EQ(f.recoverable, (Recoverable{8.0, std::nullopt, std::nullopt, std::nullopt, 9.0}));
  EXPECT_EQ(f.resource_class, "[]");
}

TEST(VolumeReservesTest, GroupKeysAreUntrimmedCells) {
  // "5" and " 5" stay separate keys, and " 5" comes first because a space sorts before a digit.
  // The empty id gives no entry.
  std::vector<Row> rows = {reserve("5", "2020-01-01", "19A", "1"),
                           reserve(" 5", "2020-01-01", "19A", "2"),
                           reserve("", "2020-01-01", "19A", "3")};
  ReserveEntries entries =
      group_rows_by(rows, "dscNpdidDiscovery", kDate, ReserveFlavour::Discovery);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.begin()->first, " 5");
  EXPECT_EQ(entries.at(" 5").recoverable[0], 2.0);
  EXPECT_EQ(entries.at("5").recoverable[0], 1.0);
}

TEST(VolumeReservesTest, SourceGroupsPreferTheirOwnRows) {
  std::vector<Row> rows = {
      reserve("41", "2020-01-01", "19A", "6"), reserve("42", "2020-01-01", "7F", "1"),
      reserve("50", "2020-01-01", "19A", "9"), reserve("51", "2022-01-01", "19A", "1")};
  RowGroups groups = {{"40", {&rows[0], &rows[1]}}, {"50", {&rows[2], &rows[3]}}};
  auto entries = reserve_date_rows(groups);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].first, "40");  // only rows of other discoveries: all of them
  // Group 40 has no row of its own, so 6 + 1 = 7 comes from the rows of 41 and 42.
  EXPECT_EQ(entries[0].second.recoverable[0], 7.0);
  EXPECT_EQ(entries[1].first, "50");  // its own row only, though 51's is later
  EXPECT_EQ(entries[1].second.estimate_date, "2020-01-01");
  EXPECT_EQ(entries[1].second.recoverable[0], 9.0);
}

TEST(VolumeReservesTest, SourceGroupsWithOwnRowsShareTheOwnEntries) {
  std::vector<Row> rows = {
      reserve("41", "2020-01-01", "19A", "6"), reserve("40", "2019-01-01", "19A", "2"),
      reserve("42", "2020-01-01", "7F", "1"), reserve("40", "2019-01-01", "7F", "3"),
      reserve("50", "2020-01-01", "19A", "9")};
  RowGroups groups = {{"40", {&rows[0], &rows[1], &rows[2], &rows[3]}}, {"50", {&rows[4]}}};
  // These are entries per discovery over all rows, which a group with rows of its own can reuse
  // instead of recomputing.
  ReserveEntries own = group_rows_by(rows, "dscNpdidDiscovery", kDate, ReserveFlavour::Discovery);
  auto computed = reserve_date_rows(groups);
  auto shared = reserve_date_rows(groups, &own);
  ASSERT_EQ(computed.size(), 2u);
  ASSERT_EQ(shared.size(), 2u);
  // Group 40's own rows at 2019-01-01 hold oil 2 and 3, so the later 2020 rows of 41 and 42 are
  // ignored. Both paths must give the same key, record and values.
  for (size_t i = 0; i < computed.size(); ++i) {
    EXPECT_EQ(shared[i].first, computed[i].first);
    EXPECT_EQ(shared[i].second.source_record_json, computed[i].second.source_record_json);
    EXPECT_EQ(shared[i].second.recoverable, computed[i].second.recoverable);
  }
  EXPECT_EQ(computed[0].second.recoverable[0], 5.0);  // 40's own rows only
}

}  // namespace
}  // namespace sodir::volume
