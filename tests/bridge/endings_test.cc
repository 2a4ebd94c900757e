// Every way a crawl of a small loopback shop ends, through the real engine
// host and the real terminal command: its URL limit, its depth limit, a
// sample, an import, a stop while fetching (the window's stop, a TERM to
// the job, and Ctrl+C once), the window's move on to the XML Sitemaps, a
// stop before the first answer, Ctrl+C twice, kill -9 of the `zelto`
// command, a stop in the server log step, a robots.txt refusal and an
// address where nothing answers. For each, the crawl end message a chat
// channel gets (a stand-in of Slack's incoming webhooks) and `zelto
// tickets` say the crawl does not stand for its site, in the words of the
// run list, and neither counts flags of checks that never ran.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "chat_standin.h"
#include "core/files.h"
#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const fs::path kZelto = fs::path(ZELTO_ENGINE_DIR) / ".." / "bin" / "zelto";

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Requests to one path held until the test lets them go, and told when one
// arrives.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  std::string path;  // "" holds nothing
  int arrived = 0;

  void pass(const testkit::RecordedRequest& r) {
    std::unique_lock lock(mu);
    if (path.empty() || r.path() != path) return;
    ++arrived;
    cv.notify_all();
    cv.wait(lock, [&] { return path.empty(); });
  }
  void hold(const std::string& p) {
    std::lock_guard lock(mu);
    path = p;
    arrived = 0;
  }
  bool wait_arrival(std::chrono::seconds timeout) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, timeout, [&] { return arrived > 0; });
  }
  void open() {
    std::lock_guard lock(mu);
    path.clear();
    cv.notify_all();
  }
};

// How the crawl is ended.
enum class End {
  Itself,          // it runs to its own end
  Import,          // an import of another crawler's export, no crawl
  TermWhileHeld,   // a stop (TERM to the job's group) while a page is held
  NextWhileHeld,   // the window's Move on to the XML Sitemaps (USR1) while a page is held
  OnceWhileHeld,   // `zelto crawl`, Ctrl+C once while a page is held
  TwiceWhileHeld,  // `zelto crawl`, Ctrl+C twice while a page is held
  KillWhileHeld,   // `zelto crawl`, kill -9 of the command while a page is held
  TermInLog,       // a stop once the server log step begins
};

enum class Site { Shop, Robots, Nothing };

struct Ending {
  const char* name;
  Site site;
  std::vector<std::string> options;
  End end;
  const char* held;  // the path held for the stop
  // The chat message's title after "127.0.0.1: ", or "" for no message.
  const char* title;
  // What the run list's words begin with.
  const char* words;
};

// clang-format off
const Ending kEndings[] = {
    {"URL limit", Site::Shop, {"--max=3"}, End::Itself, "",
     "crawl reached its URL limit", "reached its URL limit of 3 pages"},
    // Whatever the run list's words of a depth limit, it is no plain finish.
    {"depth limit", Site::Shop, {"--max-depth=1"}, End::Itself, "", nullptr, ""},
    {"sample", Site::Shop, {"--sample=1"}, End::Itself, "",
     "crawl finished on part of the site", "covers only part of the site"},
    {"import", Site::Shop, {}, End::Import, "", "", "is an import of another crawler's export"},
    // The window's stop.
    {"stop while fetching", Site::Shop, {}, End::TermWhileHeld, "/p3",
     "crawl stopped", "stopped early at "},
    // The window's Move on to the XML Sitemaps: no limit ended it.
    {"move on to the XML Sitemaps", Site::Shop, {}, End::NextWhileHeld, "/p3",
     "crawl moved on to the XML Sitemaps before every link was followed",
     "stopped following links when the user moved on to the XML Sitemaps, with "},
    {"Ctrl+C once", Site::Shop, {}, End::OnceWhileHeld, "/p3",
     "crawl stopped", "stopped early at "},
    {"stop before the first answer", Site::Shop, {}, End::TermWhileHeld, "/",
     "crawl ended with nothing fetched", "fetched nothing"},
    {"Ctrl+C twice", Site::Shop, {}, End::TwiceWhileHeld, "/p3", "", "did not end"},
    {"kill -9 of zelto", Site::Shop, {}, End::KillWhileHeld, "/p3", "crawl stopped", ""},
    {"stop in the log step", Site::Shop, {}, End::TermInLog, "",
     "crawl stopped", "was stopped in its server log step"},
    {"URL limit, then a stop in the log step", Site::Shop, {"--max=3"}, End::TermInLog, "",
     "crawl stopped", "was stopped in its server log step"},
    {"robots.txt refusal", Site::Robots, {}, End::Itself, "",
     "crawl blocked", "fetched nothing: the site refused it"},
    {"nothing answers", Site::Nothing, {}, End::Itself, "",
     "crawl ended with nothing fetched", "fetched nothing: nothing answered at the site's address"},
};
// clang-format on

class Endings : public ::testing::Test {
 protected:
  Endings()
      : shop(testkit::ServerOptions{
            .before = [this](const testkit::RecordedRequest& r) { gate.pass(r); }}) {}
  void SetUp() override {
    // A home page, six pages and a page below each: a depth limit of one
    // link leaves the six below out.
    std::string links;
    for (int i = 0; i < 6; ++i) links += "<a href='/p" + std::to_string(i) + "'>p</a>";
    shop.answer("/robots.txt", testkit::Answer::with_status(404));
    shop.answer("/", testkit::Answer::html("<title>Tea shop</title>" + links));
    for (int i = 0; i < 6; ++i) {
      const std::string n = std::to_string(i);
      shop.answer("/p" + n, testkit::Answer::html("<title>Tea " + n + "</title><a href='/deep/" +
                                                  n + "'>more</a><a href='/'>home</a>"));
      shop.answer("/deep/" + n, testkit::Answer::html("<title>More tea " + n + "</title>"));
    }
    testkit::Answer shut = testkit::Answer::with_status(200, "User-agent: *\nDisallow: /\n");
    shut.content_type = "text/plain";
    robots.answer("/robots.txt", shut);
    robots.answer("/", testkit::Answer::html("<title>Shut</title><a href='/a'>a</a>"));
    engine.env()["ZELTO_SECRETS_FILE"] = "1";
    engine.env()["ZELTO_LIGHTHOUSE"] = "off";
    write_atomic(
        engine.data() / "secrets.json",
        Json{{"zelto-slack-webhook", "http://127.0.0.1:" + std::to_string(chat.port) + "/hook"}}
            .dump(),
        0600);
  }

  std::string start_of(Site s) const {
    if (s == Site::Robots) return robots.url("/");
    if (s == Site::Nothing) return "http://127.0.0.1:1/";
    return shop.url("/");
  }

  // A server log long enough that a stop sent as its step begins lands
  // while it is read.
  fs::path server_log() {
    const fs::path log = engine.root() / "access.log";
    if (fs::exists(log)) return log;
    std::ofstream out(log);
    for (int i = 0; i < 1000000; ++i) {
      out << "66.249.66." << (i % 250) << " - - [30/Dec/2026:10:" << (10 + i % 50) << ":"
          << (10 + i % 49) << " +0000] \"GET /p" << (i % 6)
          << " HTTP/1.1\" 200 5 \"-\" \"Googlebot/2.1\"\n";
    }
    return log;
  }

  Json entries() {
    Answer a = engine.run({"sites"});
    Json all = Json::array();
    for (const Json& s : Json::parse(a.out))
      for (const Json& c : s["crawls"]) all.push_back(c);
    return all;
  }
  Json entry(const std::string& run) {
    for (const Json& c : entries())
      if (c["run"] == run) return c;
    return Json();
  }
  // The run folder of the crawl that is not among `before`.
  std::string new_run(const std::set<std::string>& before) {
    for (const Json& c : entries())
      if (!before.contains(c["run"].get<std::string>())) return c["run"];
    return "";
  }

  // The terminal command's words run to their end.
  Answer zelto(const Words& words) {
    JobProcess p(words, zelto_env(), "", kZelto.string());
    return p.finish(120s);
  }
  std::map<std::string, std::string> zelto_env() {
    auto env = engine.env();
    env["COLUMNS"] = "200";
    return env;
  }

  // Crawls as `e` says and gives the new crawl's run.
  std::string crawl(const Ending& e) {
    std::set<std::string> before;
    for (const Json& c : entries()) before.insert(c["run"].get<std::string>());
    if (e.end == End::Import) return import_export(before);
    const bool terminal =
        e.end == End::OnceWhileHeld || e.end == End::TwiceWhileHeld || e.end == End::KillWhileHeld;
    // The terminal command asks no more than 3 requests a second of a site
    // that is not the user's own; its lines to the terminal are read with
    // the job's.
    Words words = terminal ? Words{"-c",    "exec \"$0\" \"$@\" 2>&1", kZelto.string(),
                                   "crawl", start_of(e.site),          "--rps=3"}
                           : Words{"crawl", start_of(e.site), "--rps=100"};
    for (const auto& o : e.options) words.push_back(o);
    if (e.end == End::TermInLog) {
      words.push_back("--log");
      words.push_back(server_log().string());
    }
    if (*e.held) gate.hold(e.held);
    JobProcess job(words, terminal ? zelto_env() : engine.env(), "", terminal ? "/bin/sh" : "");
    if (*e.held) {
      EXPECT_TRUE(gate.wait_arrival(240s)) << "the crawl never asked for " << e.held;
      if (e.end == End::TermWhileHeld) job.signal(SIGTERM);
      if (e.end == End::NextWhileHeld) job.signal(SIGUSR1);
      if (e.end == End::OnceWhileHeld) job.signal(SIGINT);
      if (e.end == End::TwiceWhileHeld) {
        job.signal(SIGINT);
        EXPECT_TRUE(job.wait_line([](const std::string& l) { return has(l, "Stopping"); }, 60s));
        job.signal(SIGINT);
      }
      if (e.end == End::KillWhileHeld) ::kill(job.pid(), SIGKILL);
      gate.open();
    }
    if (e.end == End::TermInLog) {
      EXPECT_TRUE(job.wait_line(
          [](const std::string& l) {
            return l.rfind("STEP ", 0) == 0 && has(l, "Reading the server log");
          },
          240s));
      job.signal(SIGTERM);
    }
    Answer done = job.finish(240s);
    if (e.end == End::KillWhileHeld) wait_job_end();
    std::string run = new_run(before);
    EXPECT_FALSE(run.empty()) << done.out << done.err;
    return run;
  }

  // An import of another crawler's export of a tea shop: its run.
  std::string import_export(const std::set<std::string>& before) {
    const fs::path file = engine.root() / "crawled_pages.csv";
    write_atomic(file,
                 "Page URL,Page Title,Description,HTTP Status Code,Crawl Depth\n"
                 "https://tea.example/,Harbor Tea Co.,Loose-leaf tea.,200,0\n"
                 "https://tea.example/about,About Us,Who blends the tea.,200,1\n"
                 "https://tea.example/contact,Contact,,200,1\n");
    Answer done = engine.run({"import", "semrush", file.string(), "--no-grade"});
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    return new_run(before);
  }

  // The crawl job whose command was killed notices and ends by itself.
  void wait_job_end() {
    const auto give_up = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < give_up) {
      bool running = false;
      for (const Json& c : entries()) running = running || c["state"] == "running";
      if (!running) return;
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "the crawl job of the killed command did not end";
  }

  Gate gate;
  testkit::FixtureServer shop, robots;
  ChatStandIn chat;
  Engine engine;
};

TEST_F(Endings, EachEndingIsToldAsPartialByTheChatAndTheTickets) {
  for (const Ending& e : kEndings) {
    SCOPED_TRACE(e.name);
    const std::size_t posted = chat.said().size();
    const std::string run = crawl(e);
    if (run.empty()) continue;
    const Json c = entry(run);
    const std::string words = c.value("partial", std::string());
    EXPECT_EQ(c["whole"], false) << c.dump();
    ASSERT_FALSE(words.empty()) << c.dump();
    EXPECT_EQ(words.rfind(e.words, 0), 0u) << words;
    const bool checked = c.value("checks_ran", false);

    // The chat message: its title names the ending, its lines the run
    // list's words, and no flags are counted where the checks never ran.
    const std::vector<std::string> said = chat.said();
    if (e.title && !*e.title) {
      EXPECT_EQ(said.size(), posted) << "a killed job, or an import, posts nothing";
    } else {
      ASSERT_EQ(said.size(), posted + 1) << c.dump();
      const std::string body = said.back();
      const Json message = Json::parse(body, nullptr, false);
      const std::string text = message.is_object() ? message.value("text", std::string()) : "";
      // The site by its address, its port kept.
      std::string site = start_of(e.site).substr(std::string("http://").size());
      site = site.substr(0, site.find('/'));
      if (e.title) {
        EXPECT_EQ(text.rfind(site + ": " + std::string(e.title) + ": ", 0), 0u) << text;
      }
      EXPECT_NE(text.rfind(site + ": crawl finished: ", 0), 0u)
          << "a partial crawl is not told as a plain finish: " << text;
      EXPECT_TRUE(has(body, "This crawl " + words + ".")) << body;
      // A resume fetches no URL the kept limit leaves in the queue.
      const Json max = c["opts"].is_object() ? c["opts"].value("max", Json(0)) : Json(0);
      if (max.is_number() && max.get<long long>() > 0 && c["urls"] >= max) {
        EXPECT_FALSE(has(body, "URLs left: Resume")) << body;
      }
      if (!checked || c["urls"] == 0) {
        EXPECT_FALSE(has(body, " flag")) << body;
      }
      if (!checked) {
        EXPECT_TRUE(has(body, "The checks did not run on this crawl.")) << body;
      }
    }

    // zelto tickets: an empty list says why, a list of a partial crawl
    // says what it covers.
    Answer t = zelto({"tickets", run});
    EXPECT_EQ(t.status, 0) << t.out << t.err;
    const std::string listed = t.out + t.err;
    // The row of the table of endings this test holds.
    std::string under = listed.substr(listed.rfind('\n', listed.find(" shown of ")) + 1);
    std::replace(under.begin(), under.end(), '\n', ' ');
    std::cout << "| " << e.name << " | " << c["state"].get<std::string>() << " | " << words << " | "
              << (said.size() > posted ? said.back() : "none") << " | " << under << "\n";
    if (c["tickets"].is_null()) {
      EXPECT_TRUE(has(listed, "No tickets were built for this crawl: it " + words + ". "))
          << listed;
      // Nothing fetched is nothing to run the checks on again.
      EXPECT_EQ(has(listed, "Run its checks again"), c["urls"] != 0) << listed;
    } else {
      EXPECT_TRUE(has(listed, "This crawl " + words + "; its tickets cover what it holds."))
          << listed;
    }
  }
}

// `zelto import` ends its summary as `zelto crawl` does for every crawl
// that does not stand for its site: an import holds what the export holds.
TEST_F(Endings, TheImportSummarySaysItIsNotTheWholeSite) {
  const fs::path file = engine.root() / "internal_all.csv";
  write_atomic(file,
               "Address,Content Type,Status Code,Title 1,Crawl Depth\n"
               "https://tea.example/,text/html,200,Harbor Tea Co.,0\n"
               "https://tea.example/about,text/html,200,About Us,1\n");
  Answer done = zelto({"import", "screamingfrog", file.string(), "--no-grade"});
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_TRUE(has(done.out,
                  "\nNot the whole site: this crawl is an import of another crawler's "
                  "export"))
      << done.out;
}

// The crawl end message counts the crawl's flags as the run list does (a
// check's alias flagging a page its primary check flags too, or one page
// flagged twice, is one flag), on the demo site, whose stored finding rows
// outnumber its flags.
TEST_F(Endings, TheChatCountsTheFlagsAsEveryReaderDoes) {
  testkit::FixtureServer demo;
  demo.serve_folder(fs::path(ZELTO_SOURCE_DIR) / "demo" / "site");
  const std::size_t posted = chat.said().size();
  Answer done = engine.run({"crawl", demo.url("/"), "--rps=200"});
  ASSERT_EQ(done.status, 0) << done.err;
  const Json all = entries();
  ASSERT_EQ(all.size(), 1u) << all.dump();
  const long long flags = all[0]["counts"]["flags"].get<long long>();
  ASSERT_GT(flags, 0) << all[0].dump();
  const std::vector<std::string> said = chat.said();
  ASSERT_EQ(said.size(), posted + 1);
  std::string counted = std::to_string(flags);
  for (int at = static_cast<int>(counted.size()) - 3; at > 0; at -= 3) counted.insert(at, ",");
  EXPECT_TRUE(has(said.back(), counted + " flags")) << flags << " flags: " << said.back();
}

}  // namespace
}  // namespace zelto::testing
