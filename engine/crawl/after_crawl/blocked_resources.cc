// Resource hosts' robots.txt and the pages whose resources it blocks. Every
// host a rendered page loaded scripts, styles, data or fonts from is asked
// for its robots.txt (through the address guard: a page can name any host);
// a page whose resources Googlebot may not fetch gets a row naming them,
// and the first ten such pages are rendered again with and without those
// resources (render_again.h), so the checks can compare the two renders.
#include <algorithm>
#include <set>

#include "core/json.h"
#include "core/url_split.h"
#include "crawl/crawler/crawler.h"
#include "families.h"
#include "render_again.h"

namespace zelto::fetch {

namespace {

constexpr std::size_t kRenderedAgain = 10;
constexpr const char* kBeyondTen = "only the first 10 such pages are rendered again";

std::string host_name(const std::string& url) {
  try {
    UrlSplit p = url_split(url);
    std::string n =
        p.netloc.substr(p.netloc.rfind('@') == std::string::npos ? 0 : p.netloc.rfind('@') + 1);
    if (!n.empty() && n.front() == '[') return n.substr(1, n.find(']') - 1);
    return n.substr(0, n.find(':'));
  } catch (const std::exception&) {
    return "";
  }
}

bool digits(const std::string& t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void blocked_resources(Step& s, checks::Crawl& c) {
  if (!c.has_table("rendered") || !c.has_column("rendered", "ext_resources")) return;
  std::vector<std::pair<std::string, std::vector<std::string>>> pages;
  for (const sql::Row& row : s.db.query(
           // clang-format off
           "SELECT url, ext_resources FROM rendered WHERE state='rendered' AND ext_resources IS NOT NULL AND ext_resources != '[]'")) {
    // clang-format on
    std::vector<std::string> urls;
    try {
      for (const Json& item : loads(row[1].as_text())) {
        if (item.is_array() && !item.empty() && item[0].is_string()) urls.push_back(item[0]);
      }
    } catch (const std::exception&) {
      continue;
    }
    pages.emplace_back(row[0].as_text(), std::move(urls));
  }
  std::set<std::string> hosts;
  for (const auto& [page, urls] : pages)
    for (const std::string& u : urls) hosts.insert(origin_of(u));

  std::set<std::string> unreachable, not_asked;
  for (const std::string& h : hosts) {
    const std::string url = h + "/robots.txt";
    std::string why = s.guard.refuse(host_name(url));
    if (!why.empty()) {
      not_asked.insert(h);
      store(s.db, url, 0, "", RESOURCE_HOST, "text/plain", why);
      continue;
    }
    std::string status, text;
    rules_of_origin(s, h, &status, &text);
    store(s.db, url, digits(status) ? std::stoll(status) : 0, "", RESOURCE_HOST, "text/plain",
          text);
    if (text.starts_with("unavailable:")) unreachable.insert(h);
  }

  std::vector<std::pair<std::string, std::vector<std::string>>> blocked;
  for (const auto& [page, urls] : pages) {
    std::vector<std::string> b;
    for (const std::string& u : urls) {
      const std::string h = origin_of(u);
      if (not_asked.count(h)) continue;
      bool allowed = true;
      try {
        allowed = s.host_rules.at(h).allowed(u, "Googlebot");
      } catch (const std::exception&) {
      }
      if (!allowed) b.push_back(u);
    }
    if (!b.empty()) blocked.emplace_back(page, std::move(b));
  }
  // Pages beyond the tenth get their rows before any browser work.
  std::vector<RenderAgain> again;
  for (std::size_t i = 0; i < blocked.size(); ++i) {
    const auto& [page, b] = blocked[i];
    Json row = Json::object();
    row["blocked"] =
        Json(std::vector<std::string>(b.begin(), b.begin() + std::min(b.size(), kRenderedAgain)));
    std::set<std::string> down;
    for (const std::string& u : b)
      if (unreachable.count(origin_of(u))) down.insert(origin_of(u));
    row["unreachable"] = Json(std::vector<std::string>(down.begin(), down.end()));
    if (i < kRenderedAgain) {
      again.push_back({page, b, std::move(row)});
      continue;
    }
    row["error"] = kBeyondTen;
    store(s.db, page, 1, "", RENDERED_AGAIN, "application/json", dumps(row));
  }
  render_again(again);
  for (const RenderAgain& p : again)
    store(s.db, p.url, 1, "", RENDERED_AGAIN, "application/json", dumps(p.row));
}

}  // namespace zelto::fetch
