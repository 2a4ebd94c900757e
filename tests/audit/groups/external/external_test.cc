// The external links checks on crawls stored by hand: broken targets,
// dead domains and the DNS outage rule, server errors confirmed by an
// earlier crawl, redirects that end well or badly, and crawls that did
// not check links to other sites.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "audit/groups/external/external.h"
#include "core/regex.h"
#include "core/sqlite.h"
#include "crawl/crawler/store/store.h"
#include "outcome_print.h"
#include "zone_scope.h"

namespace zelto::checks::external_group {
namespace {

namespace fs = std::filesystem;

const std::string S = "https://shop.test/";
const std::string PAGE = S + "a";

// One row of the external table. A status of nullopt means that the target gave no answer, and
// error then says why; hops above 0 mean that redirects were followed. final_url and final_status
// may stay unset for a target that does not redirect: add() fills them from url and status.
struct Ext {
  std::string url;
  std::optional<std::int64_t> status;
  std::string final_url;
  std::optional<std::int64_t> final_status;
  std::int64_t hops = 0;
  std::string error;
};

struct Crawled {
  std::string name;
  std::vector<Ext> rows;
  std::string external = "yes";
  std::string started_at = "1700100000";
  std::vector<std::pair<std::string, std::string>> links;  // (src, dst)
};

// One runs folder holding crawls of the same site.
class Runs {
 public:
  // The folder is named by the process id alone, so Runs made one after another use the same path,
  // and a new one empties what the last one held. Resolve the outcomes of one before making the
  // next.
  Runs() {
    root_ = fs::temp_directory_path() / ("zelto-external-" + std::to_string(::getpid()));
    fs::remove_all(root_);
  }
  ~Runs() { fs::remove_all(root_); }

  fs::path add(const Crawled& k) {
    const fs::path run = root_ / k.name;
    fs::create_directories(run);
    crawl::Store st(run / "crawl.sqlite");
    st.setting("start", S);
    if (!k.external.empty()) st.setting("external", k.external);
    if (!k.started_at.empty()) st.setting("started_at", k.started_at);
    st.setting("finished_at", "1700200000");
    st.setting("stopped", "");
    for (const auto& [src, dst] : k.links)
      st.db.execute("INSERT INTO links(src, dst) VALUES(?,?)", {src, dst});
    for (const Ext& e : k.rows) {
      auto opt = [](std::optional<std::int64_t> v) { return v ? sql::Value(*v) : sql::Value(); };
      // The final status falls back to the first one, so a row that answers 301 and whose end gave
      // no answer is stored with 301 in both places, next to its error text.
      st.db.execute("INSERT INTO external VALUES(?,?,?,?,?,?,?,?)",
                    {e.url, opt(e.status), e.final_url.empty() ? e.url : e.final_url,
                     opt(e.final_status ? e.final_status : e.status), e.hops, e.error, "", 5});
    }
    st.db.commit();
    return run;
  }

  // Stores the crawl beside those already added and runs the checks on it, so an earlier crawl has
  // to be added first to be found. The ids are compared in order, which also fails the test when a
  // check is added, dropped or moved.
  std::map<std::string, Final> outcomes(const Crawled& now) {
    Crawl c(add(now));
    std::map<std::string, Final> out;
    std::vector<std::string> order;
    for (auto& [id, o] : run(c)) {
      order.push_back(id);
      out[id] = resolve(o);
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"IN-033B", "IN-034B", "IN-035B", "RE-001", "RE-003"}));
    return out;
  }

  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

Crawled now(std::vector<Ext> rows) {
  std::vector<std::pair<std::string, std::string>> links;
  for (const Ext& e : rows) links.push_back({PAGE, e.url});
  return {"now", std::move(rows), "yes", "1700100000", std::move(links)};
}

std::vector<std::string> evidence(const Final& f) {
  std::vector<std::string> out;
  for (const Finding& x : f.findings) out.push_back(x.evidence);
  return out;
}

const std::string ON = ", linked from " + PAGE;
const std::string NX = "ConnectError: Name or service not known: ";

TEST(ExternalLinks, ClientErrorsAnsweredDirectly) {
  Runs runs;
  auto r = runs.outcomes(now({{"https://a.test/gone", 404},
                              {"https://b.test/gone", 410},
                              {"https://c.test/x", 403},
                              {"https://c.test/y", 403},
                              {"https://d.test/z", 429},
                              {"https://e.test/moved", 301, "https://e.test/404", 404, 1}}));
  const Final& f = r["IN-033B"];
  EXPECT_EQ(evidence(f), (std::vector<std::string>{"answers 404" + ON, "answers 410" + ON}));
  // The six targets split in halves: the 404, the 410 and the redirect are judged, while 403 twice
  // and 429 once are not, since they may be a block of crawlers. The redirect raises no finding
  // here although its end answers 404, because this check reads the first answer.
  EXPECT_EQ(f.not_checkable, 3);
  EXPECT_EQ(f.judged, 3);
  EXPECT_EQ(f.needs,
            "links to other sites (not judged: 403 on 2, 429 on 1; 403 and 429 are often a block "
            "of crawlers, so check those links in a browser)");
  // A redirect to a 404 is a broken chain, never a broken target.
  EXPECT_EQ(
      evidence(r["RE-003"]),
      (std::vector<std::string>{"redirects (301) to https://e.test/404, which answers 404" + ON}));
}

TEST(ExternalLinks, DeadDomainsAndTheOutageRule) {
  struct Case {
    const char* why;
    int failing, healthy;
    std::int64_t findings, not_checkable;
    std::string note;  // what follows the plain source; "x": not compared
  };
  // Both the number and the share of failing hosts count. Four failing hosts stay four dead
  // domains even though they are all the hosts there are; five are an outage at 5 of 10, exactly
  // half, but not at 5 of 11, about 45%. In an outage the failing hosts move from the findings to
  // the ones not checkable, so 6 of 8 leaves 2 judged.
  const std::vector<Case> cases = {
      {"four of four hosts failing are four dead domains", 4, 0, 4, 0, ""},
      {"six of eight hosts failing is an outage on this computer", 6, 2, 0, 6,
       " (not judged: 6 of the 8 linked sites failed their DNS lookup on this computer at once, "
       "more likely its network, a VPN or a DNS filter than dead domains: check again on the "
       "next crawl; check them in a browser)"},
      {"five of ten is an outage", 5, 5, 0, 5, "x"},
      {"five of eleven is not", 5, 6, 5, 0, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    std::vector<Ext> rows;
    for (int i = 0; i < k.failing; ++i) {
      const std::string h = "dead" + std::to_string(i) + ".test";
      rows.push_back({"https://" + h + "/", std::nullopt, "", std::nullopt, 0, NX + h});
    }
    for (int i = 0; i < k.healthy; ++i)
      rows.push_back({"https://ok" + std::to_string(i) + ".test/", 200});
    Runs runs;
    auto r = runs.outcomes(now(rows));
    const Final& f = r["IN-034B"];
    EXPECT_EQ(static_cast<std::int64_t>(f.findings.size()), k.findings);
    EXPECT_EQ(f.not_checkable, k.not_checkable);
    EXPECT_EQ(f.judged, k.failing + k.healthy - k.not_checkable);
    if (k.note != "x") {
      EXPECT_EQ(f.needs, "links to other sites" + k.note);
    }
    if (k.findings) {
      EXPECT_EQ(f.findings[0].evidence,
                "its domain does not resolve (DNS lookup failed on this computer: " + NX +
                    "dead0.test; a VPN or DNS filter can also cause this)" + ON);
    }
  }
}

TEST(ExternalLinks, UnansweredTargetsThatAreNotJudged) {
  Runs runs;
  std::vector<Ext> rows = {
      {"https://slow.test/", std::nullopt, "", std::nullopt, 0, "Timeout: no answer in 15 s"},
      {"https://cert.test/", std::nullopt, "", std::nullopt, 0,
       "SSLError: certificate verify failed"},
      {"https://both.test/", std::nullopt, "", std::nullopt, 0, "getaddrinfo failed (SSL)"},
      {"https://answered.test/", 200, "", 200, 0, "ReadError: reset"},
  };
  auto r = runs.outcomes(now(rows));
  // both.test is the one dead domain among four hosts, too few for an outage. answered.test has an
  // error text but also a status, so it counts as answered; with both.test that makes 2 judged,
  // and the timeout and the certificate error make 2 not checkable.
  const Final& f = r["IN-034B"];
  EXPECT_EQ(evidence(f).size(), 1u);  // "getaddrinfo" is a DNS phrase before "ssl" is a TLS one
  EXPECT_EQ(f.findings[0].url, "https://both.test/");
  EXPECT_EQ(f.needs,
            "links to other sites (not judged: 1 timed out or refused the connection, which can "
            "be bot protection; 1 failed the secure connection (a certificate error, which "
            "browsers show as a warning page); check them in a browser)");
  EXPECT_EQ(f.not_checkable, 2);
  EXPECT_EQ(f.judged, 2);
}

TEST(ExternalLinks, FailureClasses) {
  // Phrases match in either case, DNS ones win over TLS ones, and a text with neither, the empty
  // one included, falls to "other".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ConnectError: Temporary failure in NAME RESOLUTION", "dns"},
      {"nodename nor servname provided, or not known", "dns"},
      {"SSLError: getaddrinfo and ssl both", "dns"},
      {"CERTIFICATE_VERIFY_FAILED", "tls"},
      {"ConnectError: connection refused", "other"},
      {"redirect loop", "other"},
      {"", "other"},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(failure(text), kind) << text;
  EXPECT_EQ(host("https://user:pw@WWW.Example.TEST:8443/a"), "www.example.test");
}

TEST(ExternalLinks, RedirectChains) {
  const std::string long_url = "https://far.test/" + std::string(100, 'x');
  // The last three fields default to empty: no finding, or no reason for leaving the chain
  // unjudged. A case has at most one of bad and reason, as a chain with a reason is not judged by
  // RE-003.
  struct Case {
    const char* why;
    Ext row;
    std::string good, bad, reason;  // RE-001 evidence, RE-003 evidence, RE-003 reason
  };
  const std::string t = "https://t.test/";
  // Ten hops is the point at which a chain still redirecting becomes a finding; nine are left
  // unjudged, as an older crawl stopped following there. A loop is a finding after 1 hop already.
  // The long address is cut to 80 characters, so after the 17 of its scheme, host and slash 63 of
  // the 100 x's remain.
  const std::vector<Case> cases = {
      {"one hop to a page that answers",
       {t, 301, "https://u.test/", 200, 1},
       "redirects (301) to https://u.test/" + ON},
      {"two hops",
       {t, 302, "https://u.test/", 200, 2},
       "redirects (302) to https://u.test/ in 2 hops" + ON},
      {"still redirecting after ten hops",
       {t, 301, long_url, 302, 10},
       "",
       "redirects (301) and is still redirecting after 10 hops, at " + long_url.substr(0, 80) +
           ": more hops than Googlebot follows (10)" + ON},
      {"nine hops of an older crawl",
       {t, 301, "https://u.test/9", 302, 9},
       "",
       "",
       "1 still redirecting after the 9 hops an older crawl followed"},
      {"a loop after one hop",
       {t, 301, t, 301, 1, "redirect loop"},
       "",
       "redirects (301) in a loop: after 1 hop it comes back to " + t + ON},
      {"a loop after three hops",
       {t, 301, t, 302, 3, "redirect loop"},
       "",
       "redirects (301) in a loop: after 3 hops it comes back to " + t + ON},
      {"to a dead domain",
       {t, 301, "https://gone.test/", std::nullopt, 1, NX + "gone.test"},
       "",
       "redirects (301) to https://gone.test/, whose domain does not resolve (DNS lookup failed "
       "on this computer: " +
           NX + "gone.test)" + ON},
      {"to a bad certificate",
       {t, 301, "https://c.test/", std::nullopt, 1, "SSLError: bad"},
       "",
       "",
       "1 redirected to a site whose secure connection failed (a certificate error)"},
      {"to a refused connection",
       {t, 301, "https://c.test/", std::nullopt, 1, "ConnectError: refused"},
       "",
       "",
       "1 redirected to a site that timed out or refused the connection, which can be bot "
       "protection"},
      {"to a 410",
       {t, 301, "https://u.test/old", 410, 1},
       "",
       "redirects (301) to https://u.test/old, which answers 410" + ON},
      {"to a 403",
       {t, 301, "https://u.test/", 403, 1},
       "",
       "",
       "1 redirected to a page that answers 403, which can be a block of crawlers"},
      {"to a server error seen once",
       {t, 301, "https://u.test/", 502, 1},
       "",
       "",
       "1 redirected to a page that answered a server error once, which can be temporary"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    Runs runs;
    auto r = runs.outcomes(now({k.row}));
    EXPECT_EQ(evidence(r["RE-001"]),
              k.good.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.good});
    EXPECT_EQ(evidence(r["RE-003"]),
              k.bad.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.bad});
    EXPECT_EQ(r["RE-003"].not_checkable, k.reason.empty() ? 0 : 1);
    EXPECT_EQ(
        r["RE-003"].needs,
        "links to other sites, in this crawl and one at least a day earlier" +
            (k.reason.empty() ? "" : " (not judged: " + k.reason + "; check them in a browser)"));
    // RE-001 counts the chain as judged in each case, also where RE-003 gives a reason not to, and
    // IN-033B stays empty even for the chain ending in 410, since its first answer is 301.
    EXPECT_EQ(r["RE-001"].judged, 1);
    EXPECT_TRUE(r["IN-033B"].findings.empty());
  }
}

TEST(ExternalLinks, ServerErrorsConfirmedByTheEarlierCrawl) {
  const std::string u = "https://down.test/";
  const std::string r5 = "https://hop.test/";
  struct Case {
    const char* why;
    std::optional<Crawled> before;
    std::string damage;  // "" / "damaged" / "locked"
    std::string now_started = "1700100000";
    std::size_t direct, redirected;  // IN-035B and RE-003 findings
  };
  // The 503 here meets a 500 in the later crawl, and the 500 at the end of the chain meets a 502:
  // a server error can be confirmed by a different one. Inside this test the name hides the
  // group's own earlier().
  auto earlier = [&](std::string started, std::string external = "yes") {
    return Crawled{"earlier",
                   {{u, 503}, {r5, 301, "https://hop.test/to", 500, 1}},
                   std::move(external),
                   std::move(started),
                   {}};
  };
  // The two checks ask for different gaps. IN-035B takes the previous crawl however recent; RE-003
  // wants at least a day: 1700100000 - 1700013600 is 86400 seconds, exactly enough, and one second
  // less is not. Without a start time of its own the crawl's gap is unknown, so RE-003 finds
  // nothing. An earlier crawl that did not ask, or whose answers cannot be read, confirms neither.
  const std::vector<Case> cases = {
      {"no earlier crawl", std::nullopt, "", "1700100000", 0, 0},
      {"an earlier crawl a day before", earlier("1700013600"), "", "1700100000", 1, 1},
      {"an earlier crawl minutes before confirms the direct error only", earlier("1700099000"), "",
       "1700100000", 1, 0},
      {"a second less than a day", earlier("1700013601"), "", "1700100000", 1, 0},
      {"without a start time of its own", earlier("1700013600"), "", "", 1, 0},
      {"an earlier crawl that did not check links to other sites", earlier("1700013600", "no"), "",
       "1700100000", 0, 0},
      {"a damaged earlier store", earlier("1700013600"), "damaged", "1700100000", 0, 0},
      {"a locked earlier store", earlier("1700013600"), "locked", "1700100000", 0, 0},
  };
  // The earlier crawl's start reads in the computer's zone, named: the
  // small hours of 15 and 16 November 2023 in UTC are the evening before
  // in Chicago.
  const struct {
    const char* zone;
    const char* when;
  } zones[] = {{"America/Chicago", R"(Nov 1[45], 2023, \d{1,2}:\d\d PM CST)"},
               {"UTC", R"(Nov 1[56], 2023, \d{1,2}:\d\d AM UTC)"}};
  for (const auto& z : zones)
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.why) + ", " + z.zone);
      testkit::ZoneScope zone(z.zone);
      Runs runs;
      // Declared after runs, so it is destroyed first and lets go of the store before the folder
      // is removed. It has to live through outcomes(), or the store would be readable again.
      std::unique_ptr<sql::Db> lock;
      if (k.before) {
        const fs::path run = runs.add(*k.before);
        if (k.damage == "damaged") {
          // The settings stay readable; the table of answers is gone.
          sql::Db db(run / "crawl.sqlite");
          db.script("DROP TABLE external");
        } else if (k.damage == "locked") {
          lock = std::make_unique<sql::Db>(run / "crawl.sqlite");
          // An exclusive transaction keeps readers out with a rollback journal; in WAL mode they
          // could still read the store, and the case would not test a locked one.
          lock->script("PRAGMA journal_mode=DELETE");
          lock->script("BEGIN EXCLUSIVE");
        }
      }
      Crawled c = now({{u, 500}, {r5, 302, "https://hop.test/to", 502, 1}});
      c.started_at = k.now_started;
      auto r = runs.outcomes(c);
      EXPECT_EQ(r["IN-035B"].findings.size(), k.direct);
      EXPECT_EQ(r["RE-003"].findings.size(), k.redirected);
      if (k.direct) {
        // The previous crawl is named by its start, in a person's words, never
        // by its run folder.
        const std::string& said = r["IN-035B"].findings[0].evidence;
        EXPECT_TRUE(Regex(R"(\Aanswers 500, and answered 503 in the previous crawl of )" +
                          std::string(z.when) + ", linked from ")
                        .test(said))
            << said;
        EXPECT_EQ(said.find("earlier"), std::string::npos) << said;
      } else {
        // No earlier crawl, one that skipped other sites, a damaged store and a locked one end in
        // this same wording: the error stays open until a later crawl.
        EXPECT_EQ(r["IN-035B"].needs,
                  "links to other sites, in this crawl and the previous one (not judged yet: 1 "
                  "answered a server error in this crawl only, which can be temporary; the next "
                  "crawl with links to other sites decides)");
      }
      if (k.redirected) {
        EXPECT_EQ(
            r["RE-003"].findings[0].evidence,
            "redirects (302) to https://hop.test/to, which answers 502, and answered 500 in a "
            "crawl at least a day earlier (earlier)" +
                ON);
      }
      EXPECT_EQ(r["IN-035B"].not_checkable, k.direct ? 0 : 1);
    }
}

TEST(ExternalLinks, EarlierGivesTheRowsEvenWhenThereWereNone) {
  Runs runs;
  runs.add({"earlier", {}, "yes", "1700000000", {}});
  Crawl c(runs.add(now({})));
  // An earlier crawl without rows is still a result, not nullopt, so having found nothing stays
  // apart from having no crawl to compare with. The name is that of the run folder.
  auto e = earlier(c);
  ASSERT_TRUE(e.has_value());
  EXPECT_TRUE(e->seen.empty());
  EXPECT_EQ(e->name, "earlier");
  EXPECT_DOUBLE_EQ(e->started_at, 1700000000);
}

TEST(ExternalLinks, CrawlsThatDidNotCheckLinksToOtherSites) {
  // The setting must read exactly "yes": "Yes" with a capital counts as off, and so does a missing
  // setting, which is what the empty string gives.
  for (const std::string setting : {"no", "Yes", ""}) {
    SCOPED_TRACE(setting);
    Runs runs;
    Crawled c = now({});
    c.external = setting;
    // The external table is empty, so the count of 2 comes from the links: other.test is linked
    // twice but counts once, third.test is the second, and /b and the www host are the site's own.
    c.links = {{S, S + "b"},
               {S, "https://other.test/"},
               {S + "b", "https://other.test/"},
               {S, "https://www.shop.test/c"},
               {S, "https://third.test/"}};
    auto r = runs.outcomes(c);
    for (const auto& [id, f] : r) {
      EXPECT_TRUE(f.findings.empty());
      EXPECT_EQ(f.judged, 0);
      EXPECT_EQ(f.not_checkable, 2) << id;
      EXPECT_EQ(f.needs,
                "links to other sites (not checked by this crawl: turn on Settings, Expert, Links "
                "to other sites)");
    }
  }
}

TEST(ExternalLinks, EmptyTableAndUnaskedTargets) {
  Runs runs;
  auto empty = runs.outcomes(now({}));
  for (const auto& [id, f] : empty) {
    // needs is compared with itself, which leaves its wording out of this comparison; the next
    // line asks just that it gives no reason for leaving something out.
    EXPECT_EQ(f, (Final{{}, 0, 0, f.needs})) << id;
    EXPECT_EQ(f.needs.find("(not"), std::string::npos) << id;
  }
  Runs other;
  auto r = other.outcomes(now({{"http://intranet.test/", std::nullopt, "", std::nullopt, 0,
                                "NotAsked: intranet.test resolves to 10.0.0.5, an address inside "
                                "a private network, and the crawled site is not on one"},
                               {"https://gone.test/", 404}}));
  // The private address was not asked, so each check counts it as not checkable and the 404 as
  // judged. It has no status, yet IN-034B does not take it for a dead domain.
  for (const auto& [id, f] : r) {
    EXPECT_EQ(f.not_checkable, 1) << id;
    EXPECT_EQ(f.judged, 1) << id;
    EXPECT_NE(
        f.needs.find("(not asked: 1 whose host resolves to an address inside a private network"),
        std::string::npos)
        << id;
  }
  EXPECT_EQ(r["IN-033B"].findings.size(), 1u);
  EXPECT_TRUE(r["IN-034B"].findings.empty());
}

TEST(ExternalLinks, EvidenceOfATargetNoLinkPointsTo) {
  Runs runs;
  Crawled c = now({{"https://a.test/", 404}});
  // now() links PAGE to the target; without that link the evidence names "?" in its place.
  c.links.clear();
  auto r = runs.outcomes(c);
  EXPECT_EQ(evidence(r["IN-033B"]), (std::vector<std::string>{"answers 404, linked from ?"}));
}

// The page named is the first in address order to link to the target,
// whether the links are read through an index of their targets (a saved
// crawl) or in one pass (a crawl the save has not indexed yet); a link to an
// address the crawl did not check is never read as one.
TEST(ExternalLinks, TheFirstLinkingPageWithOrWithoutAnIndexOfTargets) {
  for (const bool indexed : {false, true}) {
    Runs runs;
    Crawled c = now({{"https://a.test/gone", 404}});
    // alpha is stored second but comes first in address order. aaa would come before it, but links
    // to an address that has no row, so it would be named here if links to unchecked targets were
    // counted.
    c.links = {{S + "zeta", "https://a.test/gone"},
               {S + "alpha", "https://a.test/gone"},
               {S + "beta", "https://a.test/gone"},
               {S + "aaa", "https://b.test/unchecked"}};
    const fs::path folder = runs.add(c);
    // The temporary handle closes at the end of the statement, before the crawl is opened.
    // outcomes() does not fit here, as it opens the crawl right after writing it and leaves no
    // moment to add the index.
    if (indexed) sql::Db(folder / "crawl.sqlite").script("CREATE INDEX links_by_dst ON links(dst)");
    Crawl crawl(folder);
    std::map<std::string, Final> r;
    for (auto& [id, o] : run(crawl)) r[id] = resolve(o);
    EXPECT_EQ(evidence(r["IN-033B"]),
              (std::vector<std::string>{"answers 404, linked from " + S + "alpha"}))
        << (indexed ? "indexed" : "one pass");
  }
}

}  // namespace
}  // namespace zelto::checks::external_group
