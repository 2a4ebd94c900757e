// What the sources connected to a crawl stored in it, read through one
// reader for the window's crawl data and for the run pack: Search Console's
// pages, searches and URL inspections, Google Analytics' landing pages and
// views, and Microsoft Clarity's visits, citations and AI bot requests, each
// source's rows read once from source_rows and handed out page by page.
//
//   runs::Connected c(db);
//   for (Json& page : pages) c.add_to(page);   // clicks, g_pos, ga_*, cl_*…
//   Json gsc = c.gsc();                         // the sources' summaries
//   Json said = c.word("clarity");              // {state, said} of a source
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/sqlite.h"

namespace zelto::runs {

// How many of a page's top searches a page keeps.
inline constexpr int TOP_QUERIES = 10;

// The sources the reader joins, as source_rows names them.
inline constexpr std::string_view CONNECTED_SOURCES[] = {"gsc", "ga4", "clarity"};
// The sources whose word on the crawl the reader gives (word): those it
// joins and Bing Webmaster Tools, whose AI Performance rows it joins too.
inline constexpr std::string_view SAID_SOURCES[] = {"gsc", "ga4", "bing", "clarity"};

// A stored Search Console figure as a whole number: numbers truncated,
// integer text read, anything unset 0. Throws zelto::Error for anything else.
std::int64_t whole_figure(const Json* v);

// What the pages were handed out of the sources, each stored row counted once.
struct Tally;

class Connected {
 public:
  // Reads the crawl's source rows and the sources' settings. A crawl
  // without a source_rows table has no figures. Throws zelto::Error for a
  // stored row or figure that is damaged, naming what to import again.
  explicit Connected(sql::Db& db);
  ~Connected();
  Connected(const Connected&) = delete;
  Connected& operator=(const Connected&) = delete;

  // Whether the crawl holds rows of any of the sources.
  bool holds_rows() const;

  // Sets on the page (a record with its "url") the figures the sources hold
  // for its address, in this order, each only when its source has it:
  // clicks, impressions, g_pos (Search Console's page row: the address as
  // stored, or without trailing "/"), g_queries, g_query, g_q (its top
  // searches: [query, clicks, impressions, position], most clicks first),
  // g_verdict, g_pass, g_canonical, g_lastcrawl (URL Inspection),
  // ga_sessions, ga_keyev, ga_engrate, ga_ai, ga_views (Analytics),
  // cl_sessions, cl_friction, cl_scroll, cl_engage, cl_cited, cl_aibot
  // (Clarity). The later lookups also take the address cut at "?" or "#".
  // Counts what it sets for the summaries.
  // A page whose address adds a query or fragment to one the sources hold
  // takes that bare address's Analytics and Clarity figures and its top
  // searches, and says so in ga_of, cl_of and g_q_of (the bare address); it never takes Search
  // Console's clicks and impressions, which Google keeps for each address. Bing AI Performance's
  // bi_cited and bi_aiimpr match the address as well.
  void add_to(Json& page);

  // The figures add_to would set for url, counted in no summary: for the
  // flagged addresses that are no pages of the crawl.
  Json figures_of(const std::string& url) const;

  // The summaries of the pages added so far; null for a source without rows.
  // gsc: {pages (rows), matched (pages with clicks: a page whose address
  // adds a query to one Search Console has is none), days, period [from,
  // to] when its line names one}; gsc_queries: {pages, kept};
  // gsc_inspected: the pages with an inspection; ga4: {pages (organic
  // landing rows handed out), said}; clarity: {pages, cited, bots (the
  // stored rows of visits, of citations and of AI bot requests handed out,
  // each once however many copies of a page took it), said}.
  Json gsc() const;
  Json gsc_queries() const;
  Json gsc_inspected() const;
  Json ga4() const;
  Json clarity() const;
  // bing_ai: {pages (with citations or AI impressions), impressions (whether
  // any row holds AI impressions)}.
  Json bing_ai() const;

  // The totals of the pages added so far, each stored row counted once
  // however many pages took it, by source (a source without rows is left
  // out): gsc {pages, clicks, impressions}; ga4 {pages, sessions,
  // key_events, ai_sessions (null when the crawl holds no AI-referred
  // report: its read failed, or the imported export has none), views}; clarity {pages, visits,
  // cited, citations, bots, requests}; bing_ai {pages, citations, impressions}.
  Json sums() const;

  // What a source says of this crawl, with rows or without: {state, said},
  // said its line ("source_<source>"), state "read" (it holds rows),
  // "not connected" (its line says so), "failed" (its read failed and
  // nothing is kept) or "empty" (it was read and brought nothing); null when
  // it never ran on this crawl and holds nothing.
  Json word(std::string_view source) const;

 private:
  struct Rows;
  void fill(Json& page, Tally* tally) const;
  std::unique_ptr<Rows> rows_;
};

// The stored kinds of rows the reader reads (the constructor's), each
// looked up by a page's address: the key itself, but the searches' keys
// ("query|address") and Bing's (the address and a "#" part).
struct RowKind {
  std::string_view source, kind;
};
inline constexpr RowKind READ_KINDS[] = {
    {"gsc", "page"},       {"gsc", "query_page"}, {"gsc", "inspection"}, {"ga4", "landing_organic"},
    {"ga4", "landing_ai"}, {"ga4", "views"},      {"clarity", "page"},   {"clarity", "cited"},
    {"clarity", "ai_bot"}, {"bing", "ai_page"}};

// The stored rows of the connected sources a reader of the crawl's data
// holds: `taken` those whose figures go out with a page of the crawl or a
// flagged address (a page's top searches but TOP_QUERIES of them), and
// `looked_up` the rest of the kinds it reads, which it holds only to look
// the pages up. The backlinks job's rows are read too, taken by the page of
// their address.
struct HeldRows {
  long long taken = 0;
  long long looked_up = 0;
};
HeldRows held_rows(sql::Db& db);

// What the connected sources hold for the flagged addresses that are no
// pages of the crawl (an orphan Search Console knows, a URL robots.txt
// keeps the crawler from): {url: figures}, the addresses with any.
Json outside_figures(sql::Db& db, const Connected& connected);

}  // namespace zelto::runs
