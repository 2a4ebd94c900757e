// The asynchronous client on a real loopback server: a request started from
// the previous one's done callback (or a redirect's next hop) must go out at
// once, not after the loop's longest wait.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

#include "core/http_async.h"
#include "fixture_server.h"

namespace zelto::http {
namespace {

using testkit::Answer;
using testkit::FixtureServer;

constexpr int kChainLength = 300;
constexpr double kStall = 0.150;  // seconds; a loopback answer takes well under a millisecond

struct Chain {
  const char* name;
  const char* path;      // what each request asks for
  bool next_turn;        // start the next request from a timer on the loop's next turn
  int hops_per_request;  // server requests per client request
};

const Chain kChains[] = {
    {"from the done callback", "/page", false, 1},
    {"on the loop's next turn", "/page", true, 1},
    {"through a redirect", "/moved", false, 2},
};

// Sends kChainLength requests one after the other, each started when the one
// before is done, and counts the requests that reached the server kStall or
// more after the one before them.
int stalled_requests(FixtureServer& server, const Chain& chain) {
  server.clear_requests();
  AsyncClient client;
  int sent = 0, failed = 0;
  std::function<void()> next = [&] {
    Request request;
    request.url = server.url(std::string(chain.path) + "?n=" + std::to_string(sent++));
    client.send(request, [&](AsyncResult r) {
      if (!r.response || r.response->status != 200) ++failed;
      if (sent == kChainLength) return;
      if (chain.next_turn)
        client.after(0, next);
      else
        next();
    });
  };
  next();
  client.run();
  EXPECT_EQ(failed, 0) << chain.name;
  auto seen = server.requests();
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kChainLength * chain.hops_per_request))
      << chain.name;
  int stalled = 0;
  for (std::size_t i = 1; i < seen.size(); ++i)
    if (seen[i].time - seen[i - 1].time >= kStall) ++stalled;
  return stalled;
}

TEST(AsyncClient, SequentialRequestsOnLoopbackNeverStall) {
  FixtureServer server;
  server.answer("/page", Answer::html("<p>a small page</p>"));
  server.answer("/moved", Answer::redirect("/page", 301));
  for (const Chain& chain : kChains) {
    // A busy machine may stall a request or two on its own; a fault in the
    // loop stalls dozens, on every try.
    int stalled = stalled_requests(server, chain);
    if (stalled > 0) stalled = stalled_requests(server, chain);
    EXPECT_EQ(stalled, 0) << "requests started " << chain.name;
  }
}

}  // namespace
}  // namespace zelto::http
