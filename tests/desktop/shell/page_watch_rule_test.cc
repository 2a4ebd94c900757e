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
    const ProbeWait wait{c.asked_at, c.now, 0, c.answered, c.ending};
    EXPECT_EQ(probe_step(wait, 30, 30), c.want) << c.why;
  }
}

// A page whose process waits for a core answers late without having
// stopped: only the time it ran or slept counts against it, so a page held
// back by a busy machine is kept, while one that loops or hangs is still
// ended on a busy machine too.
TEST(PageWatch, ChargesAPageOnlyTheTimeItHadACore) {
  struct Case {
    std::int64_t waited, held_back;
    unsigned patience;
    ProbeStep want;
    const char* why;
  } cases[] = {
      {60 * kSecond, 53 * kSecond, 57, ProbeStep::Wait,
       "60 s unanswered, 53 of them waiting for a core (measured beside busy loops): kept"},
      {240 * kSecond, 225 * kSecond, 120, ProbeStep::Wait,
       "four minutes on an eighth of a core: 15 s of its own, kept"},
      {240 * kSecond, 205 * kSecond, 120, ProbeStep::End,
       "35 s of its own and past the load's patience: a page that loops is ended"},
      {31 * kSecond, 0, 30, ProbeStep::End, "a hung page asleep on a quiet machine: 30 s"},
      {100 * kSecond, 0, 90, ProbeStep::End, "a hung page asleep on a loaded machine: the load's"},
      {89 * kSecond, 0, 90, ProbeStep::Wait, "within the load's patience, whatever its own time"},
      {50 * kSecond, 80 * kSecond, 30, ProbeStep::Wait,
       "a held-back time past the wait (read a tick late) leaves no own time"},
      {50 * kSecond, -5 * kSecond, 30, ProbeStep::End, "a held-back time below 0 counts as none"},
  };
  for (const auto& c : cases) {
    const ProbeWait wait{10 * kSecond, 10 * kSecond + c.waited, c.held_back, true, false};
    EXPECT_EQ(probe_step(wait, c.patience, 30), c.want) << c.why;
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
