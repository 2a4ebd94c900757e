// The server as a user who may write only the runs and data folders (home,
// temporary folder and engine folder read-only): every tool still works, a
// started crawl and a watch write only where they should, and a watch list
// that names another server's page fetches nothing from it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "answer.h"
#include "core/json.h"
#include "fixture_server.h"
#include "runs_fixture.h"
#include "server_process.h"

namespace zelto::mcp_test {
namespace {

// A root test hands the runs and data folders to an unprivileged user, starts the server as that
// user and takes it through reading, settings, a crawl, a watch and a deletion. Order matters: the
// crawls are laid out before the folders change owner, and the crawl that is started and stopped
// here is then the base of the watch. Two fixture servers record their requests, one for the site
// being crawled and one that must receive none. At the end the home and temporary folders must
// still be empty.
constexpr uid_t NOBODY = 65534;

// The recursive iterator doesn't yield the root itself, so that is changed first. lchown changes a
// symbolic link and not what it points to.
void give_to_nobody(const std::filesystem::path& root) {
  ASSERT_EQ(::chown(root.c_str(), NOBODY, NOBODY), 0);
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    ASSERT_EQ(::lchown(e.path().c_str(), NOBODY, NOBODY), 0);
  }
}

TEST(Confinement, EveryToolWorksWithOnlyTheRunsAndDataFoldersWritable) {
  // Both chown and the switch of user through setpriv need root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the server as another user";
  RunsFolder r("confined");
  r.crawl("shop.test-1", "https://shop.test/", "full", "1700000000");
  {
    // The block closes the database before its files change owner.
    sql::Db db = r.open("shop.test-1");
    add_check_tables(db);
    add_ticket_tables(db);
    db.execute(
        "INSERT INTO responses(url,status,content_type) "
        "VALUES('https://shop.test/',200,'text/html')");
    db.execute("INSERT INTO findings VALUES('IN-002','https://shop.test/','e','fail')");
    db.execute("INSERT INTO checks_run(check_id,title,findings) VALUES('IN-002','t',1)");
    db.execute("INSERT INTO tickets VALUES('T','IN-002','all','fail',1,'open',1,1)");
    db.commit();
  }
  // An empty list of events is enough for the alerts tool to answer instead of refusing.
  r.write("shop.test-1", "alerts/events.json", "[]");
  r.crawl("shop.test-2", "https://shop.test/", "full", "1700000001");
  std::filesystem::path home = r.root / "home", tmp = r.root / "tmp";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(tmp);
  give_to_nobody(r.runs());
  give_to_nobody(r.data());

  testkit::FixtureServer site, other;
  site.answer("/", testkit::Answer::html("<title>Home</title><a href=\"/a\">a</a>"));
  testkit::Answer slow = testkit::Answer::html("<title>A</title><p>a page</p>");
  slow.delay = 5;  // long enough to stop the crawl while it runs
  site.answer("/a", slow);
  other.answer("/secret", testkit::Answer::html("<p>not for the crawler</p>"));
  // The list lies outside the two folders given away, so the server can read it but not write it.
  std::filesystem::path list = r.root / "watch.txt";
  std::ofstream(list) << site.url("/a") << "\n" << other.url("/secret") << "\n";
  ::chmod(r.root.c_str(), 0755);

  // No --runs is given: the folders come from the environment. HOME and TMPDIR name folders that
  // still belong to root, so a write there fails.
  ServerProcess s({"serve"},
                  {"HOME=" + home.string(), "TMPDIR=" + tmp.string(),
                   "ZELTO_RUNS=" + r.runs().string(), "ZELTO_DATA=" + r.data().string()},
                  {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  s.initialize();
  int id = 1;
  auto call = [&](const std::string& tool, const Json& args) {
    Json reply = s.request("tools/call", {{"name", tool}, {"arguments", args}}, ++id);
    return reply["result"];
  };
  // Takes the structured answer when there is one, and otherwise parses the first text block as
  // JSON, so callers see one shape.
  auto ok = [&](const std::string& tool, const Json& args) {
    Json result = call(tool, args);
    EXPECT_EQ(result["isError"], false) << tool << ": " << dumps(result);
    return result.contains("structuredContent")
               ? result["structuredContent"]
               : loads(result["content"][0]["text"].get<std::string>());
  };
  const Json crawl = {{"crawl_id", "shop.test-1"}};
  for (const char* tool :
       {"crawl_summary", "pages", "findings", "tickets", "alerts", "templates"}) {
    ok(tool, crawl);
  }
  ok("list_crawls", Json::object());
  ok("page", {{"crawl_id", "shop.test-1"}, {"url", "https://shop.test/"}});
  ok("checks_catalogue", Json::object());
  ok("get_settings", Json::object());
  ok("set_settings", {{"changes", {{"max_urls", 10}}}});

  Json plan = ok("start_crawl", {{"url", site.url("/")}});
  Json started =
      ok("start_crawl", {{"url", site.url("/")}, {"confirm_token", plan["confirm_token"]}});
  std::string run = started["crawl_id"];
  // Waits up to 100 x 0.1 s = 10 s for the job record, because a stop needs a running job to find.
  // The second loop gives the crawl 30 s to remove the record again.
  for (int i = 0; i < 100 && !std::filesystem::exists(r.runs() / run / "job.json"); ++i) {
    ::usleep(100000);
  }
  EXPECT_EQ(ok("stop_crawl", {{"crawl_id", run}})["stopping"], true);
  for (int i = 0; i < 300 && std::filesystem::exists(r.runs() / run / "job.json"); ++i) {
    ::usleep(100000);
  }
  Json diagnosis = ok("diagnose_crawl", {{"crawl_id", run}});
  EXPECT_EQ(diagnosis["running"], false) << dumps(diagnosis);

  Json watched = call("watch", {{"site_url", site.url("/")},
                                {"watch_list_path", list.string()},
                                {"previous_crawl_id", run}});
  // Either outcome passes, a watch that isn't available yet or one that ran and dropped one
  // address. The request logs are checked in both cases.
  if (watched["isError"] == true) {
    EXPECT_TRUE(watched["content"][0]["text"].get<std::string>().starts_with("Not available yet: "))
        << dumps(watched);
  } else {
    EXPECT_EQ(watched["structuredContent"]["dropped_other_sites"], 1);
  }
  EXPECT_TRUE(other.requests().empty()) << "the other server's page was fetched";
  EXPECT_FALSE(site.requests_to("/a").empty());

  // This crawl is separate from the one the read tools used. The trash is expected inside the data
  // folder, which the server may write.
  Json ask = ok("delete_crawl", {{"crawl_id", "shop.test-2"}});
  Json gone =
      ok("delete_crawl", {{"crawl_id", "shop.test-2"}, {"confirm_token", ask["confirm_token"]}});
  EXPECT_TRUE(gone["moved_to"].get<std::string>().starts_with((r.data() / "trash").string()));
  EXPECT_TRUE(std::filesystem::is_empty(home));
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

}  // namespace
}  // namespace zelto::mcp_test
