// Link opportunities (`linkops get RUN`): places in the main text of a
// crawl's HTML pages that mention another page's topic without linking to
// it, found in the HTML the crawl stored. No request goes to the site.
//
// Topics come from the Search Console rows the crawl stored, when it stored
// any searches by page (source "gsc", kind "query_page", keyed
// "query|page"); `by` then says "Google Search Console queries". A query
// that brought clicks is the topic of the one HTML page answering 200 it
// brought the most clicks (ties: the page crawled first): a search sending
// visitors to two pages names the one Google prefers, and no other. A page
// keeps its ten queries with the most clicks. Without such rows each HTML
// page answering 200 has one topic, its H1, and no other page may have the
// same H1 (compared ignoring case): an H1 shared by several pages names
// none of them. Either way a topic has blanks collapsed and trailing
// . ! ? : ; , left out, and is looked for when it has at least four
// characters and at most six words.
//
// // Main text. The page is parsed with libxml2's HTML parser; the text is that
// of its <main>, else its first <article>, else its <body>, leaving out nav,
// header, footer, aside, form, script, style, noscript, template, select,
// button, iframe, svg and h1 elements, elements whose role is navigation,
// banner, contentinfo or search, and every link's own text. Passages are the
// runs of text between block boundaries (paragraphs, list items, cells,
// headings, quotations, captions, divisions, sections, line breaks); a left
// out element also ends a passage, so no mention spans a link.
//
// A mention. The topic occurs in a passage as whole words, ignoring ASCII
// case: the characters on either side are not letters or digits (bytes of
// UTF-8 letters count as letters). The source is not the target, and the
// crawl found no link from the source to the target (in any part of the
// page, followed or not). One row per target and source: of the target's
// topics the source mentions, the one with the most clicks (the H1 has
// none), in the first passage that mentions it, cut to 200 characters
// around the mention.
//
// Order: targets by Search Console clicks (the stored page report's clicks,
// else the sum of its queries' clicks; 0 without either), most first, then
// fewest internal inlinks, then URL; under each target its sources by Link
// Score (highest first; the stored score, 0 without one), then URL. At most
// 10 sources a target and 5,000 rows in all.
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/errors.h"
#include "core/json_parse.h"
#include "core/name_hash.h"
#include "core/sqlite.h"
#include "core/tag_attributes.h"
#include "crawl_tools.h"
#include "folders/bodies/bodies.h"
#include "search_pages.h"

namespace zelto::crawltools {

namespace {

constexpr std::size_t kMinTopicChars = 4;
constexpr std::size_t kMaxTopicWords = 6;
constexpr std::size_t kSourcesPerTarget = 10;
constexpr std::size_t kMaxRows = 5000;
constexpr std::size_t kContextChars = 200;
constexpr std::size_t kQueriesPerPage = 10;
constexpr const char* kByH1 = "H1 of each HTML page";
constexpr const char* kByQueries = "Google Search Console queries";

constexpr const char* kSkipped[] = {"nav",    "header", "footer",   "aside",    "form",
                                    "script", "style",  "noscript", "template", "select",
                                    "button", "iframe", "svg",      "h1",       "a"};
constexpr const char* kSkippedRoles[] = {"navigation", "banner", "contentinfo", "search"};
constexpr const char* kBlocks[] = {"p",          "li",  "td",      "th",      "dd",   "dt",
                                   "h2",         "h3",  "h4",      "h5",      "h6",   "blockquote",
                                   "figcaption", "div", "section", "article", "main", "br",
                                   "ul",         "ol",  "table",   "tr",      "pre",  "figure"};

bool in(const char* name, const auto& list) {
  for (const char* n : list)
    if (std::strcmp(n, name) == 0) return true;
  return false;
}

char lower_ascii(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
std::string lower(std::string s) {
  for (char& c : s) c = lower_ascii(c);
  return s;
}
bool word_byte(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u);
}

std::string collapse(std::string_view s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// The topic of an H1, or "" when it is not one to look for.
std::string topic_of(const std::string& h1) {
  std::string t = collapse(h1);
  while (!t.empty() && std::strchr(".!?:;, ", t.back())) t.pop_back();
  if (t.size() < kMinTopicChars) return "";
  std::size_t words = 1 + static_cast<std::size_t>(std::count(t.begin(), t.end(), ' '));
  if (words > kMaxTopicWords) return "";
  return t;
}

std::string first_word(const std::string& low) {
  std::size_t end = 0;
  while (end < low.size() && word_byte(low[end])) ++end;
  return low.substr(0, end);
}

struct Topic {
  std::string phrase, low;
  double clicks = 0;
};

// A page whose topics are looked for, best topic first.
struct Target {
  std::string url;
  std::vector<Topic> topics;
  std::int64_t inlinks = 0;
  double clicks = 0;
};

struct Found {
  std::size_t target;
  std::size_t topic;
  std::string source, context;
};

// ---- Main text ---------------------------------------------------------------------

class Passages {
 public:
  std::vector<std::string> list;
  void add(const xmlChar* text) {
    if (text) now_ += reinterpret_cast<const char*>(text);
  }
  void end() {
    std::string p = collapse(now_);
    if (!p.empty()) list.push_back(std::move(p));
    now_.clear();
  }

 private:
  std::string now_;
};

std::string attr(xmlNodePtr n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  std::string out = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return out;
}

bool left_out(xmlNodePtr n) {
  const char* name = reinterpret_cast<const char*>(n->name);
  return in(name, kSkipped) || in(lower(attr(n, "role")).c_str(), kSkippedRoles);
}

void walk(xmlNodePtr n, Passages& out) {
  for (xmlNodePtr c = n->children; c; c = c->next) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      out.add(c->content);
      continue;
    }
    if (c->type != XML_ELEMENT_NODE) continue;
    if (left_out(c)) {
      out.end();
      continue;
    }
    const bool block = in(reinterpret_cast<const char*>(c->name), kBlocks);
    if (block) out.end();
    walk(c, out);
    if (block) out.end();
  }
}

xmlNodePtr find(xmlNodePtr n, const char* name) {
  for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0) return c;
    if (xmlNodePtr deeper = find(c, name)) return deeper;
  }
  return nullptr;
}

std::vector<std::string> main_text(const std::string& page) {
  // A tag of more attributes than a page needs is cut down first: libxml2
  // reads a tag's attributes in time quadratic in their number.
  const std::optional<std::string> bounded = bounded_attributes(page, Markup::html);
  const std::string& html = bounded ? *bounded : page;
  htmlDocPtr doc = htmlReadMemory(
      html.data(), static_cast<int>(html.size()), nullptr, "utf-8",
      HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  if (!doc) return {};
  xmlNodePtr root = xmlDocGetRootElement(doc);
  xmlNodePtr from = find(root, "main");
  if (!from) from = find(root, "article");
  if (!from) from = find(root, "body");
  if (!from) from = root;
  Passages out;
  if (from) walk(from, out);
  out.end();
  xmlFreeDoc(doc);
  return std::move(out.list);
}

// The passage cut to the context length around [at, at + n).
std::string context_of(const std::string& passage, std::size_t at, std::size_t n) {
  if (passage.size() <= kContextChars) return passage;
  std::size_t room = kContextChars > n ? (kContextChars - n) / 2 : 0;
  std::size_t from = at > room ? at - room : 0;
  std::size_t to = std::min(passage.size(), from + kContextChars);
  while (from > 0 && (static_cast<unsigned char>(passage[from]) & 0xC0) == 0x80) --from;
  while (to < passage.size() && (static_cast<unsigned char>(passage[to]) & 0xC0) == 0x80) ++to;
  return (from > 0 ? "…" : "") + passage.substr(from, to - from) + (to < passage.size() ? "…" : "");
}

// ---- The run's tables --------------------------------------------------------------

struct RunTables {
  std::vector<Target> targets;
  std::size_t topics = 0;
  const char* by = kByH1;
  // first word of a topic -> (target, topic) pairs
  NameMap<std::vector<std::pair<std::size_t, std::size_t>>> by_first;
  NameMap<std::size_t> target_of_url;
  NameSet links;  // "src\tdst"
  NameMap<double> rank;
};

double clicks_in(const std::string& data) {
  Json d = try_parse_json(data);
  if (!d.is_object() || !d.contains("clicks") || !d["clicks"].is_number()) return 0;
  return d["clicks"].get<double>();
}

// The page of a "query|page" key: the address after the last "|" that starts one.
std::size_t page_cut(const std::string& key) {
  std::size_t at = key.rfind("|http");
  return at == std::string::npos ? key.rfind('|') : at;
}

using PageTopics = std::map<std::string, std::vector<Topic>>;  // url -> topics

// Each HTML page's H1, when no other page has the same one.
PageTopics h1_topics(const std::vector<std::pair<std::string, std::string>>& html) {
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> by_topic;
  for (const auto& [url, h1] : html) {
    std::string topic = topic_of(h1);
    if (!topic.empty()) by_topic[lower(topic)].push_back({url, topic});
  }
  PageTopics out;
  for (auto& [low, pages] : by_topic) {
    if (pages.size() == 1) out[pages[0].first].push_back({pages[0].second, low, 0});
  }
  return out;
}

// Each query with clicks, for the HTML page it brought the most clicks;
// `any` says whether the crawl stored searches by page at all.
PageTopics query_topics(sql::Db& db, const NameMap<std::size_t>& crawled, bool& any) {
  struct Best {
    std::string url, query;
    double clicks = 0;
    std::size_t order = 0;
  };
  std::map<std::string, Best> best;  // low query -> its page
  db.each(
      "SELECT key, data FROM source_rows WHERE source='gsc' AND kind='query_page'", {},
      [&](const sql::Row& r) {
        any = true;
        const std::string key = r[0].as_text();
        const std::size_t cut = page_cut(key);
        if (cut == std::string::npos) return true;
        auto page = crawled.find(key.substr(cut + 1));
        const double clicks = clicks_in(r[1].as_text());
        if (page == crawled.end() || clicks <= 0) return true;
        std::string topic = topic_of(key.substr(0, cut));
        if (topic.empty()) return true;
        Best& b = best[lower(topic)];
        if (b.url.empty() || clicks > b.clicks || (clicks == b.clicks && page->second < b.order)) {
          b = {page->first, topic, clicks, page->second};
        }
        return true;
      });
  PageTopics out;
  for (auto& [low, b] : best) out[b.url].push_back({b.query, low, b.clicks});
  for (auto& [url, list] : out) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Topic& a, const Topic& b) { return a.clicks > b.clicks; });
    if (list.size() > kQueriesPerPage) list.resize(kQueriesPerPage);
  }
  return out;
}

// The clicks Search Console gave each page: its page report, else the sum
// of its queries.
NameMap<double> page_clicks(sql::Db& db) {
  NameMap<double> page, queries;
  db.each(
      "SELECT kind, key, data FROM source_rows WHERE source='gsc' AND kind IN ('page', "
      "'query_page')",
      {}, [&](const sql::Row& r) {
        const std::string key = r[1].as_text();
        if (r[0].as_text() == "page") {
          page[key] += clicks_in(r[2].as_text());
        } else if (std::size_t cut = page_cut(key); cut != std::string::npos) {
          queries[key.substr(cut + 1)] += clicks_in(r[2].as_text());
        }
        return true;
      });
  for (auto& [url, n] : queries) page.try_emplace(url, n);
  return page;
}

RunTables tables_of(const fs::path& run_dir) {
  sql::Db db = bodies::ro(run_dir.string());
  RunTables t;
  NameMap<std::int64_t> inlinks;
  db.each("SELECT dst, count(*) FROM links GROUP BY dst", {}, [&](const sql::Row& r) {
    inlinks[r[0].as_text()] = r[1].as_int();
    return true;
  });
  std::vector<std::pair<std::string, std::string>> html;  // (url, h1) in crawl order
  NameMap<std::size_t> crawled;
  db.each(
      "SELECT url, coalesce(h1, '') FROM responses WHERE status = 200 AND "
      "lower(coalesce(content_type, '')) LIKE 'text/html%' ORDER BY rowid",
      {}, [&](const sql::Row& r) {
        crawled.emplace(r[0].as_text(), html.size());
        html.push_back({r[0].as_text(), r[1].as_text()});
        return true;
      });
  const bool sources = db.has_table("source_rows");
  bool queries = false;
  PageTopics topics;
  if (sources) topics = query_topics(db, crawled, queries);
  if (queries) {
    t.by = kByQueries;
  } else {
    topics = h1_topics(html);
  }
  NameMap<double> clicks;
  if (sources) clicks = page_clicks(db);
  for (auto& [url, list] : topics) {
    Target tg{url, std::move(list), 0, 0};
    auto got = inlinks.find(url);
    tg.inlinks = got == inlinks.end() ? 0 : got->second;
    auto c = clicks.find(url);
    tg.clicks = c == clicks.end() ? 0 : c->second;
    const std::size_t i = t.targets.size();
    t.target_of_url[url] = i;
    for (std::size_t j = 0; j < tg.topics.size(); ++j)
      t.by_first[first_word(tg.topics[j].low)].push_back({i, j});
    t.topics += tg.topics.size();
    t.targets.push_back(std::move(tg));
  }
  db.each("SELECT src, dst FROM links", {}, [&](const sql::Row& r) {
    if (t.target_of_url.count(r[1].as_text()))
      t.links.insert(r[0].as_text() + "\t" + r[1].as_text());
    return true;
  });
  if (db.has_table("link_score")) {
    db.each("SELECT url, rank FROM link_score", {}, [&](const sql::Row& r) {
      t.rank[r[0].as_text()] = r[1].as_real();
      return true;
    });
  }
  return t;
}

// The mentions of topics in one source page's passages: per target, its
// best topic the source mentions, in the first passage that mentions it.
void mentions(const RunTables& t, const std::string& source,
              const std::vector<std::string>& passages, std::vector<Found>& out) {
  std::unordered_map<std::size_t, std::size_t> at_target;  // target -> index in out
  for (const std::string& passage : passages) {
    std::string low = lower(passage);
    for (std::size_t at = 0; at < low.size();) {
      if (!word_byte(low[at])) {
        ++at;
        continue;
      }
      std::size_t end = at;
      while (end < low.size() && word_byte(low[end])) ++end;
      auto cands = t.by_first.find(low.substr(at, end - at));
      if (cands != t.by_first.end()) {
        for (auto [i, j] : cands->second) {
          const Target& tg = t.targets[i];
          const std::string& topic = tg.topics[j].low;
          const std::size_t n = topic.size();
          if (tg.url == source || low.compare(at, n, topic) != 0) continue;
          if (at + n < low.size() && word_byte(low[at + n])) continue;
          auto had = at_target.find(i);
          if (had != at_target.end() && out[had->second].topic <= j) continue;
          if (t.links.count(source + "\t" + tg.url)) continue;
          Found f{i, j, source, context_of(passage, at, n)};
          if (had == at_target.end()) {
            at_target[i] = out.size();
            out.push_back(std::move(f));
          } else {
            out[had->second] = std::move(f);
          }
        }
      }
      at = end;
    }
  }
}

}  // namespace

Json link_opportunities(const fs::path& run_dir, unsigned threads) {
  std::vector<StoredPage> pages = stored_pages(run_dir);
  RunTables t = tables_of(run_dir);
  std::vector<std::vector<Found>> found(pages.size());
  prepare_libxml();
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads =
      static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(1, pages.size())));
  std::atomic<std::size_t> next{0};
  std::exception_ptr error;
  std::mutex error_lock;
  auto work = [&]() {
    try {
      silence_libxml();
      BodyReader reader(run_dir);
      for (std::size_t i = next++; i < pages.size(); i = next++) {
        if (t.targets.empty()) break;
        std::optional<std::string> body = reader.get(pages[i].hash);
        if (body) mentions(t, pages[i].url, main_text(*body), found[i]);
      }
    } catch (...) {
      std::lock_guard<std::mutex> hold(error_lock);
      if (!error) error = std::current_exception();
      next = pages.size();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned n = 1; n < threads; ++n) pool.emplace_back(work);
  work();
  for (std::thread& th : pool) th.join();
  if (error) std::rethrow_exception(error);

  std::vector<std::vector<Found>> by_target(t.targets.size());
  for (auto& list : found)
    for (Found& f : list) by_target[f.target].push_back(std::move(f));
  std::vector<std::size_t> order(t.targets.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Target& x = t.targets[a];
    const Target& y = t.targets[b];
    if (x.clicks != y.clicks) return x.clicks > y.clicks;
    return x.inlinks != y.inlinks ? x.inlinks < y.inlinks : x.url < y.url;
  });
  auto rank = [&](const std::string& url) {
    auto got = t.rank.find(url);
    return got == t.rank.end() ? 0.0 : got->second;
  };
  Json rows = Json::array();
  for (std::size_t i : order) {
    auto& list = by_target[i];
    std::sort(list.begin(), list.end(), [&](const Found& a, const Found& b) {
      double ra = rank(a.source), rb = rank(b.source);
      return ra != rb ? ra > rb : a.source < b.source;
    });
    if (list.size() > kSourcesPerTarget) list.resize(kSourcesPerTarget);
    for (const Found& f : list) {
      if (rows.size() >= kMaxRows) break;
      const Target& tg = t.targets[i];
      rows.push_back({{"target", tg.url},
                      {"phrase", tg.topics[f.topic].phrase},
                      {"source", f.source},
                      {"context", f.context},
                      {"target_inlinks", tg.inlinks}});
    }
  }
  return Json{{"rows", rows},
              {"phrases", t.topics},
              {"targets", t.targets.size()},
              {"pages", pages.size()},
              {"by", t.by}};
}

}  // namespace zelto::crawltools
