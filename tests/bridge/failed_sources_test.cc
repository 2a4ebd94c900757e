// Outside sources whose read fails, through the real engine host: a crawl
// of a connected site whose Search Console, Analytics 4, Bing Webmaster
// Tools and DataForSEO stand-ins fail (401, 429, 500, a cut answer), then
// every reader of that one crawl: the files a client gets (the report as
// HTML and as PDF, read back with pdftotext; the All flags workbook, read
// back with openpyxl; the run pack), the crawl end message a chat channel
// gets (a stand-in of Slack's incoming webhooks), `zelto tickets` and
// `zelto sites`, the official MCP client's diagnose_crawl, crawl_summary
// and findings, and the window's Overview over the same engine host. Each
// names every source that failed, and each source's checks are those the
// check library says read its data; a crawl whose sources were read names
// none.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "chat_standin.h"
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

// How each connected source answers: well, or with its fault.
struct Faults {
  bool gsc = false, ga4 = false, bing = false, dataforseo = false;
  // Search Console's page report read, two reports after it refused.
  bool gsc_part = false;
};

struct Case {
  const char* name;
  Faults faults;
  // The sources the files must name as failed, by name.
  std::vector<std::string> failed;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

const Case CASES[] = {
    {"every source fails",
     {true, true, true, true},
     {"Google Search Console", "Google Analytics 4", "Bing Webmaster Tools", "DataForSEO"}},
    {"only DataForSEO fails", {false, false, false, true}, {"DataForSEO"}},
    {"only Search Console fails", {true, false, false, false}, {"Google Search Console"}},
    {"one Search Console report fails",
     {false, false, false, false, true},
     {"Google Search Console"}},
    {"every source is read", {false, false, false, false}, {}},
};

class FailedSources : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    serve_small_site(server);
    loopback_only(engine);
    engine.env()["ZELTO_LIGHTHOUSE"] = "off";
    engine.env()["ZELTO_BACKOFF_PERCENT"] = "1";
    engine.env()["ZELTO_ENDPOINT_DATAFORSEO"] = dfs.server.origin() + "/v3";
  }

  // Connects every source, each failing as `f` says, and crawls.
  void crawl(const Faults& f) {
    Json faults = Json::array();
    if (f.gsc)
      faults.push_back({{"method", "POST"},
                        {"path", "/webmasters/v3/"},
                        {"every", true},
                        {"status", 401},
                        {"reason", "authError"}});
    for (int nth : {2, 3}) {
      if (!f.gsc_part) break;
      faults.push_back({{"method", "POST"},
                        {"path", "/webmasters/v3/"},
                        {"nth", nth},
                        {"status", 400},
                        {"reason", "badRequest"}});
    }
    if (f.ga4)
      faults.push_back({{"method", "POST"},
                        {"path", "/v1beta/"},
                        {"every", true},
                        {"status", 429},
                        {"reason", "rateLimitExceeded"}});
    sources.connect(engine, server, 0, faults);
    sources.bing.fail.reset();
    dfs.fail.reset();
    // DataForSEO is asked the prompt kept for the site, and every call answers
    // with one message.
    setenv("ZELTO_DATA", engine.data().c_str(), 1);
    ASSERT_EQ(dataforseo::keep_prompts(server.url("/"), "where to buy tools\n"), "");
    dfs.otherwise = dataforseo::testing::PathScript{
        .result = Json::array(
            {{{"items", {{{"type", "message"}, {"sections", {{{"text", "Try this shop."}}}}}}}}})};
    if (f.bing) sources.bing.fail = testkit::ModelReply::json(R"({"Message": "down"})", 500);
    if (f.dataforseo) {
      testkit::ModelReply cut = testkit::ModelReply::json(R"({"version": "0.1", "status_code")");
      cut.declared = 4096;
      dfs.fail = cut;
    }
    ASSERT_TRUE(secrets::secret_set("zelto-dataforseo", "login@example.com:secret", "DataForSEO"));
    ASSERT_TRUE(secrets::secret_set("zelto-slack-webhook", chat.hook(), "Slack"));
    Answer a =
        engine.start({"crawl", server.url("/"), "--rps=100", "--dataforseo", "1"})->finish(600s);
    ASSERT_EQ(a.status, 0) << a.err << a.out;
    run = result_of(a.out)["run"].get<std::string>();
    crawl_out = a.out;
  }

  fs::path run_dir() { return engine.runs() / run; }

  std::string report(const char* form) {
    fs::path out = engine.root() / "report";
    fs::create_directories(out);
    Words words = {"-m", "zelto_report", run_dir().string(), "--out", out.string()};
    if (form) words.push_back(form);
    Answer r = engine.start(words)->finish(300s);
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    Json line = last_record(r.out);
    return line.is_object() ? line.value("path", std::string()) : std::string();
  }

  std::string pdf_text(const std::string& pdf) {
    const fs::path txt = engine.root() / "report.txt";
    std::string cmd = "pdftotext -layout '" + pdf + "' '" + txt.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return file_text(txt);
  }

  Json workbook() { return workbook_of(engine, run_dir()); }

  Json pack() {
    fs::path out = engine.root() / "pack";
    fs::remove_all(out);
    Answer r =
        engine.run({"-m", "zelto_pack", run_dir().string(), "--plain", "--out", out.string()});
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    const fs::path plain = engine.root() / "pack.json";
    std::string cmd =
        "gzip -dc '" + (out / "pack.json.gz").string() + "' > '" + plain.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return Json::parse(file_text(plain), nullptr, false);
  }

  // diagnose_crawl through the official MCP client over the engine's MCP
  // server.
  Json diagnosis() { return mcp_tool(engine, "diagnose_crawl", {{"crawl_id", run}}); }

  // A tool of the engine's MCP server through the official MCP client.
  Json tool(const char* name, const Json& args) { return mcp_tool(engine, name, args); }

  // The terminal command's words, run to their end: what it printed.
  std::string zelto(const Words& words) { return zelto_said(engine, words); }

  // The window's Overview of the crawl over this engine host.
  Json overview() {
    JobProcess p({(kSource / "ui/tests/support/overview-of.js").string(), run}, engine.env(), "",
                 "/usr/bin/node");
    Answer a = p.finish(300s);
    EXPECT_EQ(a.status, 0) << a.err;
    return Json::parse(a.out, nullptr, false);
  }

  testkit::FixtureServer server;
  ChatStandIn chat;
  Engine engine;
  ConnectedSources sources;
  dataforseo::testing::DfsStandIn dfs;
  std::string run, crawl_out;
};

TEST_P(FailedSources, EveryClientFileAndTheDiagnosisNameEachSourceThatFailed) {
  {
    const Case& c = GetParam();
    crawl(c.faults);
    if (HasFatalFailure()) return;

    // The run pack carries each failure in the words of its source.
    const Json record = pack();
    std::map<std::string, Json> failed;
    for (const Json& s : record.value("sources_failed", Json::array())) failed[s["name"]] = s;
    std::set<std::string> names;
    for (const auto& [name, s] : failed) names.insert(name);
    EXPECT_EQ(names, std::set<std::string>(c.failed.begin(), c.failed.end()))
        << record.value("sources_failed", Json()).dump(1);
    for (const auto& [name, s] : failed) EXPECT_FALSE(s["said"].get<std::string>().empty());
    // A source's sentence, "" when the pack names no failure of it.
    auto said = [&](const std::string& name) {
      auto at = failed.find(name);
      return at == failed.end() ? std::string() : at->second.value("said", std::string());
    };
    auto checks = [&](const std::string& name) {
      auto at = failed.find(name);
      return at == failed.end() ? Json::array() : at->second.value("checks", Json::array());
    };
    if (c.faults.gsc) {
      EXPECT_TRUE(has(said("Google Search Console"), "401")) << record["sources_failed"];
      EXPECT_GT(checks("Google Search Console").size(), 5u) << record["sources_failed"];
      // Its checks are Search Console's own, the key pages in the indexes
      // AI answers draw on and the search appearances among them, and none
      // of Analytics'.
      const Json listed = checks("Google Search Console");
      const std::set<std::string> left(listed.begin(), listed.end());
      EXPECT_TRUE(left.count("TE-014") && left.count("TE-031")) << listed;
      for (const char* ga4 : {"OR-002", "OR-006", "OR-024", "OR-026", "TE-004", "TE-027", "TE-028"})
        EXPECT_FALSE(left.count(ga4)) << ga4 << " is Analytics' check: " << listed;
    }
    if (c.faults.gsc_part) {
      EXPECT_TRUE(has(said("Google Search Console"), "; the parts that failed: "))
          << record["sources_failed"];
      EXPECT_TRUE(has(said("Google Search Console"), ", ")) << "both parts are named";
    }
    if (c.faults.ga4) {
      EXPECT_TRUE(has(said("Google Analytics 4"), "429")) << record["sources_failed"];
    }
    if (c.faults.bing) {
      EXPECT_TRUE(has(said("Bing Webmaster Tools"), "500")) << record["sources_failed"];
    }
    if (c.faults.dataforseo) {
      EXPECT_TRUE(has(said("DataForSEO"), "broke its answer off")) << record["sources_failed"];
      // The answer checks waited for the prompt's answers the read lost.
      EXPECT_EQ(checks("DataForSEO"),
                Json({"CO-004", "CO-027", "CO-041", "TE-005", "TE-024", "TE-053"}))
          << record["sources_failed"];
    }

    // The report names each, with its sentence and its checks, in its HTML
    // and in its PDF.
    const std::string html = file_text(report("--html"));
    const std::string pdf_file = report(nullptr);
    const std::string pdf = pdf_text(pdf_file);
    // ZELTO_FAILED_SOURCES_KEEP=<folder> keeps each case's PDF, and its
    // runs and data folders (to open the window on), for a look.
    if (const char* keep = std::getenv("ZELTO_FAILED_SOURCES_KEEP")) {
      fs::create_directories(keep);
      std::string name = c.name;
      for (char& ch : name) ch = ch == ' ' ? '-' : ch;
      fs::copy_file(pdf_file, fs::path(keep) / (name + ".pdf"),
                    fs::copy_options::overwrite_existing);
      fs::create_directories(fs::path(keep) / name);
      for (const fs::path& folder : {engine.runs(), engine.data()})
        fs::copy(folder, fs::path(keep) / name / folder.filename(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    auto flat = [](std::string t) {
      std::string out;
      bool space = false;
      for (char ch : t) {
        bool s = ch == ' ' || ch == '\n' || ch == '\t';
        if (s && !space) out += ' ';
        if (!s) out += ch;
        space = s;
      }
      return out;
    };
    const std::string pdf_flat = flat(pdf);
    for (const auto& [name, s] : failed) {
      EXPECT_TRUE(has(html, "<li>" + name + " failed: ")) << name;
      EXPECT_TRUE(has(pdf_flat, name + " failed: ")) << name << "\n" << pdf;
      const std::string first = s["checks"].empty() ? "" : s["checks"][0].get<std::string>();
      if (!first.empty()) {
        EXPECT_TRUE(has(pdf_flat, first)) << first;
      }
    }
    EXPECT_EQ(has(html, "<b>Data sources failed.</b>"), !c.failed.empty());
    // The cover counts the checks a failure left, as the Summary does.
    if (c.failed == std::vector<std::string>{"DataForSEO"}) {
      EXPECT_TRUE(has(pdf_flat,
                      "DataForSEO was connected, but the read failed for this crawl: 6 checks that "
                      "need it"))
          << pdf;
    }
    EXPECT_EQ(has(html, "more need a source whose read failed"),
              c.faults.bing || c.faults.gsc || c.faults.dataforseo)
        << "the AI Search line names the failure that left its AI Search checks";

    // The workbook says each above its Summary table.
    const std::vector<std::string> notes = summary_notes(workbook());
    std::size_t noted = 0;
    for (const std::string& n : notes) noted += n.starts_with("Data source failed: ") ? 1 : 0;
    EXPECT_EQ(noted, c.failed.size()) << ::testing::PrintToString(notes);
    for (const auto& [name, s] : failed) {
      bool found = false;
      for (const std::string& n : notes)
        found = found || n.starts_with("Data source failed: " + name);
      EXPECT_TRUE(found) << name << ::testing::PrintToString(notes);
    }

    // The diagnosis has a problem for each, and no "nothing went wrong".
    const Json d = diagnosis();
    std::set<std::string> diagnosed;
    for (const Json& p : d.value("problems", Json::array())) {
      if (p["kind"] != "source_failed") continue;
      for (const auto& [name, s] : failed)
        if (p["what"].get<std::string>().starts_with(name + " failed: ")) diagnosed.insert(name);
      EXPECT_FALSE(p["evidence"]["checks"].is_null()) << p.dump();
    }
    EXPECT_EQ(diagnosed, names) << d.dump(1);
    if (!c.failed.empty()) {
      EXPECT_EQ(d["verdict"], "problems") << d.dump(1);
    }

    // Each source's checks are those the check library says read its data.
    const Json library = Json::parse(
        file_text(fs::path(ZELTO_ENGINE_DIR) / "app" / "checks" / "library.json"), nullptr, false);
    const std::map<std::string, std::string> need_of = {{"gsc", "google"},
                                                        {"ga4", "google"},
                                                        {"bing", "bing"},
                                                        {"dataforseo", "dataforseo"},
                                                        {"dataforseo_ai", "dataforseo"}};
    for (const auto& [name, s] : failed) {
      for (const Json& id : s["checks"]) {
        const Json entry = library["checks"].value(id.get<std::string>(), Json::object());
        EXPECT_EQ(entry.value("needs", std::string()), need_of.at(s["source"]))
            << name << " is blamed for " << id << ", which reads other data";
      }
    }

    // Every other reader says each failed source as the run list words it.
    const std::vector<std::string> posted = chat.said();
    ASSERT_EQ(posted.size(), 1u) << "one crawl end message";
    const std::string tickets = zelto({"tickets", run});
    const std::string sites = zelto({"sites"});
    const Json summary = tool("crawl_summary", {{"crawl_id", run}});
    const Json findings = tool("findings", {{"crawl_id", run}, {"limit", 5}});
    const Json window = overview();
    const std::string screen = window.value("studio", std::string());
    std::vector<std::string> listed;
    for (const Json& li : window.value("failed", Json::array())) listed.push_back(li);
    EXPECT_EQ(listed.size(), c.failed.size()) << screen;
    for (const auto& [name, s] : failed) {
      SCOPED_TRACE(name);
      const std::string words = "could not read " + name;
      EXPECT_TRUE(has(posted[0], words)) << posted[0];
      EXPECT_FALSE(has(posted[0], "crawl finished: ")) << "told as a plain finish";
      EXPECT_TRUE(has(tickets, words)) << tickets;
      // A table's cell names each, the others say each whole.
      EXPECT_TRUE(has(sites, "could not read ") && has(sites, name)) << sites;
      EXPECT_TRUE(has(summary.value("figures_note", std::string()), words)) << summary.dump(1);
      EXPECT_TRUE(has(findings.value("figures_note", std::string()), words)) << findings.dump(1);
      bool named = false;
      for (const std::string& li : listed) named = named || li.starts_with(name + " failed: ");
      EXPECT_TRUE(named) << ::testing::PrintToString(listed);
    }
    if (c.failed.empty()) {
      EXPECT_FALSE(has(posted[0], "could not read ")) << posted[0];
      EXPECT_FALSE(has(sites, "could not read ")) << sites;
    }
    // No check is said to wait for a connection made after the crawl: every
    // source was connected when it ran.
    EXPECT_FALSE(has(screen, "connected after this crawl")) << screen;
    if (c.faults.gsc) {
      // Next Actions counts the failure's checks as the engine lists them,
      // and the Overview's list says the same number.
      const std::size_t n = checks("Google Search Console").size();
      const std::string count = " · " + std::to_string(n) + " checks";
      bool told = false;
      for (const Json& why : window.value("notRun", Json::array()))
        told = told || (has(why.get<std::string>(), "Google Search Console") &&
                        has(why.get<std::string>(), " failed on this crawl" + count));
      EXPECT_TRUE(told) << count << window.value("notRun", Json::array()).dump(1);
      bool listed_n = false;
      for (const std::string& li : listed)
        listed_n = listed_n || (li.starts_with("Google Search Console failed: ") &&
                                has(li, "it left " + std::to_string(n) + " checks"));
      EXPECT_TRUE(listed_n) << ::testing::PrintToString(listed);
    }
    EXPECT_EQ(window.value("problems", Json::array()), Json::array());
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedSources, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           std::string name;
                           for (const char* p = i.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
}  // namespace zelto::testing
