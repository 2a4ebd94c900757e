// The sitemap files themselves: URLs listed in several sitemaps (XM-010),
// files over the sitemaps.org size and entry limits (XM-011, XM-012), files
// that could not be fetched or read or that Googlebot may not fetch
// (XM-014), and files that list nothing (XM-017).
#include <algorithm>
#include <set>

#include "core/text.h"
#include "sitemaps.h"

namespace zelto::checks::sitemaps_group {

namespace {

constexpr std::size_t kListCut = 120;

std::string cut(std::string_view text, std::size_t n) {
  std::u32string u = to_u32(repair_utf8(text));
  if (u.size() > n) u.resize(n);
  return from_u32(u);
}

// A usual address the crawl only tried, because nothing names a sitemap
// (no robots.txt line, setting or index), that answered "not here" (a 4xx
// status, or an HTML page in place of a sitemap): no sitemap is there,
// which XM-018 says, rather than a sitemap that cannot be read.
bool nothing_there(const SitemapFileRecord& r) {
  if (r.source != "guessed") return false;
  if (r.status >= 400 && r.status < 500) return true;
  return r.status >= 200 && r.status < 300 && r.error.starts_with("an HTML page");
}

}  // namespace

Final in_several(const Frame& f) {
  if (!f.kept) return f.no_table();
  std::set<std::string> feeds;
  for (const auto& r : f.files)
    if (r.kind == "feed") feeds.insert(r.url);
  Final out{{}, f.listed(), 0, "sitemaps (RSS and Atom feeds not counted)"};
  for (const auto& e : f.entries.entries) {
    if (e.in.size() < 2) continue;
    std::set<std::string> mine;
    for (std::uint32_t i : e.in)
      if (!feeds.count(f.entries.sitemaps[i])) mine.insert(f.entries.sitemaps[i]);
    if (mine.size() < 2) continue;
    std::string list;
    for (const auto& s : mine) list += (list.empty() ? "" : ", ") + s;
    out.findings.push_back(
        {e.url, "in " + std::to_string(mine.size()) + " sitemaps: " + cut(list, kListCut)});
  }
  return out;
}

Final over_size(const Frame& f) {
  if (!f.kept) return f.no_table();
  Final out{{}, static_cast<std::int64_t>(f.files.size()), 0, "sitemaps"};
  for (const auto& r : f.files) {
    if (r.size > SIZE_LIMIT)
      out.findings.push_back({r.url, grouped(r.size) + " bytes uncompressed"});
  }
  return out;
}

Final over_entries(const Frame& f) {
  if (!f.kept) return f.no_table();
  Final out{{}, static_cast<std::int64_t>(f.files.size()), 0, "sitemaps"};
  for (const auto& r : f.files) {
    if (r.n_urls > ENTRY_LIMIT) out.findings.push_back({r.url, grouped(r.n_urls) + " URLs"});
  }
  return out;
}

Final unreadable(Crawl& c, const Frame& f) {
  if (!f.kept) return f.no_table();
  Final out{{}, 0, 0, "sitemaps"};
  for (const auto& r : f.files) {
    if (nothing_there(r)) continue;
    ++out.judged;
    if (!r.error.empty()) {
      out.findings.push_back({r.url, r.error});
    } else if (c.internal(r.url) && c.disallowed(r.url)) {
      out.findings.push_back({r.url, "disallowed for Googlebot"});
    }
  }
  return out;
}

Final empty_files(const Frame& f) {
  if (!f.kept) return f.no_table();
  Final out{{}, static_cast<std::int64_t>(f.files.size()), 0, "sitemaps"};
  for (const auto& r : f.files) {
    if (r.status != 200 || !r.error.empty() || r.n_urls != 0) continue;
    out.findings.push_back(
        {r.url, r.kind == "empty" ? "an empty file" : r.kind + " with no entries"});
  }
  return out;
}

}  // namespace zelto::checks::sitemaps_group
