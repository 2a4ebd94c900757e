// The kept cookie jar is bounded as a browser's is: a site that sets a new
// cookie on every page has the oldest dropped past 50 of its domain, through
// both clients on a real loopback server, while a kept cookie set again
// takes no new place.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "core/http.h"
#include "core/http_async.h"
#include "fixture_server.h"

namespace zelto::http {
namespace {

using testkit::Answer;
using testkit::FixtureServer;

constexpr int kPages = 60;  // past the 50 cookies a domain keeps

// The cookie names a Cookie header carries.
std::set<std::string> names_in(const std::string& header) {
  std::set<std::string> out;
  std::stringstream in(header);
  std::string item;
  while (std::getline(in, item, ';')) {
    const std::size_t start = item.find_first_not_of(' ');
    if (start != std::string::npos) out.insert(item.substr(start, item.find('=') - start));
  }
  return out;
}

using Get = std::function<void(const ClientOptions&, const std::vector<std::string>&)>;

void blocking(const ClientOptions& options, const std::vector<std::string>& urls) {
  CurlClient client(options);
  for (const auto& url : urls) client.get(url);
}

void asynchronous(const ClientOptions& options, const std::vector<std::string>& urls) {
  AsyncClient client(options);
  for (const auto& url : urls) {
    client.send(Request{.url = url}, [](AsyncResult) {});
    client.run();  // one after the other, so the cookies are set in order
  }
}

TEST(CookieJar, TheOldestCookiesOfADomainGoPastItsBound) {
  const std::pair<const char*, Get> clients[] = {{"blocking", blocking},
                                                 {"asynchronous", asynchronous}};
  for (const auto& [what, get] : clients) {
    SCOPED_TRACE(what);
    FixtureServer server;
    std::vector<std::string> urls;
    for (int n = 0; n < kPages; ++n) {
      const std::string path = "/set/" + std::to_string(n);
      server.answer(path, Answer::html("ok").header(
                              "Set-Cookie", "c" + std::to_string(n) + "=v; Path=/; Max-Age=600"));
      urls.push_back(server.url(path));
    }
    // A kept cookie set again takes no new place: nothing more is dropped.
    server.answer("/again", Answer::html("ok").header("Set-Cookie", "c30=w; Path=/; Max-Age=600"));
    server.answer("/show", Answer::html("ok"));
    urls.push_back(server.url("/again"));
    urls.push_back(server.url("/show"));
    ClientOptions options;
    options.cookies.keep = true;
    get(options, urls);

    std::set<std::string> want;
    for (int n = kPages - 50; n < kPages; ++n) want.insert("c" + std::to_string(n));
    EXPECT_EQ(names_in(server.requests_to("/show").back().header("Cookie")), want)
        << "the 50 newest cookies; the oldest went first";
  }
}

}  // namespace
}  // namespace zelto::http
