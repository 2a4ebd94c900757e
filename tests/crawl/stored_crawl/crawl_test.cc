#include <zstd.h>
// The crawl context over a crawl database filled by hand: every member the
// groups read, the tables it adds, and page data held one page at a time.
#include <gtest/gtest.h>
#include <unistd.h>

#include "crawl/crawler/store/store.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "crawl_fixture.h"

namespace zelto::checks {
namespace {

namespace fs = std::filesystem;

// An empty run folder of the test's own under the temporary folder.
fs::path fresh_run(const std::string& name) {
  auto run = fs::temp_directory_path() / ("zelto-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(run);
  fs::create_directories(run);
  return run;
}

std::set<std::string> set_of(const PageList& pages) {
  return {pages.begin(), pages.end()};
}

TEST_F(CrawlContext, PagesResponsesAndIndexability) {
  Crawl c(run);
  EXPECT_EQ(c.start(), "https://www.shop.test/");
  EXPECT_EQ(c.html().size(), 4u);
  // /a is noindex, /c canonicalises to the start page and is noindex for Google by header.
  EXPECT_EQ(set_of(c.indexable()),
            (std::set<std::string>{"https://www.shop.test/", "https://www.shop.test/b?x=1"}));
  EXPECT_TRUE(c.noindex("https://www.shop.test/c"));
  EXPECT_EQ(c.resp().size(), 6u);
  EXPECT_EQ(c.chain("https://www.shop.test/old"),
            (std::vector<std::string>{"https://www.shop.test/old", "https://www.shop.test/new",
                                      "https://www.shop.test/old"}));
  EXPECT_EQ(c.chain("https://www.shop.test/a"),
            (std::vector<std::string>{"https://www.shop.test/a"}));
  EXPECT_EQ(c.html_attr("https://www.shop.test/", "lang"), "en-GB");
  EXPECT_FALSE(c.html_attr("https://www.shop.test/a", "lang"));
  EXPECT_FALSE(c.raw("https://www.shop.test/nothing"));
  EXPECT_EQ(c.doc("https://www.shop.test/nothing"), nullptr);
}

TEST_F(CrawlContext, HeadersLinksAndRobots) {
  Crawl c(run);
  EXPECT_TRUE(c.has_headers());
  EXPECT_EQ(c.x_robots("https://www.shop.test/c").size(), 2u);
  auto alt = c.link_header("https://www.shop.test/c", "alternate");
  ASSERT_EQ(alt.size(), 1u);
  EXPECT_EQ(alt[0].first, "https://www.shop.test/de");
  EXPECT_EQ(alt[0].second.at("hreflang"), "de");
  EXPECT_EQ(c.link_header("https://www.shop.test/c", "canonical").size(), 1u);
  // Read for every page in one pass: the same entries, pages without any left out.
  auto every = c.link_headers("Alternate");
  ASSERT_EQ(every.size(), 1u);
  EXPECT_EQ(every.at("https://www.shop.test/c"), alt);
  EXPECT_EQ(c.link_headers("canonical").at("https://www.shop.test/c"),
            c.link_header("https://www.shop.test/c", "canonical"));
  EXPECT_TRUE(c.link_headers("next").empty());

  EXPECT_TRUE(c.has_links());
  // Internal sources only; shop.test and www.shop.test are one site.
  EXPECT_EQ(c.inlinks_of("https://www.shop.test/a"), 2);
  EXPECT_EQ(c.inlinks_of("https://www.shop.test/zzz"), 0);
  EXPECT_EQ(c.inlink_sources("https://www.shop.test/a").size(), 2u);
  const std::vector<std::string> asked = {"https://www.shop.test/a", "https://www.shop.test/zzz"};
  const LinkMarks marks = c.linked_among(asked);
  EXPECT_TRUE(marks.linked("https://www.shop.test/a"));
  EXPECT_FALSE(marks.linked("https://www.shop.test/zzz"));
  EXPECT_FALSE(marks.linked("https://www.shop.test/not-asked"));

  EXPECT_TRUE(c.disallowed("https://www.shop.test/private/x"));
  EXPECT_FALSE(c.disallowed("https://www.shop.test/public"));
  EXPECT_TRUE(c.disallowed("https://www.shop.test/public", "ZeltoBot"));
  EXPECT_EQ(c.urls_state().at("https://www.shop.test/private").reason, "robots");
  EXPECT_TRUE(c.urls_state().at("https://www.shop.test/private").robots_skipped());
  EXPECT_EQ(c.probes().at(0).status, 404);
  const SitemapEntries listed = c.sitemap_entries();
  ASSERT_NE(listed.find("https://www.shop.test/a"), nullptr);
  EXPECT_EQ(listed.first(*listed.find("https://www.shop.test/a")),
            "https://www.shop.test/sitemap.xml");
  EXPECT_EQ(listed.find("https://www.shop.test/zzz"), nullptr);
  EXPECT_TRUE(c.internal("https://shop.test/x"));
  EXPECT_FALSE(c.internal("https://elsewhere.test/"));
}

TEST_F(CrawlContext, RenderedPagesAndAudits) {
  Crawl c(run);
  EXPECT_EQ(set_of(c.rendered()),
            (std::set<std::string>{"https://www.shop.test/", "https://www.shop.test/a"}));
  auto r = c.rendered_here("https://www.shop.test/");
  ASSERT_TRUE(r);
  EXPECT_EQ(h1s(*r), (std::vector<std::string>{"Rendered"}));
  EXPECT_EQ(c.rendered_here("https://www.shop.test/"), r);         // the same while judged
  EXPECT_EQ(c.rendered_here("https://www.shop.test/c"), nullptr);  // failed render
  EXPECT_EQ(set_of(c.audited()), (std::set<std::string>{"https://www.shop.test/"}));
  EXPECT_EQ(c.audit("https://www.shop.test/")["v"], 1);
  EXPECT_TRUE(c.audit("https://www.shop.test/a").is_null());
  EXPECT_FALSE(c.sent_elsewhere("https://www.shop.test/"));
  EXPECT_TRUE(c.sent_elsewhere("https://www.shop.test/a"));
}

TEST_F(CrawlContext, OutsideSources) {
  {
    sql::Db db(run / "crawl.sqlite");
    db.script("CREATE TABLE source_rows(source TEXT, kind TEXT, key TEXT, data TEXT)");
    db.execute("INSERT INTO source_rows VALUES('dataforseo','ai_answer','q1','{\"n\": 1}')");
    db.execute("INSERT INTO source_rows VALUES('dataforseo','ai_answer','q0','{\"n\": 2}')");
    db.execute("INSERT INTO source_rows VALUES('dataforseo','ai_overview','q2','{}')");
    // A later row of a key already read replaces its data and keeps its place.
    db.execute("INSERT INTO source_rows VALUES('dataforseo','ai_answer','q1','{\"n\": 3}')");
    db.execute("INSERT INTO settings VALUES('source_gsc', 'not connected: sign in')");
    db.commit();
  }
  Crawl c(run);
  auto [ok, why] = c.source_status("dataforseo");
  EXPECT_TRUE(ok);
  auto [gsc_ok, gsc_why] = c.source_status("gsc");
  EXPECT_FALSE(gsc_ok);
  EXPECT_EQ(gsc_why, "not connected: sign in");
  auto rows = c.source("dataforseo", "ai_answer");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].first, "q1");  // stored order
  EXPECT_EQ(rows[0].second["n"], 3);
  EXPECT_EQ(rows[1].second["n"], 2);
  EXPECT_TRUE(c.source("bing", "page").empty());
}

TEST_F(CrawlContext, AnchorsResolveAgainstTheBase) {
  Crawl c(run);
  auto d = c.doc("https://www.shop.test/");
  ASSERT_TRUE(d);
  auto a = c.anchors("https://www.shop.test/", *d);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[1].href, "b?x=1");
  EXPECT_EQ(a[1].target, "https://www.shop.test/b?x=1");
  EXPECT_EQ(a[2].target, "");  // mailto: no crawlable target
  auto b = c.doc("https://www.shop.test/b?x=1");
  EXPECT_EQ(c.base_of("https://www.shop.test/b?x=1", *b), "https://www.shop.test/dir/");
  EXPECT_EQ(c.anchors("https://www.shop.test/b?x=1", *b)[0].target, "https://www.shop.test/dir/c");
}

TEST_F(CrawlContext, PageDataIsHeldForOnePageAtATime) {
  Crawl c(run);
  auto first = c.doc("https://www.shop.test/");
  EXPECT_EQ(c.doc("https://www.shop.test/"), first);  // the same document while judged
  c.drop("https://www.shop.test/");
  EXPECT_NE(c.doc("https://www.shop.test/"), first);  // parsed afresh after drop
  auto other = c.doc("https://www.shop.test/a");
  EXPECT_NE(other, nullptr);
}

TEST_F(CrawlContext, AddsTheAuditTablesAndColumns) {
  {
    sql::Db db(run / "crawl.sqlite");
    db.script("CREATE TABLE checks_run(check_id TEXT, title TEXT)");
  }
  Crawl c(run);
  auto cols = c.db.columns("checks_run");
  EXPECT_NE(std::find(cols.begin(), cols.end(), "grp"), cols.end());
  EXPECT_NE(std::find(cols.begin(), cols.end(), "state"), cols.end());
  EXPECT_TRUE(c.has_table("findings"));
  EXPECT_THROW(Crawl(run / "missing"), CrawlError);
  EXPECT_FALSE(fs::exists(run / "missing" / "crawl.sqlite"));
}

// The page being judged reads its stored headers once; another URL asked
// meanwhile is read afresh and leaves the page's copy alone.
TEST_F(CrawlContext, ThePageBeingJudgedKeepsItsHeaders) {
  Crawl c(run);
  const std::string page = "https://www.shop.test/c";
  c.current = page;
  EXPECT_EQ(c.x_robots(page).size(), 2u);
  EXPECT_EQ(c.header(page, "link").size(), 1u);
  {
    sql::Db db(run / "crawl.sqlite");
    db.execute("UPDATE headers SET headers='[]' WHERE url=?", {page});
    db.commit();
  }
  EXPECT_EQ(c.header(page, "link").size(), 1u);  // kept while the page is judged
  EXPECT_TRUE(c.header("https://www.shop.test/", "link").empty());
  EXPECT_EQ(c.header(page, "link").size(), 1u);
  c.drop(page);
  c.current.reset();
  EXPECT_TRUE(c.header(page, "link").empty());  // read afresh once dropped
}

// A 404 or 500 answer's body is the server's error page: only the checks
// about errors read it (html_bodies); every check of a page's content
// judges the pages answered with success (html).
TEST(PageSets, ErrorPagesAreNoContentPages) {
  struct Row {
    const char* path;
    std::optional<int> status;
    bool content;
  } rows[] = {
      {"/", 200, true},        {"/partial", 203, true},  {"/imported", std::nullopt, true},
      {"/moved", 301, false},  {"/missing", 404, false}, {"/gone", 410, false},
      {"/broken", 500, false}, {"/busy", 503, false},
  };
  const fs::path run = fresh_run("crawl-sets");
  {
    crawl::Store st(run / "crawl.sqlite");
    st.setting("start", "https://s.test/");
    const std::string html = "<html><body><p>Not found</p></body></html>";
    st.db.execute("INSERT OR IGNORE INTO bodies_raw VALUES(?,?)",
                  {sha1_hex(html), sql::Blob{html}});
    for (const auto& r : rows) {
      st.db.execute("INSERT INTO responses(url, status, content_type, body_hash) VALUES(?,?,?,?)",
                    {std::string("https://s.test") + r.path,
                     r.status ? sql::Value(static_cast<std::int64_t>(*r.status)) : sql::Value(),
                     "text/html; charset=utf-8", sha1_hex(html)});
    }
    st.db.commit();
  }
  Crawl c(run);
  for (const auto& r : rows) {
    std::string u = std::string("https://s.test") + r.path;
    EXPECT_EQ(c.html().count(u), r.content ? 1u : 0u) << r.path;
    EXPECT_EQ(c.html_bodies().count(u), 1u) << r.path;
  }
  fs::remove_all(run);
}

// A page's own address as its canonical is read back as that address,
// short addresses (kept inside the text object) and long ones alike, and
// counts for indexability as before.
TEST(Canonicals, OwnAddressReadsBackWhateverItsLength) {
  const std::string long_path = "/" + std::string(120, 'p');
  struct Row {
    std::string url;
    std::string canonical;
    bool indexable;
  } rows[] = {
      {"http://a.t/", "http://a.t/", true},
      {"http://a.t/x", "http://a.t/y", false},
      {"http://a.t/y", "", true},
      {"http://a.t" + long_path, "http://a.t" + long_path, true},
      {"http://a.t/z", "http://a.t/Z", false},
      {"http://a.t/Z", "http://a.t/Z", true},
  };
  const fs::path run = fresh_run("crawl-canon");
  {
    crawl::Store st(run / "crawl.sqlite");
    st.setting("start", "http://a.t/");
    const std::string html = "<html><body><p>page</p></body></html>";
    st.db.execute("INSERT OR IGNORE INTO bodies_raw VALUES(?,?)",
                  {sha1_hex(html), sql::Blob{html}});
    for (const auto& r : rows) {
      st.db.execute(
          "INSERT INTO responses(url, status, content_type, body_hash, canonical) "
          "VALUES(?,?,?,?,?)",
          {r.url, 200, "text/html", sha1_hex(html), r.canonical});
    }
    st.db.commit();
  }
  Crawl c(run);
  for (const auto& r : rows) {
    EXPECT_EQ(c.resp().at(r.url).canonical.view(), r.canonical) << r.url;
    EXPECT_EQ(c.indexable().count(r.url), r.indexable ? 1u : 0u) << r.url;
  }
  fs::remove_all(run);
}

// The pages reached from the start page: followed links and redirects
// lead on, nofollow links and links to other sites do not, whatever order
// the links were stored in and however often a page repeats one.
TEST(Reached, FollowedLinksAndRedirectsFromTheStart) {
  struct Link {
    const char* src;
    const char* dst;
    const char* rel;
  } links[] = {
      {"http://a.t/", "http://a.t/b", ""},
      {"http://a.t/c", "http://a.t/d", ""},  // /c is reached later, from /b
      {"http://a.t/", "http://a.t/b", ""},
      {"http://a.t/", "http://a.t/hidden", "NoFollow ugc"},
      {"http://a.t/", "http://other.t/x", ""},
      {"http://a.t/b", "http://a.t/old", ""},
      {"http://a.t/", "http://a.t/c", ""},  // the start page's links again, later
      {"http://other.t/x", "http://a.t/via-other", ""},
      {"http://a.t/lone", "http://a.t/", ""},
  };
  const fs::path run = fresh_run("crawl-reached");
  {
    crawl::Store st(run / "crawl.sqlite");
    st.setting("start", "http://a.t/");
    for (const char* u :
         {"http://a.t/", "http://a.t/b", "http://a.t/c", "http://a.t/d", "http://a.t/hidden",
          "http://a.t/new", "http://a.t/lone", "http://a.t/via-other"}) {
      st.db.execute("INSERT INTO responses(url, status) VALUES(?,?)", {u, 200});
    }
    st.db.execute("INSERT INTO responses(url, status, redirect_to) VALUES(?,?,?)",
                  {"http://a.t/old", 301, "http://a.t/new"});
    for (const auto& l : links) {
      st.db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,?,?)",
                    {l.src, l.dst, "", l.rel});
    }
    st.db.commit();
  }
  Crawl c(run);
  EXPECT_EQ(set_of(c.reached()),
            (std::set<std::string>{"http://a.t/", "http://a.t/b", "http://a.t/c", "http://a.t/d",
                                   "http://a.t/old", "http://a.t/new"}));
  fs::remove_all(run);
}

// A page's title, description and H1 are read from the store when asked:
// each address gets its own texts, read in any order, "" for a NULL and for
// an address with no response.
TEST(PageTexts, EachAddressReadsItsOwnStoredTexts) {
  struct Row {
    std::string url;
    std::optional<std::string> title, description, h1;
  } rows[] = {
      {"http://a.t/", "Home", "The shop's home", "Welcome"},
      {"http://a.t/x", "Only a title", std::nullopt, std::nullopt},
      {"http://a.t/y", std::nullopt, std::nullopt, "Only a heading"},
      {"http://a.t/" + std::string(70000, 'l'), std::string(70000, 't'), "", "Long"},
  };
  const fs::path run = fresh_run("crawl-texts");
  {
    crawl::Store st(run / "crawl.sqlite");
    st.setting("start", "http://a.t/");
    auto text = [](const std::optional<std::string>& v) {
      return v ? sql::Value(*v) : sql::Value();
    };
    for (const auto& r : rows) {
      st.db.execute(
          "INSERT INTO responses(url, status, content_type, title, description, h1) "
          "VALUES(?,?,?,?,?,?)",
          {r.url, 200, "text/html", text(r.title), text(r.description), text(r.h1)});
    }
    st.db.commit();
  }
  Crawl c(run);
  for (int round = 0; round < 2; ++round) {
    for (const auto& r : {rows[2], rows[0], rows[3], rows[1], rows[0]}) {
      const PageTexts& t = c.page_texts(r.url);
      EXPECT_EQ(t.title, r.title.value_or("")) << r.url.substr(0, 20);
      EXPECT_EQ(t.description, r.description.value_or("")) << r.url.substr(0, 20);
      EXPECT_EQ(t.h1, r.h1.value_or("")) << r.url.substr(0, 20);
    }
  }
  const PageTexts& none = c.page_texts("http://a.t/never-fetched");
  EXPECT_EQ(none.title + none.description + none.h1, "");
  fs::remove_all(run);
}

// Each page's X-Robots-Tag values come back as stored, in order, whether
// the value repeats across pages, is long, is empty, or the page has no
// response of its own.
TEST(XRobots, ValuesReadBackPerPageInStoredOrder) {
  const std::string long_value = "googlebot: unavailable_after: " + std::string(80, '9');
  using Values = std::vector<std::string>;
  struct Row {
    std::string url;
    bool response;
    std::string headers;  // the stored JSON pairs
    Values want;
  } rows[] = {
      {"http://x.t/",
       true,
       R"([["X-Robots-Tag", "noindex"], ["x-robots-tag", "nofollow"]])",
       {"noindex", "nofollow"}},
      {"http://x.t/a",
       true,
       R"([["Content-Type", "text/html"], ["X-ROBOTS-TAG", "noindex"]])",
       {"noindex"}},
      {"http://x.t/b", true, R"([["X-Robots-Tag", ")" + long_value + R"("]])", {long_value}},
      {"http://x.t/c", true, R"([["X-Robots-Tag", ""]])", {""}},
      {"http://x.t/d", true, R"([["Link", "<http://x.t/>; rel=canonical"]])", {}},
      {"http://x.t/e", true, "not json", {}},
      {"http://x.t/gone", false, R"([["X-Robots-Tag", "none"]])", {"none"}},
  };
  const fs::path run = fresh_run("crawl-xrobots");
  {
    crawl::Store st(run / "crawl.sqlite");
    st.setting("start", "http://x.t/");
    for (const auto& r : rows) {
      if (r.response) {
        st.db.execute("INSERT INTO responses(url, status) VALUES(?,?)", {r.url, 200});
      }
      st.db.execute("INSERT INTO headers VALUES(?,?)", {r.url, r.headers});
    }
    st.db.commit();
  }
  Crawl c(run);
  for (const auto& r : rows) EXPECT_EQ(c.x_robots(r.url), r.want) << r.url;
  EXPECT_EQ(c.x_robots("http://x.t/never"), Values{});
  fs::remove_all(run);
}

TEST_F(CrawlContext, PageCacheLivesWhileOnePageIsHeld) {
  Crawl c(run);
  ASSERT_TRUE(c.doc("https://www.shop.test/"));
  c.page_cache["x"] = 1;
  ASSERT_TRUE(c.doc("https://www.shop.test/"));  // the same page: kept
  EXPECT_EQ(c.page_cache.count("x"), 1u);
  c.doc("https://www.shop.test/a");  // another page's data: let go
  EXPECT_TRUE(c.page_cache.empty());
}

// Crawls made before the reason word was settled stored "robots.txt".
TEST(UrlStateReason, RobotsSkipsReadInBothStoredWords) {
  struct Case {
    const char* state;
    const char* reason;
    bool robots;
  };
  const Case cases[] = {
      {"skipped", "robots", true},   {"skipped", "robots.txt", true},
      {"skipped", "sample", false},  {"fetched", "robots", false},
      {"skipped", "robots ", false}, {"failed", "robots.txt", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ((zelto::checks::UrlState{c.state, c.reason}.robots_skipped()), c.robots)
        << c.state << "/" << c.reason;
}

// A page of many megabytes is judged by what its first kPageLimit bytes
// hold, as Googlebot reads it; its whole body stays for the checks about
// its size and what lies past the cut.
TEST(PageLimit, ChecksParseOnlyTheHeadOfAHugePage) {
  const fs::path run = fresh_run("page-limit");
  const std::string url = "https://big.test/";
  std::string html = "<html><head><title>Big</title></head><body>";
  while (html.size() < 3 * kPageLimit) html += "<p>green tea, oolong, brewing water</p>\n";
  html += "<h1>Past the cut</h1></body></html>";
  {
    crawl::Store st(run / "crawl.sqlite");
    st.setting("start", url);
    std::string hash = sha1_hex(html);
    st.db.execute("INSERT INTO responses(url, status, content_type, body_hash) VALUES(?,?,?,?)",
                  {url, 200, "text/html", hash});
    st.db.execute("INSERT INTO bodies_raw VALUES(?,?)", {hash, sql::Blob{html}});
    st.db.commit();
  }
  {
    Crawl c(run);
    ASSERT_NE(c.raw(url), nullptr);
    EXPECT_EQ(c.raw(url)->size(), html.size());
    EXPECT_EQ(c.raw(url), c.raw(url));  // one body for every check of the page
    auto d = c.doc(url);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->root().xpath_string("string(//title)"), "Big");
    EXPECT_TRUE(d->root().xpath("//h1").empty());
    EXPECT_FALSE(d->root().xpath("//p").empty());
    for (const ScanEvent& e : c.scan(url)->events) EXPECT_NE(e.tag, "h1");
  }
  fs::remove_all(run);
}

TEST(PageLimit, TheHeadEndsBetweenCharacters) {
  const std::string euro = "\xE2\x82\xAC";
  struct Case {
    const char* what;
    std::string body;
    const char* encoding;
    std::size_t head;
  };
  const std::vector<Case> cases = {
      {"a body at the limit is whole", std::string(kPageLimit, 'a'), "utf-8", kPageLimit},
      {"one byte more is cut", std::string(kPageLimit + 1, 'a'), "utf-8", kPageLimit},
      {"a character across the cut is left out", std::string(kPageLimit - 1, 'a') + euro + "b",
       "utf-8", kPageLimit - 1},
      {"a character ending at the cut stays", std::string(kPageLimit - 3, 'a') + euro + "b",
       "utf-8", kPageLimit},
      {"UTF-16 code units are never stepped over", std::string(kPageLimit - 1, 'a') + euro + "b",
       "utf-16-le", kPageLimit},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page_head(c.body, c.encoding).size(), c.head) << c.what;
  }
}

}  // namespace
}  // namespace zelto::checks
