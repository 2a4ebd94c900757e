// The crawl map's graph: the URLs of a crawl nearest its start URL, each
// with the page where the crawl first found it (`urls.discovered_from`).
//
// Nearest: by crawl depth, then in the order the crawl met them; URLs
// without a depth come last. A URL whose finder is not among the nodes
// shown says how it was found instead ("via"): "sitemap" when it came from
// a sitemap, the finder's address when that page is past the limit, else
// what the crawl recorded ("start", "redirect", "canonical"…, or "").
// Files (images, CSS, scripts: the crawl's "resource" URLs) are left out
// unless asked for. URLs the crawl left unfetched are never nodes.
#include <algorithm>
#include <unordered_map>

#include "core/errors.h"
#include "core/name_hash.h"
#include "core/sqlite.h"
#include "crawl_tools.h"
#include "folders/bodies/bodies.h"

namespace zelto::crawltools {

namespace {

constexpr std::int64_t kDefaultLimit = 2500;

struct Row {
  std::string url, from, type;
  std::int64_t depth = -1, status = 0, inlinks = 0;
  bool resource = false;
};

bool fetched(const std::string& state) {
  return state == "fetched" || state == "failed";
}

}  // namespace

Json graph(const fs::path& run_dir, const Json& input) {
  if (!fs::is_regular_file(run_dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run_dir.filename().string() +
                "\" on this computer to draw; open a stored crawl.");
  }
  std::int64_t limit = kDefaultLimit;
  bool with_resources = false;
  if (input.is_object()) {
    if (input.contains("limit") && input["limit"].is_number())
      limit = input["limit"].get<std::int64_t>();
    if (input.contains("resources"))
      with_resources = input["resources"].is_boolean() ? input["resources"].get<bool>()
                                                       : input["resources"] == 1;
  }
  limit = std::clamp<std::int64_t>(limit, 1, kGraphMaxNodes);
  sql::Db db = bodies::ro(run_dir.string());
  NameMap<std::int64_t> inlinks;
  db.each("SELECT dst, count(*) FROM links GROUP BY dst", {}, [&](const sql::Row& r) {
    inlinks[r[0].as_text()] = r[1].as_int();
    return true;
  });
  std::vector<Row> rows;
  std::int64_t unfetched = 0, resources = 0;
  db.each(
      "SELECT u.url, u.kind, u.depth, coalesce(u.discovered_from, ''), coalesce(u.state, ''), "
      "r.status, coalesce(r.content_type, '') FROM urls u LEFT JOIN responses r ON r.url = u.url "
      "ORDER BY u.rowid",
      {}, [&](const sql::Row& r) {
        Row row;
        row.url = r[0].as_text();
        row.resource = r[1].as_text() == "resource";
        if (!fetched(r[4].as_text())) {
          if (with_resources || !row.resource) ++unfetched;
          return true;
        }
        if (row.resource && !with_resources) return true;
        if (row.resource) ++resources;
        row.depth = r[2].is_null() ? -1 : r[2].as_int();
        row.from = r[3].as_text();
        row.status = r[5].is_null() ? 0 : r[5].as_int();
        row.type = r[6].as_text();
        auto it = inlinks.find(row.url);
        row.inlinks = it == inlinks.end() ? 0 : it->second;
        rows.push_back(std::move(row));
        return true;
      });
  const std::size_t total = rows.size();
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    std::int64_t da = a.depth < 0 ? INT64_MAX : a.depth, db = b.depth < 0 ? INT64_MAX : b.depth;
    return da < db;
  });
  if (rows.size() > static_cast<std::size_t>(limit)) rows.resize(static_cast<std::size_t>(limit));
  NameMap<std::size_t> index;
  for (std::size_t i = 0; i < rows.size(); ++i) index.emplace(rows[i].url, i);
  Json nodes = Json::array();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    auto parent = index.find(r.from);
    bool has_parent = parent != index.end() && parent->second != i;
    Json status = r.status ? Json(r.status) : Json(nullptr);
    Json depth = r.depth < 0 ? Json(nullptr) : Json(r.depth);
    std::string lower = r.type;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string kind = lower.rfind("text/html", 0) == 0 ? "html"
                       : r.resource                     ? "resource"
                                                        : "other";
    nodes.push_back(Json::array({r.url, depth, status, kind, r.inlinks,
                                 has_parent ? Json(parent->second) : Json(-1),
                                 has_parent ? Json("") : Json(r.from)}));
  }
  return Json{{"nodes", nodes},         {"total", total},
              {"shown", rows.size()},   {"with_resources", with_resources},
              {"resources", resources}, {"unfetched", unfetched}};
}

}  // namespace zelto::crawltools
