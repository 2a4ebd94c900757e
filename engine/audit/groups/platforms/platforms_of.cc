// The platforms of a crawl: recorded while it ran, joined with a fresh
// detection on its home page.
#include <algorithm>

#include "core/text.h"
#include "crawl/platforms/platforms.h"
#include "platforms.h"

namespace zelto::checks::platforms_group {

namespace {

constexpr std::size_t kBodyBytes = 2'000'000;
constexpr std::size_t kShortest = 3;

std::string home_of(Crawl& c) {
  std::string home = c.start();
  if (home.empty()) return home;
  try {
    auto chain = c.chain(home);
    if (!chain.empty()) home = chain.back();
  } catch (const std::exception&) {
    // An unreadable chain leaves the start URL as the home page.
  }
  return home;
}

std::vector<std::string> pages_to_examine(Crawl& c, const std::string& home) {
  const auto& html = c.html();
  if (html.count(home)) return {home};
  std::vector<std::string> all(html.begin(), html.end());
  std::stable_sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
    const std::size_t la = code_points(a), lb = code_points(b);
    return la != lb ? la < lb : a < b;
  });
  if (all.size() > kShortest) all.resize(kShortest);
  return all;
}

// The keys of the "platforms" setting; one ill-shaped element empties the
// whole set.
std::set<std::string> recorded(Crawl& c) {
  std::set<std::string> keys;
  try {
    Json list = loads(c.setting("platforms", "[]"));
    if (!list.is_array()) return {};
    for (const Json& r : list) {
      if (!r.is_object() || !r.contains("key")) return {};
      const Json& key = r["key"];
      if (key.is_array() || key.is_object()) return {};
      keys.insert(key.is_string() ? key.get<std::string>() : dumps(key));
    }
  } catch (const Error&) {
    return {};
  }
  return keys;
}

std::string robots_text(Crawl& c) {
  std::string text = c.setting("robots_txt");
  return text.starts_with("unavailable:") ? std::string() : text;
}

}  // namespace

std::set<std::string> platforms_of(Crawl& c) {
  const std::string home = home_of(c);
  const auto pages = pages_to_examine(c, home);
  std::set<std::string> keys = recorded(c);
  const std::string robots = robots_text(c);
  for (const auto& page : pages) {
    auto body = c.raw(page);
    if (!body) continue;
    std::string text = repair_utf8(std::string_view(*body).substr(0, kBodyBytes));
    auto hits = zelto::platforms::detect(c.headers(page), text, robots, page);
    if (hits.empty()) continue;
    for (const auto& hit : hits) keys.insert(hit.key);
    return keys;
  }
  return keys;
}

}  // namespace zelto::checks::platforms_group
