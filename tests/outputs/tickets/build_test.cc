// Whole ticket builds over hand-made crawls: the stored pages give the
// templates, the findings and checks tables are filled row by row, and the
// files are read back with CPython's json and csv modules.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "core/files.h"
#include "core/sqlite.h"
#include "crawl/templates/templates.h"
#include "outputs/tickets/tickets.h"
#include "stored_crawl.h"

namespace zelto::tickets {
namespace {

namespace fs = std::filesystem;

const fs::path kEngine = ZELTO_ENGINE_DIR;

std::string quote(const std::string& s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

std::string python(const std::string& script, const fs::path& dir) {
  fs::path py = dir / "check.py";
  std::ofstream(py) << script;
  FILE* p =
      popen(("/usr/bin/python3 " + quote(py.string()) + " " + quote(dir.string())).c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << script;
  return out;
}

class HandMadeCrawl : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZELTO_DATA", (crawl.run / "zelto-data").c_str(), 1);
    for (int i = 0; i < 3; ++i) {
      crawl.page({.url = "https://shop.test/p" + std::to_string(i),
                  .html = "<html><body><main><h1>P</h1><p>x</p></main></body></html>"});
    }
    more_pages();
    crawl.save();
    sql::Db db(crawl.run / "crawl.sqlite");
    db.script(
        "CREATE TABLE IF NOT EXISTS findings(check_id TEXT, url TEXT, evidence TEXT, severity "
        "TEXT);"
        "CREATE TABLE IF NOT EXISTS checks_run(check_id TEXT, title TEXT, acceptance TEXT, "
        "source TEXT, needs TEXT, pages_judged INT, pages_not_checkable INT, findings INT, "
        "ran_at REAL, grp TEXT, state TEXT);");
    db.commit();
  }
  void sql(const std::string& statement, const sql::Params& params = {}) {
    sql::Db db(crawl.run / "crawl.sqlite");
    db.execute(statement, params);
    db.commit();
  }
  void finding(const std::string& check, const std::string& url, const std::string& evidence,
               const std::string& severity = "fail") {
    sql("INSERT INTO findings VALUES(?,?,?,?)", {check, url, evidence, severity});
  }
  Json rows(const std::string& q) {
    sql::Db db(crawl.run / "crawl.sqlite");
    Json out = Json::array();
    for (const auto& r : db.query(q)) {
      Json row = Json::array();
      for (std::size_t i = 0; i < r.size(); ++i) row.push_back(r[i].as_text());
      out.push_back(row);
    }
    return out;
  }
  fs::path tickets() const { return crawl.run / "tickets"; }
  // A ticket as the build lists it: its key, its URL file and the evidence
  // samples its description shows.
  struct Expected {
    std::string key, urls, samples;
  };
  // The build's tickets are `expected`, in order, in both its list file and
  // its tickets table, each with its URL file and samples.
  void expect_tickets(const std::vector<Expected>& expected) {
    Json listed = Json::parse(read_file(tickets() / "tickets.json"));
    Json stored = rows("SELECT key FROM tickets ORDER BY rowid");
    ASSERT_EQ(listed.size(), expected.size());
    ASSERT_EQ(stored.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const Expected& e = expected[i];
      EXPECT_EQ(listed[i]["key"], e.key) << i;
      EXPECT_EQ(stored[i][0], e.key) << "the tickets table's rows in key order, " << i;
      EXPECT_EQ(read_file(tickets() / (templates::ticket_base(e.key) + ".urls.txt")), e.urls)
          << e.key;
      std::string d = listed[i]["description"];
      EXPECT_NE(d.find("):*\n" + e.samples + "\n*Affected URLs:*"), std::string::npos)
          << e.key << ": " << d;
    }
  }
  virtual void more_pages() {}
  testing::StoredCrawl crawl{"https://shop.test/"};
};

// 42 blog posts of 42 skeletons besides the three shop pages.
class ManySkeletons : public HandMadeCrawl {
 protected:
  void more_pages() override {
    const char* tags[] = {"article", "section", "aside", "nav", "header", "footer", "div"};
    int n = 0;
    for (const char* first : tags) {
      for (const char* second : tags) {
        if (first == second) continue;
        crawl.page({.url = "https://shop.test/blog/post-" + std::to_string(n++),
                    .html = "<html><body><main><" + std::string(first) + "><p>x</p></" + first +
                            "><" + second + "><h2>y</h2></" + second + "></main></body></html>"});
      }
    }
  }
};

TEST_F(HandMadeCrawl, FilesMatchPythonAndTheTrackerFilesSplitAt250) {
  // 251 checks on the same page: 251 tickets of one template.
  for (int i = 0; i < 251; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "ZZ-%03d", i);
    finding(id, "https://shop.test/p0",
            i == 0 ? "=HYPERLINK(\"http://x\")" : "caf\u00e9 \"quoted\", x");
    sql("INSERT INTO checks_run(check_id, title, acceptance, source) VALUES(?,?,?,?)",
        {std::string(id), "Title \u00e9 " + std::string(id), "Rule", "https://rules.test/"});
  }
  Build b = build_tickets(crawl.run);
  EXPECT_EQ(b.checks["tickets"], 251);
  EXPECT_EQ(b.checks["jira_files"], 2);
  EXPECT_EQ(b.checks["every_finding_in_one_ticket"], true);
  EXPECT_EQ(b.checks["readable_under_80"], false);
  std::string verdict = python(
      "import csv, json, sys\n"
      "d = sys.argv[1] + '/tickets/'\n"
      "raw = open(d + 'tickets.json', 'rb').read()\n"
      "obj = json.loads(raw)\n"
      "assert raw == json.dumps(obj, indent=1, ensure_ascii=True).encode(), 'layout'\n"
      "t8 = open(d + 't8.json', 'rb').read()\n"
      "assert t8 == json.dumps(json.loads(t8), indent=1, ensure_ascii=True).encode(), 't8'\n"
      "out = []\n"
      "for name in ('jira-1.csv', 'jira-2.csv', 'linear.csv'):\n"
      "    data = open(d + name, 'rb').read()\n"
      "    rows = list(csv.reader(open(d + name, newline='', encoding='utf-8')))\n"
      "    out.append(len(rows) - 1)\n"
      "    assert data.endswith(b'\\r\\n'), name\n"
      "rows = list(csv.reader(open(d + 'jira-1.csv', newline='', encoding='utf-8')))\n"
      "first = [r for r in rows if r[6] == 'ZZ-000'][0]\n"
      "print(json.dumps({'counts': out, 'head': rows[0], 'kinds': sorted({r[7] for r in "
      "rows[1:]}),\n"
      "                  'cell': first[1], 'n': len(obj),\n"
      "                  'keys': list(obj[0].keys())}))\n",
      crawl.run);
  Json v = Json::parse(verdict);
  EXPECT_EQ(v["counts"], Json::array({250, 1, 251}));
  EXPECT_EQ(v["head"], Json::array({"Summary", "Description", "Issue Type", "Priority", "Labels",
                                    "Labels", "Labels", "Labels"}))
      << "no property code, no fifth label";
  EXPECT_EQ(v["kinds"], Json::array({"fix"}));
  EXPECT_EQ(v["n"], 251);
  EXPECT_EQ(v["keys"], Json::array({"key", "code", "check", "template", "kind", "priority",
                                    "summary", "description", "urls", "source", "visits", "cited",
                                    "sessions", "key_events", "raised", "raised_by"}));
  std::string cell = v["cell"];
  EXPECT_EQ(cell.rfind("*The rule:* ", 0), 0u) << "no cell starts with a formula character";
  EXPECT_NE(cell.find("\n- https://shop.test/p0: =HYPERLINK(\"http://x\")\n"), std::string::npos)
      << cell;
  EXPECT_EQ(b.printout.substr(0, 2), "{\n");
  // The template keyed by its skeleton reads as the depth its pages share.
  EXPECT_NE(b.printout.find("\n  Fix        1  [ZZ-000] Title \u00e9 ZZ-000 on /* ("),
            std::string::npos)
      << b.printout.substr(0, 900);
}

TEST_F(HandMadeCrawl, RebuildsCloseReopenAndLeaveAlertRowsAlone) {
  finding("ON-001", "https://shop.test/p0", "e1");
  finding("ON-001", "https://shop.test/p1", "e2", "review");
  finding("ON-002", "https://shop.test/p0", "e3");
  build_tickets(crawl.run);
  Json first = rows("SELECT key, severity, urls, state, first_seen FROM tickets ORDER BY key");
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0][1], "fail") << "the group's first finding gives its severity";
  EXPECT_EQ(first[0][2], "2");
  sql("INSERT INTO tickets(key, check_id, template, severity, urls, state) VALUES "
      "('ALERT-shop-1', '', '', 'fail', 1, 'open'), ('alert-shop-2', '', '', 'fail', 1, 'open')");
  fs::create_directories(tickets());
  std::ofstream(tickets() / "notes.txt") << "mine";

  sql("DELETE FROM findings WHERE check_id='ON-002'");
  Build second = build_tickets(crawl.run);
  Json after = rows("SELECT key, state FROM tickets ORDER BY key");
  EXPECT_EQ(after,
            Json::parse(R"([["ALERT-shop-1","open"],["ON-001|t-)" +
                        first[0][0].get<std::string>().substr(9) + R"(","open"],["ON-002|t-)" +
                        first[1][0].get<std::string>().substr(9) +
                        R"(","closed"],["alert-shop-2","open"]])"));
  EXPECT_EQ(second.checks["tickets"], 1);
  EXPECT_TRUE(fs::exists(tickets() / "notes.txt"));
  std::size_t md = 0;
  for (const auto& e : fs::directory_iterator(tickets())) md += e.path().extension() == ".md";
  EXPECT_EQ(md, 1u) << "the closed ticket's file went with the earlier build";

  finding("ON-002", "https://shop.test/p2", "back");
  build_tickets(crawl.run);
  Json back = rows("SELECT state, urls, first_seen FROM tickets WHERE key LIKE 'ON-002|%'");
  EXPECT_EQ(back[0][0], "open");
  EXPECT_EQ(back[0][2], first[1][4]) << "reopened with its first sighting kept";
}

// The audit's stored template pairs stand for their pages while the page's
// body is the one they were worked out from; a page fetched again since (or
// never stored) is parsed.
TEST_F(HandMadeCrawl, StoredTemplatesStandForUnchangedPagesOnly) {
  finding("ON-001", "https://shop.test/p0", "e1");
  build_tickets(crawl.run);
  const std::string parsed = rows("SELECT template FROM url_templates WHERE url LIKE '%p2'")[0][0];
  sql("CREATE TABLE page_templates(url TEXT PRIMARY KEY, template TEXT, skeleton_hash TEXT, "
      "body_hash TEXT)");
  sql("INSERT INTO page_templates SELECT url, 't-stored', 'aaaa', body_hash FROM responses "
      "WHERE url LIKE '%p0'");
  sql("INSERT INTO page_templates SELECT url, 't-stale', 'bbbb', 'another body' FROM responses "
      "WHERE url LIKE '%p1'");
  build_tickets(crawl.run);
  EXPECT_EQ(
      rows("SELECT url, template, skeleton_hash FROM url_templates ORDER BY url"),
      Json::parse(R"([["https://shop.test/p0", "t-stored", "aaaa"], ["https://shop.test/p1", ")" +
                  parsed + R"(", ")" + parsed.substr(2) + R"("], ["https://shop.test/p2", ")" +
                  parsed + R"(", ")" + parsed.substr(2) + R"("]])"));
  EXPECT_EQ(rows("SELECT key FROM tickets WHERE state='open'"),
            Json::parse(R"([["ON-001|t-stored"]])"));
}

// Findings are read check by check, each URL held as a page's position
// or, off the crawl's pages, as a text: every ticket still lists its URLs
// and samples in (URL, evidence) order, and the tickets come in key order,
// where "ON-001-B|" and "ON-0010|" sort before "ON-001|".
TEST_F(HandMadeCrawl, TicketsListTheirFindingsAndComeInKeyOrder) {
  const std::string gone_a = "https://shop.test/aa-gone", gone_z = "https://shop.test/zz-gone";
  const std::string p0 = "https://shop.test/p0", p1 = "https://shop.test/p1",
                    p2 = "https://shop.test/p2";
  struct Row {
    std::string check, url, evidence;
  } written[] = {{"ON-001", p2, "e-2"}, {"ON-001", p0, "z"},     {"ON-001", gone_z, "g"},
                 {"ON-001", p0, "a"},   {"ON-001", gone_a, "h"}, {"ON-001", gone_a, "c"},
                 {"ON-0010", p1, "y"},  {"ON-001-B", p1, "x"}};
  for (const auto& r : written) finding(r.check, r.url, r.evidence);
  build_tickets(crawl.run);
  const std::string tpl = rows("SELECT template FROM url_templates WHERE url LIKE '%p0'")[0][0];
  expect_tickets({
      {"ON-001-B|" + tpl, p1 + "\n", "- " + p1 + ": x\n"},
      {"ON-0010|" + tpl, p1 + "\n", "- " + p1 + ": y\n"},
      {"ON-001|not-fetched", gone_a + "\n" + gone_a + "\n" + gone_z + "\n",
       "- " + gone_a + ": c\n- " + gone_a + ": h\n- " + gone_z + ": g\n"},
      {"ON-001|" + tpl, p0 + "\n" + p0 + "\n" + p2 + "\n",
       "- " + p0 + ": a\n- " + p0 + ": z\n- " + p2 + ": e-2\n"},
  });
}

// A site on a port of its own: its tickets name the site with its port,
// and take the property code saved under that address, never the code of
// the site the bare host names.
TEST_F(HandMadeCrawl, ASiteOnAPortIsNamedAndCodedWithItsPort) {
  sql("UPDATE settings SET value='http://127.0.0.1:41791/' WHERE key='start'");
  fs::create_directories(crawl.run / "zelto-data");
  std::ofstream(crawl.run / "zelto-data" / "crawl-settings.json")
      << R"({"version": 1, "properties": {"127.0.0.1": {"code": "HOST"},)"
         R"( "127.0.0.1:41791": {"code": "PORT1"}}})";
  finding("ON-001", "https://shop.test/p0", "e");
  build_tickets(crawl.run);
  Json listed = Json::parse(read_file(tickets() / "tickets.json"));
  ASSERT_EQ(listed.size(), 1u);
  const std::string summary = listed[0]["summary"], description = listed[0]["description"];
  EXPECT_EQ(summary.rfind("[PORT1] [ON-001] ", 0), 0u) << summary;
  EXPECT_NE(description.find("on the next crawl of 127.0.0.1:41791;"), std::string::npos)
      << description;
}

// Past 40 skeleton templates the pages are grouped by address: each
// page's template is then its address group, and a finding's URL that is
// no page takes its group among the other such URLs.
TEST_F(ManySkeletons, GroupPagesAndOtherUrlsByAddress) {
  finding("ON-001", "https://shop.test/blog/post-3", "late");
  finding("ON-001", "https://shop.test/blog/post-10", "early");
  finding("ON-001", "https://shop.test/p1", "a shop page");
  finding("ON-001", "https://shop.test/gone/2", "g2");
  finding("ON-001", "https://shop.test/gone/1", "g1");
  Build b = build_tickets(crawl.run);
  EXPECT_EQ(b.checks["grouping"], "address");
  const std::string post = "https://shop.test/blog/post-";
  expect_tickets({
      {"ON-001|/*", "https://shop.test/p1\n", "- https://shop.test/p1: a shop page\n"},
      {"ON-001|/*/*", post + "10\n" + post + "3\n",
       "- " + post + "10: early\n- " + post + "3: late\n"},
      {"ON-001|/gone/*", "https://shop.test/gone/1\nhttps://shop.test/gone/2\n",
       "- https://shop.test/gone/1: g1\n- https://shop.test/gone/2: g2\n"},
  });
  EXPECT_EQ(
      rows("SELECT name, pages, example FROM templates ORDER BY rowid"),
      Json::parse(R"([["/*/*", "42", ")" + post + R"(0"], ["/*", "3", "https://shop.test/p0"]])"));
  EXPECT_EQ(rows("SELECT template FROM url_templates WHERE url IN ('" + post +
                 "10', 'https://shop.test/p1') ORDER BY url"),
            Json::parse(R"([["/*/*"], ["/*"]])"));
  Json t = Json::parse(read_file(tickets() / "templates.json"));
  EXPECT_EQ(t["/*/*"], (Json{{"pages", 42}, {"skeletons", 42}, {"example", post + "0"}}));
  EXPECT_EQ(t["/*"], (Json{{"pages", 3}, {"skeletons", 1}, {"example", "https://shop.test/p0"}}));
}

// A finding's URL without a stored body is grouped by address among the
// other such URLs: a redirect, and every row of an import of another
// crawler's export, which stores no bodies. Each ticket names its page
// group by an address pattern, never by the want of a body.
class WithARedirect : public HandMadeCrawl {
 protected:
  void more_pages() override { crawl.other(redirect, 301, ""); }
  const std::string redirect = "https://shop.test/old/1";
};

TEST_F(WithARedirect, UrlsWithoutABodyAreGroupedByAddress) {
  struct Case {
    const char* name;
    std::string without_bodies;  // the responses left without a stored body
    std::string page_group;      // the template of the page's ticket; "" for its skeleton's
  };
  const Case cases[] = {
      {"the redirect alone without one", "url='" + redirect + "'", ""},
      {"every URL without one, as an import stores them", "1", "/*"},
  };
  finding("ON-001", "https://shop.test/p0", "a page");
  finding("RE-001", redirect, "redirects");
  for (const Case& c : cases) {
    sql("UPDATE responses SET body_hash='' WHERE " + c.without_bodies);
    build_tickets(crawl.run);
    Json listed = Json::parse(read_file(tickets() / "tickets.json"));
    ASSERT_EQ(listed.size(), 2u) << c.name;
    for (const Json& t : listed) {
      const std::string tpl = t["template"], summary = t["summary"], description = t["description"];
      EXPECT_EQ(summary.find("no-body"), std::string::npos) << c.name << ": " << summary;
      EXPECT_EQ(description.find("no-body"), std::string::npos) << c.name << ": " << description;
      if (t["check"] == "RE-001") {
        EXPECT_EQ(tpl, "/*/*") << c.name;
      } else if (!c.page_group.empty()) {
        EXPECT_EQ(tpl, c.page_group) << c.name;
      } else {
        EXPECT_EQ(tpl.rfind("t-", 0), 0u) << c.name << ": " << tpl;
      }
    }
  }
}

// A site's own "not found" page shares a skeleton no page of the crawl
// has: the ticket of the broken links names that group by the folder its
// URLs share, in its summary and its description, and templates.json lists
// the group after the page templates, with 0 pages and its URLs.
class WithNotFoundPages : public HandMadeCrawl {
 protected:
  void more_pages() override {
    for (const std::string& url : gone) {
      crawl.page({.url = url,
                  .html = "<html><body><section><div><p>Gone</p></div></section></body></html>",
                  .status = 404});
    }
  }
  const std::vector<std::string> gone = {"https://shop.test/events/past-2/",
                                         "https://shop.test/events/past-1/"};
};

TEST_F(WithNotFoundPages, TheirGroupIsNamedByTheFolderItsUrlsShare) {
  for (const std::string& url : gone) finding("IN-001B", url, "404");
  finding("ON-001", "https://shop.test/p0", "a page");
  build_tickets(crawl.run);
  Json listed = Json::parse(read_file(tickets() / "tickets.json"));
  ASSERT_EQ(listed.size(), 2u);
  const Json& broken = listed[0]["check"] == "IN-001B" ? listed[0] : listed[1];
  const std::string tpl = broken["template"], summary = broken["summary"],
                    description = broken["description"];
  ASSERT_EQ(tpl.rfind("t-", 0), 0u) << tpl;
  EXPECT_NE(summary.find(" on /events/… (2 URLs)"), std::string::npos) << summary;
  EXPECT_EQ(summary.find(tpl), std::string::npos) << summary;
  EXPECT_NE(description.find("0 URLs of the /events/… template"), std::string::npos) << description;
  Json t = Json::parse(read_file(tickets() / "templates.json"));
  EXPECT_EQ(t.begin().value()["label"], "/*") << t.dump();
  EXPECT_EQ(t[tpl], (Json{{"pages", 0},
                          {"urls", 2},
                          {"example", "https://shop.test/events/past-1/"},
                          {"label", "/events/…"}}))
      << t.dump();
  EXPECT_EQ(rows("SELECT count(*) FROM templates WHERE name='" + tpl + "'"),
            Json::parse(R"([["0"]])"))
      << "a page template of the crawl's pages only";
}

// A site's "not found" answer built on its pages' frame has their
// skeleton: its URLs are no pages of theirs, so their ticket takes a group
// of its own, named by the places all its URLs are in, with 0 pages (no
// share of the page group, which holds 3 pages, for 4 URLs).
class WithNotFoundPagesOfThePagesSkeleton : public HandMadeCrawl {
 protected:
  void more_pages() override {
    for (const std::string& url : gone) {
      crawl.page({.url = url,
                  .html = "<html><body><main><h1>Gone</h1><p>y</p></main></body></html>",
                  .status = 404});
    }
  }
  const std::vector<std::string> gone = {
      "https://shop.test/missing/a", "https://shop.test/missing/b/",
      "https://shop.test/missing/c/d", "https://shop.test/img/x.png"};
};

TEST_F(WithNotFoundPagesOfThePagesSkeleton, TheirGroupIsNoPageGroup) {
  for (const std::string& url : gone) finding("IN-001B", url, "404");
  finding("ON-001", "https://shop.test/p0", "a page");
  build_tickets(crawl.run);
  Json listed = Json::parse(read_file(tickets() / "tickets.json"));
  ASSERT_EQ(listed.size(), 2u);
  const Json& broken = listed[0]["check"] == "IN-001B" ? listed[0] : listed[1];
  const Json& page = listed[0]["check"] == "IN-001B" ? listed[1] : listed[0];
  const std::string tpl = broken["template"], summary = broken["summary"];
  EXPECT_NE(tpl, page["template"].get<std::string>()) << "no page group of the shop's pages";
  EXPECT_NE(summary.find(" on /missing/…, /img/… (4 URLs)"), std::string::npos) << summary;
  Json t = Json::parse(read_file(tickets() / "templates.json"));
  EXPECT_EQ(t[page["template"].get<std::string>()]["pages"], 3) << t.dump();
  EXPECT_EQ(t[tpl], (Json{{"pages", 0},
                          {"urls", 4},
                          {"example", "https://shop.test/img/x.png"},
                          {"label", "/missing/…, /img/…"}}))
      << t.dump();
}

TEST_F(HandMadeCrawl, AFailingBuildLeavesTheEarlierFilesWhole) {
  finding("ON-001", "https://shop.test/p0", "e1");
  build_tickets(crawl.run);
  std::string before = read_file(tickets() / "tickets.json");
  sql("DELETE FROM settings WHERE key='start'");
  EXPECT_THROW(build_tickets(crawl.run), Error);
  EXPECT_EQ(read_file(tickets() / "tickets.json"), before);
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(tickets())) entries += e.is_directory();
  EXPECT_EQ(entries, 0u) << "no half-made folder left behind";
}

TEST_F(HandMadeCrawl, NoFindingsGiveAnEmptyListAndAHeaderOnlyLinearFile) {
  Build b = build_tickets(crawl.run);
  EXPECT_EQ(b.checks["tickets"], 0);
  EXPECT_EQ(b.checks["jira_files"], 0);
  EXPECT_EQ(b.checks["by_kind"], (Json{{"Fix", 0}, {"Review", 0}, {"Optional", 0}}));
  EXPECT_EQ(read_file(tickets() / "tickets.json"), "[]");
  EXPECT_EQ(read_file(tickets() / "linear.csv"), "Title,Description,Priority,Labels\r\n");
  EXPECT_FALSE(fs::exists(tickets() / "jira-1.csv"));
  EXPECT_NE(b.printout.find("\"grouping\": \"skeleton\""), std::string::npos);
  EXPECT_EQ(
      b.printout.substr(b.printout.rfind("templates: ")),
      "templates: {'" + rows("SELECT name FROM templates")[0][0].get<std::string>() + "': 3}\n");
  Json t = Json::parse(read_file(tickets() / "templates.json"));
  EXPECT_EQ(
      t.begin().value(),
      (Json{{"pages", 3}, {"skeletons", 1}, {"example", "https://shop.test/p0"}, {"label", "/*"}}));
}

TEST_F(HandMadeCrawl, CommandLinePrintsTheSelfCheckAndTheTicketLines) {
  finding("ON-001", "https://shop.test/p0", "e1");
  finding("ON-001", "https://shop.test/elsewhere", "e2");
  fs::path err = crawl.run / "stderr.txt";
  FILE* p = popen(("ZELTO_HOME=" + quote(kEngine.string()) + " " +
                   quote((kEngine / "app" / "bridge").string()) + " -m zelto_tickets " +
                   quote(crawl.run.string()) + " 2>" + quote(err.string()))
                      .c_str(),
                  "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ASSERT_EQ(pclose(p), 0) << read_file(err);
  EXPECT_NE(out.find("\n  Fix        1  [ON-001] ON-001 on not-fetched (1 URL)\n"),
            std::string::npos)
      << "a finding on a URL that is no page of the run: " << out;
}

}  // namespace
}  // namespace zelto::tickets
