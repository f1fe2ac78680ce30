/*
 * Tests ByteBudget: a piece fits when it fits in the room left or when nothing is taken, and peak
 * keeps the highest total taken at once.
 */
#include "util/byte_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace util {
namespace {

TEST(ByteBudgetTest, APieceFitsInTheRoomLeftOrWhenNothingIsTaken) {
  struct Case {
    const char* name;
    std::vector<uint64_t> taken;  // pieces in flight
    uint64_t piece;
    bool fits;
  };
  // With 100 of 100 taken a zero-byte piece still fits; with 150 taken even that does not.
  const Case cases[] = {
      {"nothing taken, a piece larger than the budget", {}, 1000, true},
      {"exactly the room left", {60}, 40, true},
      {"one byte past the room left", {60}, 41, false},
      {"one piece alone past the budget leaves no room", {150}, 0, false},
      {"a piece of nothing fits while there is room", {100}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteBudget budget(100);
    for (uint64_t bytes : c.taken) budget.take(bytes);
    EXPECT_EQ(budget.fits(c.piece), c.fits);
  }
}

TEST(ByteBudgetTest, RecordsThePeakOfWhatIsTakenAtOnce) {
  ByteBudget budget(100);
  budget.take(70);
  budget.take(20);
  budget.give_back(70);
  budget.take(30);
  EXPECT_EQ(budget.taken(), 50u);
  // 70 + 20 = 90 was reached before 70 came back; 20 + 30 = 50 now.
  EXPECT_EQ(budget.peak(), 90u);
  budget.give_back(50);
  EXPECT_EQ(budget.taken(), 0u);
  // With nothing taken any piece fits.
  EXPECT_TRUE(budget.fits(500));
}

}  // namespace
}  // namespace util
