// The file probes and the language probe against a fixture server.
#include <gtest/gtest.h>

#include "../../../folders/paths/scratch.h"
#include "crawl/crawler/crawler.h"
#include "crawl/crawler/net/file_probes.h"
#include "crawl/crawler/net/site_probes.h"
#include "crawl/crawler/net/site_requests.h"
#include "fixture_server.h"

namespace zelto::crawl::test {
namespace {

using testkit::Answer;
using testkit::FixtureServer;

// Each test scripts the server, runs one of the probes against it with a robots.txt of its own,
// and reads the outcome from the probes table through rows() or from the accept_language setting.
class SiteProbes : public ::testing::Test {
 protected:
  void SetUp() override {
    crawl_identity() = Identity{};
    crawl_identity().ua = user_agent_text();
    crawl_identity().host = "127.0.0.1";
    // Shared by the process like the identity, so it is set back for each test.
    site_clock() = 0;
    st = std::make_unique<Store>(dir.path() / "crawl.sqlite");
  }
  // The condition is pasted into the SQL as it stands, and "1" selects the whole table. NULL is
  // shown as <null> to keep it apart from an empty text, and rowid order is the order in which the
  // rows were written.
  std::vector<std::vector<std::string>> rows(const std::string& where) {
    std::vector<std::vector<std::string>> out;
    st->db.each(
        "SELECT url, status, coalesce(redirect_to,'<null>'), purpose, "
        "coalesce(content_type,'<null>') FROM probes WHERE " +
            where + " ORDER BY rowid",
        {}, [&](const sql::Row& r) {
          out.push_back(
              {r[0].as_text(), r[1].as_text(), r[2].as_text(), r[3].as_text(), r[4].as_text()});
          return true;
        });
    return out;
  }
  zelto::testing::ScratchDir dir;
  std::unique_ptr<Store> st;
  FixtureServer server;
};

TEST_F(SiteProbes, WellKnownFilesObeyRobotsTxt) {
  // Closes the two .well-known files but leaves /llms.txt and the start page open, so one run
  // shows both outcomes.
  robots::Robots rp("User-agent: *\nDisallow: /.well-known/\n");
  Answer md = Answer::html("# Shop");
  // Odd case, a space and a parameter: the stored type has to come out as plain text/markdown.
  md.content_type = "Text/Markdown ; charset=utf-8";
  server.answer("/llms.txt", md);
  server.answer("/shop/start.html", Answer::html("<p>start</p>"));
  const std::string start = server.url("/shop/start.html");
  probe_files(*st, start, rp, 1000);
  auto r = rows("1");
  ASSERT_EQ(r.size(), 4u);
  // An answer that is no redirect stores an empty redirect_to. A file that was not asked has NULL
  // there and in the type.
  EXPECT_EQ(r[0], (std::vector<std::string>{server.url("/llms.txt"), "200", "", "llms.txt",
                                            "text/markdown"}));
  // -1 stands for not asked, and the reason is added to the purpose.
  EXPECT_EQ(r[1], (std::vector<std::string>{server.url("/.well-known/ard.json"), "-1", "<null>",
                                            "agent manifest, disallowed by robots.txt", "<null>"}));
  EXPECT_EQ(r[2][1], "-1");
  EXPECT_EQ(r[2][0], server.url("/.well-known/ai-catalog.json"));
  EXPECT_EQ(r[3][0], start);
  EXPECT_EQ(r[3][3], "markdown version");
  auto asked = server.requests_to("/shop/start.html");
  ASSERT_EQ(asked.size(), 1u);
  // The start page is asked for with this Accept header to see whether it has a markdown version.
  EXPECT_EQ(asked[0].header("Accept"), "text/markdown");
  EXPECT_TRUE(server.requests_to("/.well-known/ard.json").empty());
}

TEST_F(SiteProbes, ARefusedConnectionIsAFailedRow) {
  robots::Robots rp;
  probe_files(*st, "http://127.0.0.1:9/", rp, 1000);
  auto r = rows("1");
  // A failed request does not end the run: the same four files get their rows, here with status 0
  // for no answer instead of the -1 for not asked.
  ASSERT_EQ(r.size(), 4u);
  for (const auto& row : r) {
    EXPECT_EQ(row[1], "0");
    EXPECT_NE(row[3].find(", failed: ConnectError"), std::string::npos) << row[3];
  }
}

TEST_F(SiteProbes, LanguagesOfTheHomePageAreAskedOfEveryAlternate) {
  // The four links differ in quoting: double, single and none. The code en_GB has an underscore
  // where a language tag has a hyphen.
  const std::string links =
      "<link rel=\"alternate\" hreflang=\"en_GB\" href=\"/en/\">"
      "<link rel='alternate' hreflang='fr' href='/fr/?a=1&amp;b=2'>"
      "<link rel=alternate hreflang=x-default href=/>"
      "<link rel=alternate hreflang=de href=http://elsewhere.test/de/>";
  server.answer("/", Answer::html("<html><head>" + links + "</head></html>"));
  server.answer("/en/", Answer::html("<html lang=en>"));
  // Registered without a query, it still answers /fr/?a=1&b=2, and requests_to finds those
  // requests by path.
  server.answer("/fr/", Answer::html("<html lang=fr>"));
  robots::Robots rp;
  ::testing::internal::CaptureStdout();
  probe_languages(*st, server.url("/"), rp, 1000);
  std::string out = ::testing::internal::GetCapturedStdout();
  // The languages are en-GB, fr and de. German counts as a language to ask in although its page,
  // on another host, is not asked; x-default is no language.
  EXPECT_EQ(out, "  Accept-Language: 3 pages asked in 3 languages and with none\n");
  // The de alternate is on another site, the x-default one is the home
  // page: home, /en/ and /fr/?a=1&b=2 (its reference decoded) are asked.
  EXPECT_EQ(server.requests_to("/fr/").size(), 4u);
  EXPECT_EQ(server.requests_to("/fr/").at(0).target, "/fr/?a=1&b=2");
  // Three pages times four requests each: three languages and one without the header.
  EXPECT_EQ(st->setting("accept_language"), "3 pages in 3 languages and with none: 12 requests");
}

TEST_F(SiteProbes, NineRowsForThreePagesInTwoLanguages) {
  server.answer("/", Answer::html("<link rel=alternate hreflang=en_GB href=/en/>"
                                  "<link rel=alternate hreflang=fr href=/fr/>"));
  server.answer("/en/", Answer::html("<html lang=en>"));
  server.answer("/fr/", Answer::html("<html lang=fr>"));
  robots::Robots rp;
  ::testing::internal::CaptureStdout();
  probe_languages(*st, server.url("/"), rp, 1000);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "  Accept-Language: 3 pages asked in 2 languages and with none\n");
  // Three pages times two languages plus none.
  EXPECT_EQ(st->setting("accept_language"), "3 pages in 2 languages and with none: 9 requests");
  auto r = rows("purpose LIKE 'accept-language %'");
  ASSERT_EQ(r.size(), 9u);
  std::vector<std::string> order;
  // Cuts the server's origin off the address, because its port is not fixed.
  for (const auto& row : r) order.push_back(row[0].substr(server.origin().size()) + " " + row[3]);
  // The pages go one after the other, home first, and each is asked without the header before the
  // languages. en_GB is sent and stored as en-GB.
  EXPECT_EQ(order, (std::vector<std::string>{
                       "/ accept-language none", "/ accept-language en-GB", "/ accept-language fr",
                       "/en/ accept-language none", "/en/ accept-language en-GB",
                       "/en/ accept-language fr", "/fr/ accept-language none",
                       "/fr/ accept-language en-GB", "/fr/ accept-language fr"}));
  auto home = server.requests_to("/");
  ASSERT_EQ(home.size(), 3u);  // the first answer is the home page's row without the header
  EXPECT_EQ(home[0].header("Accept-Language"), "");
  EXPECT_EQ(home[1].header("Accept-Language"), "en-GB");
}

TEST_F(SiteProbes, NoHreflangOrAClosedHomeWritesOnlyTheSetting) {
  robots::Robots rp;
  // The name is matched whatever its case, so this page offers no language at all.
  server.answer("/", Answer::html("<link rel=alternate hreflang=X-Default href=/>"));
  probe_languages(*st, server.url("/"), rp, 1000);
  EXPECT_EQ(st->setting("accept_language"), "not tested: the home page carries no hreflang");
  robots::Robots closed("User-agent: *\nDisallow: /\n");
  // The second run overwrites the setting of the first.
  probe_languages(*st, server.url("/"), closed, 1000);
  EXPECT_EQ(st->setting("accept_language"), "not tested: robots.txt disallows the home page");
  // The first run had to read the home page to find out, yet that request leaves no row.
  EXPECT_TRUE(rows("1").empty());
}

// The hreflang links of a home page's source, as the language probe reads
// them: character references in the href decoded (one naming no character
// reads as U+FFFD), and a link tag of 200 KB (an inline icon) read like
// any other.
TEST(HreflangAlternates, CodesAndTargetsOfTheLinks) {
  const std::string icon =
      "<link rel=icon href=\"data:image/png;base64," + std::string(200000, 'A') + "\">";
  struct Case {
    std::string source;
    std::vector<std::pair<std::string, std::string>> want;  // (code, target)
  } cases[] = {
      {"<link rel=alternate hreflang=fr href='/fr/?a=1&amp;b=2'>",
       {{"fr", "https://shop.test/fr/?a=1&b=2"}}},
      {"<LINK REL=ALTERNATE HREFLANG=de HREF=/d&#x26;e/>", {{"de", "https://shop.test/d&e/"}}},
      {"<link rel=alternate hreflang=it href=/i&#99999999999999999999999999;t>",
       {{"it", "https://shop.test/i%EF%BF%BDt"}}},
      {"<link rel=alternate hreflang=es href=/e&#0;s&#xD800;>",
       {{"es", "https://shop.test/e%EF%BF%BDs%EF%BF%BD"}}},
      {icon + "<link rel=alternate hreflang=en href=/en/>", {{"en", "https://shop.test/en/"}}},
      {"<link rel=alternate hreflang=pt href=\"/pt/" + std::string(200000, 'p') + "\"",
       {}},  // no end to the tag
      {"<link rel=stylesheet hreflang=en href=/s.css>", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> got;
    for (const Alternate& a : hreflang_alternates(c.source, "https://shop.test/"))
      got.emplace_back(a.code, a.target);
    // The message shows the start of the source, as some of them are 200 KB long.
    EXPECT_EQ(got, c.want) << c.source.substr(0, 120);
  }
}

// A home page that redirects to its language's page, whose head carries an
// inline icon of 200 KB before its hreflang links: the languages are read
// and asked.
TEST_F(SiteProbes, ALongLinkTagOnTheRedirectedHomePageIsRead) {
  const std::string icon =
      "<link rel=icon href=\"data:image/png;base64," + std::string(200000, 'A') + "\">";
  // The hreflang links exist just on the page behind this redirect, so the probe has to follow it
  // to find them.
  server.answer("/", Answer::redirect("/en/", 302));
  server.answer("/en/", Answer::html("<html lang=en><head>" + icon +
                                     "<link rel=alternate hreflang=en href=/en/>"
                                     "<link rel=alternate hreflang=fr href=/fr/></head></html>"));
  server.answer("/fr/", Answer::html("<html lang=fr>"));
  robots::Robots rp;
  ::testing::internal::CaptureStdout();
  probe_languages(*st, server.url("/"), rp, 1000);
  ::testing::internal::GetCapturedStdout();
  // "/" and "/en/" count as two pages although the first leads to the second. With /fr/ that makes
  // three pages, times two languages and none.
  EXPECT_EQ(st->setting("accept_language"), "3 pages in 2 languages and with none: 9 requests");
}

}  // namespace
}  // namespace zelto::crawl::test
