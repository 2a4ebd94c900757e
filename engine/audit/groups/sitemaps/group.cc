// The group's tables, its run and what the sections share: the listed URLs
// read once, the not-checkable outcome of a crawl without sitemap data and
// the status checks over the fetched listed URLs.
#include "audit/base/group.h"
#include "core/numbers.h"
#include "sitemaps.h"

namespace zelto::checks::sitemaps_group {

// The ids are the same nineteen that run gives an outcome for, one each, though run adds them in
// another order.
const Table EXPECT = {{"XM-001", "Canonicalized"},
                      {"XM-002", "Disallowed"},
                      {"XM-003", "5XX"},
                      {"XM-004", "403"},
                      {"XM-005", "Noindex"},
                      {"XM-006", "4XX"},
                      {"XM-007", "Orphan"},
                      {"XM-008", "3XX"},
                      {"XM-009", "Timed out"},
                      {"XM-010", "multiple XML"},
                      {"XM-011", "50MB"},
                      {"XM-012", "50k"},
                      {"XM-013", "Not In Sitemap"},
                      {"XM-014", "cannot be fetched"},
                      {"XM-015", "relative URL"},
                      {"XM-016", "HTTP URLs"},
                      {"XM-017", "zero URLs"},
                      {"XM-018", "no XML sitemap"},
                      {"XM-019", "another host"}};

const Table SEVERITY = {{"XM-010", "review"}, {"XM-018", "review"}};

// noindex() looks up the word "responses" in this text and replaces it, so a rewording has to keep
// that word.
const std::string GOT_WHY =
    "sitemaps + responses (listed URLs the crawl did not fetch, for example because links filled "
    "the page limit before the sitemap URLs: not checkable)";

// 0 stands both for a URL without a response and for a response without a status. It lies outside
// the ranges by_status is given in run, so neither case becomes a finding there.
std::int64_t Frame::status(const std::string& url) const {
  auto it = resp->find(url);
  return it == resp->end() ? 0 : it->second.status.value_or(0);
}

// The outcome has no findings, 0 judged and 1 not checkable, so a crawl without sitemap data never
// reads as one that passed. The reason in unread goes first, because run also clears kept when
// sitemaps_not_read is set.
Final Frame::no_table() const {
  if (!unread.empty()) return {{}, 0, 1, "sitemaps (not read: " + unread + ")"};
  return {{},
          0,
          1,
          "sitemaps (not kept by this crawl: crawls before October 25, 2026 did not keep them)"};
}

// XM-003, XM-004, XM-006 and XM-008 share this and differ only in cond and label. Judged and not
// checkable add up to the listed URLs: with 100 listed and 80 fetched they are 80 and 20. A
// finding reads like "in <sitemap>, returns 503".
Final Frame::by_status(const std::function<bool(std::int64_t)>& cond,
                       std::string_view label) const {
  if (!kept) return no_table();
  Final out{{}, static_cast<std::int64_t>(fetched.size()), nc, GOT_WHY};
  for (const auto* e : fetched) {
    const std::int64_t s = status(e->url);
    if (cond(s)) {
      out.findings.push_back(
          {e->url, "in " + first(*e) + ", " + std::string(label) + " " + std::to_string(s)});
    }
  }
  return out;
}

std::string grouped(std::int64_t n) {
  return format_thousands(n);
}

bool partial_crawl(Crawl& c) {
  if (c.sample()) return true;
  const std::string mode = c.setting("mode");
  return mode == "watch" || mode == "sections";
}

Results run(Crawl& c) {
  Results R;
  Frame f;
  // Borrowed from the crawl, not copied; status() dereferences it, so it is set before any section
  // runs.
  f.resp = &c.resp();
  f.unread = c.setting("sitemaps_not_read");
  // A table that was not read to the end counts as not kept: its gaps would otherwise pass for
  // URLs no sitemap lists.
  f.kept = c.has_table("sitemaps") && f.unread.empty();
  // The walk over the links XM-007 asks for is made before the listed URLs
  // are read: its working room is let go before theirs is taken.
  if (f.kept && !partial_graph(c)) c.reached();
  f.entries = c.sitemap_entries();
  f.files = c.sitemap_files();
  f.fetched.reserve(f.entries.size());
  // fetched and internal hold pointers into f.entries.entries. The entries must not be replaced or
  // grown after this, and a copy of f would still point into the original.
  for (const auto& e : f.entries.entries)
    if (f.resp->count(e.url)) f.fetched.push_back(&e);
  f.nc = f.listed() - static_cast<std::int64_t>(f.fetched.size());
  // Taken from all listed URLs, fetched or not: disallowed() needs no response to judge one, and
  // orphans() counts the unfetched ones as not checkable itself.
  for (const auto& e : f.entries.entries)
    if (c.internal(e.url)) f.internal.push_back(&e);

  R.emplace_back("XM-001", canonicalised(f));
  R.emplace_back("XM-002", disallowed(c, f));
  R.emplace_back("XM-003",
                 f.by_status([](std::int64_t s) { return s >= 500 && s < 600; }, "returns"));
  R.emplace_back("XM-004", f.by_status([](std::int64_t s) { return s == 403; }, "returns"));
  R.emplace_back("XM-005", noindex(c, f));
  // 403 is left out because XM-004 reports it, and 429 is not counted as a missing page; 404 and
  // 410 land here.
  R.emplace_back(
      "XM-006",
      f.by_status([](std::int64_t s) { return s >= 400 && s < 500 && s != 403 && s != 429; },
                  "returns"));
  R.emplace_back("XM-008",
                 f.by_status([](std::int64_t s) { return s >= 300 && s < 400; }, "redirects with"));
  R.emplace_back("XM-009", timed_out(f, c.failed_urls()));
  R.emplace_back("XM-010", in_several(f));
  R.emplace_back("XM-011", over_size(f));
  R.emplace_back("XM-012", over_entries(f));
  R.emplace_back("XM-014", unreadable(c, f));
  R.emplace_back("XM-013", not_listed(c, f));
  R.emplace_back("XM-016", http_on_https(c, f));
  R.emplace_back("XM-017", empty_files(f));
  const std::vector<std::string> lines = sitemap_lines(c.setting("robots_txt"));
  R.emplace_back("XM-019", off_scope(c, f, lines));
  R.emplace_back("XM-018", no_sitemap(c, f, lines));
  R.emplace_back("XM-015", relative_lines(c, lines));
  R.emplace_back("XM-007", orphans(c, f));
  return R;
}

namespace {
// EXPECT and SEVERITY are defined earlier in this same source file, so they are initialised before
// kGroup is built from them.
const Group kGroup{EXPECT, SEVERITY, run};
}  // namespace

}  // namespace zelto::checks::sitemaps_group

ZELTO_CHECK_GROUP(zelto::checks::sitemaps_group::kGroup)
