// The event loop under the fetchers: how it waits while requests are open.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "core/http_async.h"
#include "fixture_server.h"

namespace zelto::http {
namespace {

using testkit::Answer;
using testkit::FixtureServer;

// A timer weeks away (a long hold, say) must not turn the wait for an open
// request into a loop that never sleeps.
TEST(AsyncLoop, AFarTimerStillLetsTheLoopWaitForAnswers) {
  FixtureServer server;
  Answer slow = Answer::html("<p>ok</p>");
  slow.delay = 0.6;
  server.answer("/slow", slow);
  int clock_reads = 0;
  Timing timing{[&] {
                  ++clock_reads;
                  return monotonic();
                },
                [](double s) {
                  if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
                }};
  AsyncClient client({}, timing);
  bool fired = false;
  client.after(1e8, [&] { fired = true; });
  std::optional<Response> got;
  Request request;
  request.url = server.url("/slow");
  client.send(request, [&](AsyncResult r) { got = r.response; });
  client.run_until([&] { return got.has_value(); });
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 200);
  EXPECT_FALSE(fired);
  // About three polls of 200 ms, a few clock reads each.
  EXPECT_LT(clock_reads, 100);
}

}  // namespace
}  // namespace zelto::http
