// Crawls of a small loopback site through the real engine host whose
// rendering in Debian's Chromium did not end whole, then every reader of
// them: a rendering Zelto ended as stuck (a request only Chrome makes is
// held, so no page after the first one renders) is told, with how many
// pages were rendered, by the MCP server (diagnose_crawl, list_crawls,
// crawl_summary, findings, through the official MCP client), the crawl end
// message a chat channel gets (a stand-in of Slack's incoming webhooks),
// the report's cover and the All flags workbook (read back with openpyxl);
// a crawl job killed in its rendering reads "1 of 6" in the run list, the
// window's Overview and the report, the pages it was to render counted,
// not the rows it got to. And a sample crawl that left the About page out
// does not say the site has none, nor does the comparison with the whole
// crawl before it call that new.
#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "chat_standin.h"
#include "client_doors.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const fs::path kSource = ZELTO_SOURCE_DIR;
constexpr const char* kChromium = "/usr/bin/chromium";
// Pages after the home page: each asks for /hold as its script runs.
constexpr int kPages = 5;
// Seconds without progress before Zelto ends a rendering as stuck: short,
// as every page but the first is held.
constexpr const char* kStallS = "4";

std::string page(const std::string& title, const std::string& body) {
  return "<!doctype html><html lang=\"en\"><head><title>" + title +
         "</title><link rel=icon href=\"data:,\"></head><body><main><h1>" + title + "</h1>" + body +
         "</main></body></html>";
}

// Chrome's requests of /hold (made only by the pages' scripts) held until
// let go; `asked` counts those that came.
struct Hold {
  std::mutex mu;
  std::condition_variable cv;
  bool held = true;
  int asked = 0;
  void pass(const testkit::RecordedRequest& r) {
    if (r.path() != "/hold") return;
    std::unique_lock lock(mu);
    ++asked;
    cv.notify_all();
    cv.wait(lock, [&] { return !held; });
  }
  void let_go() {
    std::lock_guard lock(mu);
    held = false;
    cv.notify_all();
  }
  bool wait_asked(std::chrono::seconds limit) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, limit, [&] { return asked > 0; });
  }
};

class RenderingEndings : public ::testing::Test {
 protected:
  RenderingEndings()
      : site(testkit::ServerOptions{
            .before = [this](const testkit::RecordedRequest& r) { hold.pass(r); }}) {}

  void SetUp() override {
    if (!fs::exists(kChromium)) GTEST_SKIP() << kChromium << " is not installed";
    std::string links;
    for (int i = 1; i <= kPages; ++i)
      links += "<a href=\"/p" + std::to_string(i) + "\">Tea " + std::to_string(i) + "</a> ";
    site.answer("/robots.txt", testkit::Answer::with_status(404));
    site.answer("/", testkit::Answer::html(page("Harbor tea", links)));
    for (int i = 1; i <= kPages; ++i)
      site.answer("/p" + std::to_string(i),
                  testkit::Answer::html(page("Tea " + std::to_string(i),
                                             "<a href=\"/\">Home</a><script>fetch('/ho' + "
                                             "'ld');</script>")));
    site.answer("/hold", testkit::Answer::with_status(200, "held"));
    engine.env()["ZELTO_LIGHTHOUSE"] = "off";
    engine.env()["ZELTO_SECRETS_FILE"] = "1";
    write_atomic(engine.data() / "secrets.json", Json{{"zelto-slack-webhook", chat.hook()}}.dump(),
                 0600);
  }
  ~RenderingEndings() override { hold.let_go(); }

  Json entry(const std::string& run) {
    for (const Json& s : Json::parse(engine.run({"sites"}).out))
      for (const Json& c : s["crawls"])
        if (c["run"] == run) return c;
    ADD_FAILURE() << "the run list holds no crawl " << run;
    return Json::object();
  }

  // The report's HTML document of the crawl (the PDF is printed from it).
  std::string report(const std::string& run) {
    const fs::path out = engine.root() / "report";
    fs::create_directories(out);
    Answer r = engine.run(
        {"-m", "zelto_report", (engine.runs() / run).string(), "--html", "--out", out.string()});
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    return file_text(last_record(r.out).value("path", std::string()));
  }

  // The window's Overview of the crawl over this engine host.
  Json overview(const std::string& run) {
    JobProcess p({(kSource / "ui/tests/support/overview-of.js").string(), run}, engine.env(), "",
                 "/usr/bin/node");
    Answer a = p.finish(300s);
    EXPECT_EQ(a.status, 0) << a.err;
    return Json::parse(a.out, nullptr, false);
  }

  long long rendered(const std::string& run) {
    try {
      sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
      if (!db.has_table("rendered")) return 0;
      return db.scalar("SELECT count(*) FROM rendered WHERE state = 'rendered'").as_int();
    } catch (const std::exception&) {
      return 0;  // the job is making its tables
    }
  }

  Hold hold;
  testkit::FixtureServer site;
  ChatStandIn chat;
  Engine engine;
};

TEST_F(RenderingEndings, ARenderingEndedAsStuckIsToldByEveryReaderWithThePagesItRendered) {
  engine.env()["ZELTO_RENDER_STALL_S"] = kStallS;
  Answer a = engine.run({"crawl", site.url("/"), "--rps", "20", "--render=all"});
  ASSERT_EQ(a.status, 0) << a.out << a.err;
  const std::string run = run_of(a.out);
  ASSERT_FALSE(run.empty()) << a.out;
  hold.let_go();
  const Json e = entry(run);
  ASSERT_FALSE(e.value("stalled", Json::array()).empty()) << e.dump();
  // The rendering was to render all six; the home page alone could render
  // (on a busy machine Zelto may end it as stuck before even that one).
  ASSERT_EQ(e["render"].value("of", -1), kPages + 1) << e.dump();
  const int done = e["render"].value("done", -1);
  ASSERT_TRUE(done == 0 || done == 1) << e.dump();
  const std::string words = "rendered " + std::to_string(done) +
                            " of its 6 pages in Chrome before Zelto ended the rendering as stuck, "
                            "and the checks judged the other " +
                            std::to_string(6 - done) + " pages on the raw HTML";

  {
    SCOPED_TRACE("MCP diagnose_crawl");
    const Json d = mcp_tool(engine, "diagnose_crawl", {{"crawl_id", run}});
    EXPECT_NE(d.value("verdict", std::string()), "nothing went wrong") << d.dump();
    bool named = false;
    for (const Json& p : d.value("problems", Json::array()))
      named = named || (p.value("kind", std::string()) == "rendering_left" &&
                        has(p.dump(), "This crawl " + words));
    EXPECT_TRUE(named) << d.dump();
  }
  {
    SCOPED_TRACE("MCP list_crawls");
    const Json list = mcp_tool(engine, "list_crawls", Json::object());
    Json row;
    for (const Json& r : list.is_array() ? list : Json::array())
      if (r.value("crawl_id", std::string()) == run) row = r;
    ASSERT_TRUE(row.is_object()) << list.dump();
    EXPECT_EQ(row["whole"], false) << row.dump();
    EXPECT_TRUE(has(row.value("gave_up", std::string()), words)) << row.dump();
  }
  {
    SCOPED_TRACE("MCP crawl_summary and findings");
    const Json summary = mcp_tool(engine, "crawl_summary", {{"crawl_id", run}});
    EXPECT_TRUE(has(summary.value("gave_up", std::string()), words)) << summary.dump();
    const Json findings = mcp_tool(engine, "findings", {{"crawl_id", run}, {"limit", 5}});
    EXPECT_TRUE(has(findings.value("figures_note", std::string()), words)) << findings.dump();
  }
  {
    SCOPED_TRACE("the crawl end message");
    const std::vector<std::string> said = chat.said();
    ASSERT_FALSE(said.empty());
    const Json message = Json::parse(said.back(), nullptr, false);
    const std::string text = message.is_object() ? message.value("text", std::string()) : "";
    // The site is named by its address, its port kept.
    const std::string site_name = "127.0.0.1:" + std::to_string(site.port());
    EXPECT_EQ(text.rfind(site_name + ": crawl finished with a step that gave up: ", 0), 0u) << text;
    EXPECT_TRUE(has(said.back(), "This crawl " + words + ".")) << said.back();
  }
  {
    SCOPED_TRACE("the report's cover");
    const std::string html = report(run);
    const std::size_t cover = html.find("class=\"cover\"");
    const std::size_t note = html.find("<b>Rendering left part-way.</b> This crawl " + words +
                                       "; Resume in the Zelto app renders the rest.");
    EXPECT_NE(note, std::string::npos) << html.substr(0, 4000);
    EXPECT_LT(cover, note);
    EXPECT_LT(note, html.find("<b>About this report.</b>")) << "on the cover";
    EXPECT_TRUE(has(html, "Ended as stuck by Zelto: " + std::to_string(done) +
                              " of 6 pages rendered with Chrome"))
        << html.substr(html.find("JavaScript rendering"), 300);
  }
  {
    SCOPED_TRACE("the workbook");
    const std::vector<std::string> notes = summary_notes(workbook_of(engine, engine.runs() / run));
    EXPECT_EQ(notes,
              std::vector<std::string>{"Rendering left part-way: this crawl " + words + "."});
  }
}

TEST_F(RenderingEndings, ARenderingCutByAKillCountsThePagesItWasToRender) {
  auto job = engine.start({"crawl", site.url("/"), "--rps", "20", "--render=all"});
  const auto named = job->wait_prefix("@RUN ", 120s);
  ASSERT_TRUE(named) << "the crawl named no run folder";
  const std::string run = named->substr(5);
  // The home page renders first; the others wait on /hold.
  ASSERT_TRUE(hold.wait_asked(300s)) << "no page asked for /hold";
  for (auto limit = std::chrono::steady_clock::now() + 120s;
       rendered(run) < 1 && std::chrono::steady_clock::now() < limit;)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(rendered(run), 1);
  job->signal(SIGKILL);
  job->finish(60s);
  hold.let_go();

  const Json e = entry(run);
  EXPECT_EQ(e["state"], "interrupted") << e.dump();
  EXPECT_EQ(e["render"], (Json{{"done", 1}, {"of", kPages + 1}})) << e.dump();
  const Json window = overview(run);
  EXPECT_TRUE(
      has(window.value("studio", std::string()), "Rendered in Chrome: 1 of 6 pages to render"))
      << window.dump();
  EXPECT_TRUE(has(report(run), "Cut off before its end: 1 of 6 pages rendered with Chrome"));
}

// Six pages of one family and an About page, each linking to all: a sample
// of one page a family fetches the home page and one or two others.
class SampleWithoutAbout : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<std::string> paths = {"/about/",    "/contact/", "/faq/",
                                            "/shipping/", "/tea/",     "/zeta/"};
    std::string links;
    for (const std::string& p : paths) links += "<a href=\"" + p + "\">" + p + "</a> ";
    site.answer("/robots.txt", testkit::Answer::with_status(404));
    site.answer("/", testkit::Answer::html(page("Harbor tea", "<nav>" + links + "</nav>")));
    for (const std::string& p : paths)
      site.answer(p, testkit::Answer::html(page("Harbor tea " + p, "<nav>" + links + "</nav>")));
    engine.env()["ZELTO_LIGHTHOUSE"] = "off";
  }

  std::string crawl(const Words& more) {
    Words words = {"crawl", site.url("/"), "--rps", "50"};
    words.insert(words.end(), more.begin(), more.end());
    Answer a = engine.run(words);
    EXPECT_EQ(a.status, 0) << a.out << a.err;
    return run_of(a.out);
  }

  std::string about_state(const std::string& run) {
    sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
    auto row = db.query_one("SELECT state, coalesce(reason, '') FROM urls WHERE url = ?",
                            {site.url("/about/")});
    if (!row) return "";
    return (*row)[0].as_text() == "fetched" ? "fetched"
                                            : (*row)[0].as_text() + "|" + (*row)[1].as_text();
  }

  long long flags_of(const std::string& run, const char* check) {
    sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
    return db.scalar("SELECT count(*) FROM findings WHERE check_id = ?", {std::string(check)})
        .as_int();
  }

  testkit::FixtureServer site;
  Engine engine;
};

TEST_F(SampleWithoutAbout, NoAboutPageIsMissingNorNewWhereTheSampleLeftItOut) {
  const std::string whole = crawl({});
  ASSERT_FALSE(whole.empty());
  ASSERT_EQ(about_state(whole), "fetched");
  ASSERT_EQ(flags_of(whole, "CO-040"), 0) << "the About page is linked from every page";
  const std::string sample = crawl({"--sample=1"});
  ASSERT_FALSE(sample.empty());
  ASSERT_EQ(about_state(sample), "skipped|sample");

  EXPECT_EQ(flags_of(sample, "CO-040"), 0) << "the sample judged the site by what it skipped";
  Answer d = engine.run({"issuediff", "get", sample + "\t" + whole});
  ASSERT_EQ(d.status, 0) << d.err;
  const Json diff = Json::parse(d.out, nullptr, false);
  ASSERT_EQ(diff["known"], true) << diff.dump();
  EXPECT_FALSE(check_ids(diff["new"]).contains("CO-040")) << diff.dump();
  EXPECT_FALSE(check_ids(diff["fixed"]).contains("CO-040")) << diff.dump();
}

}  // namespace
}  // namespace zelto::testing
