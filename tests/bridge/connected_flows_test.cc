// Connected data reaching a crawl through the flows a person runs, over the
// real engine host: a crawl of the demo site with DataForSEO (a loopback
// stand-in answering in the API's documented envelope), a server log in the
// combined format and the robots.txt draft saved for the site; and an
// import whose checks and tickets run, read back by the real `zelto`.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <set>
#include <sstream>

#include "bot_lists.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "demo_crawl.h"
#include "dfs_standin.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kEngine = ZELTO_ENGINE_DIR;
const fs::path kSource = ZELTO_SOURCE_DIR;

constexpr const char* CHATGPT = "ai_optimization/chat_gpt/llm_responses/live";
constexpr const char* GOOGLE_INDEX = "serp/google/organic/live/regular";

// A draft that keeps the crawl out of the blog, which the live file allows.
constexpr const char* DRAFT = "User-agent: *\nDisallow: /blog/\nDisallow: /private/\n";

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A scratch home for one engine: data, runs and the XDG folders beneath it.
fs::path fresh_home(const std::string& name) {
  fs::path home = fs::temp_directory_path() / ("zelto-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(home);
  for (const char* sub : {"data", "runs", "runtime"}) fs::create_directories(home / sub);
  fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  return home;
}

// Server log lines in the combined format: GPTBot by name from an address
// that is not OpenAI's, and Googlebot from one that is not Google's.
std::string combined_log() {
  std::string out;
  for (int i = 0; i < 6; ++i) {
    out += "203.0.113." + std::to_string(10 + i) + " - - [27/Dec/2026:1" + std::to_string(i) +
           ":04:05 +0000] \"GET /shop/ HTTP/1.1\" 200 5120 \"-\" \"Mozilla/5.0 AppleWebKit/537.36 "
           "(KHTML, like Gecko; compatible; GPTBot/1.2; +https://openai.com/gptbot)\"\n";
    out += "198.51.100." + std::to_string(20 + i) + " - - [27/Dec/2026:1" + std::to_string(i) +
           ":05:06 +0000] \"GET /about/ HTTP/1.1\" 200 2048 \"-\" \"Mozilla/5.0 (compatible; "
           "Googlebot/2.1; +http://www.google.com/bot.html)\"\n";
  }
  return out;
}

// The checks' findings of a run: check id to its evidence texts.
std::map<std::string, std::vector<std::string>> findings_of(const fs::path& run) {
  std::map<std::string, std::vector<std::string>> out;
  sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
  for (const auto& r : db.query("SELECT check_id, url, evidence FROM findings"))
    out[r[0].as_text()].push_back(r[1].as_text() + " " + r[2].as_text());
  return out;
}

bool any_has(const std::vector<std::string>& texts, const std::string& part) {
  for (const auto& t : texts)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

TEST(ConnectedCrawl, DataForSeoServerLogAndDraftReachTheChecks) {
  dataforseo::testing::DfsStandIn dfs;
  dfs.paths[GOOGLE_INDEX] = {.result = Json::array({{{"items", Json::array()}}})};
  dfs.paths[CHATGPT] = {
      .result = Json::array({{{"items",
                               {{{"type", "message"},
                                 {"sections",
                                  {{{"text", "Try a loose leaf shop near the harbour."},
                                    {"annotations", {{{"url", "https://review.test/tea"}}}}}}}}}},
                              {"search_results", Json::array()}}})};
  testkit::FixtureServer server, other;
  server.mark("{{other-port}}", std::to_string(other.port()));
  server.serve_folder(kSource / "demo" / "site");
  other.serve_folder(kSource / "demo" / "other");
  const fs::path home = fresh_home("connected-crawl");
  write(home / "data" / "secrets.json", R"({"zelto-dataforseo": "login@example.com:secret"})");
  fs::permissions(home / "data" / "secrets.json", fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  const std::string key = "127.0.0.1_" + std::to_string(server.port());
  write(home / "data" / "robots-drafts" / (key + ".json"), dumps(Json{{"draft", DRAFT}}));
  // The bots' address lists as an update leaves them beside the runs,
  // none of them holding the log's addresses.
  testkit::write_bot_lists(home / "runs" / "_ranges");
  const fs::path log = home / "access.log";
  write(log, combined_log());
  const std::string env = testkit::engine_env(kEngine, server.port(), home);
  // The prompts a person keeps for the site in New Crawl.
  testkit::DemoCrawl kept = testkit::run_command("printf 'Where can I buy loose leaf tea?' | " +
                                                 env + " dataforseo prompts " + key + " 2>&1");
  ASSERT_EQ(kept.status, 0) << kept.output;

  testkit::DemoCrawl c = testkit::run_command(
      "ZELTO_LIGHTHOUSE=off " + env + " crawl " + testkit::shell_quote(server.url("/")) +
      " --rps 50 --max 0 --dataforseo 5 --log " + testkit::shell_quote(log.string()) +
      " --robots-draft 2>&1");
  ASSERT_EQ(c.status, 0) << c.output;
  auto at = c.output.find("@RUN ");
  ASSERT_NE(at, std::string::npos) << c.output;
  const fs::path run = home / "runs" / c.output.substr(at + 5, c.output.find('\n', at) - at - 5);

  const std::string crawl_log = read_text(run / "crawl.log");
  EXPECT_EQ(crawl_log.find("does not have"), std::string::npos) << crawl_log;
  EXPECT_NE(crawl_log.find("obeys the draft robots.txt"), std::string::npos) << crawl_log;
  EXPECT_NE(crawl_log.find("Reading the server log"), std::string::npos) << crawl_log;
  EXPECT_NE(crawl_log.find("DataForSEO (within $5)"), std::string::npos) << crawl_log;

  // The stand-in was asked, with the kept prompt, and the draft was obeyed
  // while the live file stayed the checks'.
  bool prompt_sent = false;
  for (const auto& r : dfs.server.calls())
    if (r.body.find("Where can I buy loose leaf tea?") != std::string::npos) prompt_sent = true;
  EXPECT_TRUE(prompt_sent);
  EXPECT_TRUE(server.requests_to("/blog/").empty());
  {
    sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
    EXPECT_EQ(db.scalar("SELECT value FROM settings WHERE key='robots_draft'").as_text(), DRAFT);
    EXPECT_NE(db.scalar("SELECT value FROM settings WHERE key='robots_txt'")
                  .as_text()
                  .find("Disallow: /cart/"),
              std::string::npos);
    EXPECT_GT(db.scalar("SELECT count(*) FROM source_rows WHERE source='dataforseo'").as_int(), 0);
  }
  EXPECT_TRUE(fs::is_regular_file(run / "logs.json")) << crawl_log;

  auto found = findings_of(run);
  // DataForSEO: the AI answers, judged for the brand.
  EXPECT_TRUE(any_has(found["TE-005"], "brand named in chatgpt 0 of 1 answers"))
      << ::testing::PrintToString(found["TE-005"]);
  // The server log: GPTBot by name from addresses not on OpenAI's list.
  EXPECT_TRUE(any_has(found["TE-035"], "requests name GPTBot"))
      << ::testing::PrintToString(found["TE-035"]);
  // The draft: the blog was left out because of it, not the live file.
  EXPECT_TRUE(any_has(found["IN-040"], "disallowed by the draft robots.txt this crawl obeyed"))
      << ::testing::PrintToString(found["IN-040"]);
  fs::remove_all(home);
}

// A Screaming Frog export of three pages of a site: one missing its title
// and description, one redirect, one 404.
constexpr const char* kExport =
    "\"Address\",\"Content Type\",\"Status Code\",\"Status\",\"Indexability\",\"Indexability "
    "Status\",\"Title 1\",\"Title 1 Length\",\"Meta Description 1\",\"Meta Robots 1\",\"H1-1\","
    "\"Canonical Link Element 1\",\"Size (bytes)\",\"Crawl Depth\",\"Inlinks\",\"Redirect "
    "URL\",\"Crawl Timestamp\"\n"
    "\"https://shop.example/\",\"text/html; charset=UTF-8\",\"200\",\"OK\",\"Indexable\",\"\","
    "\"Home\",\"4\",\"\",\"index, follow\",\"Hello\",\"https://shop.example/\",\"2048\",\"0\","
    "\"5\",\"\",\"2026-12-01 00:00:00\"\n"
    "\"https://shop.example/a\",\"text/html\",\"200\",\"OK\",\"Indexable\",\"\",\"\",\"0\",\"\","
    "\"\",\"\",\"\",\"1024\",\"1\",\"1\",\"\",\"2026-12-01 00:00:01\"\n"
    "\"https://shop.example/old\",\"\",\"301\",\"Moved Permanently\",\"Non-Indexable\","
    "\"Redirected\",\"\",\"0\",\"\",\"\",\"\",\"\",\"0\",\"1\",\"1\",\"https://shop.example/a\","
    "\"2026-12-01 00:00:02\"\n"
    "\"https://shop.example/gone\",\"text/html\",\"404\",\"Not Found\",\"Non-Indexable\","
    "\"Client Error\",\"\",\"0\",\"\",\"\",\"\",\"\",\"512\",\"1\",\"1\",\"\",\"2026-12-01 "
    "00:00:03\"\n";

TEST(ConnectedImport, ChecksAndTicketsRunAndTheTerminalPrintsTheSummary) {
  const fs::path home = fresh_home("connected-import");
  const fs::path file = home / "internal_all.csv";
  write(file, kExport);
  const std::string env = testkit::engine_env(kEngine, 0, home);
  testkit::DemoCrawl job =
      testkit::run_command(env + " import screamingfrog " + testkit::shell_quote(file.string()) +
                           " --no-grade --sync-jira 2>&1");
  ASSERT_EQ(job.status, 0) << job.output;
  auto at = job.output.rfind("RESULT ");
  ASSERT_NE(at, std::string::npos) << job.output;
  Json result = loads(job.output.substr(at + 7, job.output.find('\n', at) - at - 7));
  for (const char* k : {"label", "run", "html200", "urls", "findings", "checks", "open", "tickets"})
    EXPECT_TRUE(result.contains(k)) << k << " " << result.dump();
  EXPECT_GT(result.value("findings", 0), 0) << result.dump();
  EXPECT_GT(result.value("checks", 0), 0) << result.dump();
  EXPECT_GT(result.value("tickets", 0), 0) << result.dump();
  EXPECT_EQ(result["steps"]["checks"], "done") << result.dump();
  EXPECT_EQ(result["steps"]["tickets"], "done") << result.dump();
  // The Jira step runs as after a crawl: with no Jira connected it says so.
  EXPECT_EQ(result["steps"]["jira"], "skipped") << result.dump();
  EXPECT_NE(job.output.find("Jira is not connected"), std::string::npos) << job.output;

  // The terminal command over the same folders: the crawl summary, status 0.
  const std::string zelto = (kEngine / ".." / "bin" / "zelto").string();
  testkit::DemoCrawl cli = testkit::run_command(
      "env -u COLUMNS ZELTO_RUNS=" + testkit::shell_quote((home / "runs").string()) +
      " ZELTO_DATA=" + testkit::shell_quote((home / "data").string()) +
      " HOME=" + testkit::shell_quote(home.string()) + " " + testkit::shell_quote(zelto) +
      " import screamingfrog " + testkit::shell_quote(file.string()) +
      " --no-grade </dev/null 2>/dev/null");
  EXPECT_EQ(cli.status, 0) << cli.output;
  EXPECT_NE(cli.output.find("Done in "), std::string::npos) << cli.output;
  EXPECT_NE(cli.output.find("HTML pages of 4 URLs"), std::string::npos) << cli.output;
  EXPECT_NE(cli.output.find("open ticket"), std::string::npos) << cli.output;
  fs::remove_all(home);
}

}  // namespace
}  // namespace zelto::testing
