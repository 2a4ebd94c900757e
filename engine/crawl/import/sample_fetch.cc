// The live sample fetcher: each address asked once, one after another at a
// polite pace, each answer reduced to its status, title, canonical, robots
// directives, links and redirect target. Bodies are capped and never kept.
#include <chrono>
#include <thread>

#include "core/clock.h"
#include "core/http.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "import.h"

namespace zelto::import {

namespace {

constexpr double kWaitSeconds = 25;

// Has the keys of an answered sample, less redirect_to and with error added; status 0 marks a
// request that ended in an exception.
Json failed(const std::string& kind) {
  return {{"status", 0},     {"error", kind}, {"title", ""},
          {"canonical", ""}, {"robots", ""},  {"links", Json::array()}};
}

Json answered(const std::string& url, const http::Response& r) {
  std::string raw = r.headers.get("content-type").value_or("");
  // Parameters are cut off before the comparison, so "Text/HTML; charset=utf-8" becomes
  // "text/html"; the uncut value still goes to extract as its last argument.
  std::string ctype = lower(trim(raw.substr(0, raw.find(';'))));
  bool page = ctype.starts_with("text/html");
  crawl::PageRecord rec = crawl::extract(url, page ? std::string_view(r.body) : "", ctype, raw);
  Json links = Json::array();
  for (const auto& link : rec.links) links.push_back(Json::array({link.target, link.rel}));
  return {{"status", r.status},
          {"title", rec.title},
          {"canonical", rec.canonical},
          {"robots", rec.robots},
          {"links", links},
          {"redirect_to", r.headers.get("location").value_or("")}};
}

}  // namespace

Json fetch_sample(const std::vector<std::string>& urls, double rps) {
  // A rate of zero or less falls back to the cap, which also keeps the division for the pause
  // below from meeting a zero.
  double pace = rps > 0 ? std::min(rps, kMaxSampleRps) : kMaxSampleRps;
  http::ClientOptions options;
  options.timeout = kWaitSeconds;
  // With redirects off here and on the request, a 301 is reported with its own status and
  // Location, not those of its target.
  options.max_redirects = 0;
  options.user_agent = crawl::user_agent_text();
  http::CurlClient client(options);
  Json result = Json::object();
  for (const std::string& u : urls) {
    double started = now();
    try {
      http::Request request;
      request.url = u;
      request.headers.set("User-Agent", crawl::user_agent_text());
      request.headers.set("Accept", std::string(crawl::ACCEPT_HTML));
      request.follow_redirects = false;
      request.timeout = 3 * kWaitSeconds;
      request.idle_timeout = kWaitSeconds;
      request.max_body = kMaxSampleBody;
      request.truncate_body = true;
      result[u] = answered(u, client.send(request));
    } catch (const http::RequestError& e) {
      result[u] = failed(e.kind());
    } catch (const Error&) {
      result[u] = failed("other");
    }
    // The time already spent counts towards the interval: at 2 requests per second, one that took
    // 0.3 s leaves 0.2 s to sleep, and one that took over 0.5 s leaves none.
    double pause = 1.0 / pace - (now() - started);
    if (pause > 0) std::this_thread::sleep_for(std::chrono::duration<double>(pause));
  }
  client.close();
  return result;
}

}  // namespace zelto::import
