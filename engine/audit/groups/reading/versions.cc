// Outdated versions: the pages the page pass noted as dated or versioned
// that have a newer sibling (same title but for the year or version mark)
// become the candidates put to the reader, each shown its newest sibling.
#include <algorithm>
#include <map>

#include "core/text.h"
#include "pick.h"

namespace zelto::checks::reading {

namespace {

using Sibling = std::pair<long long, std::string>;  // number, URL

std::string title_of(Crawl& c, const std::string& u) {
  return c.page_texts(u).title;
}

bool links_to_any(const Doc& d, const std::string& u, const std::vector<Sibling>& newer) {
  Node root = d.root();
  if (!root) return false;
  for (const Node& a : root.xpath("//a[@href]")) {
    const std::string href = strip(a.get("href"));
    if (href.empty()) continue;
    const std::string t = normalize(href, u);
    for (const auto& [n, url] : newer)
      if (t == url) return true;
  }
  return false;
}

}  // namespace

void version_candidates(State& s) {
  Crawl& c = *s.c;
  auto& best = s.best["TE-016B"];
  best.clear();
  s.found["TE-016B"] = 0;
  if (s.versioned.empty() || s.who.empty()) return;  // nothing noted, or no reader to ask
  std::map<std::string, std::vector<Sibling>> groups;
  std::map<std::string, std::pair<std::string, long long>> keys;
  for (const auto& u : c.indexable()) {  // a sorted set
    if (auto k = version_key(title_of(c, u))) {
      groups[k->first].emplace_back(k->second, u);
      keys[u] = *k;
    }
  }
  std::vector<std::pair<std::string, std::vector<Sibling>>> noted;
  for (const auto& u : s.versioned) {
    auto k = keys.find(u);
    if (k == keys.end()) continue;
    std::vector<Sibling> newer;
    for (const auto& sib : groups[k->second.first])
      if (sib.first > k->second.second) newer.push_back(sib);
    if (newer.empty()) continue;
    std::sort(newer.begin(), newer.end());
    noted.emplace_back(u, std::move(newer));
  }
  s.found["TE-016B"] = noted.size();
  std::sort(noted.begin(), noted.end(), [&](const auto& a, const auto& b) {
    return rank_of(c, a.first) < rank_of(c, b.first);
  });
  for (const auto& [u, newer] : noted) {
    if (best.size() == CANDIDATES) break;
    auto d = c.doc(u);
    if (!d) continue;
    Picked p = p_versions(c, u, *d);
    if (!p) continue;
    const std::string& top = newer.back().second;
    const std::string excerpt = clip(
        "NEWER PAGE: " + top + " (title: " + title_of(c, top) +
        ")\nTHIS PAGE LINKS TO A NEWER VERSION: " + (links_to_any(*d, u, newer) ? "yes" : "no") +
        "\n" + p->second);
    best.push_back(Candidate{c.inlinks_of(u), u, {p->first, excerpt}});
  }
}

}  // namespace zelto::checks::reading
