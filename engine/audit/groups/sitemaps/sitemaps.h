// The sitemap check group: XM-001 to XM-019 over the sitemap files the
// crawl read (`sitemaps`), the URLs they list (`sitemap_entries`), the
// responses, robots.txt, the crawl ledger and the link graph. Every outcome
// is final: the group needs no page pass.
//
//   listed URLs    XM-001 XM-002 XM-003 XM-004 XM-005 XM-006 XM-008 XM-009
//   files          XM-010 XM-011 XM-012 XM-014 XM-017
//   coverage       XM-013 XM-007
//   announcement   XM-015 XM-018 XM-016 XM-019
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit/base/checks_base.h"
#include "core/byte_units.h"
#include "core/name_hash.h"

namespace zelto::checks::sitemaps_group {

extern const Table EXPECT;
extern const Table SEVERITY;

// The sitemaps.org limits: a file over 52,428,800 bytes uncompressed or
// over 50,000 URLs is too big.
inline constexpr std::int64_t SIZE_LIMIT = 50 * MiB;
inline constexpr std::int64_t ENTRY_LIMIT = 50000;

// What run derives once and every section reads.
struct Frame {
  const Responses* resp = nullptr;
  SitemapEntries entries;
  std::vector<SitemapFileRecord> files;
  std::string unread;  // sitemaps_not_read, "" when read to the end
  bool kept = false;
  std::vector<const SitemapEntries::Entry*> fetched;   // listed URLs with a response
  std::int64_t nc = 0;                                 // listed URLs without one
  std::vector<const SitemapEntries::Entry*> internal;  // listed URLs on the crawled site

  std::int64_t listed() const { return static_cast<std::int64_t>(entries.size()); }
  std::int64_t status(const std::string& url) const;
  const std::string& first(const SitemapEntries::Entry& e) const { return entries.first(e); }
  Final no_table() const;
  Final by_status(const std::function<bool(std::int64_t)>& cond, std::string_view label) const;
};

extern const std::string GOT_WHY;

// The values of robots.txt's Sitemap lines, in line order.
std::vector<std::string> sitemap_lines(std::string_view robots_txt);
// Scheme (lower case), host name (lower case, no user or brackets) and
// port of a URL; none when it cannot be split.
struct Parts {
  std::string scheme;
  std::string host;
  std::optional<int> port;
  bool operator==(const Parts&) const = default;
};
std::optional<Parts> parts_of(std::string_view url);
// 52428801 -> "52,428,801".
std::string grouped(std::int64_t n);
bool partial_crawl(Crawl& c);

Final canonicalised(const Frame& f);
Final disallowed(Crawl& c, const Frame& f);
Final noindex(Crawl& c, const Frame& f);
Final timed_out(const Frame& f, const NameMap<std::string>& failed);
Final in_several(const Frame& f);
Final over_size(const Frame& f);
Final over_entries(const Frame& f);
Final unreadable(Crawl& c, const Frame& f);
Final not_listed(Crawl& c, const Frame& f);
Final http_on_https(Crawl& c, const Frame& f);
Final empty_files(const Frame& f);
Final off_scope(Crawl& c, const Frame& f, const std::vector<std::string>& lines);
Final no_sitemap(Crawl& c, const Frame& f, const std::vector<std::string>& lines);
Final relative_lines(Crawl& c, const std::vector<std::string>& lines);
Final orphans(Crawl& c, const Frame& f);

Results run(Crawl& c);

}  // namespace zelto::checks::sitemaps_group
