// Requests whose waits are bounded one by one, that a flag can stop in
// flight, and that go past any proxy the environment names.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "core/http.h"
#include "fixture_server.h"
#include "model_server.h"

namespace zelto::http {
namespace {

using namespace std::chrono_literals;

std::string kind_of_failure(const Request& r) {
  try {
    CurlClient().send(r);
    return "";
  } catch (const RequestError& e) {
    return e.kind();
  }
}

TEST(WatchedRequest, EachWaitIsBoundedNotTheWholeCall) {
  testkit::FixtureServer server;
  testkit::Answer drip = testkit::Answer::html(std::string(50, 'x'));
  drip.drip_bytes = 10;
  drip.drip_pause = 0.1;  // five pieces over 0.4 s, never 0.3 s of silence
  server.answer("/drip", drip);
  Request r;
  r.url = server.url("/drip");
  r.idle_timeout = 0.3;
  r.timeout = 0.1;  // ignored: each wait is bounded instead
  EXPECT_EQ(CurlClient().send(r).body.size(), 50u);

  testkit::ModelServer silent(
      [](const testkit::ModelCall&) { return testkit::ModelReply::held(); });
  r.url = silent.origin() + "/";
  r.idle_timeout = 0.2;
  EXPECT_EQ(kind_of_failure(r), "ReadTimeout");
}

TEST(WatchedRequest, StopEndsTheCallInFlight) {
  testkit::ModelServer silent(
      [](const testkit::ModelCall&) { return testkit::ModelReply::held(); });
  std::atomic<bool> stop{false};
  Request r;
  r.method = "POST";
  r.url = silent.origin() + "/api/chat";
  r.body = "{}";
  r.stop = &stop;
  r.idle_timeout = 60;
  std::thread stopper([&] {
    ASSERT_TRUE(silent.wait_calls(1, 5s));
    stop = true;
  });
  EXPECT_EQ(kind_of_failure(r), "Stopped");
  stopper.join();
  EXPECT_TRUE(silent.wait_closed(1s));
  EXPECT_EQ(kind_of_failure(r), "Stopped");  // asked after the stop: never sent
  EXPECT_EQ(silent.calls().size(), 1u);
}

TEST(WatchedRequest, NoProxyGoesDirect) {
  testkit::FixtureServer server;
  server.answer("/x", testkit::Answer::html("ok"));
  const char* old = std::getenv("http_proxy");
  ::setenv("http_proxy", "http://127.0.0.1:9", 1);  // nothing listens there
  Request r;
  r.url = server.url("/x");
  r.timeout = 5;
  EXPECT_EQ(kind_of_failure(r), "ConnectError");  // through the proxy
  r.no_proxy = true;
  EXPECT_EQ(CurlClient().send(r).body, "ok");
  if (old)
    ::setenv("http_proxy", old, 1);
  else
    ::unsetenv("http_proxy");
}

}  // namespace
}  // namespace zelto::http
