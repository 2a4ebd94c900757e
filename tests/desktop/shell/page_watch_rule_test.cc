// The page watch's rule at each probe tick: ask, wait, or end a web
// process that stopped answering, never one whose page has not answered
// since it loaded.
#include <gtest/gtest.h>

#include "window/page_watch_rule.h"

namespace zelto::app {
namespace {

constexpr std::int64_t kSecond = 1000000;

TEST(PageWatch, EndsOnlyAPageThatAnsweredAndThenStopped) {
  struct Case {
    std::int64_t asked_at, now;
    bool answered, ending;
    ProbeStep want;
    const char* why;
  } cases[] = {
      {0, 100 * kSecond, true, false, ProbeStep::Ask, "no probe waiting: ask"},
      {0, 100 * kSecond, false, false, ProbeStep::Ask, "a page still loading is asked too"},
      {10 * kSecond, 39 * kSecond, true, false, ProbeStep::Wait, "29 s: still within the limit"},
      {10 * kSecond, 40 * kSecond, true, false, ProbeStep::End, "30 s unanswered: ended"},
      {10 * kSecond, 400 * kSecond, false, false, ProbeStep::Wait,
       "never answered since it loaded: left as it is, never reloaded in a loop"},
      {10 * kSecond, 400 * kSecond, true, true, ProbeStep::Wait, "already being ended"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(probe_step(c.asked_at, c.now, c.answered, c.ending, 30), c.want) << c.why;
  }
}

// A page on a machine whose cores are all busy answers late without having
// stopped: the patience grows with the load per core, within eight times.
TEST(PageWatch, WaitsLongerOnALoadedMachine) {
  struct Case {
    double load;
    unsigned cores, want;
    const char* why;
  } cases[] = {
      {0.5, 16, 30, "a quiet machine: the base"},
      {16, 16, 30, "every core busy and none waiting: the base"},
      {64, 16, 120, "four times the cores: four times the base"},
      {120, 16, 225, "7.5 times the cores"},
      {1000, 16, 240, "never more than eight times the base"},
      {3, 0, 90, "no core count known: the load alone"},
  };
  for (const auto& c : cases) EXPECT_EQ(patience_seconds(30, c.load, c.cores), c.want) << c.why;
}

}  // namespace
}  // namespace zelto::app
