// One page of a crawl: its response, headers, links in and out (with their
// positions, the first LINK_CAP of each and the whole count), its findings,
// the raw HTML as fetched and the HTML Chrome rendered.
#include "core/errors.h"
#include "core/json_parse.h"
#include "core/page_noindex.h"
#include "folders/bodies/bodies.h"
#include "row_json.h"
#include "run_files.h"
#include "runs.h"

namespace zelto::runs {

namespace {

constexpr int LINK_CAP = 1000;

Json rows_json(sql::Db& db, std::string_view sql, const std::vector<std::string_view>& keys,
               const sql::Params& params) {
  std::string text;
  append_rows(text, db, sql, keys, params);
  return loads(text);
}

// The raw body: from the packed store of a finished crawl, else from the
// table a running crawl keeps them in.
Json raw_html(const fs::path& dir, sql::Db& db, const std::string& hash) {
  if (hash.empty()) return nullptr;
  try {
    bodies::RawBodies store(dir.string());
    if (auto body = store.get(hash)) return *body;
  } catch (const Error&) {
  }
  if (db.has_table("bodies_raw")) {
    auto row = db.query_one("SELECT body FROM bodies_raw WHERE hash = ?", {hash});
    if (row) return (*row)[0].as_text();
  }
  return nullptr;
}

}  // namespace

Json page(const fs::path& runs, const std::string& run, const std::string& url) {
  fs::path dir = crawl_folder(runs, run);
  sql::Db db = open_crawl_db(dir);
  auto response = db.query_one(
      "SELECT r.status, r.content_type, r.size, r.ms, r.redirect_to, r.title, r.description, "
      "r.canonical, r.robots, r.h1, r.fetched_at, r.render_need, r.body_hash, u.depth, u.kind, "
      "u.discovered_from, " +
          noindex_sql(db, "r") +
          " FROM responses r LEFT JOIN urls u ON u.url = r.url WHERE r.url = ?",
      {url});
  if (!response) {
    throw Error("The crawl \"" + run + "\" holds no response for " + url +
                "; pick a URL from the crawl's list.");
  }
  const sql::Row& r = *response;
  Json p = Json::object();
  p["run"] = run;
  p["url"] = url;
  const char* keys[] = {"status",      "content_type", "size",        "ms",
                        "redirect_to", "title",        "description", "canonical",
                        "robots",      "h1",           "fetched_at",  "render_need"};
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    std::string text;
    append_value(text, r[i]);
    p[keys[i]] = loads(text);
  }
  p["depth"] = r[13].maybe_int() ? Json(*r[13].maybe_int()) : Json(nullptr);
  p["kind"] = r[14].as_text();
  p["discovered_from"] = r[15].as_text();
  p["noindex"] = r[16].as_text();
  Json headers = nullptr;
  if (auto h = db.query_one("SELECT headers FROM headers WHERE url = ?", {url})) {
    headers = try_parse_json((*h)[0].as_text());
    if (headers.is_discarded()) headers = nullptr;
  }
  p["headers"] = headers.is_array() ? headers : Json::array();
  // Links both ways as the inspector reads them: the other end's address,
  // anchor text, position and rel, the first LINK_CAP and the whole count.
  p["outlinks"] = rows_json(db,
                            "SELECT dst, anchor, pos, rel FROM links WHERE src = ? ORDER BY rowid "
                            "LIMIT ?",
                            {"url", "anchor", "pos", "rel"}, {url, LINK_CAP});
  p["outlinks_total"] = db.scalar("SELECT count(*) FROM links WHERE src = ?", {url}).as_int();
  p["inlinks"] = rows_json(db,
                           "SELECT src, anchor, pos, rel FROM links WHERE dst = ? ORDER BY rowid "
                           "LIMIT ?",
                           {"url", "anchor", "pos", "rel"}, {url, LINK_CAP});
  p["inlinks_total"] = db.scalar("SELECT count(*) FROM links WHERE dst = ?", {url}).as_int();
  p["links_cap"] = LINK_CAP;
  p["findings"] = db.has_table("findings")
                      ? rows_json(db,
                                  "SELECT check_id, evidence, severity FROM findings WHERE url = ? "
                                  "ORDER BY check_id",
                                  {"check_id", "evidence", "severity"}, {url})
                      : Json::array();
  // Images and other binary bodies are not shown as markup.
  std::string type = r[1].as_text();
  bool markup = type.find("html") != std::string::npos || type.find("xml") != std::string::npos;
  p["source"] = markup ? raw_html(dir, db, r[12].as_text()) : Json(nullptr);
  auto rendered = bodies::rendered_html(db, url);
  p["rendered"] = rendered ? Json(*rendered) : Json(nullptr);
  return p;
}

}  // namespace zelto::runs
