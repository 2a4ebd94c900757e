// The command line through the engine host (`bridge -m zelto_local`) in a
// clean environment: the estimate's printed line, refusals and their exit
// statuses, and several grid runs on one site at once keeping every grid.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <tuple>

#include "core/text.h"
#include "crawl/crawler/store/finish.h"
#include "crawl/crawler/store/store.h"
#include "google_standin_process.h"
#include "local_fixture.h"
#include "stored_crawl.h"

namespace zelto::local {
namespace {

using testing::envelope;
using testing::maps_result;

// Runs the engine host as a child process and checks what a caller sees: exit status, standard
// output, standard error and the files left behind. The fixture's scratch folder holds the data,
// the runs, the recorded answers and each child's output, and the environment list points the
// child at them. Tests therefore prepare files first, start the child next, and read its JSON or
// the record files only after it has ended. The later tests also copy a stored crawl into the runs
// folder, because the host finds a crawl there by its folder name.
class LocalCommand : public testing::LocalFolder {
 protected:
  // The endpoint is on this machine, so a request that is not replayed from a folder cannot reach
  // the paid service. The list has no login, which the refusal test relies on.
  std::vector<std::string> env() const {
    return {"HOME=" + (dir / "home").string(),
            "PATH=/usr/bin:/bin",
            "ZELTO_DATA=" + (dir / "data").string(),
            "ZELTO_RUNS=" + (dir / "runs").string(),
            "ZELTO_SECRETS_FILE=1",
            "ZELTO_ENDPOINT_DATAFORSEO=http://127.0.0.1:9/v3"};
  }
  // The words are taken by value because the host's path and module are put in front of them.
  // Children that run at the same time need different scratch names, as the test of runs at once
  // gives them.
  testkit::Finished run(std::vector<std::string> words, const std::string& scratch = "out") const {
    words.insert(words.begin(),
                 {std::string(ZELTO_ENGINE_DIR) + "/app/bridge", "-m", "zelto_local"});
    return testkit::run_with_env(words, env(), dir / scratch);
  }
};

TEST_F(LocalCommand, EstimatesPrintOneAsciiLine) {
  auto g = run({"estimate", "grid", "--points", "49", "--searches", "3"});
  ASSERT_EQ(g.status, 0) << g.err;
  // 49 points times 3 searches is 147 calls, and 147 times 0.0006 is 0.0882, which the sentence
  // shows as $0.09. The comparison is of the whole text, so key order, spacing and the closing
  // newline count too.
  EXPECT_EQ(
      g.out,
      R"({"kind": "grid", "calls": 147, "unit": 0.0006, "queue": "standard", "total": 0.0882, )"
      R"("rounded": 0.5, "cap": 2.0, "read": "November 21, 2026", "said": "147 calls at $0.0006 )"
      R"((standard queue): $0.09, never more than your cap of $2.00"})"
      "\n");
  // The queue option may stand before the command, and a value may be joined with an equals sign.
  // Listings are priced at the standard queue although live was asked for; 3 times 0.0015 is
  // 0.0045, shown as $0.00.
  auto l = run({"--queue", "live", "estimate", "listings", "--locations=3"});
  ASSERT_EQ(l.status, 0) << l.err;
  EXPECT_EQ(loads(l.out)["said"],
            "3 calls at $0.0015 (standard queue): $0.00, never more than your cap of $2.00");
  EXPECT_EQ(loads(run({"estimate"}).out)["calls"], 49);
}

TEST_F(LocalCommand, RefusalsAndStatuses) {
  auto dots = run({"latest", ".."});
  EXPECT_EQ(dots.status, 1);
  EXPECT_EQ(dots.out, "");
  EXPECT_NE(dots.err.find("names no site"), std::string::npos) << dots.err;
  // A refused host must leave no folder behind. This is checked before the other commands of the
  // test get a chance to create one.
  EXPECT_FALSE(fs::exists(dir / "data" / "local"));
  EXPECT_EQ(run({"latest"}).status, 1);
  auto help = run({"-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("compared with its page and markup by LO-913"), std::string::npos);
  // Status 2 is for words the command line cannot parse: an unknown command, one word too many, a
  // count that is no number. Status 1 is for a command that parses but cannot be carried out, such
  // as latest without a site.
  EXPECT_EQ(run({"fetch", "x"}).status, 2);
  EXPECT_EQ(run({"latest", "a", "b"}).status, 2);
  EXPECT_EQ(run({"estimate", "--points", "many"}).status, 2);
  auto nosearch = run({"grid", "harbortea.example"});
  EXPECT_EQ(nosearch.status, 1);
  auto nolocation = run({"listings", "harbortea.example"});
  EXPECT_EQ(nolocation.status, 1);
  EXPECT_EQ(nolocation.err, "no location with a name to look up\n");
  // A live run without a login stops before any call.
  write_atomic(dir / "in.json", R"({"location": {"lat": 1, "lng": 2}, "searches": ["tea"]})");
  // The input has both a location and a search, so the run gets past those refusals and reaches
  // the login check. Without --responses it is a live run.
  auto nologin = run({"grid", "harbortea.example", "--input", (dir / "in.json").string()});
  EXPECT_EQ(nologin.status, 1);
  EXPECT_NE(nologin.err.find("DataForSEO is not connected"), std::string::npos) << nologin.err;
}

TEST_F(LocalCommand, RunsOnOneSiteAtOnceKeepEveryGrid) {
  // Live answers replayed: 25 points of one search for each of six locations.
  for (int i = 0; i < 25; ++i) {
    // The tag is search, row and column: i = 7 gives "0:1:2". All six runs replay these same 25
    // files.
    std::string tag = "0:" + std::to_string(i / 5) + ":" + std::to_string(i % 5);
    Json task{{"status_code", 20000},
              {"result", Json::array({maps_result({{"Harbor Tea Co.", "harbortea.example"}})})}};
    record("answers", "live-" + tag, envelope(Json::array({task}), 0.002));
  }
  constexpr int kRuns = 6;
  std::vector<pid_t> kids;
  for (int k = 0; k < kRuns; ++k) {
    fs::path in = dir / ("in-" + std::to_string(k) + ".json");
    // The latitudes run from 40 to 45, so the grids belong to six different places and none is a
    // repeat of another.
    write_atomic(in, R"({"location": {"lat": )" + std::to_string(40 + k) +
                         R"(, "lng": -74}, "searches": ["tea"], "size": 5, "queue": "live"})");
    // The child leaves through _exit, so it never returns into the test runner's copied state and
    // runs none of its exit handlers. Its status carries the result of the command back to the
    // parent.
    pid_t pid = fork();
    if (pid == 0) {
      auto r = run({"grid", "harbortea.example", "--input", in.string(), "--responses",
                    (dir / "answers").string()},
                   "out-" + std::to_string(k));
      _exit(r.status == 0 ? 0 : 1);
    }
    kids.push_back(pid);
  }
  // Every child is waited for before the record files are read; otherwise a count could be taken
  // while a run is still writing.
  for (pid_t pid : kids) {
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }
  // If two runs read the record and then each wrote back its own version, one grid would be lost
  // and the count would fall below six.
  Json grids = file("harbortea.example", "grid.json")["grids"];
  EXPECT_EQ(grids.size(), static_cast<std::size_t>(kRuns));
  auto history = splitlines(read_file(dir / "data/local/harbortea.example/grid-history.jsonl"));
  EXPECT_EQ(history.size(), static_cast<std::size_t>(kRuns));
  // Each run has one search and so adds one history line, with the business found at all 25
  // points.
  for (const auto& line : history) EXPECT_EQ(loads(line)["found"], 25) << line;
}

TEST_F(LocalCommand, TheHostsGetComparesProfilesWithTheCrawlsMarkup) {
  zelto::testing::StoredCrawl s("https://harbortea.example/");
  // Both pages carry the same name and street, so the telephone is the only thing that can set
  // their verdicts apart.
  auto page = [](const std::string& phone) {
    return R"(<html><head><script type="application/ld+json">{"@type": "Store", "name": "Harbor Tea",
      "telephone": ")" +
           phone + R"(", "address": {"streetAddress": "14 Wharf Street"}}</script></head>
      <body>x</body></html>)";
  };
  s.page({.url = "https://harbortea.example/contact/", .html = page("+1 207 555 0148")});
  s.page({.url = "https://harbortea.example/annex/", .html = page("+1 207 555 0199")});
  s.save();
  {
    // The block ends the Store's life before the run folder is copied, so the copy is taken after
    // finish has done its work.
    crawl::Store st(s.run / "crawl.sqlite");  // packed as a finished crawl is
    st.setting("started_at", "1700000000.0");
    st.setting("finished_at", "1700000600.0");
    crawl::finish(st, s.run, "https://harbortea.example/");
  }
  fs::create_directories(dir / "runs");
  // The folder name run1 is what the commands below pass to pick this crawl; it lies in the runs
  // folder named by the environment.
  fs::copy(s.run, dir / "runs" / "run1", fs::copy_options::recursive);
  fs::create_directories(dir / "data/local/harbortea.example");
  Json profile{{"title", "Harbor Tea"},
               {"address", "14 Wharf St, Port Alder"},
               {"phone", "(207) 555-0148"},
               {"url", "https://www.harbortea.example/"}};
  // The last two entries both have a null profile and differ only in answered: /gone/ was looked
  // up without a result, /later/ is still waiting.
  Json listing{
      {"at", "2026-03-02T10:15:00+00:00"},
      {"locations",
       {{{"page", "https://harbortea.example/contact/"}, {"profile", profile}, {"answered", true}},
        {{"page", "https://harbortea.example/annex/"}, {"profile", profile}, {"answered", true}},
        {{"page", "https://harbortea.example/gone/"}, {"profile", nullptr}, {"answered", true}},
        {{"page", "https://harbortea.example/later/"},
         {"profile", nullptr},
         {"answered", false}}}}};
  write_atomic(dir / "data/local/harbortea.example/listings.json", dumps(listing));
  std::vector<std::string> argv = {std::string(ZELTO_ENGINE_DIR) + "/app/bridge", "localseo", "get",
                                   "harbortea.example"};
  write_atomic(dir / "in.json", R"({"run": "run1"})");
  // The shell is there only to feed in.json to standard input. The words arrive as $0 to $4 and
  // are quoted there, so paths need no escaping of their own.
  auto r = testkit::run_with_env({"/bin/sh", "-c", "\"$0\" \"$1\" \"$2\" \"$3\" < \"$4\"", argv[0],
                                  argv[1], argv[2], argv[3], (dir / "in.json").string()},
                                 env(), dir / "out");
  ASSERT_EQ(r.status, 0) << r.err;
  Json got = loads(r.out);
  // "+1 207 555 0148" matches "(207) 555-0148" despite the country code and punctuation, and "14
  // Wharf Street" matches "14 Wharf St, Port Alder". The unanswered /later/ is left out.
  EXPECT_EQ(dumps(got["compare"]), R"({"https://harbortea.example/contact/": "Matches", )"
                                   R"("https://harbortea.example/annex/": "Differs: phone", )"
                                   R"("https://harbortea.example/gone/": "Not Found"})");
  EXPECT_EQ(got["connected"], false);
  // The page facts of the same crawl give each node as the local checks read it.
  auto pf = testkit::run_with_env({argv[0], "pagefacts", "get", "run1"}, env(), dir / "pf");
  ASSERT_EQ(pf.status, 0) << pf.err;
  Json node = loads(pf.out)["local"]["https://harbortea.example/contact/"][0];
  EXPECT_EQ(node["street"], "14 Wharf Street");
  // The markup has a name, an address and a telephone, so nothing required is missing and only the
  // four recommended properties are listed.
  EXPECT_EQ(dumps(node["req"]), "[]");
  EXPECT_EQ(dumps(node["rec"]), R"(["url", "geo", "openingHoursSpecification", "priceRange"])");
}

// The page facts list a LocalBusiness nested in another node (a WebPage's
// mainEntity, an Organization's department in JSON-LD or microdata, a
// block with a raw line break in a string) as the local checks read it,
// each with its own name and street; a page whose markup holds none has no
// entry.
TEST_F(LocalCommand, ThePageFactsListNestedLocalBusinessNodes) {
  const std::string O = "https://harbortea.example";
  // Each row is a path, its markup and the street expected; an empty street means the page must
  // have no entry. In the last row "Store" occurs only as a term defined in @context, which must
  // not count as a business.
  const std::vector<std::tuple<std::string, std::string, std::string>> pages = {
      {"/main-entity/",
       R"(<script type="application/ld+json">{"@context": "https://schema.org", "@type": "WebPage",
         "mainEntity": {"@type": "Store", "name": "Harbor Tea Wharf",
         "address": {"@type": "PostalAddress", "streetAddress": "14 Wharf Street"}}}</script>)",
       "14 Wharf Street"},
      {"/department/",
       R"(<script type="application/ld+json">{"@context": "https://schema.org",
         "@type": "Organization", "name": "Harbor Tea Company", "department": [{"@type": "Bakery",
         "name": "Harbor Bakery", "address": {"streetAddress": "3 Mill Lane"}}]}</script>)",
       "3 Mill Lane"},
      {"/micro-department/",
       R"(<div itemscope itemtype="https://schema.org/Organization"><span itemprop="name">Harbor
         Tea</span><div itemprop="department" itemscope itemtype="https://schema.org/Store"><span
         itemprop="name">Harbor Tea Quay</span><div itemprop="address" itemscope
         itemtype="https://schema.org/PostalAddress"><span itemprop="streetAddress">2 Quay Lane</span></div></div></div>)",
       "2 Quay Lane"},
      {"/line-break/",
       "<script type=\"application/ld+json\">{\"@type\": \"Store\", \"name\": \"Harbor\nTea\", "
       "\"address\": {\"streetAddress\": \"5 Pier Road\"}}</script>",
       "5 Pier Road"},
      {"/organization/",
       R"(<script type="application/ld+json">{"@type": "Organization", "name": "Harbor Tea",
         "@context": {"Store": "https://schema.org/Store"}}</script>)",
       ""},
  };
  zelto::testing::StoredCrawl s(O + "/");
  for (const auto& [path, markup, street] : pages) {
    s.page({.url = O + path, .html = "<html><head>" + markup + "</head><body>x</body></html>"});
  }
  s.save();
  fs::create_directories(dir / "runs");
  fs::copy(s.run, dir / "runs" / "run1", fs::copy_options::recursive);
  auto pf = testkit::run_with_env(
      {std::string(ZELTO_ENGINE_DIR) + "/app/bridge", "pagefacts", "get", "run1"}, env(),
      dir / "pf");
  ASSERT_EQ(pf.status, 0) << pf.err;
  const Json local = loads(pf.out)["local"];
  for (const auto& [path, markup, street] : pages) {
    if (street.empty()) {
      EXPECT_FALSE(local.contains(O + path)) << path;
      continue;
    }
    // The ASSERT ends the test here when the page is absent, because the lookups below need the
    // key to exist.
    ASSERT_TRUE(local.contains(O + path)) << path << ": " << local.dump();
    // One entry means that the enclosing WebPage or Organization is not listed beside the business
    // nested in it.
    EXPECT_EQ(local[O + path].size(), 1u) << path;
    EXPECT_EQ(local[O + path][0]["street"], street) << path;
  }
  // The schema types stay the page's top-level ones.
  EXPECT_EQ(dumps(loads(pf.out)["schema"][O + "/main-entity/"]), R"(["WebPage"])");
}

}  // namespace
}  // namespace zelto::local
