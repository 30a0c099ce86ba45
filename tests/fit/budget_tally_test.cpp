// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit/evaluator.h"

namespace boomforge {
namespace {

// One step of a fit as the tally sees it: candidates spent, more still to come for the stage running
// or for the stages after it; or as a plan of three stages tells it: a stage granted, or begun (with
// the rest of the stage after count).
struct Step {
  enum Kind { kAdd, kExpect, kAhead, kGrant, kBegin } kind;
  long long count;
  size_t stage = 0;
  long long rest = 0;
};

// The progress bar's share: it never goes back, and where the fit grants more than its budget, the
// rest of the bar stands for the rest of the work instead of standing full while the work goes on. A
// stage to come counts from when it is granted; one that is dropped or ends early gives its rest back.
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
      {"a stage that ends early leaves its rest to the next, which is granted less",
       1000,
       100,
       {{Step::kAdd, 500}, {Step::kExpect, 1000}, {Step::kAdd, 200}, {Step::kExpect, 100}, {Step::kAdd, 300}},
       {0.5, 0.5 + 0.5 * 200 / 1100, 1.0}},
      {"stages ahead count until they are dropped",
       1000,
       100,
       {{Step::kAdd, 600}, {Step::kAhead, 800}, {Step::kAdd, 300}, {Step::kAhead, 0}, {Step::kAdd, 100}},
       {0.6, 0.6 + 0.4 * 300 / 900, 1.0}},
      {"a stage granted ahead makes room before it begins",
       1000,
       0,
       {{Step::kGrant, 300, 1},
        {Step::kBegin, 400, 0},
        {Step::kAdd, 400},
        {Step::kGrant, 700, 2},
        {Step::kBegin, 300, 1},
        {Step::kAdd, 300},
        {Step::kBegin, 700, 2},
        {Step::kAdd, 700}},
       {0.4, 0.4 + 0.6 * 300 / 1000, 1.0}},
      {"a stage of two parts counts the second while the first runs",
       1000,
       0,
       {{Step::kAdd, 500}, {Step::kBegin, 400, 1, 400}, {Step::kAdd, 400}, {Step::kBegin, 400, 1}, {Step::kAdd, 400}},
       {0.5, 0.5 + 0.5 * 400 / 800, 1.0}},
      {"a stage granted and then dropped gives the rest of the bar back",
       1000,
       0,
       {{Step::kBegin, 700, 0},
        {Step::kAdd, 600},
        {Step::kGrant, 900, 2},
        {Step::kAdd, 200},
        {Step::kGrant, 0, 2},
        {Step::kAdd, 200}},
       {0.6, 0.6 + 0.4 * 200 / 1000, 1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> reports;
    BudgetTally tally(c.budget, [&](double done) { reports.push_back(done); }, c.tail);
    StagePlan plan(tally, 3);
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::kAdd: tally.Add(step.count); break;
        case Step::kExpect: tally.Expect(step.count); break;
        case Step::kAhead: tally.Ahead(step.count); break;
        case Step::kGrant: plan.Grant(step.stage, step.count); break;
        case Step::kBegin: EXPECT_EQ(plan.Begin(step.stage, step.count, step.rest), step.count); break;
      }
    }
    ASSERT_EQ(reports.size(), c.reported.size());
    for (size_t i = 0; i < reports.size(); ++i) EXPECT_NEAR(reports[i], c.reported[i], 1e-9) << "report " << i;
  }
}

}  // namespace
}  // namespace boomforge
