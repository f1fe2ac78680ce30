#include "sec/parsers/earnings_release.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/fixtures.h"

namespace sec::parsers {
namespace {

// Enough of a release to pass the gate: names revenue and net income.
const std::string kGate = " revenue. net income. ";

struct AmountCase {
  std::string text;
  std::optional<double> revenue;
};

TEST(ParseEarningsRelease, RevenueAmounts) {
  const AmountCase cases[] = {
      {"Total revenue of $1.2 billion", 1.2e9},
      {"revenue was $845.3 million", 845.3e6},
      {"revenue of $12,345", 12345},
      {"revenue of $ 12,345 Million", 12345e6},
      {"revenue of $1,234.", 1234},
      {"revenue of $12.5. Net income", std::nullopt},
      {"revenue of $(5.2) million", std::nullopt},
      {"net sales rose to $7 thousand", 7},
      // Only the first "$" of a label's window is read; the next label is tried.
      {"total revenue of $x and net revenue of $3 million", 3e6},
      {"revenue" + std::string(141, '.') + "$5", std::nullopt},
      {"revenue" + std::string(139, '.') + "$5 million", 5},
      // A label's later occurrences are tried when the first has no amount.
      {"REVENUE GROWS" + std::string(150, ' ') + "Quarterly revenue was $5 million", 5e6},
  };
  for (const auto& c : cases) {
    std::optional<EarningsRelease> release =
        parse_earnings_release(c.text + " ... net income of $1 " + kGate);
    ASSERT_TRUE(release.has_value()) << c.text;
    EXPECT_EQ(release->revenue, c.revenue) << c.text;
  }
}

TEST(ParseEarningsRelease, NetIncomeAndNetLoss) {
  auto release = parse_earnings_release("Revenue $5. Net loss of $3.4 million.");
  ASSERT_TRUE(release.has_value());
  EXPECT_EQ(release->net_income, -3.4e6);

  release = parse_earnings_release("Revenue" + std::string(150, ' ') +
                                   "net income was $ 1,234.5 thousand");
  ASSERT_TRUE(release.has_value());
  EXPECT_EQ(release->net_income, 1234.5);
  EXPECT_EQ(release->revenue, std::nullopt);
}

struct PerShareCase {
  std::string text;
  std::optional<double> diluted;
};

TEST(ParseEarningsRelease, DilutedPerShare) {
  const PerShareCase cases[] = {
      {"$0.45 per diluted share", 0.45},
      {"($0.12) per diluted share", -0.12},
      {"loss of $ (0.12) per diluted share", -0.12},
      {"$5 per diluted share", std::nullopt},
      {"$1,250.00 per diluted share", std::nullopt},
      {"$999.99 per diluted share", 999.99},
      {"$1.2.3 per diluted share", 1.2},
      // $1.10 is 30 bytes before the label, $0.95 five bytes after its end.
      {"$1.10" + std::string(25, ' ') + "per diluted share     $0.95", 0.95},
      // Equally near: the earlier figure stays.
      {"$1.10 " + std::string("per diluted share") + " $0.95", 1.10},
      {"diluted earnings per share were $2.50", 2.50},
  };
  for (const auto& c : cases) {
    std::optional<EarningsRelease> release = parse_earnings_release(c.text + kGate + "$1 ");
    ASSERT_TRUE(release.has_value()) << c.text;
    EXPECT_EQ(release->eps_diluted, c.diluted) << c.text;
  }
}

struct NetIncomeCase {
  std::string text;
  std::optional<double> net_income;
  std::optional<double> basic;
  std::optional<double> diluted;
};

TEST(ParseEarningsRelease, NetIncomeFromItsFirstOccurrenceWithAnAmount) {
  const NetIncomeCase cases[] = {
      // A headline without an amount gives way to the label's next occurrence.
      {"ACME REPORTS THIRD QUARTER NET INCOME\nNet income was $44.2 million, or $0.89 per "
       "share ($0.88 per share on a diluted basis).",
       44.2e6, 0.89, 0.88},
      // The per-share figures of the net income sentence, as its words say.
      {"Net income was $5.0 million, or $0.25 per share, and $0.24 diluted.", 5e6, 0.25, 0.24},
      {"Net income was $5.0 million, or $0.24 per diluted share.", 5e6, std::nullopt, 0.24},
      {"Net income was $5.0 million, or $0.24 per share on a diluted basis.", 5e6, std::nullopt,
       0.24},
      {"Net loss was $3.0 million, or $(0.12) per share.", -3e6, -0.12, std::nullopt},
      // Beyond 12 bytes "per share" names no basic figure; beyond 40, or
      // past another "$", no diluted one.
      {"Net income was $5.0 million, or $0.25 for each of the per share.", 5e6, std::nullopt,
       std::nullopt},
      {"Net income was $5.0 million, or $0.25 per share; on a fully, finally and wholly diluted "
       "basis.",
       5e6, 0.25, std::nullopt},
      // Only the sentence that gives net income counts.
      {"Net income was $5.0 million. Dividends were $0.10 per share.", 5e6, std::nullopt,
       std::nullopt},
      // A per-share label still comes first.
      {"Net income was $5.0 million, or $0.25 per share. Other matters aside, our diluted "
       "earnings per share were $0.23.",
       5e6, 0.25, 0.23},
      {"NET INCOME RISES\nNo figures here.", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<EarningsRelease> release = parse_earnings_release("Revenue $1. " + c.text);
    ASSERT_TRUE(release.has_value()) << c.text;
    EXPECT_EQ(release->net_income, c.net_income) << c.text;
    EXPECT_EQ(release->eps_basic, c.basic) << c.text;
    EXPECT_EQ(release->eps_diluted, c.diluted) << c.text;
  }
}

struct TableCase {
  std::string html;
  std::optional<double> revenue;
  std::optional<double> net_income;
  std::optional<double> diluted;
};

TEST(ParseEarningsRelease, TableValueStaysInItsRow) {
  const TableCase cases[] = {
      // A row without a "$" figure gives nothing; the next row's is not its.
      {"<table><tr><td>Net income</td><td>0</td></tr><tr><td>Total revenue</td><td>41,500</td>"
       "</tr><tr><td>Net sales</td><td>$</td><td>2,250</td></tr></table>",
       2250, std::nullopt, std::nullopt},
      // Such a row gives way to the label's next occurrence.
      {"<table><tr><td>Net income</td><td>12</td></tr><tr><td>Revenue</td><td>$7</td></tr>"
       "</table><p>Net income was $5 million.</p>",
       7, 5e6, std::nullopt},
      // A figure right after its label in the same cell, or in a later cell.
      {"<table><tr><td>Revenue was $8 million</td></tr><tr><td>Net income</td><td>$</td>"
       "<td>(1)</td><td>3,100</td></tr></table>",
       8e6, std::nullopt, std::nullopt},
      {"<table><tr><td>Revenue</td><td>$</td><td>8</td><td>$</td><td>9</td></tr></table>"
       "<p>net income</p>",
       8, std::nullopt, std::nullopt},
      // A "$" that ends its row is not completed by the next row.
      {"<table><tr><td>Revenue</td><td>$</td></tr><tr><td>9</td></tr></table><p>net income</p>",
       std::nullopt, std::nullopt, std::nullopt},
      // Per-share labels read their row alone, on both sides of the label.
      {"<table><tr><td>Revenue</td><td>$5</td></tr><tr><td>Basic</td><td>$0.89</td></tr>"
       "<tr><td>Per diluted share</td><td>$</td><td>0.88</td></tr></table><p>net income</p>",
       5, std::nullopt, 0.88},
      {"<table><tr><td>Revenue</td><td>$5</td></tr><tr><td>Basic</td><td>$0.89</td></tr>"
       "<tr><td>Per diluted share</td><td>0.88</td></tr></table><p>net income</p>",
       5, std::nullopt, std::nullopt},
      // The net income sentence of a row ends with the row.
      {"<table><tr><td>Revenue $5</td></tr><tr><td>Net income was $2 million</td></tr>"
       "<tr><td>$0.24 diluted</td></tr></table>",
       5, 2e6, std::nullopt},
      // Text outside tables reads as before.
      {"<p>Revenue was</p><p>$6 million; net income was</p><p>$1 million.</p>", 6e6, 1e6,
       std::nullopt},
  };
  for (const TableCase& c : cases) {
    std::optional<EarningsRelease> release = parse_earnings_release(c.html);
    if (!c.revenue && !c.net_income && !c.diluted) {
      EXPECT_FALSE(release.has_value()) << c.html;
      continue;
    }
    ASSERT_TRUE(release.has_value()) << c.html;
    EXPECT_EQ(release->revenue, c.revenue) << c.html;
    EXPECT_EQ(release->net_income, c.net_income) << c.html;
    EXPECT_EQ(release->eps_diluted, c.diluted) << c.html;
  }
}

TEST(ParseEarningsRelease, AmountsThatAreNotTheFigure) {
  const AmountCase cases[] = {
      // Each gives way to the label's next occurrence.
      {"Revenue of up to $5 million is expected. Revenue was $4 million.", 4e6},
      {"Revenue of less than $1 million. Revenue: $2 million.", 2e6},
      {"Revenue of more than $1 million, revenue in excess of $2 million, revenue that exceeds "
       "$3 million, revenue of at least $4 million. Revenue was $5 million.",
       5e6},
      {"Revenue guidance is $3.10 billion to $3.15 billion. Revenue was $3.0 billion.", 3e9},
      {"Revenue guidance is $3.10 – $3.15 billion. Revenue was $3.0 billion.", 3e9},
      {"Revenue between $3 million and $4 million is expected. Revenue was $2 million.", 2e6},
      {"Revenue per share of common stock, par value $0.01 per share, rose. Revenue was $2.", 2},
      {"Revenue rose as the closing price reached $35.12. Revenue was $5 million.", 5e6},
      {"Revenue, at the last reported sale price of $9, rose. Revenue was $8.", 8},
      // Without a later occurrence with a figure: nothing.
      {"Revenue of $3.10 billion to $3.15 billion is our outlook.", std::nullopt},
      // A range or threshold after the first "$" does not count.
      {"Revenue was $3 million, up from $2 million.", 3e6},
  };
  for (const auto& c : cases) {
    std::optional<EarningsRelease> release = parse_earnings_release(
        c.text + " Net income of less than $1 million; $0.10 per diluted share.");
    ASSERT_TRUE(release.has_value()) << c.text;
    EXPECT_EQ(release->revenue, c.revenue) << c.text;
    EXPECT_EQ(release->net_income, std::nullopt) << c.text;
  }
  // Net income too, with the per-share figures of the sentence that gives it.
  auto release = parse_earnings_release(
      "Revenue $1. Net income of at least $2 million is expected. Net income was $5 million, "
      "or $0.25 per share.");
  ASSERT_TRUE(release.has_value());
  EXPECT_EQ(release->net_income, 5e6);
  EXPECT_EQ(release->eps_basic, 0.25);
}

TEST(ParseEarningsRelease, ChangeFromOneFigureToAnotherGivesTheLater) {
  struct Case {
    std::string text;
    std::optional<double> revenue, net_income;
  } cases[] = {
      {"Revenue was $20 million. Net loss narrowed from $7.79 million in 2023 to $4.90 million "
       "in 2024.",
       20e6, -4.9e6},
      {"Revenue grew from $10.1 million to $12.4 million. Net income rose from $1 to $2.", 12.4e6,
       2},
      // As before: "to $Y from $X", a "from" without a later "to $" in its
      // sentence, and a "to $" beyond the label's table row.
      {"Revenue increased to $12.4 million from $10.1 million. Net income was $3.", 12.4e6, 3},
      {"Revenue came from $5 million of sales. It rose to $6 million. Net income was $3.", 5e6, 3},
      {"<table><tr><td>Revenue</td><td>from $5 million</td></tr><tr><td>Backlog grew to $6 "
       "million</td></tr></table><p>Net income was $3.</p>",
       5e6, 3},
  };
  for (const Case& c : cases) {
    std::optional<EarningsRelease> release = parse_earnings_release(c.text);
    ASSERT_TRUE(release.has_value()) << c.text;
    EXPECT_EQ(release->revenue, c.revenue) << c.text;
    EXPECT_EQ(release->net_income, c.net_income) << c.text;
  }
}

TEST(ParseEarningsRelease, GateAndRequiredFigures) {
  EXPECT_FALSE(parse_earnings_release("revenue of $5 million and $6 million").has_value());
  EXPECT_FALSE(parse_earnings_release("net income of $5 million").has_value());
  // Only a basic figure: nothing.
  EXPECT_FALSE(
      parse_earnings_release("$0.50 per basic share" + std::string(150, ' ') + "revenue, per share")
          .has_value());

  auto release = parse_earnings_release("Revenue of $10 million; net income was not reported.");
  ASSERT_TRUE(release.has_value());
  EXPECT_EQ(release->revenue, 10e6);
  EXPECT_FALSE(release->net_income.has_value());
  EXPECT_FALSE(release->eps_basic.has_value());
  EXPECT_FALSE(release->eps_diluted.has_value());
  EXPECT_FALSE(release->guidance_revenue_low.has_value());
  EXPECT_FALSE(release->guidance_eps_high.has_value());
}

struct PeriodCase {
  std::string text;
  std::string date;
  std::string fiscal_period;
};

TEST(ParseEarningsRelease, PeriodEndAndFiscalPeriod) {
  const PeriodCase cases[] = {
      {"three months ended June 30, 2024", "June 30, 2024", ""},
      {"three months ended June&#xa0;30, 2024", "June 30, 2024", ""},
      {"for the quarter ended March 31, 2024 compared", "March 31, 2024", ""},
      {"three months ended June 30, 2024, revenue", "June 30, 2024", ""},
      // The month that occurs first wins, not the first in calendar order.
      {"quarter ended November 2, 2024 ... February 3, 2024", "November 2, 2024", ""},
      // A month whose 18 characters hold no digit is passed over.
      {"ended January and also March 3, 2023", "March 3, 2023", ""},
      {"ended January and then January 5, 2023 and May 1, 2023", "May 1, 2023", ""},
      // Without "ended" the whole text is searched.
      {"As of April 30, 2024", "April 30, 2024", ""},
      {"ended March 31 and nothing else", "March 31 and nothi", ""},
      {"fourth quarter and full year results", "", "fourth quarter"},
      {"fiscal fourth quarter", "", "fourth quarter"},
      {"full year and fiscal year", "", "full year"},
  };
  for (const auto& c : cases) {
    std::optional<EarningsRelease> release =
        parse_earnings_release(c.text + " Revenue was $7 million; net income");
    ASSERT_TRUE(release.has_value()) << c.text;
    EXPECT_EQ(release->period_end_date, c.date) << c.text;
    EXPECT_EQ(release->fiscal_period, c.fiscal_period) << c.text;
  }
}

TEST(ParseEarningsRelease, RealRelease) {
  auto release =
      parse_earnings_release(testing_support::ReadFixture("sec/8k-ex99-buckle-earnings.html"));
  ASSERT_TRUE(release.has_value());
  EXPECT_EQ(release->revenue, 293.6e6);
  // The first "net income" is the headline's, without an amount; the first
  // sentence gives "$44.2 million, or $0.89 per share ($0.88 per share on a
  // diluted basis)", which neither per-share label matches.
  EXPECT_EQ(release->net_income, 44.2e6);
  EXPECT_EQ(release->eps_basic, 0.89);
  EXPECT_EQ(release->eps_diluted, 0.88);
  EXPECT_EQ(release->period_end_date, "November 2, 2024");
  EXPECT_EQ(release->fiscal_period, "third quarter");
}

}  // namespace
}  // namespace sec::parsers
