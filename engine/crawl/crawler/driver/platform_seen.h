// Recognising the crawled site's platform while the crawl runs: robots.txt
// at the start, then the headers of every same-site answer and the text of
// the first five 200 HTML pages go to the platforms module; each platform
// is announced once ("    platform: <name> (read from …)"), kept in the
// crawl setting "platforms" for resumes and the platform checks, and named
// with advice in an access diagnosis.
//
// All of it runs on the crawl's event-loop thread.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/http.h"
#include "core/json.h"
#include "crawl/platforms/platforms.h"

namespace zelto::crawl {

class Store;
struct Fetched;

struct PlatformRecord {
  std::set<std::string> keys;
  Json found = Json::array();  // {"key","name","markers"} in order of first recognition
  int html = 0;                // pages whose text went to recognition
  std::string robots;          // at most kRobotsChars characters
  std::function<void(const platforms::Hits&)> on_found = [](const platforms::Hits&) {};
};

inline constexpr int kPlatformPages = 5;
inline constexpr std::size_t kPlatformBodyBytes = 2'000'000;
inline constexpr std::size_t kRobotsChars = 200'000;

PlatformRecord& platform_record();
// The site runs on Shopify (set by recognition or by Shopify's own headers).
bool& shopify_seen();

// Platform key -> advice for a site whose edge refuses unknown crawlers.
extern const std::vector<std::pair<std::string_view, std::string_view>> PLATFORM_ACCESS;

void platform_seen(const platforms::Pairs& headers, const std::string& url,
                   std::string_view body = {});
void platform_answer(const Fetched& r, const std::string& url);
Json& platform_advice(Json& d);
bool is_shopify(const platforms::Pairs& h);
bool is_shopify(const http::Headers& h);

// Every answer of the crawl's fetcher: Shopify's own headers set SHOPIFY,
// and an answer of the crawled site goes to platform_answer.
void answer_heard(const Fetched& r, const std::string& url);

// Crawl start: resets PLATFORM and shopify_seen (a resume takes the platforms
// the run folder's setting lists and reads no more page text) and installs
// the handler that stores, commits and announces new platforms.
void platform_start(Store& st, bool resume);
// After robots.txt was stored: recognition from its text alone.
void platform_robots(const std::string& robots_txt, const std::string& start_url);

}  // namespace zelto::crawl
