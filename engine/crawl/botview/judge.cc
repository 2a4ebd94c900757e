// Which pages the bot view asks for, how many visible words an answer has,
// and the label of a status code.
#include <algorithm>
#include <map>

#include "botview.h"
#include "core/regex.h"
#include "core/robots_directives.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"

namespace zelto::botview {

std::pair<std::vector<std::pair<std::string, std::int64_t>>, std::vector<std::string>> sample_pages(
    sql::Db& db, const std::optional<std::string>& start, std::size_t n) {
  std::vector<std::string> all;
  std::vector<std::string> candidates;
  for (const auto& r : db.query(
           // clang-format off
           "SELECT url, robots, canonical FROM responses WHERE status=200 AND content_type LIKE 'text/html%'")) {
    // clang-format on
    std::string url = r[0].as_text();
    std::string robots = r[1].is_null() ? "" : r[1].as_text();
    std::string canonical = r[2].is_null() ? "" : r[2].as_text();
    all.push_back(url);
    if (robots_noindex(robots)) continue;
    if (!canonical.empty() && canonical != url) continue;
    candidates.push_back(url);
  }
  std::map<std::string, std::int64_t> inlinks;
  if (!candidates.empty()) {
    for (const auto& r : db.query("SELECT dst, count(*) FROM links WHERE rel='' GROUP BY dst")) {
      inlinks[r[0].as_text()] = r[1].as_int();
    }
  }
  auto count = [&](const std::string& u) { return inlinks.count(u) ? inlinks.at(u) : 0; };
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const std::string& a, const std::string& b) { return count(a) > count(b); });
  std::vector<std::string> order;
  if (start && std::find(all.begin(), all.end(), *start) != all.end()) {
    order.push_back(*start);
    for (const auto& c : candidates) {
      if (c != *start) order.push_back(c);
    }
  } else {
    order = candidates;
  }
  if (order.size() > n) order.resize(n);
  std::vector<std::pair<std::string, std::int64_t>> sample;
  for (const auto& u : order) sample.emplace_back(u, count(u));
  return {sample, all};
}

std::int64_t words(std::string_view body, std::string_view content_type) {
  static const Regex WORD("\\w+");
  try {
    std::string encoding = crawl::html_encoding(body, content_type);
    crawl::Doc d = crawl::parse_html(body, encoding);
    // The text left once every SKIP element is gone with what is inside it;
    // the text after such an element stays, joined to the text before it.
    static const std::vector<std::string_view> skip(SKIP.begin(), SKIP.end());
    std::string text;
    d.root().each_text(skip, [&](std::string_view t) { text += t; });
    return static_cast<std::int64_t>(WORD.finditer(text).size());
  } catch (const std::exception&) {
    return 0;
  }
}

std::string label_of(int code) {
  if (code == 200) return "Full page";
  if (code == 401 || code == 403) return "Refused";
  if (code == 0) return "No response";
  if (code == 202 || code == 429) return "Stopped at a bot check";
  if (code >= 300 && code < 400) return "Redirected";
  return "Error page";
}

}  // namespace zelto::botview
