// The page runners over a crawl database filled by hand: the page lists
// their visitors share, their outcomes outside the page pass, and a crawl
// without links or shut out by robots.txt.
#include <gtest/gtest.h>
#include <unistd.h>

#include "audit/base/checks_base.h"
#include "crawl/crawler/store/store.h"
#include "crawl_fixture.h"
#include "outcome_print.h"

namespace zelto::checks {
namespace {

namespace fs = std::filesystem;

// Dozens of checks over one page list hold it once, in whatever order they
// name the pages; another list, or a visitor that adds a page, gets its own.
TEST_F(CrawlContext, VisitorsOverOnePageListShareIt) {
  Crawl c(run);
  c.deferred = true;
  std::vector<std::string> pages(c.html().begin(), c.html().end());
  auto pass = [](const std::string&, const Doc*) -> Answer { return {}; };
  check_pages(c, pages, pass);
  std::vector<std::string> reversed(pages.rbegin(), pages.rend());
  check_pages(c, reversed, pass);
  check_scan(c, pages, [](const std::string&, const Scan&) -> Answer { return {}; });
  std::vector<std::string> fewer(pages.begin() + 1, pages.end());
  check_pages(c, fewer, pass);
  std::vector<std::string> repeated = fewer;
  repeated.push_back(fewer.front());
  check_pages(c, repeated, pass);
  ASSERT_EQ(c.pending.size(), 5u);
  EXPECT_EQ(c.pending[0]->set.shared(), c.pending[1]->set.shared());
  EXPECT_EQ(c.pending[0]->set.shared(), c.pending[2]->set.shared());
  EXPECT_NE(c.pending[0]->set.shared(), c.pending[3]->set.shared());
  EXPECT_EQ(c.pending[3]->set.size(), pages.size() - 1);
  // A page named twice is one page: the same set as the list without it.
  EXPECT_EQ(c.pending[3]->set.shared(), c.pending[4]->set.shared());
  EXPECT_EQ(c.pending[4]->set.size(), pages.size() - 1);

  c.pending[1]->set.insert(pages.begin(), pages.begin() + 1);  // copies before it adds
  EXPECT_EQ(c.pending[0]->set.size(), pages.size());
  EXPECT_NE(c.pending[0]->set.shared(), c.pending[1]->set.shared());
}

TEST_F(CrawlContext, RunnersOutsideThePagePass) {
  Crawl c(run);
  std::vector<std::string> pages(c.html().begin(), c.html().end());
  pages.push_back("https://www.shop.test/not-stored");
  Final f = std::get<Final>(check_scan(c, pages, [](const std::string&, const Scan& s) -> Answer {
    return s.landed(is_robots_meta).count("head") ? "robots meta" : "";
  }));
  EXPECT_EQ(f.judged, 4);
  EXPECT_EQ(f.not_checkable, 1);
  EXPECT_EQ(f.findings.size(), 1u);

  Final h = std::get<Final>(needs_headers(
      c, pages, [](const std::string&) -> Answer { return {}; }, "headers"));
  EXPECT_EQ(h.judged, 4);  // no stored body: not checkable
  EXPECT_EQ(h.not_checkable, 1);

  // fields: pages without a document still reach the predicate; cant() counts apart.
  Final g = std::get<Final>(check_pages(
      c, pages,
      [&](const std::string& u, const Doc* d) -> Answer {
        if (!d) return c.response(u) ? "stored" : Answer::cant();
        return {};
      },
      PageOptions{"responses", true}));
  EXPECT_EQ(g.judged, 4);
  EXPECT_EQ(g.not_checkable, 1);
  EXPECT_EQ(g.needs, "responses");

  Final links = needs_links(c, Final{{}, 3, 0, "links"});
  EXPECT_EQ(links.judged, 3);
  EXPECT_EQ(partial_graph(c), std::nullopt);
  {
    sql::Db db(run / "crawl.sqlite");
    db.execute("INSERT INTO urls(url, state) VALUES('https://www.shop.test/q', 'queued')");
    db.commit();
  }
  Crawl c2(run);
  EXPECT_EQ(partial_graph(c2), "the crawl did not fetch 1 queued URL (page limit)");
  // A sample's left-out pages cut the graph as a queue does; images it
  // chose not to fetch link to nothing.
  struct Left {
    const char* kind;
    std::optional<std::string> graph;
  };
  const Left LEFT[] = {
      {"image", std::nullopt},
      {"html", "the crawl was a sample: it left 1 HTML page out"},
  };
  for (const Left& left : LEFT) {
    {
      sql::Db db(run / "crawl.sqlite");
      db.execute("DELETE FROM urls WHERE state IN ('queued', 'skipped')");
      db.execute(
          "INSERT INTO urls(url, kind, state, reason) VALUES('https://www.shop.test/s', ?, "
          "'skipped', 'sample')",
          {std::string(left.kind)});
      db.commit();
    }
    Crawl sampled(run);
    EXPECT_EQ(partial_graph(sampled), left.graph) << left.kind;
  }
}

TEST(Runners, NoLinksAndRobotsShutOut) {
  auto run = fs::temp_directory_path() / ("zelto-crawl-empty-" + std::to_string(::getpid()));
  fs::remove_all(run);
  fs::create_directories(run);
  {
    crawl::Store st(run / "crawl.sqlite");
    st.setting("start", "https://s.test/");
    st.setting("robots_txt", "User-agent: *\nDisallow: /\n");
    st.db.commit();
  }
  Crawl c(run);
  Final f = needs_links(c, Final{{}, 2, 1, "links"});
  EXPECT_EQ(f.judged, 0);
  EXPECT_EQ(f.not_checkable, 3);
  EXPECT_EQ(state_of(f.findings, f.judged, f.not_checkable), "cant");
  EXPECT_EQ(partial_graph(c), "this crawl kept no links");

  Results r;
  store(r, "A", Final{{}, 0, 0, "raw HTML"});
  store(r, "B", Final{{{"https://s.test/robots.txt", "blocks all", {}}}, 1, 0, "robots.txt"});
  auto out = robots_not_checkable(c, r);
  EXPECT_EQ(std::get<Final>(out[0].second).not_checkable, 1);
  EXPECT_EQ(std::get<Final>(out[0].second).needs,
            "raw HTML (robots.txt kept the crawler out, so no page was fetched)");
  EXPECT_EQ(std::get<Final>(out[1].second).findings.size(), 1u);
  fs::remove_all(run);
}

}  // namespace
}  // namespace zelto::checks
