// The read tools over a crawl's pages: a filtered, paged list of responses,
// and everything stored about one URL.
#include "core/page_noindex.h"
#include "core/sqlite.h"
#include "core/sqlite_json.h"
#include "core/text.h"
#include "core/url_split.h"
#include "crawl/crawler/crawler.h"
#include "crawl_access.h"
#include "folders/runs/runs.h"
#include "tools.h"

namespace zelto::mcp {

namespace {

// The pages that answered 200 with HTML, no noindex in their robots meta or
// X-Robots-Tag headers, and a canonical to themselves or none.
std::string indexable(sql::Db& db) {
  return "r.status=200 AND r.content_type LIKE 'text/html%' AND " + noindex_sql(db, "r") +
         "='' AND (r.canonical IS NULL OR r.canonical='' OR r.canonical=r.url)";
}

// A page's noindex reason as the answers give it: null when nothing keeps
// it out of the index.
Json reason_of(const sql::Value& v) {
  return v.is_null() || v.as_text().empty() ? Json() : Json(v.as_text());
}

std::string joined(const std::vector<std::string>& conditions) {
  std::string out;
  for (const std::string& c : conditions) out += (out.empty() ? "WHERE " : " AND ") + c;
  return out;
}

bool stored(sql::Db& db, const std::string& url) {
  return db
      .query_one("SELECT 1 FROM responses WHERE url=? UNION ALL SELECT 1 FROM urls WHERE url=?",
                 {url, url})
      .has_value();
}

// The address with its path's last "/" taken off, or one put on.
std::string other_slash(const std::string& url) {
  std::size_t end = url.find('?');
  if (end == std::string::npos) end = url.size();
  std::size_t path = url.find('/', url.find("://") + 3);
  if (path == std::string::npos || path >= end) return url;
  if (url[end - 1] == '/') return end - 1 > path ? url.substr(0, end - 1) + url.substr(end) : url;
  return url.substr(0, end) + "/" + url.substr(end);
}

// The stored address a caller means: the address as given, else its normal
// form as the crawl writes addresses (resolved against the crawl's start
// when it is relative), else that form with or without the trailing slash.
// The normal form when the crawl has none of them.
std::string stored_url(sql::Db& db, const Json& st, const std::string& asked) {
  if (stored(db, asked)) return asked;
  std::string start =
      st.contains("start") && st["start"].is_string() ? st["start"].get<std::string>() : "";
  std::optional<std::string> normal = crawl::normalize(strip(asked), start);
  if (!normal) return asked;
  for (const std::string& url : {*normal, other_slash(*normal)}) {
    if (stored(db, url)) return url;
  }
  return *normal;
}

// The scheme and host (with its port) of the crawl's start address, which
// a path from the site's root follows: a start address with a path of its
// own ("/docs/index.html") is not the root.
std::string site_root(const std::string& start) {
  try {
    UrlSplit parts = url_split(start);
    if (!parts.scheme.empty() && !parts.netloc.empty()) return parts.scheme + "://" + parts.netloc;
  } catch (const Error&) {
  }
  std::string root = start;
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root;
}

}  // namespace

Json pages(Context& ctx, const Json& a) {
  std::int64_t limit = clamp_limit(a["limit"], 500);
  std::int64_t offset = clamp_offset(a["offset"]);
  auto db = db_of(ctx, a["crawl_id"]);
  Json st = settings_map(*db);
  std::vector<std::string> conditions;
  sql::Params values;
  if (!a["status"].is_null()) {
    conditions.push_back("r.status=?");
    values.push_back(a["status"].get<std::int64_t>());
  }
  if (a["html_only"].get<bool>()) conditions.push_back("r.content_type LIKE 'text/html%'");
  if (a["indexable"].is_boolean()) {
    conditions.push_back(a["indexable"].get<bool>() ? indexable(*db)
                                                    : "NOT (" + indexable(*db) + ")");
  }
  std::string prefix;
  if (given(a["path_prefix"])) {
    // An exact, case-sensitive prefix: "%" and "_" in the prefix are plain
    // characters, as a person writing /100%_off/ means.
    std::string start =
        st.contains("start") && st["start"].is_string() ? st["start"].get<std::string>() : "";
    // A path written without its leading slash ("m/") is the same path.
    std::string path = a["path_prefix"].get<std::string>();
    if (!path.starts_with('/')) path.insert(path.begin(), '/');
    prefix = site_root(start) + path;
    conditions.push_back("substr(r.url,1,length(?))=?");
    values.push_back(prefix);
    values.push_back(prefix);
  }
  std::string join;
  if (given(a["template"])) {
    if (!has(*db, "url_templates")) {
      throw ToolError("this crawl has no templates yet: run the tickets module on it");
    }
    join = "JOIN url_templates t ON t.url=r.url";
    conditions.push_back("t.template=?");
    values.push_back(
        template_key_of(crawl_dir(ctx, a["crawl_id"]), a["template"].get<std::string>()));
  }
  std::string where = joined(conditions);
  std::int64_t total =
      db->scalar("SELECT count(*) FROM responses r " + join + " " + where, values).as_int();
  sql::Params paged = values;
  paged.push_back(limit);
  paged.push_back(offset);
  Json list = Json::array();
  db->each(
      "SELECT r.url, r.status, r.title, r.canonical, r.robots, r.h1, r.size, (SELECT "
      "count(*) FROM links l WHERE l.dst=r.url AND l.rel=''), " +
          noindex_sql(*db, "r") + " FROM responses r " + join + " " + where +
          " ORDER BY r.url LIMIT ? OFFSET ?",
      paged, [&](const sql::Row& r) {
        list.push_back({{"url", sql::json_of(r[0])},
                        {"status", sql::json_of(r[1])},
                        {"title", cap(r[2])},
                        {"canonical", cap(r[3])},
                        {"robots", cap(r[4])},
                        {"noindex", reason_of(r[8])},
                        {"h1", cap(r[5])},
                        {"size", sql::json_of(r[6])},
                        {"inlinks", r[7].as_int()}});
        return true;
      });
  Json answer = head_from(a["crawl_id"].get<std::string>(), st);
  add_paging(answer, "total", total, offset, list.size());
  note_partial(answer, crawl_dir(ctx, a["crawl_id"]), *db);
  answer["note"] = DATA_NOTE;
  // A prefix that matches nothing says what it was compared with.
  if (!prefix.empty() && total == 0) {
    answer["why_none"] = "No page of this crawl has an address that starts with " + prefix +
                         " (path_prefix is a path from the site's root, compared with its letter "
                         "case).";
  }
  answer["pages"] = std::move(list);
  return answer;
}

Json page(Context& ctx, const Json& a) {
  auto db = db_of(ctx, a["crawl_id"]);
  const std::string url = stored_url(*db, settings_map(*db), a["url"].get<std::string>());
  sql::Params p{url};
  auto response = db->query_one(
      "SELECT url,status,content_type,size,ms,redirect_to,title,description,canonical,robots,h1," +
          noindex_sql(*db, "r") + " FROM responses r WHERE url=?",
      p);
  auto state = db->query_one("SELECT kind, depth, state, reason FROM urls WHERE url=?", p);
  Json answer = head(a["crawl_id"].get<std::string>(), *db);
  answer["url"] = url;
  answer["found"] = response.has_value() || state.has_value();
  if (state) {
    const sql::Row& r = *state;
    answer["ledger"] = {{"kind", sql::json_of(r[0])},
                        {"depth", sql::json_of(r[1])},
                        {"state", sql::json_of(r[2])},
                        {"reason", sql::json_of(r[3])}};
  }
  if (response) {
    const sql::Row& r = *response;
    answer["response"] = {{"status", sql::json_of(r[1])},
                          {"content_type", sql::json_of(r[2])},
                          {"size", sql::json_of(r[3])},
                          {"ms", sql::json_of(r[4])},
                          {"redirect_to", sql::json_of(r[5])},
                          {"title", cap(r[6])},
                          {"description", cap(r[7])},
                          {"canonical", cap(r[8])},
                          {"robots", cap(r[9])},
                          {"noindex", reason_of(r[11])},
                          {"h1", cap(r[10])}};
    answer["inlinks"] = db->scalar("SELECT count(*) FROM links WHERE dst=? AND rel=''", p).as_int();
    Json sources = Json::array();
    for (const sql::Row& l :
         db->query("SELECT src, anchor FROM links WHERE dst=? AND rel='' LIMIT 10", p)) {
      sources.push_back({{"from", sql::json_of(l[0])}, {"anchor", cap(l[1])}});
    }
    answer["inlink_sources"] = sources;
    answer["outlinks"] = db->scalar("SELECT count(*) FROM links WHERE src=?", p).as_int();
  }
  if (has(*db, "url_templates")) {
    auto t = db->query_one("SELECT template FROM url_templates WHERE url=?", p);
    answer["template"] = t ? sql::json_of((*t)[0]) : Json();
    // The page group by the name the window and the reports give it, its
    // key beside it.
    if (answer["template"].is_string()) {
      const std::string key = answer["template"].get<std::string>();
      answer["template"] =
          runs::template_label(runs::template_labels(crawl_dir(ctx, a["crawl_id"])), key);
      answer["template_key"] = key;
    }
  }
  if (has(*db, "findings")) {
    Json list = Json::array();
    for (const sql::Row& r :
         db->query("SELECT check_id, evidence, severity FROM findings WHERE url=?", p)) {
      list.push_back({{"check", sql::json_of(r[0])},
                      {"severity", sql::json_of(r[2])},
                      {"evidence", cap(r[1])}});
    }
    answer["findings"] = list;
  }
  if (has(*db, "rendered")) {
    auto r = db->query_one(
        "SELECT state, wait_mode, ms, console_errors, same_host_requests, "
        "third_party_requests, blocked_requests FROM rendered WHERE url=?",
        p);
    if (r) {
      static const char* const NAMES[] = {
          "state",           "wait_mode",          "ms",
          "console_errors",  "same_host_requests", "third_party_requests",
          "blocked_requests"};
      Json render = Json::object();
      for (std::size_t i = 0; i < 7; ++i) render[NAMES[i]] = sql::json_of((*r)[i]);
      answer["render"] = render;
    }
  }
  if (has(*db, "alerts")) {
    Json list = Json::array();
    for (const sql::Row& r :
         db->query("SELECT rule, before, after, severity FROM alerts WHERE url=?", p)) {
      list.push_back({{"rule", sql::json_of(r[0])},
                      {"before", cap(r[1])},
                      {"after", cap(r[2])},
                      {"severity", sql::json_of(r[3])}});
    }
    answer["alerts"] = list;
  }
  answer["note"] = DATA_NOTE;
  return answer;
}

}  // namespace zelto::mcp
