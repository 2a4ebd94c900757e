// A crawl of a site whose pages have parameter copies ("/a/?utm=x",
// "/list?color=…"), connected through the loopback stand-ins: Search
// Console and Analytics 4 (the Google stand-in, with the rows below),
// Microsoft Clarity (its Data Export API), DataForSEO (read, no prompts
// given) and Bing Webmaster Tools, whose read is refused with 401. Every
// door of that one crawl says the same figures as the stand-ins hold:
//   - the window over the real engine host (ui/tests/support/copies-of.js):
//     All URLs marks a copy's borrowed Analytics and Clarity figures and
//     its Export CSV names whose they are, the inspector heads a copy by its
//     own address and says whose searches it lists and how many days of
//     Clarity the crawl holds, each Search Console column's empty cell says
//     what it lacks, Next Actions says what the DataForSEO checks need;
//   - the report's PDF (pdftotext), the workbook (openpyxl), the official
//     MCP client's page and `zelto tickets` name page groups by their
//     readable names, never by a template's key;
//   - the PDF's AI Search line counts the checks as its own table does, and
//     its cover agrees with its Summary on what the failed read left;
//   - the workbook gives the flagged URLs that are no pages of the crawl
//     their clicks.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "client_doors.h"
#include "connected_sources.h"
#include "dfs_standin.h"
#include "folders/secrets/secrets.h"
#include "job_records.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const fs::path kSource = ZELTO_SOURCE_DIR;

// White space runs as one blank.
std::string flat(const std::string& t) {
  std::string out;
  bool space = false;
  for (char ch : t) {
    bool s = ch == ' ' || ch == '\n' || ch == '\t' || ch == '\f';
    if (s && !space) out += ' ';
    if (!s) out += ch;
    space = s;
  }
  return out;
}

// A template's key as the page grouping writes it.
const std::regex RAW_KEY(R"(\bt-[0-9a-f]{8}\b)");

// What the stand-ins hold: Search Console's page rows (path, clicks,
// impressions, position), its searches by page, Analytics' organic
// landing pages and Clarity's visits.
struct PageRow {
  const char* path;
  int clicks, impressions;
  double position;
};
constexpr PageRow GSC_PAGES[] = {
    {"/a/", 30, 300, 4.2},         {"/a/?utm=x", 5, 50, 6.0},  // the copy's own clicks
    {"/list", 20, 2500, 3.0},                                  // no search row
    {"/old-offer", 15, 60, 7.0},                               // an orphan: no page links it
    {"/private/sale", 7, 30, 9.0},                             // robots.txt keeps the crawler out
};
constexpr const char* SEARCHES[][2] = {{"shoes", "/a/"}, {"boots", "/a/"}};
constexpr int LIST_SESSIONS = 45, A_SESSIONS = 12;
constexpr int LIST_VISITS = 50, A_VISITS = 40;
const char* const COLORS[] = {"red", "blue", "green"};

class CopiesDoors : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shared = std::make_unique<Shared>(); }
  static void TearDownTestSuite() { shared.reset(); }

  struct Shared {
    testkit::FixtureServer server;
    testkit::FixtureServer clarity;
    Engine engine;
    ConnectedSources sources;
    dataforseo::testing::DfsStandIn dfs;
    std::string run;
    Json window;

    Shared() {
      serve_site();
      loopback_only(engine);
      engine.env()["ZELTO_LIGHTHOUSE"] = "off";
      engine.env()["ZELTO_BACKOFF_PERCENT"] = "1";
      engine.env()["ZELTO_ENDPOINT_DATAFORSEO"] = dfs.server.origin() + "/v3";
      sources.connect(engine, server);
      start_google();
      sources.bing.fail = testkit::ModelReply::json(R"({"Message": "Unauthorized"})", 401);
      dfs.otherwise =
          dataforseo::testing::PathScript{.result = Json::array({{{"items", Json::array()}}})};
      serve_clarity();
      EXPECT_TRUE(
          secrets::secret_set("zelto-dataforseo", "login@example.com:secret", "DataForSEO"));
      Answer a =
          engine.start({"crawl", server.url("/"), "--rps=100", "--dataforseo", "1"})->finish(600s);
      EXPECT_EQ(a.status, 0) << a.err << a.out;
      run = result_of(a.out).value("run", std::string());
      // ZELTO_COPIES_KEEP=<folder> keeps the window's screens and the PDF.
      auto env = engine.env();
      if (const char* keep = std::getenv("ZELTO_COPIES_KEEP")) env["ZELTO_UI_SHOTS"] = keep;
      JobProcess p(
          {(kSource / "ui/tests/support/copies-of.js").string(), run, server.url("/a/?utm=x")}, env,
          "", "/usr/bin/node");
      Answer seen = p.finish(300s);
      EXPECT_EQ(seen.status, 0) << seen.err;
      window = Json::parse(seen.out, nullptr, false);
      if (const char* keep = std::getenv("ZELTO_COPIES_KEEP"))
        write_atomic(fs::path(keep) / "window.json", window.dump(1));
    }

    // The home page links the pages, their copies and a disallowed page;
    // the other pages differ in their markup, so they fall in groups.
    void serve_site() {
      std::string links =
          "<a href='/a/'>a</a><a href='/a/?utm=x'>a</a><a href='/a/#a'>a</a>"
          "<a href='/list'>list</a><a href='/private/sale'>sale</a>"
          "<a href='/form'>form</a>";
      for (const char* c : COLORS)
        links += std::string("<a href='/list?color=") + c + "'>" + c + "</a>";
      server.answer("/", testkit::Answer::html("<title>Home</title>" + links));
      const std::string a =
          "<title>A</title><main><h1>A</h1><p>Text</p><a href='/'>home</a></main>";
      server.answer("/a/", testkit::Answer::html(a));
      server.answer("/a/?utm=x", testkit::Answer::html(a));
      const std::string list =
          "<title>List</title><ul><li>one</li><li>two</li></ul><a href='/'>home</a>";
      server.answer("/list", testkit::Answer::html(list));
      for (const char* c : COLORS)
        server.answer(std::string("/list?color=") + c, testkit::Answer::html(list));
      server.answer("/form", testkit::Answer::html(
                                 "<title>Form</title><form><input name=q><button>Go</button>"
                                 "</form><a href='/'>home</a>"));
      auto robots = testkit::Answer::with_status(200, "User-agent: *\nDisallow: /private/\n");
      robots.content_type = "text/plain";
      server.answer("/robots.txt", robots);
    }

    // The Google stand-in answering with the rows above.
    void start_google() {
      Json pages = Json::array(), searches = Json::array();
      for (const PageRow& r : GSC_PAGES)
        pages.push_back({{"keys", {server.url(r.path)}},
                         {"clicks", r.clicks},
                         {"impressions", r.impressions},
                         {"position", r.position}});
      for (const auto& [query, path] : SEARCHES)
        searches.push_back({{"keys", {query, server.url(path)}},
                            {"clicks", 10},
                            {"impressions", 100},
                            {"position", 2.0}});
      const Json gsc = {{"answers", {{"page", pages}, {"query,page", searches}}}};
      const Json ga4 = {{"answers",
                         {{"landingPage/sessionDefaultChannelGroup",
                           {{{"dims", {"/list"}},
                             {"metrics", {{"sessions", LIST_SESSIONS}, {"engagedSessions", 30}}}},
                            {{"dims", {"/a/"}}, {"metrics", {{"sessions", A_SESSIONS}}}}}}}}};
      write_atomic(engine.root() / "gsc.json", gsc.dump());
      write_atomic(engine.root() / "ga4.json", ga4.dump());
      sources.google.reset();
      sources.google = std::make_unique<testkit::GoogleStandIn>(
          engine.root() / "google",
          std::vector<std::string>{"--gsc", (engine.root() / "gsc.json").string(), "--ga4",
                                   (engine.root() / "ga4.json").string(), "--refresh-token",
                                   "refresh-1"});
      for (const char* name : {"GOOGLE_OAUTH", "GOOGLE_SEARCH_CONSOLE", "GOOGLE_URL_INSPECTION",
                               "GOOGLE_ANALYTICS_DATA"})
        engine.env()["ZELTO_ENDPOINT_" + std::string(name)] = sources.google->base();
      engine.env()["ZELTO_CA_FILE"] = sources.google->ca().string();
    }

    static testkit::Answer json(const Json& body) {
      testkit::Answer a = testkit::Answer::html(body.dump());
      a.content_type = "application/json";
      return a;
    }

    // Clarity's Data Export API: the bare pages' visits.
    void serve_clarity() {
      Json traffic = Json::array();
      for (const auto& [path, n] : {std::pair{"/list", LIST_VISITS}, std::pair{"/a/", A_VISITS}})
        traffic.push_back({{"URL", server.url(path)}, {"totalSessionCount", std::to_string(n)}});
      const std::string api = "/export-data/api/v1/project-live-insights";
      clarity.answer(api + "?numOfDays=3&dimension1=URL",
                     json(Json::array({{{"metricName", "Traffic"}, {"information", traffic}}})));
      clarity.answer(api + "?numOfDays=3&dimension1=URL&dimension2=Device", json(Json::array()));
      clarity.answer("POST", "/mcp/citations/pages", json(Json::array()));
      clarity.answer("POST", "/mcp/bot-activity/paths",
                     json({{"total", 0}, {"data", Json::array()}}));
      engine.env()["ZELTO_CLARITY_API"] = clarity.url(api);
      engine.env()["ZELTO_CLARITY_AI_API"] = clarity.url("/mcp");
      Answer saved = engine.run({"connections", "key-set", "clarity"},
                                Json{{"key", "clarity-token-1"}, {"name", "Shop"}}.dump());
      EXPECT_EQ(saved.status, 0) << saved.out << saved.err;
    }
  };
  static std::unique_ptr<Shared> shared;

  void SetUp() override {
    ASSERT_FALSE(shared->run.empty()) << "the crawl did not end";
    ASSERT_TRUE(shared->window.is_object()) << "the window was not read";
  }

  Engine& engine() { return shared->engine; }
  const std::string& run() { return shared->run; }
  fs::path run_dir() { return engine().runs() / run(); }
  std::string url(const char* path) { return shared->server.url(path); }
  const Json& window() { return shared->window; }

  std::string pdf_text() {
    fs::path out = engine().root() / "report";
    fs::create_directories(out);
    Answer r = engine()
                   .start({"-m", "zelto_report", run_dir().string(), "--out", out.string()})
                   ->finish(300s);
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    const std::string pdf = last_record(r.out).value("path", std::string());
    const fs::path txt = engine().root() / "report.txt";
    std::string cmd = "pdftotext -layout '" + pdf + "' '" + txt.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    if (const char* keep = std::getenv("ZELTO_COPIES_KEEP")) {
      fs::create_directories(keep);
      fs::copy_file(pdf, fs::path(keep) / "report.pdf", fs::copy_options::overwrite_existing);
    }
    return file_text(txt);
  }

  Json workbook() { return workbook_of(engine(), run_dir()); }

  Json tool(const char* name, const Json& args) { return mcp_tool(engine(), name, args); }
  std::string zelto(const Words& words) { return zelto_said(engine(), words); }

  // A cell of All URLs: {text, title, mark}.
  Json cell(const char* path, const char* key) {
    const Json& grid = window()["grid"];
    const std::string u = url(path);
    if (!grid.contains(u) || !grid[u].contains(key)) return Json();
    return grid[u][key];
  }
};

std::unique_ptr<CopiesDoors::Shared> CopiesDoors::shared;

// The CSV text split into rows of cells (no cell of these holds a comma).
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> row;
    std::string line = text.substr(at, end - at), cellv;
    bool quoted = false;
    for (char ch : line) {
      if (ch == '"') {
        quoted = !quoted;
      } else if (ch == ',' && !quoted) {
        row.push_back(cellv);
        cellv.clear();
      } else {
        cellv += ch;
      }
    }
    row.push_back(cellv);
    out.push_back(row);
    at = end + 1;
  }
  return out;
}

// A copy shows its bare page's Analytics and Clarity figures, marked, its
// title naming the bare address; the bare page's own are not marked.
TEST_F(CopiesDoors, AllUrlsMarksACopysBorrowedFigures) {
  for (const char* c : COLORS) {
    const std::string copy = std::string("/list?color=") + c;
    SCOPED_TRACE(copy);
    for (const auto& [key, value] :
         {std::pair{"cl_sessions", LIST_VISITS}, std::pair{"ga_sessions", LIST_SESSIONS}}) {
      const Json shown = cell(copy.c_str(), key);
      EXPECT_TRUE(has(shown.value("text", ""), std::to_string(value))) << key << shown;
      EXPECT_EQ(shown.value("mark", false), true) << key << shown;
      EXPECT_TRUE(has(shown.value("title", ""), "The figure of " + url("/list") + ":"))
          << key << shown;
    }
  }
  EXPECT_EQ(cell("/list", "cl_sessions").value("mark", true), false);
  EXPECT_EQ(cell("/list", "cl_sessions").value("text", ""), std::to_string(LIST_VISITS));
  // Search Console keeps each address apart: the copy's clicks are its own.
  EXPECT_EQ(cell("/a/?utm=x", "clicks").value("text", ""), "5");
  EXPECT_EQ(cell("/a/?utm=x", "clicks").value("mark", true), false);
  EXPECT_EQ(cell("/a/?utm=x", "g_query").value("mark", false), true)
      << "its top search is its bare page's";
  EXPECT_EQ(window().value("problems", Json::array()), Json::array());
}

// The CSV names whose stored row each figure is: summed once per address,
// Clarity's visits are what Clarity recorded.
TEST_F(CopiesDoors, TheCsvNamesTheAddressEachFigureIsOf) {
  const auto rows = csv_rows(window().value("csv", ""));
  ASSERT_GT(rows.size(), 1u) << window().value("csv", "");
  const auto& head = rows[0];
  auto col = [&](const std::string& name) {
    return std::find(head.begin(), head.end(), name) - head.begin();
  };
  const std::size_t u = col("URL"), visits = col("Visits (Clarity)"),
                    of = col("Clarity Figures Of"), ga_of = col("Analytics Figures Of");
  ASSERT_LT(of, head.size()) << ::testing::PrintToString(head);
  ASSERT_LT(ga_of, head.size()) << ::testing::PrintToString(head);
  ASSERT_LT(visits, head.size());
  std::map<std::string, long> by_address;
  long summed = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& r = rows[i];
    if (r.size() < head.size() || r[visits].empty()) continue;
    summed += std::stol(r[visits]);
    by_address[r[of]] = std::stol(r[visits]);
    // A copy's figures are its bare address's.
    const std::string bare = r[u].substr(0, r[u].find('?'));
    EXPECT_EQ(r[of], bare) << r[u];
    if (!r[ga_of].empty()) {
      EXPECT_EQ(r[ga_of], bare) << r[u];
    }
  }
  long once = 0;
  for (const auto& [address, n] : by_address) once += n;
  EXPECT_EQ(once, LIST_VISITS + A_VISITS) << "Clarity's visits, each address once";
  EXPECT_GT(summed, once) << "the copies show their bare page's visits";
}

// The inspector heads a copy by its own address, says whose searches it
// lists, and names the days of Clarity the crawl holds.
TEST_F(CopiesDoors, TheInspectorSaysWhoseFiguresACopyShows) {
  const Json& in = window()["inspector"];
  const std::string head = in.value("head", "");
  EXPECT_TRUE(has(head, "/a/?utm=x")) << head;
  std::vector<std::string> borrowed = in.value("borrowed", std::vector<std::string>());
  bool searches = false;
  for (const std::string& b : borrowed)
    searches = searches || has(b, "The searches of " + url("/a/") + ", not of this address");
  EXPECT_TRUE(searches) << ::testing::PrintToString(borrowed);
  std::set<std::string> queries;
  for (const Json& row : in["searches"]) queries.insert(row[0].get<std::string>());
  EXPECT_EQ(queries, (std::set<std::string>{"boots", "shoes"})) << in.dump(1);
  const std::string text = in.value("text", "");
  EXPECT_FALSE(has(text, "Last 28 Days")) << text;
  EXPECT_TRUE(has(text, "Microsoft Clarity, 3 Days")) << text;
}

// Each Search Console column's empty cell says what it lacks: a page with
// 2,500 impressions and no search row is not said to have no impressions.
TEST_F(CopiesDoors, EachSearchConsoleColumnSaysWhatItLacks) {
  EXPECT_EQ(cell("/list", "impressions").value("text", ""), "2,500");
  const Json queries = cell("/list", "g_queries");
  EXPECT_EQ(queries.value("title", ""), "No search listed for this URL in Google Search Console");
  EXPECT_EQ(cell("/form", "clicks").value("title", ""),
            "No clicks or impressions for this URL in Google Search Console");
  EXPECT_EQ(cell("/form", "g_pos").value("title", ""),
            "No average position for this URL in Google Search Console");
}

// DataForSEO was read: its checks wait for prompts, and Next Actions says so.
TEST_F(CopiesDoors, NextActionsSayWhatTheDataForSeoChecksNeed) {
  const std::vector<std::string> next = window().value("next", std::vector<std::string>());
  for (const std::string& line : next) EXPECT_FALSE(has(line, "Requires DataForSEO")) << line;
  bool prompts = false;
  for (const std::string& line : next) prompts = prompts || has(line, "no prompts given");
  EXPECT_TRUE(prompts) << ::testing::PrintToString(next);
}

// Every door names a page group by its readable name.
TEST_F(CopiesDoors, PageGroupsAreNamedNeverByTheirKeys) {
  const std::string pdf = pdf_text();
  std::smatch m;
  EXPECT_FALSE(std::regex_search(pdf, m, RAW_KEY)) << m.str() << "\n" << pdf;
  EXPECT_FALSE(has(pdf, "unparsed")) << "the pages whose body did not parse are named too";
  const Json page = tool("page", {{"crawl_id", run()}, {"url", url("/form")}});
  ASSERT_TRUE(page.value("template", Json()).is_string()) << page.dump(1);
  const std::string group = page["template"].get<std::string>();
  EXPECT_FALSE(std::regex_search(group, m, RAW_KEY)) << page.dump(1);
  EXPECT_TRUE(page.value("template_key", Json()).is_string()) << page.dump(1);
  // The readable name picks the group's pages as its key does.
  const Json by_name = tool("pages", {{"crawl_id", run()}, {"template", group}});
  const Json by_key = tool("pages", {{"crawl_id", run()}, {"template", page["template_key"]}});
  EXPECT_EQ(by_name.value("total", -1), by_key.value("total", -2)) << by_name.dump(1);
  EXPECT_GE(by_name.value("total", 0), 1);
  const std::string tickets = zelto({"tickets", run()});
  EXPECT_FALSE(std::regex_search(tickets, m, RAW_KEY)) << m.str() << "\n" << tickets;
}

// The AI Search line counts the checks its own table counts.
TEST_F(CopiesDoors, ThePdfCountsTheAiSearchChecksOnce) {
  const std::string pdf = flat(pdf_text());
  std::smatch table, line;
  ASSERT_TRUE(std::regex_search(pdf, table, std::regex(R"(AI Search (\d+) / (\d+))"))) << pdf;
  ASSERT_TRUE(
      std::regex_search(pdf, line, std::regex(R"((\d+) AI Search checks ran: ([^.]*\.[^.]*\.))")))
      << pdf;
  const int ran = std::stoi(table[1]), all = std::stoi(table[2]);
  EXPECT_EQ(std::stoi(line[1]), ran) << line.str();
  int more = 0;
  const std::string said = line[2];
  std::regex each(R"((\d+) more need)");
  for (auto it = std::sregex_iterator(said.begin(), said.end(), each); it != std::sregex_iterator();
       ++it)
    more += std::stoi((*it)[1]);
  EXPECT_EQ(ran + more, all) << line.str();
}

// The cover and the Summary agree on what Bing's refused read left.
TEST_F(CopiesDoors, ThePdfCoverAgreesWithItsSummary) {
  const std::string pdf = flat(pdf_text());
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      pdf, m,
      std::regex(
          R"(Bing Webmaster Tools failed: .*?; (no check was left without it|it left (\d+) checks? not checkable))")))
      << pdf;
  if (m[2].matched) {
    EXPECT_TRUE(has(pdf, m[2].str() + (m[2] == "1" ? " check that needs it was not checkable"
                                                   : " checks that need it were not checkable")))
        << pdf;
  } else {
    EXPECT_TRUE(has(pdf, "read failed for this crawl; no check was left without it")) << pdf;
    EXPECT_FALSE(has(pdf, "were not checkable")) << pdf;
  }
}

// The workbook gives the flagged URLs that are no pages their clicks.
TEST_F(CopiesDoors, TheWorkbookGivesFlaggedUrlsOutsideTheCrawlTheirClicks) {
  const Json wb = workbook();
  std::map<std::string, Json> clicks;
  for (const auto& [name, tab] : wb["tabs"].items()) {
    const Json& rows = tab["rows"];
    if (rows.empty() || !rows[0].is_array()) continue;
    std::ptrdiff_t u = -1, c = -1;
    for (std::size_t i = 0; i < rows[0].size(); ++i) {
      if (rows[0][i] == "URL") u = static_cast<std::ptrdiff_t>(i);
      if (rows[0][i] == "Clicks") c = static_cast<std::ptrdiff_t>(i);
    }
    if (u < 0 || c < 0) continue;
    for (const Json& r : rows)
      if (r.size() > static_cast<std::size_t>(c) && r[u].is_string())
        clicks[r[u].get<std::string>()] = r[c];
  }
  for (const PageRow& r : GSC_PAGES) {
    const std::string path = r.path;
    if (path != "/old-offer" && path != "/private/sale") continue;
    if (!clicks.count(url(r.path))) continue;  // not flagged by any check
    EXPECT_EQ(clicks[url(r.path)], r.clicks) << path;
  }
  EXPECT_TRUE(clicks.count(url("/private/sale")) || clicks.count(url("/old-offer")))
      << "a flagged URL outside the crawl is listed";
}

}  // namespace
}  // namespace zelto::testing
