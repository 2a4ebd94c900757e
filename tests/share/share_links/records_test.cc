// Link records, crawl labels and hosts; what a property offers a link (its
// crawls, run files and analyst items); and the resolution of a link spec
// into the plan.
#include <gtest/gtest.h>

#include "core/files.h"
#include "core/regex.h"
#include "link_home.h"
#include "share/share_links/share_links.h"

namespace fs = std::filesystem;
namespace zl = zelto::link;
using zelto::Json;

namespace {

// Starts each test without records, runs or downloads. No service is needed, since these tests
// only read and write local files.
class Links : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(data());
    fs::remove_all(runs());
    fs::remove_all(home() / "downloads");
    // Only the runs folder is made again; the data folder appears when a test first writes into
    // it.
    fs::create_directories(runs());
    // Without the variable the plan names the built-in service address, which the last test
    // expects.
    unsetenv("ZELTO_MIRROR");
  }
};

std::string failure_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no failure)";
}

// Collects the texts of a list: the elements themselves, or member k of each when k is given. A
// value that is not text throws.
std::vector<std::string> strings(const Json& a, const char* k = nullptr) {
  std::vector<std::string> out;
  for (const Json& v : a) out.push_back(k ? v[k].get<std::string>() : v.get<std::string>());
  return out;
}

TEST_F(Links, RecordsAreListedNewestFirstWithoutTheirKeys) {
  // Without a links.json the listing is empty, not a failure.
  EXPECT_EQ(zl::listing(), (Json{{"links", Json::array()}}));
  zl::save_records(Json::array());
  EXPECT_EQ(zelto::read_file(data() / "links.json"), "[]");
  // Expected order: b (300), then d and e (both 200, in the order of the file), a (100), and c
  // last, because it has no time at all.
  zl::save_records(Json::array({{{"id", "a"}, {"updated", 100}, {"key", "K"}, {"title", "é"}},
                                {{"id", "b"}, {"updated", 300}},
                                {{"id", "c"}},
                                {{"id", "d"}, {"updated", 200}},
                                {{"id", "e"}, {"updated", 200}}}));
  // The list is not left behind under the temporary name after a save.
  EXPECT_FALSE(fs::exists(data() / "links.json.tmp"));
  EXPECT_NE(zelto::read_file(data() / "links.json").find("\"title\": \"\xc3\xa9\""),
            std::string::npos);
  Json l = zl::listing()["links"];
  EXPECT_EQ(strings(l, "id"), (std::vector<std::string>{"b", "d", "e", "a", "c"}));
  for (const Json& r : l) EXPECT_FALSE(r.contains("key"));
  // A list cut short and one that is not UTF-8 both read as no records.
  for (const char* damaged : {"[", "\xff\xfe[]"}) {
    zelto::write_atomic(data() / "links.json", damaged);
    EXPECT_EQ(zl::records(), Json::array()) << damaged;
  }
  // This is valid JSON of the wrong shape. It is not taken for an empty list: the listing fails.
  zelto::write_atomic(data() / "links.json", "{\"id\": 1}");
  EXPECT_NE(failure_of([] { zl::listing(); }), "(no failure)");
}

TEST_F(Links, LabelsAreInTheComputersZoneAndHostsAreBare) {
  // The computer's zone, read once by the process: here one with summer time.
  setenv("TZ", "America/Chicago", 1);
  struct Case {
    Json started;
    std::string label;
  };
  // 4 March 2025, 21:07 UTC.
  const std::vector<Case> cases = {{"1741122420", "Crawl of Mar 4, 2025, 3:07 PM CST"},
                                   {1741122420.5, "Crawl of Mar 4, 2025, 3:07 PM CST"},
                                   // 4 July 2025, 21:07 UTC: summer time.
                                   {1751663220, "Crawl of Jul 4, 2025, 4:07 PM CDT"},
                                   {"0", "Crawl"},
                                   {"", "Crawl"},
                                   {nullptr, "Crawl"}};
  for (const Case& c : cases) EXPECT_EQ(zl::label_of({{"started_at", c.started}}), c.label);
  EXPECT_EQ(zl::label_of(Json::object()), "Crawl");
  // Text that is neither empty nor a number is an error, unlike a missing time.
  EXPECT_THROW(zl::label_of({{"started_at", "soon"}}), zelto::Error);
  unsetenv("TZ");
  const std::vector<std::pair<Json, std::string>> hosts = {{"  WWW.Shop.Test ", "shop.test"},
                                                           {nullptr, ""},
                                                           {"www.www.x.test", "www.x.test"},
                                                           {"wwwx.test", "wwwx.test"},
                                                           {"Ünï.Test", "ünï.test"}};
  for (const auto& [in, out] : hosts) EXPECT_EQ(zl::bare(in), out) << in.dump();
  // The form is that of "Tuesday, March 4, 2025, 3:07 PM CST". TZ is unset by now, but the zone
  // read earlier still holds, so CST or CDT is expected.
  EXPECT_TRUE(
      zelto::Regex(R"(\A[A-Z][a-z]+day, [A-Z][a-z]+ [1-9]\d?, \d{4}, [1-9]\d?:\d\d [AP]M C[DS]T\z)")
          .test(zl::now_said()))
      << zl::now_said();
}

TEST_F(Links, ThePropertysFinishedCrawlsNewestFirst) {
  // The runs that must be left out mostly start at 1800000000, later than the others, so one let
  // in by mistake would come first. They fail for different reasons: a name that begins with _ or
  // a dot, no ledger.json, another host, or a start without a scheme.
  make_crawl("older", "https://shop.test/", "1700000000");
  make_crawl("newer", "HTTPS://WWW.Shop.Test:8443/a?b", "1700000100.5");
  make_crawl("no-start-time", "https://shop.test/", "");
  make_crawl("_hidden", "https://shop.test/", "1800000000");
  make_crawl(".incoming-x", "https://shop.test/", "1800000000");
  make_crawl("running", "https://shop.test/", "1800000000", {}, false);
  make_crawl("other", "https://other.test/", "1800000000");
  make_crawl("no-scheme", "shop.test", "1800000000");
  // A crawl.sqlite that is no database must be passed over without failing the whole list.
  write_text(runs() / "not-a-db" / "crawl.sqlite", "just text");
  write_text(runs() / "not-a-db" / "ledger.json", "{}");
  // Each entry is a pair: the run's name, then its settings.
  Json c = zl::crawls_of("shop.test");
  std::vector<std::string> names;
  for (const Json& e : c) names.push_back(e[0].get<std::string>());
  // "newer" is of another site: the same host on port 8443.
  EXPECT_EQ(names, (std::vector<std::string>{"older", "no-start-time"}));
  EXPECT_EQ(c[0][1]["rps"], "4") << "every setting comes along";
  EXPECT_EQ(zl::crawls_of("WWW.shop.test"), c) << "any spelling of the site";
  const Json port = zl::crawls_of("shop.test:8443");
  ASSERT_EQ(port.size(), 1u);
  EXPECT_EQ(port[0][0], "newer");
  EXPECT_EQ(zl::crawls_of("shop.test_8443"), port) << "the site's folder key";
  // With no runs folder at all the answer is empty.
  fs::remove_all(runs());
  EXPECT_TRUE(zl::crawls_of("shop.test").empty());
}

TEST_F(Links, RunFilesAreTheOnesKeptHereNewestFirstEachOnce) {
  fs::create_directories(runs() / "a");
  fs::create_directories(runs() / "b");
  write_text(runs() / "a" / "report.pdf", "pdf!");
  write_text(runs() / "a" / "pack.zip", "zip");
  write_text(runs() / "a" / "shared.xlsx", "xlsx");
  const std::string a = (runs() / "a").string();
  // Three of these five can be offered. sent.pdf is kept elsewhere and gone.pdf is not on disk,
  // although their times are the newest. shared.xlsx is also listed by run b.
  write_text(
      runs() / "a" / "files.json",
      Json::array(
          {{{"path", a + "/report.pdf"},
            {"where", "here"},
            {"kind", "pdf"},
            {"at", 10},
            {"bytes", 99}},
           {{"path", a + "/pack.zip"}, {"where", "here"}},
           {{"path", a + "/sent.pdf"}, {"where", "gdrive"}, {"at", 50}},
           {{"path", a + "/gone.pdf"}, {"where", "here"}, {"at", 60}},
           {{"path", a + "/shared.xlsx"}, {"where", "here"}, {"kind", "workbook"}, {"at", 5}}})
          .dump());
  write_text(
      runs() / "b" / "files.json",
      Json::array(
          {{{"path", a + "/shared.xlsx"}, {"where", "here"}, {"kind", "workbook"}, {"at", 20}}})
          .dump());
  Json f = zl::files_of({"a", "b", "missing"});
  // Sorted by at: shared.xlsx with 20, report.pdf with 10, and pack.zip last, as it has no time.
  // shared.xlsx appears once, with the entry of run b (20) and not that of run a (5). The run
  // named missing has no folder and adds nothing.
  EXPECT_EQ(strings(f, "name"),
            (std::vector<std::string>{"shared.xlsx", "report.pdf", "pack.zip"}));
  EXPECT_EQ(f[0]["run"], "b");
  // The file holds the four characters "pdf!", while its entry says 99.
  EXPECT_EQ(f[1]["bytes"], 4) << "the size on disk, not the one recorded";
  EXPECT_EQ(f[2]["kind"], "");
  EXPECT_TRUE(f[2]["at"].is_null());
  // A file list that cannot be read counts as empty.
  write_text(runs() / "b" / "files.json", "{not json");
  EXPECT_EQ(zl::files_of({"b"}), Json::array());
  EXPECT_EQ(zl::files_of({}), Json::array());
}

TEST_F(Links, AnalystItemsInTheFormALinkCarries) {
  const Json all = {{"plan", 1}, {"analysis", 1}, {"competitors", 1}};
  // Asking for everything gives an empty object while nothing is on disk, not three empty
  // sections.
  EXPECT_EQ(zl::quoril_of("shop.test", all), Json::object());
  write_text(data() / "plans" / "shop.test.json",
             Json{{"items", Json::array({Json::object(),
                                         {{"title", "Fix titles"}, {"id", 7}, {"done", true}}})},
                  {"saved", 12}}
                 .dump());
  // Holds both a CRLF and a lone CR, and ends in a byte that is not valid UTF-8.
  write_text(data() / "analyses" / "shop.test" / "a.md", "# Head\r\nline\rend \xff");
  write_text(data() / "analyses" / "shop.test" / "big.txt", std::string(2000000, 'x'));
  write_text(data() / "analyses" / "shop.test" / "edge.txt", std::string(1999999, 'y'));
  write_text(
      data() / "analyses" / "shop.test" / "index.json",
      Json::array(
          {{{"file", "../../elsewhere/a.md"}, {"kind", "md"}, {"title", "One"}, {"by", "Ann"}},
           {{"file", "a.md"}, {"kind", "MD"}},
           {{"file", "a.md"}, {"kind", "pdf"}},
           {{"file", "big.txt"}, {"kind", "txt"}},
           {{"file", "edge.txt"}, {"kind", "txt"}},
           {{"file", ""}, {"kind", "txt"}}})
          .dump());
  Json gaps = Json::array();
  // Every third volume is null, which leaves 100 of the 150 with a number. "tie" makes 101, one
  // more than the 100 gaps a link carries.
  for (int i = 0; i < 150; ++i)
    gaps.push_back({{"keyword", "k" + std::to_string(i)}, {"volume", i % 3 ? Json(i) : Json()}});
  gaps.push_back({{"keyword", "tie"}, {"volume", 149}});
  write_text(data() / "market" / "shop.test" / "latest.json",
             Json{{"at", 5},
                  {"market", {{"name", "United States"}}},
                  {"gaps", gaps},
                  {"domains", {{"a.test", Json::object()}}}}
                 .dump());
  Json q = zl::quoril_of("shop.test", all);
  // An item is brought to a fixed set of fields: those it lacks become null, and others, such as
  // id, are dropped.
  EXPECT_EQ(q["plan"]["items"][0], (Json{{"title", nullptr},
                                         {"check", nullptr},
                                         {"status", nullptr},
                                         {"owner", nullptr},
                                         {"note", nullptr},
                                         {"why", nullptr},
                                         {"done", nullptr}}));
  EXPECT_FALSE(q["plan"]["items"][1].contains("id"));
  EXPECT_EQ(q["plan"]["saved"], 12);
  // Two of the six index entries are carried.
  ASSERT_EQ(q["analysis"].size(), 2u);
  // Both kinds of line end become a plain newline, and the invalid byte becomes U+FFFD, whose
  // UTF-8 form is EF BF BD.
  EXPECT_EQ(q["analysis"][0]["text"], "# Head\nline\nend \xef\xbf\xbd");
  EXPECT_EQ(q["analysis"][1]["title"], "");
  // Only the name is taken from the market object.
  EXPECT_EQ(q["competitors"]["market"], "United States");
  ASSERT_EQ(q["competitors"]["gaps"].size(), 100u);
  EXPECT_EQ(q["competitors"]["gaps"][0]["keyword"], "k149");
  EXPECT_EQ(q["competitors"]["gaps"][1]["keyword"], "tie") << "equal volumes keep the file's order";
  EXPECT_EQ(zl::quoril_of("shop.test", {{"plan", false}}), Json::object());
  // A byte order mark in front makes the file unreadable as JSON, so the section is left out and
  // the call does not fail.
  write_text(data() / "market" / "shop.test" / "latest.json", "\xef\xbb\xbf{}");
  EXPECT_FALSE(zl::quoril_of("shop.test", all).contains("competitors"));
  // An empty object is readable, so the section is there, with a default in each field.
  write_text(data() / "market" / "shop.test" / "latest.json", "{}");
  EXPECT_EQ(zl::quoril_of("shop.test", all)["competitors"], (Json{{"at", nullptr},
                                                                  {"market", ""},
                                                                  {"listed", Json::array()},
                                                                  {"domains", Json::object()},
                                                                  {"gaps", Json::array()}}));
}

TEST_F(Links, ASpecResolvesIntoItsTitleAndProperties) {
  // Newest first these are s2, s1 and s3, which has no start time. So s2 is the pick when a spec
  // names no crawls.
  make_crawl("s1", "https://shop.test/", "1700000000");
  make_crawl("s2", "https://shop.test/", "1700000100");
  make_crawl("s3", "https://shop.test/", "");
  make_crawl("b1", "https://blog.test/", "1700000000");
  write_text(
      runs() / "_projects.json",
      R"({"folders": [{"id": "p1", "name": "Clients", "sites": ["blog.test", "WWW.shop.test"]},
                             {"id": "p2", "name": "", "sites": []}]})");
  struct Case {
    const char* why;
    Json spec;
    std::string title;  // or the failure
    std::vector<std::string> hosts;
    std::vector<std::vector<std::string>> runs;
  };
  // A host whose crawls are not picked stays in the result with an empty run list; refusing such a
  // spec is left to publish. Crawls listed by host keep the order of the spec, and unknown names
  // drop out. An empty list counts as not given, while a list with names but no host picks
  // nothing. A title of blanks is kept as it is.
  const std::vector<Case> cases = {
      {"nothing to share", Json::object(), "Choose a property to share.", {}, {}},
      {"empty hosts", {{"hosts", {"", nullptr}}}, "Choose a property to share.", {}, {}},
      {"one host in two forms",
       {{"hosts", {" WWW.Shop.test", "shop.test"}}},
       "shop.test",
       {"shop.test"},
       {{"s2"}}},
      {"two hosts",
       {{"hosts", {"shop.test", "blog.test"}}},
       "Shared properties",
       {"shop.test", "blog.test"},
       {{"s2"}, {"b1"}}},
      {"a portfolio",
       {{"portfolio", "p1"}},
       "Clients",
       {"blog.test", "shop.test"},
       {{"b1"}, {"s2"}}},
      {"hosts win over the portfolio's sites",
       {{"portfolio", "p1"}, {"hosts", {"shop.test"}}},
       "Clients",
       {"shop.test"},
       {{"s2"}}},
      {"an unknown portfolio",
       {{"portfolio", "nope"}, {"hosts", {"shop.test"}}},
       "There is no such portfolio on this computer.",
       {},
       {}},
      {"a portfolio without sites", {{"portfolio", "p2"}}, "Choose a property to share.", {}, {}},
      {"all crawls",
       {{"hosts", {"shop.test"}}, {"crawls", "all"}},
       "shop.test",
       {"shop.test"},
       {{"s2", "s1", "s3"}}},
      {"listed crawls in their order",
       {{"hosts", {"shop.test"}}, {"crawls", {{"shop.test", {"s1", "gone", "s2"}}}}},
       "shop.test",
       {"shop.test"},
       {{"s1", "s2"}}},
      {"a key that is not bare picks nothing",
       {{"hosts", {"shop.test"}}, {"crawls", {{"www.shop.test", {"s1"}}}}},
       "shop.test",
       {"shop.test"},
       {{}}},
      {"a list picks nothing",
       {{"hosts", {"shop.test"}}, {"crawls", {"s1"}}},
       "shop.test",
       {"shop.test"},
       {{}}},
      {"an empty list is the latest",
       {{"hosts", {"shop.test"}}, {"crawls", Json::array()}},
       "shop.test",
       {"shop.test"},
       {{"s2"}}},
      {"a host without crawls",
       {{"hosts", {"none.test"}}, {"title", "  "}},
       "  ",
       {"none.test"},
       {{}}},
  };
  for (const Case& c : cases) {
    std::string title;
    Json sites = Json::array();
    // A throw leaves title and sites as they were, so they are compared only after a success.
    std::string failed = failure_of([&] {
      zl::Resolved r = zl::resolve(c.spec);
      title = r.title;
      sites = r.sites;
    });
    // A case that should fail but resolves does not slip through: its title is then compared with
    // the expected sentence.
    if (failed != "(no failure)") {
      EXPECT_EQ(failed, c.title) << c.why;
      continue;
    }
    EXPECT_EQ(title, c.title) << c.why;
    EXPECT_EQ(strings(sites, "host"), c.hosts) << c.why;
    std::vector<std::vector<std::string>> picked;
    for (const Json& s : sites) picked.push_back(strings(s["runs"]));
    EXPECT_EQ(picked, c.runs) << c.why;
  }
  Json p = zl::plan({{"hosts", {"shop.test"}}});
  // The plan offers all crawls of the property, not just the one a publish would pick, so s3 is
  // third. Its missing start time reads as 0.
  EXPECT_EQ(p["sites"][0]["crawls"][2],
            (Json{{"run", "s3"}, {"label", "Crawl"}, {"started_at", 0.0}}));
  // Counts of what could be shared, all zero because the data folder holds no analyst items.
  EXPECT_EQ(p["sites"][0]["quoril"], (Json{{"plan", 0}, {"analysis", 0}, {"competitors", 0}}));
  EXPECT_EQ(p["mirror"], "https://share.zelto.app");
}

}  // namespace
