// Custom search and extraction over the HTML a crawl stored.
//
// Pages read: the HTML responses with status 200 whose body reads back from
// the body store. Contains and does-not-contain search the raw markup, as
// text or as a regular expression (PCRE2 through the core's Regex);
// extraction parses each page as the crawler does (in the encoding it
// chose from the page's Content-Type and markup, no network) and runs XPath 1.0, a CSS selector
// turned into XPath, or a regular expression.
//
// The user's expression runs over pages of outside sites, so each page has
// its limits: the regular expression's match limit, and an operation limit
// on the XPath evaluation. A page that runs out of either, or whose body
// cannot be read, counts as not matched and as failed; the search goes on.
//
// Values kept, per page, at most five (the count is of all of them):
//   text   the node's text, blanks collapsed (an attribute: its value; a
//          regular expression: its first group, else the whole match)
//   inner  the markup inside the element
//   html   the element's own markup
//   attr   the value of the named attribute
//   count  one value, the number of matches
#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>

#include "core/errors.h"
#include "core/json.h"
#include "core/regex.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "crawl_tools.h"
#include "folders/bodies/bodies.h"
#include "search_pages.h"

namespace zelto::crawltools {

namespace {

constexpr const char* kPages =
    "SELECT url, body_hash, coalesce(content_type, '') FROM responses WHERE status = 200 AND "
    "lower(coalesce(content_type, '')) LIKE 'text/html%' AND coalesce(body_hash, '') <> '' "
    "ORDER BY rowid";
// The same with the headers the server sent, whose Content-Type names the
// page's encoding (the responses keep its media type alone).
constexpr const char* kPagesWithHeaders =
    "SELECT r.url, r.body_hash, coalesce(r.content_type, ''), h.headers FROM responses r "
    "LEFT JOIN headers h ON h.url = r.url WHERE r.status = 200 AND "
    "lower(coalesce(r.content_type, '')) LIKE 'text/html%' AND coalesce(r.body_hash, '') <> '' "
    "ORDER BY r.rowid";

constexpr std::size_t kValueChars = 2000;

void quiet(void*, const char*, ...) {}
void quiet_structured(void*, const xmlError*) {}

std::string text_of(const Json& spec, const char* key) {
  if (!spec.contains(key) || spec[key].is_null()) return "";
  if (!spec[key].is_string()) {
    throw Error(std::string("The search's \"") + key + "\" is not text; send it as a string.");
  }
  return spec[key].get<std::string>();
}

bool flag_of(const Json& spec, const char* key) {
  return spec.contains(key) && spec[key].is_boolean() && spec[key].get<bool>();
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

std::string cut(std::string s) {
  if (s.size() <= kValueChars) return s;
  std::size_t at = kValueChars;
  while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  s.resize(at);
  return s + "…";
}

std::string xml_text(xmlChar* text) {
  std::string out = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return out;
}

std::string dump(xmlDocPtr doc, xmlNodePtr node) {
  xmlBufferPtr buf = xmlBufferCreate();
  htmlNodeDump(buf, doc, node);
  std::string out(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                  static_cast<std::size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return out;
}

std::string number_text(double v) {
  if (v == static_cast<double>(static_cast<long long>(v))) {
    return std::to_string(static_cast<long long>(v));
  }
  std::string s = std::to_string(v);
  while (!s.empty() && s.back() == '0') s.pop_back();
  return s;
}

}  // namespace

// libxml2 keeps its error handlers per thread; every thread that parses
// silences its own.
// The Content-Type header of a stored headers record (a JSON array of
// [name, value] pairs, as the crawl wrote it); media_type when it holds none
// or cannot be read.
std::string sent_content_type(std::string_view record, std::string media_type) {
  Json pairs;
  try {
    pairs = loads(record);
  } catch (const Error&) {
    return media_type;
  }
  if (!pairs.is_array()) return media_type;
  for (const Json& p : pairs) {
    if (p.is_array() && p.size() >= 2 && p[0].is_string() && p[1].is_string() &&
        ascii_lower(p[0].get<std::string>()) == "content-type") {
      return p[1].get<std::string>();
    }
  }
  return media_type;
}

void silence_libxml() {
  xmlSetGenericErrorFunc(nullptr, quiet);
  xmlSetStructuredErrorFunc(nullptr, reinterpret_cast<xmlStructuredErrorFunc>(quiet_structured));
}

// libxml2 sets up its shared state (the dictionaries' lock among it) on
// first use; done before any worker starts, so none races another to it.
void prepare_libxml() {
  xmlInitParser();
  silence_libxml();
}

std::vector<StoredPage> stored_pages(const fs::path& run_dir) {
  if (!fs::is_regular_file(run_dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run_dir.filename().string() +
                "\" on this computer to search; open a stored crawl.");
  }
  sql::Db db = bodies::ro(run_dir.string());
  const bool headers = db.has_table("headers");
  std::vector<StoredPage> out;
  db.each(headers ? kPagesWithHeaders : kPages, {}, [&](const sql::Row& row) {
    std::string content_type = row[2].as_text();
    if (headers && !row[3].is_null())
      content_type = sent_content_type(row[3].as_text(), content_type);
    out.push_back({row[0].as_text(), row[1].as_text(), std::move(content_type)});
    return true;
  });
  return out;
}

BodyReader::BodyReader(const fs::path& run_dir)
    : store_(run_dir.string()),
      db_(bodies::ro(run_dir.string())),
      raw_(db_.has_table("bodies_raw")) {}

std::optional<std::string> BodyReader::get(const std::string& hash) {
  std::optional<std::string> body;
  try {
    body = store_.get(hash);
  } catch (const bodies::BodyError&) {
    body.reset();
  }
  if (!body && raw_) {
    auto row = db_.query_one("SELECT body FROM bodies_raw WHERE hash = ?", {hash});
    if (row && !row->at(0).is_null()) body = row->at(0).as_text();
  }
  return body;
}

Spec spec_of(const Json& spec) {
  if (!spec.is_object()) throw Error("The search is not a JSON object; send {\"mode\", \"q\"}.");
  Spec s;
  s.mode = text_of(spec, "mode");
  if (s.mode.empty()) s.mode = "contains";
  if (s.mode != "contains" && s.mode != "absent" && s.mode != "extract") {
    throw Error("The search mode \"" + s.mode + "\" is not one of contains, absent or extract.");
  }
  s.q = text_of(spec, "q");
  s.regex = flag_of(spec, "regex");
  s.match_case = flag_of(spec, "case");
  if (s.mode == "extract") {
    s.kind = text_of(spec, "kind");
    if (s.kind.empty()) s.kind = "xpath";
    if (s.kind != "xpath" && s.kind != "css" && s.kind != "regex") {
      throw Error("The extraction kind \"" + s.kind + "\" is not one of xpath, css or regex.");
    }
    s.expr = text_of(spec, "expr");
    if (s.expr.empty()) s.expr = s.q;
    s.out = text_of(spec, "out");
    if (s.out.empty()) s.out = "text";
    const bool markup = s.out == "inner" || s.out == "html" || s.out == "attr";
    if (s.out != "text" && s.out != "count" && !(markup && s.kind != "regex")) {
      throw Error("The value to keep \"" + s.out + "\" does not go with " + s.kind + ".");
    }
    s.attr = text_of(spec, "attr");
    if (s.out == "attr" && s.attr.empty()) {
      throw Error("Name the attribute whose value to keep, such as href.");
    }
    if (s.expr.empty()) throw Error("Type the expression to extract first.");
  } else if (s.q.empty()) {
    throw Error("Type the text to find first.");
  }
  return s;
}

struct Matcher::Impl {
  Spec spec;
  std::optional<Regex> rx;
  xmlXPathCompExprPtr xpath = nullptr;
};

Matcher::Matcher(const Spec& spec) : impl_(new Impl{spec}) {
  try {
    silence_libxml();
    const bool extract = spec.mode == "extract";
    if (extract && spec.kind != "regex") {
      std::string expr = spec.kind == "css" ? css_to_xpath(spec.expr) : spec.expr;
      impl_->xpath = xmlXPathCompile(reinterpret_cast<const xmlChar*>(expr.c_str()));
      if (!impl_->xpath) {
        throw Error("The XPath expression \"" + expr + "\" is not valid XPath 1.0");
      }
    } else if (extract || spec.regex || !spec.match_case) {
      std::string pattern =
          extract || spec.regex ? (extract ? spec.expr : spec.q) : regex_escape(spec.q);
      unsigned flags = extract || spec.match_case ? Regex::NONE : Regex::IGNORECASE;
      impl_->rx.emplace(pattern, flags);
    }
  } catch (...) {
    delete impl_;
    throw;
  }
}

Matcher::~Matcher() {
  if (impl_->xpath) xmlXPathFreeCompExpr(impl_->xpath);
  delete impl_;
}

namespace {

PageHit search_text(const Spec& spec, const std::optional<Regex>& rx, std::string_view html) {
  PageHit hit;
  if (!rx) {
    for (std::size_t at = html.find(spec.q); at != std::string_view::npos;
         at = html.find(spec.q, at + spec.q.size())) {
      ++hit.count;
    }
    return hit;
  }
  std::vector<Match> found = rx->finditer(html);
  if (rx->limit_hit()) return PageHit{.failed = true};
  hit.count = found.size();
  return hit;
}

PageHit extract_regex(const Spec& spec, const Regex& rx, std::string_view html, std::size_t keep) {
  PageHit hit;
  std::vector<Match> found = rx.finditer(html);
  if (rx.limit_hit()) return PageHit{.failed = true};
  hit.count = found.size();
  if (spec.out == "count") {
    if (hit.count) hit.values.push_back(std::to_string(hit.count));
    return hit;
  }
  for (const Match& m : found) {
    if (hit.values.size() >= keep) break;
    hit.values.push_back(cut(m.groups() >= 1 && m.matched(1) ? m.group(1) : m.group(0)));
  }
  return hit;
}

std::optional<std::string> value_of(const Spec& spec, xmlDocPtr doc, xmlNodePtr node) {
  if (spec.out == "html") return dump(doc, node);
  if (spec.out == "inner") {
    std::string out;
    for (xmlNodePtr child = node->children; child; child = child->next) out += dump(doc, child);
    return out;
  }
  if (spec.out == "attr") {
    if (node->type != XML_ELEMENT_NODE) return std::nullopt;
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(spec.attr.c_str()));
    if (!v) return std::nullopt;
    return xml_text(v);
  }
  return collapse(xml_text(xmlNodeGetContent(node)));
}

// The page's tree as the crawler read it: in the encoding it chose from the
// page's Content-Type and markup (a label browsers do not know, such as
// UTF-7, names none), with crowded tags cut down; nullopt when no tree
// comes out.
std::optional<crawl::Doc> page_tree(std::string_view html, std::string_view content_type) {
  try {
    return crawl::parse_html(html, crawl::html_encoding(html, content_type));
  } catch (const Error&) {
    return std::nullopt;
  }
}

PageHit extract_xpath(const Spec& spec, xmlXPathCompExprPtr expr, std::string_view html,
                      std::string_view content_type, std::size_t keep) {
  const std::optional<crawl::Doc> tree = page_tree(html, content_type);
  if (!tree) return PageHit{.failed = true};
  xmlDocPtr doc = tree->raw();
  xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
  // Relative expressions (a CSS selector's translation) start at the document.
  ctx->node = reinterpret_cast<xmlNodePtr>(doc);
  ctx->opLimit = kXPathOpLimit;
  ctx->opCount = 0;
  xmlXPathObjectPtr res = xmlXPathCompiledEval(expr, ctx);
  PageHit hit;
  if (!res) {
    hit.failed = true;
  } else if (res->type == XPATH_NODESET) {
    xmlNodeSetPtr set = res->nodesetval;
    int n = set ? set->nodeNr : 0;
    for (int i = 0; i < n; ++i) {
      xmlNodePtr node = set->nodeTab[i];
      if (spec.out == "count") {
        ++hit.count;
        continue;
      }
      std::optional<std::string> v = value_of(spec, doc, node);
      if (!v) continue;
      ++hit.count;
      if (hit.values.size() < keep) hit.values.push_back(cut(*v));
    }
    if (spec.out == "count" && hit.count) hit.values.push_back(std::to_string(hit.count));
  } else if (res->type == XPATH_STRING) {
    std::string v = reinterpret_cast<const char*>(res->stringval ? res->stringval : BAD_CAST "");
    if (!v.empty()) {
      hit.count = 1;
      hit.values.push_back(cut(v));
    }
  } else if (res->type == XPATH_NUMBER) {
    hit.count = 1;
    hit.values.push_back(number_text(res->floatval));
  } else if (res->type == XPATH_BOOLEAN) {
    if (res->boolval) {
      hit.count = 1;
      hit.values.push_back("true");
    }
  }
  if (res) xmlXPathFreeObject(res);
  xmlXPathFreeContext(ctx);
  return hit;
}

}  // namespace

PageHit Matcher::run(std::string_view html, std::size_t keep, std::string_view content_type) const {
  const Spec& spec = impl_->spec;
  if (spec.mode != "extract") return search_text(spec, impl_->rx, html);
  if (impl_->rx) return extract_regex(spec, *impl_->rx, html, keep);
  return extract_xpath(spec, impl_->xpath, html, content_type, keep);
}

// Every page's result, in page order, searched on `threads` threads, each
// with its own body reader and compiled expression.
std::vector<std::pair<std::string, PageHit>> search_pages(const fs::path& run_dir, const Spec& spec,
                                                          unsigned threads) {
  std::vector<StoredPage> pages = stored_pages(run_dir);
  std::vector<PageHit> hits(pages.size());
  std::vector<char> read(pages.size(), 0);
  { Matcher check(spec); }  // a bad expression fails here, once, with its sentence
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
      Matcher m(spec);
      BodyReader reader(run_dir);
      for (std::size_t i = next++; i < pages.size(); i = next++) {
        std::optional<std::string> body = reader.get(pages[i].hash);
        if (!body) continue;
        read[i] = 1;
        hits[i] = m.run(*body, kValuesKept, pages[i].content_type);
      }
    } catch (...) {
      std::lock_guard<std::mutex> hold(error_lock);
      if (!error) error = std::current_exception();
      next = pages.size();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  if (error) std::rethrow_exception(error);
  std::vector<std::pair<std::string, PageHit>> out;
  out.reserve(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (read[i]) out.emplace_back(std::move(pages[i].url), std::move(hits[i]));
  }
  return out;
}

Json source_search(const fs::path& run_dir, const Json& spec_json, unsigned threads) {
  auto started = std::chrono::steady_clock::now();
  Spec spec = spec_of(spec_json);
  auto pages = search_pages(run_dir, spec, threads);
  Json hits = Json::array();
  std::size_t failed = 0;
  for (auto& [url, hit] : pages) {
    if (hit.failed) ++failed;
    bool matched = !hit.failed && hit.count > 0;
    if (spec.mode == "absent" ? (matched || hit.failed) : !matched) continue;
    Json row{{"url", url}, {"count", hit.count}};
    if (spec.mode == "extract") row["values"] = hit.values;
    hits.push_back(std::move(row));
  }
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  Json out{{"mode", spec.mode},    {"hits", hits},
           {"found", hits.size()}, {"scanned", pages.size()},
           {"failed", failed},     {"seconds", std::round(seconds * 100) / 100}};
  if (spec.mode == "extract" && spec.kind != "regex") {
    out["xpath"] = spec.kind == "css" ? css_to_xpath(spec.expr) : spec.expr;
  }
  return out;
}

}  // namespace zelto::crawltools
