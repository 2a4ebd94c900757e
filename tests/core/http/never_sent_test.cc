// An address no request can hold, asked of a real loopback server through
// both clients: refused before a byte goes out, with a sentence of its own
// and the kind of an address the client cannot use; an address just short
// of the bound is still sent.
#include <gtest/gtest.h>

#include <string>

#include "core/http.h"
#include "core/http_async.h"
#include "core/http_head.h"
#include "fixture_server.h"

namespace zelto::http {
namespace {

using testkit::Answer;
using testkit::FixtureServer;

// What one request to url gets through each client: "200", or the failure's
// kind, with never_sent, and its words.
struct Outcome {
  std::string got;
  bool never_sent = false;
  std::string said;
};

Outcome blocking(const std::string& url) {
  try {
    return {std::to_string(CurlClient().get(url).status)};
  } catch (const RequestError& e) {
    return {e.kind(), never_sent(e), e.what()};
  }
}

Outcome asynchronous(const std::string& url) {
  AsyncClient client;
  Outcome out;
  Request request;
  request.url = url;
  client.send(request, [&](AsyncResult r) {
    if (r.response) {
      out.got = std::to_string(r.response->status);
      return;
    }
    try {
      std::rethrow_exception(r.error);
    } catch (const RequestError& e) {
      out = {e.kind(), never_sent(e), e.what()};
    }
  });
  client.run();
  return out;
}

TEST(NeverSent, AnAddressPastWhatARequestHoldsIsNeverAsked) {
  struct Case {
    const char* what;
    std::size_t query;  // bytes of the query
    bool sent;
  };
  const Case cases[] = {
      // The fixture server answers 414 to so long a request line: it was asked.
      {"just short of the bound", MAX_REQUEST_HEAD - 64 * 1024, true},
      {"past it", MAX_REQUEST_HEAD + 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureServer server;
    server.answer("/long", Answer::html("<p>asked</p>"));
    const std::string url = server.url("/long?q=" + std::string(c.query, 'a'));
    for (const Outcome& o : {blocking(url), asynchronous(url)}) {
      EXPECT_EQ(o.never_sent, !c.sent) << o.got << " " << o.said.substr(0, 200);
      if (c.sent) {
        EXPECT_EQ(o.got, "414");
        continue;
      }
      EXPECT_EQ(o.got, "InvalidURL");
      EXPECT_EQ(o.said.rfind("The address " + url.substr(0, 120) + "\u2026 is ", 0), 0u) << o.said;
      EXPECT_NE(o.said.find("so it was never requested"), std::string::npos) << o.said;
      EXPECT_LT(o.said.size(), 400u);
    }
    if (!c.sent) {
      EXPECT_TRUE(server.requests().empty());
    }
  }
}

}  // namespace
}  // namespace zelto::http
