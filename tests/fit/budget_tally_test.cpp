// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit/evaluator.h"

namespace boomforge {
namespace {

// One step of a fit as the tally sees it: candidates spent, or more still to come.
struct Step {
  enum Kind { kAdd, kExpect } kind;
  long long count;
};

// The progress bar's share: it never goes back, and where the fit grants more than its budget, the
// rest of the bar stands for the rest of the work instead of standing full while the work goes on.
TEST(BudgetTally, ReportsTheShareSpentNeverGoingBackAndMakesRoomWhereTheWorkOutrunsTheBudget) {
  struct Case {
    std::string name;
    long long budget, tail;
    std::vector<Step> steps;
    std::vector<double> reported;  // after each Add
  };
  const std::vector<Case> cases = {
      {"within the budget", 1000, 0, {{Step::kAdd, 500}, {Step::kAdd, 500}}, {0.5, 1.0}},
      {"more granted at half way, the tail kept after it",
       1000,
       100,
       {{Step::kAdd, 500}, {Step::kExpect, 1000}, {Step::kAdd, 550}, {Step::kAdd, 550}},
       {0.5, 0.75, 1.0}},
      {"work expected within the total changes nothing",
       1000,
       100,
       {{Step::kAdd, 200}, {Step::kExpect, 300}, {Step::kAdd, 300}},
       {0.2, 0.5}},
      {"more granted twice",
       1000,
       0,
       {{Step::kAdd, 800}, {Step::kExpect, 400}, {Step::kAdd, 200}, {Step::kExpect, 600}, {Step::kAdd, 300}},
       {0.8, 0.9, 0.95}},
      {"a full bar stays full", 1000, 0, {{Step::kAdd, 1200}, {Step::kExpect, 500}, {Step::kAdd, 100}}, {1.0, 1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> reports;
    BudgetTally tally(c.budget, [&](double done) { reports.push_back(done); }, c.tail);
    for (const Step& step : c.steps) {
      if (step.kind == Step::kAdd) {
        tally.Add(step.count);
      } else {
        tally.Expect(step.count);
      }
    }
    ASSERT_EQ(reports.size(), c.reported.size());
    for (size_t i = 0; i < reports.size(); ++i) EXPECT_NEAR(reports[i], c.reported[i], 1e-9) << "report " << i;
  }
}

}  // namespace
}  // namespace boomforge
