// A connected source whose live read fails (its stand-in answering 401)
// beside a file kept for the site in its place, through the real engine
// host: Bing Webmaster Tools beside its AI Performance export, Analytics 4
// beside an export of AI-referred landing pages, Search Console beside its
// pages export. The crawl the terminal command runs names the failure in
// its summary, the source's line keeps it in front of the import's, the
// checks of the parts neither gives are not checkable with the failure as
// their reason, and MCP's diagnose_crawl, the window's Overview, the PDF
// report and the All flags workbook each name the failed source as they
// do without a kept file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "client_doors.h"
#include "connected_sources.h"
#include "job_records.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct Case {
  const char* name;
  const char* source;             // the source's word
  const char* title;              // its name in every door
  const char* file;               // the kept file's name
  const char* traffic;            // the traffic the import is told the file holds, or ""
  std::vector<const char*> left;  // checks the failure must leave not checkable
  // A check that runs, and what its basis must say of the failure.
  const char* told;
  const char* told_words;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

const Case CASES[] = {
    {"Bing beside its AI Performance export",
     "bing",
     "Bing Webmaster Tools",
     "bing-ai.csv",
     "",
     {},
     "TE-014",
     "Bing not judged: Bing Webmaster Tools page statistics (the read failed: Bing Webmaster "
     "Tools "},
    {"Analytics beside an AI-landing export",
     "ga4",
     "Google Analytics 4",
     "ga4-ai.csv",
     "ai",
     {"OR-002", "OR-006", "OR-024", "TE-028"},
     "TE-004",
     "organic: not read: the read failed"},
    {"Search Console beside its pages export",
     "gsc",
     "Google Search Console",
     "Pages.csv",
     "",
     {"OR-018", "OR-010", "TE-031"},
     nullptr,
     nullptr},
};

class FailedBesideKept : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    serve_small_site(server);
    loopback_only(engine);
    engine.env()["ZELTO_LIGHTHOUSE"] = "off";
    engine.env()["ZELTO_BACKOFF_PERCENT"] = "1";
  }

  // The kept file of the case's source, naming the site's own pages.
  std::string export_text(const Case& c) {
    const std::string word = c.source;
    if (word == "bing") return "Grounding query,Citations\nred shoes,3\nblue boots,1\nhats,2\n";
    if (word == "ga4") return "Landing page,Sessions,Engaged sessions\n/p1,40,10\n/p2,30,12\n";
    return "Top pages,Clicks,Impressions,CTR,Position\n" + server.url("/p1") + ",12,400,3%,4\n" +
           server.url("/p2") + ",3,90,3.3%,9\n";
  }

  // Connects every source, the case's answering 401 to every call.
  void connect_failing(const Case& c) {
    const std::string word = c.source;
    Json faults = Json::array();
    if (word == "gsc" || word == "ga4")
      faults.push_back({{"method", "POST"},
                        {"path", word == "gsc" ? "/webmasters/v3/" : "/v1beta/"},
                        {"every", true},
                        {"status", 401},
                        {"reason", "authError"}});
    sources.connect(engine, server, 0, faults);
    sources.bing.fail.reset();
    if (word == "bing")
      sources.bing.fail = testkit::ModelReply::json(R"({"Message": "unauthorized"})", 401);
  }

  // Keeps the case's export for the site through the window's store word,
  // on the crawl `on`.
  void keep(const Case& c, const std::string& on) {
    const fs::path file = engine.root() / c.file;
    write_atomic(file, export_text(c));
    Json in{{"run", on}};
    if (*c.traffic) in["traffic"] = c.traffic;
    Answer a = engine.run({"dataimport", "add", file.string()}, in.dump());
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(Json::parse(a.out).value("ok", false), true) << a.out;
  }

  // The crawl's entry in the sites answer.
  Json entry() {
    for (const Json& site : Json::parse(engine.run({"sites"}).out)) {
      for (const Json& c : site["crawls"]) {
        if (c["run"] == run) return c;
      }
    }
    return Json();
  }

  // The site's crawl other than `before`.
  std::string other_than(const std::string& before) {
    for (const Json& site : Json::parse(engine.run({"sites"}).out)) {
      for (const Json& c : site["crawls"]) {
        if (c.value("run", std::string()) != before) return c.value("run", std::string());
      }
    }
    return "";
  }

  sql::Db db() {
    return sql::Db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
  }

  // A check's state and basis as its run left them.
  std::pair<std::string, std::string> check(const std::string& id) {
    auto r = db().query_one("SELECT state, needs FROM checks_run WHERE check_id=?", {id});
    if (!r) return {"", ""};
    return {(*r)[0].as_text(), (*r)[1].is_null() ? "" : (*r)[1].as_text()};
  }

  std::string setting(const std::string& key) {
    auto r = db().query_one("SELECT value FROM settings WHERE key=?", {key});
    return r && !(*r)[0].is_null() ? (*r)[0].as_text() : "";
  }

  testkit::FixtureServer server;
  Engine engine;
  ConnectedSources sources;
  std::string run;
};

TEST_P(FailedBesideKept, TheFailureIsNamedBesideTheImportEverywhere) {
  const Case& c = GetParam();
  connect_failing(c);
  // The first crawl, on which the window keeps the export.
  Answer first = engine.start({"crawl", server.url("/"), "--rps=100"})->finish(600s);
  ASSERT_EQ(first.status, 0) << first.err << first.out;
  const std::string before = result_of(first.out)["run"].get<std::string>();
  keep(c, before);
  if (HasFatalFailure()) return;

  // The next crawl, through the terminal command.
  const fs::path zelto = fs::path(ZELTO_ENGINE_DIR) / ".." / "bin" / "zelto";
  auto env = engine.env();
  env["COLUMNS"] = "400";
  JobProcess terminal({"crawl", server.url("/"), "--rps", "3"}, env, "", zelto.string());
  Answer said = terminal.finish(600s);
  ASSERT_EQ(said.status, 0) << said.out << said.err;
  const std::string text = said.out + said.err;
  run = other_than(before);
  ASSERT_FALSE(run.empty()) << text;
  EXPECT_TRUE(has(text, "Done in ")) << text;
  EXPECT_TRUE(has(text, ", but " + std::string(c.title) + " failed (said above)")) << text;

  // The source's line keeps the failure in front of the import's.
  const std::string line = setting("source_" + std::string(c.source));
  EXPECT_TRUE(line.starts_with("the read failed: ")) << line;
  EXPECT_TRUE(has(line, "401")) << line;
  EXPECT_TRUE(has(line, "; imported from " + std::string(c.file))) << line;
  EXPECT_TRUE(has(text, "From a kept file, " + std::string(c.title) + ": the read failed: "))
      << text;
  const std::string failure = line.substr(0, line.find(';'));

  // The checks of the parts neither gives wait for the failure.
  const Json e = entry();
  Json mine;
  for (const Json& s : e.value("sources_failed", Json::array()))
    if (s.value("source", std::string()) == c.source) mine = s;
  ASSERT_TRUE(mine.is_object()) << e.dump(1);
  EXPECT_TRUE(has(mine.value("said", std::string()), "401")) << mine.dump();
  const Json blamed = mine.value("checks", Json::array());
  const std::set<std::string> left(blamed.begin(), blamed.end());
  for (const char* id : c.left) {
    SCOPED_TRACE(id);
    auto [state, needs] = check(id);
    EXPECT_EQ(state, "cant") << needs;
    EXPECT_TRUE(has(needs, failure)) << needs;
    EXPECT_TRUE(left.count(id)) << blamed;
  }
  if (c.told) {
    auto [state, needs] = check(c.told);
    const std::string evidence =
        db().scalar("SELECT group_concat(evidence, ' | ') FROM findings WHERE check_id=?",
                    {std::string(c.told)})
            .as_text();
    EXPECT_TRUE(has(needs + " " + evidence, c.told_words)) << needs << "\n" << evidence;
    EXPECT_FALSE(has(evidence, "organic: engagement 0%")) << evidence;
  }

  // Every door names it.
  expect_failure_named(engine, run, c.title);

  // Read again with the sources, the crawl holding the file's rows: the
  // read that fails again is no read that kept earlier rows.
  Answer again = engine.run({"recheck", run, "--sources"});
  ASSERT_EQ(again.status, 0) << again.err;
  const std::string reread = setting("source_" + std::string(c.source));
  EXPECT_TRUE(reread.starts_with("the read failed: ")) << reread;
  EXPECT_TRUE(has(reread, "; imported from " + std::string(c.file))) << reread;
}

INSTANTIATE_TEST_SUITE_P(Sources, FailedBesideKept, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           std::string name;
                           for (const char* p = i.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
}  // namespace zelto::testing
