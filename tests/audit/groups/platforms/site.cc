/*
 * Builds a small crawl database in a temporary directory and runs the platform group over it. The
 * calls that add settings, pages and links each open the store, write, commit and return the site,
 * so they can be chained. The first call that needs the crawl opens it and keeps it open, so
 * everything must be added before that. Each request for results runs the whole group again on
 * that same crawl.
 */
#include "site.h"

#include <unistd.h>

#include "core/digest.h"
#include "crawl/crawler/store/store.h"

namespace zelto::checks::testing {

namespace fs = std::filesystem;

Site::Site(const std::string& name) {
  // The process id keeps parallel test runs apart. Within one process two living sites need
  // different names, or the second would delete the directory of the first.
  run_ = fs::temp_directory_path() / ("zelto-platforms-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(run_);
  fs::create_directories(run_);
  crawl::Store st(run_ / "crawl.sqlite");
  st.setting("start", at("/"));
  st.db.commit();
}

Site::~Site() {
  // The crawl is closed before its directory goes, as the member itself would be destroyed only
  // after this body.
  crawl_.reset();
  fs::remove_all(run_);
}

Site& Site::setting(const std::string& key, const std::string& value) {
  crawl::Store st(run_ / "crawl.sqlite");
  st.setting(key, value);
  st.db.commit();
  return *this;
}

Site& Site::page(StoredPage p) {
  crawl::Store st(run_ / "crawl.sqlite");
  std::string hash = sha1_hex(p.html);
  st.db.execute(
      "INSERT INTO responses(url, status, content_type, body_hash, robots, canonical, "
      "redirect_to) VALUES(?,?,?,?,?,?,?)",
      {p.url, p.status, p.redirect_to.empty() ? "text/html" : "", p.redirect_to.empty() ? hash : "",
       p.robots, p.canonical, p.redirect_to});
  if (p.redirect_to.empty()) {
    // Pages with equal HTML share one hash, so the second insert must be ignored and not fail.
    st.db.execute("INSERT OR IGNORE INTO bodies_raw VALUES(?,?)", {hash, sql::Blob{p.html}});
  }
  if (!p.headers.empty()) {
    Json pairs = Json::array();
    for (const auto& [k, v] : p.headers) pairs.push_back({k, v});
    st.db.execute("INSERT INTO headers VALUES(?,?)", {p.url, dumps(pairs)});
  }
  st.db.commit();
  return *this;
}

Site& Site::link(const std::string& src, const std::string& dst) {
  crawl::Store st(run_ / "crawl.sqlite");
  st.db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,?,?)", {src, dst, "", ""});
  st.db.commit();
  return *this;
}

Crawl& Site::crawl() {
  if (!crawl_) crawl_ = std::make_unique<Crawl>(run_);
  return *crawl_;
}

std::vector<std::pair<std::string, Final>> Site::results() {
  std::vector<std::pair<std::string, Final>> out;
  for (auto& [id, outcome] : platforms_group::run(crawl())) out.emplace_back(id, resolve(outcome));
  return out;
}

Final Site::result(const std::string& id) {
  for (auto& [k, f] : results()) {
    if (k == id) return f;
  }
  // An id without an outcome fails the test here, where an empty Final could pass for a clean
  // result.
  throw Error("The group gave no outcome for " + id + ".");
}

std::string at(const std::string& path) {
  return "https://shop.test" + path;
}

std::string recorded(const std::vector<std::string>& keys) {
  Json list = Json::array();
  for (const auto& k : keys)
    list.push_back(Json{{"key", k}, {"name", k}, {"markers", Json::array()}});
  return dumps(list);
}

}  // namespace zelto::checks::testing
