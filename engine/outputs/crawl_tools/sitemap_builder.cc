// The XML sitemap of a stored crawl: its indexable HTML pages (status code
// 200, no noindex, self-canonical, and within a chosen depth), 50,000
// addresses a file with a sitemap index above that, each <lastmod> taken
// from the page's Last-Modified answer header where the server sent one.
#include <time.h>

#include <fstream>

#include "core/files.h"
#include "core/json_parse.h"
#include "core/page_noindex.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "crawl_tools.h"

namespace zelto::crawltools {

namespace {

constexpr std::size_t PER_FILE = 50000;
constexpr const char* XMLNS = "http://www.sitemaps.org/schemas/sitemap/0.9";
constexpr const char* NOINDEX = "noindex";
constexpr const char* ELSEWHERE = "canonical to another URL";
constexpr const char* UNKNOWN_DEPTH = "depth unknown";

// The HTML pages with status code 200, in crawl order, with their noindex
// reason and their answer headers; a store without a headers table gives
// none.
constexpr const char* HTML_200 =
    " WHERE r.status = 200 AND (lower(r.content_type) LIKE 'text/html%' OR "
    "lower(r.content_type) LIKE 'application/xhtml%') ORDER BY u.rowid";
constexpr const char* WITH_HEADERS =
    ", r.canonical, u.depth, h.headers FROM responses r "
    "LEFT JOIN urls u ON u.url = r.url LEFT JOIN headers h ON h.url = r.url";
constexpr const char* WITHOUT_HEADERS =
    ", r.canonical, u.depth, NULL FROM responses r LEFT JOIN urls u ON u.url = r.url";

struct Choice {
  long max_depth = 0;  // 0: any depth
  bool lastmod = false;
};

Choice choice_of(const Json& in) {
  Choice c;
  if (!in.is_object()) return c;
  if (auto d = in.find("max_depth"); d != in.end() && !d->is_null()) {
    if (!d->is_number_integer() || d->get<long>() < 0)
      throw Error("The sitemap's max_depth is not a depth; send 0 for any depth, or 3 or 5.");
    c.max_depth = d->get<long>();
  }
  c.lastmod = in.value("lastmod", false) == true;
  return c;
}

// Why a page stays out of the sitemap, or "" when it goes in.
std::string left_out_why(const sql::Row& r, const Choice& c) {
  if (!r[1].as_text().empty()) return NOINDEX;
  const std::string canonical = strip(r[2].as_text());
  if (!canonical.empty() && canonical != r[0].as_text()) return ELSEWHERE;
  if (c.max_depth > 0) {
    if (!r[3].maybe_int()) return UNKNOWN_DEPTH;
    if (*r[3].maybe_int() > c.max_depth) return "deeper than " + std::to_string(c.max_depth);
  }
  return "";
}

// The Last-Modified header as a W3C date and time, or "" when the page had
// none the server wrote in the HTTP date form.
std::string lastmod_of(const sql::Value& headers) {
  if (headers.is_null()) return "";
  const Json list = try_parse_json(headers.as_text());
  if (!list.is_array()) return "";
  for (const Json& h : list) {
    if (!h.is_array() || h.size() < 2 || !h[0].is_string() || !h[1].is_string()) continue;
    if (lower(h[0].get<std::string>()) != "last-modified") continue;
    struct tm t {};
    const char* end = strptime(h[1].get<std::string>().c_str(), "%a, %d %b %Y %H:%M:%S", &t);
    if (!end) return "";
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S+00:00", &t);
    return out;
  }
  return "";
}

struct Entry {
  std::string url, lastmod;
};

struct Picked {
  std::vector<Entry> in;
  Json left_out = Json::object();
  long html200 = 0;
};

Picked pick(const fs::path& run, const Choice& c) {
  if (!fs::is_regular_file(run / "crawl.sqlite"))
    throw Error("There is no stored crawl in " + run.string() + " to make a sitemap of.");
  sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
  if (!db.has_table("responses"))
    throw Error("The crawl in " + run.string() + " holds no answers yet; let it finish first.");
  Picked p;
  const std::string sql = "SELECT r.url, " + noindex_sql(db, "r") +
                          (db.has_table("headers") ? WITH_HEADERS : WITHOUT_HEADERS) + HTML_200;
  db.each(sql, {}, [&](const sql::Row& r) {
    ++p.html200;
    const std::string why = left_out_why(r, c);
    if (!why.empty()) {
      p.left_out[why] = p.left_out.value(why, 0) + 1;
      return true;
    }
    p.in.push_back({r[0].as_text(), c.lastmod ? lastmod_of(r[4]) : ""});
    return true;
  });
  return p;
}

std::string urlset(const std::vector<Entry>& entries, std::size_t from, std::size_t to) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<urlset xmlns=\"" + std::string(XMLNS) + "\">\n";
  for (std::size_t i = from; i < to; ++i) {
    x += "  <url><loc>" + html_escape(entries[i].url) + "</loc>";
    if (!entries[i].lastmod.empty()) x += "<lastmod>" + entries[i].lastmod + "</lastmod>";
    x += "</url>\n";
  }
  return x + "</urlset>\n";
}

// The origin of the first address, where the sitemap files are meant to
// be put, for the index's addresses.
std::string origin_of(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return "";
  const auto path = url.find('/', scheme + 3);
  return path == std::string::npos ? url : url.substr(0, path);
}

Json file_of(const fs::path& folder, const std::string& name) {
  return {{"path", (folder / name).string()}, {"name", name}};
}

}  // namespace

Json sitemap_count(const fs::path& run, const Json& in) {
  const Picked p = pick(run, choice_of(in));
  return {{"urls", p.in.size()}, {"html200", p.html200}, {"left_out", p.left_out}};
}

Json sitemap_make(const fs::path& run, const Json& in, const fs::path& folder) {
  const Picked p = pick(run, choice_of(in));
  if (p.in.empty()) {
    throw Error("This crawl has no indexable HTML page with status code 200 for a sitemap" +
                std::string(p.html200 ? " at the chosen depth" : "") +
                "; choose Any Depth or crawl the site again.");
  }
  fs::create_directories(folder);
  Json files = Json::array();
  if (p.in.size() <= PER_FILE) {
    write_atomic(folder / "sitemap.xml", urlset(p.in, 0, p.in.size()));
    files.push_back(file_of(folder, "sitemap.xml"));
  } else {
    const std::string origin = origin_of(p.in.front().url);
    std::string index = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sitemapindex xmlns=\"" +
                        std::string(XMLNS) + "\">\n";
    Json parts = Json::array();
    for (std::size_t from = 0, n = 1; from < p.in.size(); from += PER_FILE, ++n) {
      const std::string name = "sitemap-" + std::to_string(n) + ".xml";
      write_atomic(folder / name, urlset(p.in, from, std::min(p.in.size(), from + PER_FILE)));
      parts.push_back(file_of(folder, name));
      index += "  <sitemap><loc>" + html_escape(origin + "/" + name) + "</loc></sitemap>\n";
    }
    write_atomic(folder / "sitemap.xml", index + "</sitemapindex>\n");
    files.push_back(file_of(folder, "sitemap.xml"));
    for (const Json& f : parts) files.push_back(f);
  }
  return {{"urls", p.in.size()},
          {"left_out", p.left_out},
          {"files", files},
          {"folder", folder.string()}};
}

}  // namespace zelto::crawltools
