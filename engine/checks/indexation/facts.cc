/*
 * Reduces one page to the link, anchor and language facts compared later across pages. The
 * language is read even without a parsed document; everything else needs the tree and the page's
 * base address. Targets are resolved against that base, and anchor names become sorted hashes that
 * has_id can search.
 */
#include "facts.h"

#include <zlib.h>

#include <algorithm>
#include <set>

#include "core/text.h"
#include "urls.h"

namespace zelto::checks::indexation {

std::uint32_t name_hash(std::string_view name) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size())));
}

// Needs ids in ascending order. A miss is certain, while a hit may be two names sharing one
// CRC-32.
bool has_id(const std::vector<std::uint32_t>& ids, std::uint32_t h) {
  auto it = std::lower_bound(ids.begin(), ids.end(), h);
  return it != ids.end() && *it == h;
}

std::vector<std::string> relnp(const Doc& d, std::string_view rel) {
  return d.root().xpath_strings("//link[translate(@rel,'NEXTPRV','nextprv')='" + std::string(rel) +
                                "']/@href");
}

Facts facts(Crawl& c, const std::string& u, const Doc* d) {
  Facts f;
  std::string lang = c.html_attr(u, "lang").value_or("");
  f.lang = lower(lang.substr(0, lang.find('-')));
  if (!d) return f;
  f.tree = true;
  const std::string base = c.base_of(u, *d);
  auto resolve = [&](const std::string& v) -> std::optional<std::string> {
    std::string t = normalize(v, base);
    if (t.empty()) return std::nullopt;
    return t;
  };
  // Unresolvable links stay as nullopt, so front() is still the page's first such link.
  for (const auto& h : relnp(*d, "next")) f.next.push_back(resolve(h));
  for (const auto& h : relnp(*d, "prev")) f.prev.push_back(resolve(h));
  for (const auto& v : d->root().xpath_strings("//@id | //a/@name")) f.ids.push_back(name_hash(v));
  // unique drops only neighbouring duplicates, so the sort must come first.
  std::sort(f.ids.begin(), f.ids.end());
  f.ids.erase(std::unique(f.ids.begin(), f.ids.end()), f.ids.end());
  f.ids.shrink_to_fit();

  std::set<std::string> targets;
  for (const auto& h : d->root().xpath_strings("//a/@href")) {
    std::string target = normalize(h, base);
    // Recorded before the fragment filters below, so links without a fragment count for nx too.
    if (!target.empty()) targets.insert(target);
    std::string t = strip(h);
    auto hash = t.find('#');
    if (hash == std::string::npos || t.starts_with("#!")) continue;
    // Decoding precedes the cut: "p#a%20b:~:text=x" gives "a b".
    std::string frag = pct_decode(std::string_view(t).substr(hash + 1));
    frag = frag.substr(0, frag.find(":~:"));
    if (frag.empty() || frag == "top" || frag.starts_with('!') || frag.starts_with('/')) continue;
    f.frags.push_back({t, frag, target});
  }
  if (!f.next.empty() && f.next.front()) {
    f.nx = std::make_pair(*f.next.front(), targets.count(*f.next.front()) > 0);
  }
  return f;
}

}  // namespace zelto::checks::indexation
