/*
 * Builds on disk what the audit tests run against. A list of pages, either a small fixed set or
 * the demo site's own files, is turned into a crawl database with the crawler's own store and
 * finishing step, so that the audit opens it like a real crawl. Separately, an engine folder is
 * put together from the built program and libraries, with the test group standing in for the named
 * check groups. The first page of a list is the start page, and callers remove the folders they
 * asked for.
 */
#include "fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include <algorithm>

#include "core/digest.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "crawl/crawler/store/finish.h"
#include "crawl/crawler/store/store.h"
#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::checks::testing {

// The home page comes first because make_crawl takes the first page as the start. In late-robots
// the <div> closes the head, so the robots meta after it is parsed into the body.
std::vector<Page> site_pages() {
  return {
      {"https://shop.test/",
       "<!DOCTYPE html><html lang=en><head><title>Home</title></head><body>"
       "<a href=/bad>b</a><a href=/maybe>m</a></body></html>"},
      {"https://shop.test/bad", "<html><head><title>Bad title</title></head><body>x</body></html>"},
      {"https://shop.test/boom", "<html><head><title>Boom</title></head><body>x</body></html>"},
      {"https://shop.test/late-robots",
       "<html><head><title>Late</title><div>x</div>"
       "<meta name=robots content=noindex></head><body>y</body></html>"},
      {"https://shop.test/maybe",
       "<html><head><title>Maybe so</title></head><body>z</body></html>"},
  };
}

std::vector<Page> demo_pages() {
  const fs::path site = fs::path(ZELTO_SOURCE_DIR) / "demo" / "site";
  const std::string origin = "https://harbor.test";
  std::vector<Page> pages;
  for (const auto& e : fs::recursive_directory_iterator(site)) {
    if (e.path().filename() != "index.html") continue;
    // The site's own folder gives "." and becomes the bare origin with a slash; a folder such as
    // "about/team" becomes "/about/team/" under the origin.
    std::string rel = fs::relative(e.path().parent_path(), site).generic_string();
    if (rel.starts_with("private") || rel.starts_with("cart")) continue;  // robots.txt
    std::string url = origin + "/" + (rel == "." ? "" : rel + "/");
    std::string html = read_file(e.path());
    for (std::size_t at = 0; (at = html.find("{{origin}}", at)) != std::string::npos;) {
      // 10 is the length of "{{origin}}". The search resumes at the inserted text, which holds no
      // placeholder, so the loop ends.
      html.replace(at, 10, origin);
    }
    pages.push_back({url, html});
  }
  // Directory iteration has no fixed order. The start page goes first and the others follow by
  // URL, which makes the list the same on every run.
  std::sort(pages.begin(), pages.end(), [&](const Page& a, const Page& b) {
    return (a.url == origin + "/") > (b.url == origin + "/") ||
           ((a.url == origin + "/") == (b.url == origin + "/") && a.url < b.url);
  });
  return pages;
}

// Needs at least one page, since the first one is read without a check.
void make_crawl(const fs::path& run, const std::vector<Page>& pages) {
  fs::create_directories(run);
  {
    // The inner block closes the store before the function returns, so a test opens the database
    // with no writer left on it.
    crawl::Store st(run / "crawl.sqlite");
    st.setting("start", pages.front().url);
    st.setting("robots_txt", "User-agent: *\nAllow: /\n");
    st.setting("started_at", "1700000000.0");
    st.setting("finished_at", "1700000100.0");
    for (const auto& p : pages) {
      std::string hash = sha1_hex(p.html);
      st.add_url(p.url, "html", 0, "");
      st.set_state(p.url, "fetched");
      // What the crawler reads off each page for the responses table.
      auto d = crawl::parse_decoded_html(p.html);
      auto t = titles(d);
      auto r = robots_metas(d);
      auto canon = canon_raw(d);
      st.db.execute(
          "INSERT INTO responses(url, status, content_type, size, body_hash, title, robots, "
          "canonical) VALUES(?,?,?,?,?,?,?,?)",
          {p.url, p.status, "text/html; charset=utf-8", static_cast<std::int64_t>(p.html.size()),
           hash, t.empty() ? "" : t.front(), r.empty() ? "" : r.front(),
           canon.empty() ? "" : normalize(canon.front(), p.url)});
      // Bodies are keyed by their hash. Two pages with the same HTML share one stored body, and
      // the second insert is ignored instead of failing.
      st.db.execute("INSERT OR IGNORE INTO bodies_raw VALUES(?,?)", {hash, sql::Blob{p.html}});
      // The start page links to every page, itself included, so none is left without an incoming
      // link.
      st.db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,?,?)",
                    {pages.front().url, p.url, "", ""});
    }
    // A PDF: fetched, not HTML.
    st.db.execute("INSERT INTO responses(url, status, content_type) VALUES(?,?,?)",
                  {"https://shop.test/file.pdf", 200, "application/pdf"});
    st.db.commit();
    // Runs on rows already committed; the commit after it keeps what this step may have left in an
    // open transaction.
    crawl::finish(st, run, pages.front().url);
    st.db.commit();
  }
}

fs::path make_engine(const fs::path& where, const std::vector<std::string>& group_names) {
  fs::path app = where / "app";
  fs::create_directories(app);
  fs::path built = fs::path(ZELTO_ENGINE_DIR) / "app";
  for (const auto& e : fs::directory_iterator(built)) {
    std::string name = e.path().filename().string();
    // The built check groups are left out apart from the base library, so the folder offers just
    // the groups the caller names.
    if (name.starts_with("libchecks.") && name != "libchecks.base.so") continue;
    if (name == "bridge") {
      // Copied, because a link would resolve to the built folder with its full set of groups,
      // while a copy really lies in this one.
      fs::copy_file(e.path(), app / name);
    } else {
      fs::create_symlink(e.path(), app / name);
    }
  }
  for (const auto& g : group_names) {
    // Each name points to the same test library, so asking for two groups gives the same checks
    // under both names.
    fs::create_symlink(ZELTO_TEST_GROUP, app / ("libchecks." + g + ".so"));
  }
  return app;
}

fs::path temp_folder(const std::string& name) {
  static std::atomic<int> n{0};
  // The process id separates test programs running side by side and the counter separates calls
  // within one. An id can be reused, so a folder left by an earlier process is cleared first.
  fs::path p = fs::temp_directory_path() / ("zelto-checks-" + name + "-" +
                                            std::to_string(::getpid()) + "-" + std::to_string(n++));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

}  // namespace zelto::checks::testing
