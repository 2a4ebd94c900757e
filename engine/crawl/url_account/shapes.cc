// URL shapes: the pages where the URLs of one kind were found, folded into
// path shapes such as /blog/{n}/* so a few lines say where thousands came
// from. A segment stays literal only where enough pages share it.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "acct.h"
#include "classify.h"
#include "core/name_hash.h"
#include "core/url_split.h"

namespace zelto::acct {

namespace {

const std::map<std::string, std::string>& named() {
  static const std::map<std::string, std::string> table = {{"sitemap", "XML Sitemaps"},
                                                           {"", "start URL"},
                                                           {"section", "chosen folders"},
                                                           {"watch", "URL list"}};
  return table;
}

std::vector<std::string> segments(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The path segments of a source address and whether it has a query.
struct Page {
  std::vector<std::string> segs;
  bool query = false;
};

Page page_of(const std::string& key) {
  UrlSplit parts = url_split(key);
  return Page{segments(parts.path), !parts.query.empty()};
}

}  // namespace

// Two passes over the sources, each address split again in the second:
// no copy of the sources is held, however many pages they name.
std::vector<Shape> shapes(const Counter& src) {
  std::vector<NameMap<std::int64_t>> at;
  for (const auto& [key, c] : src.items()) {
    if (named().count(key)) continue;
    Page p = page_of(key);
    if (p.segs.size() > at.size()) at.resize(p.segs.size());
    for (std::size_t i = 0; i < p.segs.size(); ++i) at[i][p.segs[i]] += 1;
  }
  // keep[i]: the texts that stay literal at position i (none: variable).
  std::vector<std::optional<std::set<std::string>>> keep(at.size());
  for (std::size_t i = 0; i < at.size(); ++i) {
    std::int64_t total = 0, top = 0;
    for (const auto& [text, count] : at[i]) {
      total += count;
      top = std::max(top, count);
    }
    if (at[i].size() > 8 && top * 2 < total) continue;
    double threshold = 0.05 * static_cast<double>(total);
    if (!(threshold > 3)) threshold = 3;
    std::set<std::string> kept;
    for (const auto& [text, count] : at[i])
      if (static_cast<double>(count) >= threshold) kept.insert(text);
    keep[i] = std::move(kept);
  }
  std::vector<Shape> out;
  NameMap<std::size_t> index;
  std::vector<std::int64_t> best;
  for (const auto& [key, c] : src.items()) {
    std::string shape;
    bool pseudo = named().count(key) > 0;
    if (pseudo) {
      shape = named().at(key);
    } else {
      const Page p = page_of(key);
      shape = "/";
      for (std::size_t i = 0; i < p.segs.size(); ++i) {
        const std::string& x = p.segs[i];
        if (i) shape += '/';
        if (keep[i] && keep[i]->count(x))
          shape += x;
        else if (all_digits(x))
          shape += "{n}";
        else
          shape += '*';
      }
      std::string_view before = std::string_view(key).substr(0, key.find('?'));
      if (before.ends_with('/') && !p.segs.empty()) shape += '/';
      if (p.query) shape += '?';
    }
    auto [it, fresh] = index.try_emplace(shape, out.size());
    if (fresh) {
      out.push_back(Shape{shape, 0, 0, ""});
      best.push_back(0);
    }
    Shape& row = out[it->second];
    row.urls += c;
    row.pages += 1;
    if (!pseudo && c > best[it->second]) {
      best[it->second] = c;
      row.example = key;
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Shape& a, const Shape& b) { return a.urls > b.urls; });
  return out;
}

}  // namespace zelto::acct
