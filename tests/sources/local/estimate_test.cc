// The cost estimate and its rounding, as worked examples.
#include <gtest/gtest.h>

#include "sources/local/local.h"

namespace zelto::local {
namespace {

// Feeds tables of inputs to estimate and rounded and compares the results with figures worked out
// by hand. The first table checks every field of the estimate as well as its sentence, and the
// second checks the rounding step alone.
TEST(LocalEstimate, WorkedExamples) {
  // The queue column is what is asked for, priced is what is charged. Only the exact kind "grid"
  // multiplies by searches: "Grid" with 3 searches stays at 49 calls and takes the listings price.
  // The unknown queue "express" falls back to standard, as live does for listings.
  const struct {
    const char* kind;
    long long n, searches;
    const char* queue;
    double cap;
    long long calls;
    double unit;
    const char* priced;
    double total, rounded;
    const char* said;
  } rows[] = {
      {"grid", 49, 3, "standard", 2, 147, 0.0006, "standard", 0.0882, 0.5,
       "147 calls at $0.0006 (standard queue): $0.09, never more than your cap of $2.00"},
      {"listings", 3, 1, "live", 2, 3, 0.0015, "standard", 0.0045, 0.5,
       "3 calls at $0.0015 (standard queue): $0.00, never more than your cap of $2.00"},
      {"grid", 81, 20, "priority", 5, 1620, 0.0012, "priority", 1.944, 2.0,
       "1,620 calls at $0.0012 (priority queue): $1.94, never more than your cap of $5.00"},
      {"grid", 10000, 1, "live", 50, 10000, 0.002, "live", 20.0, 20.0,
       "10,000 calls at $0.002 (live queue): $20.00, never more than your cap of $50.00"},
      {"grid", 49, 170, "standard", 10.5, 8330, 0.0006, "standard", 4.998, 5.0,
       "8,330 calls at $0.0006 (standard queue): $5.00, never more than your cap of $10.50"},
      {"grid", 49, 1, "express", 2, 49, 0.0006, "standard", 0.0294, 0.5,
       "49 calls at $0.0006 (standard queue): $0.03, never more than your cap of $2.00"},
      {"listings", 0, 1, "standard", 2, 0, 0.0015, "standard", 0.0, 0.5,
       "0 calls at $0.0015 (standard queue): $0.00, never more than your cap of $2.00"},
      {"Grid", 49, 3, "standard", 2, 49, 0.0015, "standard", 0.0735, 0.5,
       "49 calls at $0.0015 (standard queue): $0.07, never more than your cap of $2.00"},
  };
  for (const auto& r : rows) {
    Json e = estimate(r.kind, r.n, r.searches, r.queue, r.cap);
    EXPECT_EQ(e["kind"], r.kind);
    EXPECT_EQ(e["calls"], r.calls) << r.said;
    EXPECT_EQ(e["unit"], r.unit) << r.said;
    EXPECT_EQ(e["queue"], r.priced) << r.said;
    // Amounts are compared exactly, not within a tolerance, so estimate must return the same
    // double as the literal in the row.
    EXPECT_EQ(e["total"], r.total) << r.said;
    EXPECT_EQ(e["rounded"], r.rounded) << r.said;
    EXPECT_EQ(e["cap"], r.cap);
    EXPECT_EQ(e["read"], "November 21, 2026");
    EXPECT_EQ(e["said"], r.said);
  }
}

TEST(LocalEstimate, Rounded) {
  // The floor is 0.5. Up to 5 the amount goes up to the next half, so 0.51 gives 1.0; above 5 it
  // goes up to the next whole, so 5.01 gives 6.0. An excess as tiny as 0.0000001 does not cause a
  // step up.
  const std::pair<double, double> rows[] = {{0, 0.5},         {0.0001, 0.5}, {0.5, 0.5},
                                            {0.5000001, 0.5}, {0.51, 1.0},   {4.99, 5.0},
                                            {5, 5.0},         {5.01, 6.0},   {0.1 + 0.2, 0.5}};
  for (const auto& [total, want] : rows) EXPECT_EQ(rounded(total), want) << total;
}

}  // namespace
}  // namespace zelto::local
