// The walk of the real zelto-app over the real engine under xvfb-run: the
// driver (walk_driver.js) crawls the demo site, served on 127.0.0.1, from
// the New Crawl sheet to the Overview, the inspector and a check's own
// page, then quits with "Save and quit" while a slow crawl runs. Here the
// report is checked against the run folders the engine wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../sources/bing/bing_standin.h"
#include "bot_lists.h"
#include "busy_core.h"
#include "core/sqlite.h"
#include "port_wait.h"
#include "proc_file.h"
#include "share_standin_process.h"
#include "shell/process.h"
#include "xvfb_window.h"

namespace zelto::shell {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using sql::Db;
using sql::OpenOptions;
using zelto::testkit::proc_text;

constexpr const char* kScreens[] = {"home",           "new-crawl",
                                    "live",           "overview",
                                    "inspector",      "check",
                                    "export",         "search-console",
                                    "ai-visibility",  "history",
                                    "overview-dark",  "crawler-log-dark",
                                    "quit-ask",       "saving",
                                    "share-switcher", "share-made-switcher",
                                    "share-property", "share-made-property"};

bool have_xvfb() {
  return ::access("/usr/bin/xvfb-run", X_OK) == 0;
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zelto-walk-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

// The demo site (or another served folder) on a free loopback port, until
// the test ends.
class DemoSite {
 public:
  explicit DemoSite(const fs::path& dir,
                    const fs::path& root = fs::path(ZELTO_SOURCE_DIR) / "demo" / "site") {
    fs::path port_file = dir / ("port-" + root.filename().string());
    ProcessSpec spec;
    spec.program = ZELTO_SERVE;
    spec.args = {"--root", root.string(), "--host", "127.0.0.1", "--port-file", port_file.string()};
    spec.env = current_environment();
    child_ = spawn(spec);
    origin_ = "http://127.0.0.1:" + testkit::wait_for_port(child_.pid, port_file) + "/";
  }
  ~DemoSite() {
    ::kill(child_.pid, SIGTERM);
    wait_for(child_.pid);
  }
  const std::string& origin() const { return origin_; }

 private:
  Child child_;
  std::string origin_;
};

struct Walk {
  Finished done;
  fs::path out, data;
};

// What a test does beside a running walk: given the program's process id
// and the walk's folders; it returns once it has done its part or the
// program has ended (`ended` turns true).
using Beside = std::function<void(pid_t, const Walk&, const std::atomic<bool>& ended)>;

// The script the program injects: the walks' shared helpers, then the
// walk's own driver, written into `root`.
fs::path driver_script(const fs::path& root, const std::string& driver) {
  const fs::path here = ZELTO_TEST_DATA;
  const fs::path script = root / ("driver-" + driver);
  std::ofstream(script, std::ios::binary) << read_text(here / "walk_kit.js") << "\n"
                                          << read_text(here / driver);
  return script;
}

// The size the window opens at, kept as its own state file in the walk's
// home: the shell restores it on start.
void size_window(const fs::path& home, int width, int height) {
  fs::create_directories(home / "config" / "app.zelto.desktop");
  std::ofstream(home / "config" / "app.zelto.desktop" / ".window-state.json")
      << R"({"main": {"width": )" << width << R"(, "height": )" << height << "}}";
}

Walk run_walk(const fs::path& root, const std::string& mode,
              const std::vector<std::pair<std::string, std::string>>& more = {},
              const Beside& beside = {}, const std::string& driver = "walk_driver.js") {
  Walk walk{{}, root / "out", root / "data"};
  fs::create_directories(walk.out);
  fs::create_directories(walk.data);
  const fs::path script = driver_script(root, driver);
  // The report and snapshots of an earlier run in these folders are not
  // this run's.
  for (const auto& file : fs::directory_iterator(walk.out))
    if (file.path().filename() == "report.json" ||
        file.path().filename().string().rfind("snapshot-", 0) == 0)
      fs::remove(file.path());
  ProcessSpec spec;
  spec.program = "/usr/bin/timeout";
  // A screen wider than the widest window a walk shows. The limit only ends
  // a walk that hangs: a walk's waits are tied to the page, and a busy
  // computer may take minutes over one (a German walk ran past 480 s, its
  // page's process waiting for a core 239 s of 250, the window keeping the
  // page all along).
  spec.args = {"900", "/usr/bin/xvfb-run"};
  for (const std::string& arg : testkit::xvfb_server_args()) spec.args.push_back(arg);
  spec.args.insert(spec.args.end(), {"-s", "-screen 0 1600x1000x24", ZELTO_APP});
  spec.env = current_environment();
  spec.env.insert(spec.env.end(), testkit::kXvfbWindowEnv.begin(), testkit::kXvfbWindowEnv.end());
  for (auto [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"ZELTO_HOME", ZELTO_ENGINE_DIR},
           {"ZELTO_DATA", walk.data.string()},
           {"ZELTO_DOWNLOADS", (root / "downloads").string()},
           {"ZELTO_SELFTEST", mode},
           {"ZELTO_SELFTEST_OUT", (walk.out / "report.json").string()},
           {"ZELTO_SELFTEST_DRIVER", script.string()},
           {"XDG_CONFIG_HOME", (root / "home" / "config").string()},
           {"XDG_DATA_HOME", (root / "home" / "share").string()},
           {"XDG_CACHE_HOME", (root / "home" / "cache").string()},
           // A failing demo page is asked again after a hundredth of the wait.
           {"ZELTO_BACKOFF_PERCENT", "1"},
           // The walk judges no page speed: its crawls run without Lighthouse.
           {"ZELTO_LIGHTHOUSE", "off"},
           // The keys the walk saves stay in its data folder.
           {"ZELTO_SECRETS_FILE", "1"}})
    spec.env.push_back(name + "=" + value);
  for (const auto& [name, value] : more) spec.env.push_back(name + "=" + value);
  Child child = spawn(spec);
  std::atomic<bool> ended = false;
  std::thread helper;
  if (beside) helper = std::thread([&] { beside(child.pid, walk, ended); });
  walk.done = collect(child);
  ended = true;
  if (helper.joinable()) helper.join();
  return walk;
}

// The parent of a process, 0 when it has gone.
pid_t parent_of(pid_t pid) {
  std::string stat = proc_text("/proc/" + std::to_string(pid) + "/stat");
  auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 2));
  std::string state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

// The processes below `root` whose name starts with `name`.
std::vector<pid_t> processes_below(pid_t root, const std::string& name_start) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (proc_text(entry.path() / "comm").rfind(name_start, 0) != 0) continue;
    for (pid_t p = parent_of(pid); p > 1; p = parent_of(p)) {
      if (p == root) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

// The demo site copied into `dir`, its home page linking `extra` more
// pages: at the few URLs a second a walk's live crawl is given, the crawl
// outlasts the walk's own time limit, so the crawl a walk pauses or stops
// is still running however late a busy machine draws its lines.
fs::path write_grown_demo(const fs::path& dir, int extra = 3000) {
  const fs::path root = dir / "grown-demo";
  fs::copy(fs::path(ZELTO_SOURCE_DIR) / "demo" / "site", root, fs::copy_options::recursive);
  std::string links;
  for (int i = 1; i <= extra; ++i) {
    const std::string name = "More tea " + std::to_string(i);
    const fs::path page = root / "more" / std::to_string(i);
    fs::create_directories(page);
    std::ofstream(page / "index.html")
        << "<!doctype html><html lang=\"en\"><head><title>" << name << "</title></head><body><h1>"
        << name << "</h1><p><a href=\"/\">Home</a></p></body></html>\n";
    links += "<a href=\"/more/" + std::to_string(i) + "/\">" + name + "</a> ";
  }
  std::string home = read_text(root / "index.html");
  home.insert(home.rfind("</body>"), "<nav>" + links + "</nav>\n");
  std::ofstream(root / "index.html", std::ios::trunc) << home;
  return root;
}

// The WebKit web processes below `root` (the program's page, in its sandbox).
std::vector<pid_t> web_processes_below(pid_t root) {
  return processes_below(root, "WebKitWebProces");
}

// Marks the demo site as the person's own in the walk's data folder, with
// the fast rate make run gives it: the wizard starts from that rate.
void mark_own_site(const fs::path& data, const std::string& origin, int rps = 20) {
  std::string host = origin.substr(std::string("http://").size());
  while (!host.empty() && host.back() == '/') host.pop_back();
  const std::string settings = R"({"property": ")" + host +
                               R"(", "set": {"own_site": true, "rps": )" + std::to_string(rps) +
                               "}}";
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", "printf '%s' \"$1\" | \"$2\" crawlsettings put", "sh", settings,
               (fs::path(ZELTO_ENGINE_DIR) / "app" / "bridge").string()};
  spec.env = current_environment();
  spec.env.push_back("ZELTO_DATA=" + data.string());
  Finished f = collect(spawn(spec));
  EXPECT_TRUE(f.exit.ok()) << f.err;
}

// The engine host run to its end with the walk's data folder, and `more`
// in its environment.
Finished engine_run(const fs::path& data, const std::vector<std::string>& args,
                    const std::vector<std::string>& more = {}) {
  ProcessSpec spec;
  spec.program = fs::path(ZELTO_ENGINE_DIR) / "app" / "bridge";
  spec.args = args;
  spec.env = current_environment();
  spec.env.insert(spec.env.end(), more.begin(), more.end());
  spec.env.push_back("ZELTO_DATA=" + data.string());
  spec.env.push_back("ZELTO_RUNS=" + (data / "runs").string());
  spec.env.push_back("ZELTO_LIGHTHOUSE=off");
  Finished f = collect(spawn(spec));
  EXPECT_TRUE(f.exit.ok()) << f.err;
  return f;
}

// The engine's own answer to "sites", asked with the walk's data folder.
Json engine_sites(const fs::path& data) {
  return Json::parse(engine_run(data, {"sites"}).out);
}

std::int64_t count(Db& db, std::string_view sql) {
  return db.scalar(sql).as_int();
}

// Review's rows as label -> value.
std::map<std::string, std::string> review_rows(const Json& rows) {
  std::map<std::string, std::string> out;
  for (const Json& row : rows) out[row[0].get<std::string>()] = row[1].get<std::string>();
  return out;
}

// A list of patterns as Review joins them; empty for none.
std::string joined(const Json& list) {
  std::string out;
  for (const Json& item : list) out += (out.empty() ? "" : " · ") + item.get<std::string>();
  return out;
}

// The value of one key of the run's settings table.
std::string stored_setting(Db& db, const std::string& key) {
  auto row = db.query_one("SELECT value FROM settings WHERE key = ?", {key});
  return row && !(*row)[0].is_null() ? (*row)[0].as_text() : "";
}

// What Review showed is what the crawl stored: its URL patterns are the
// crawl_options of the settings table (a pattern row absent when the crawl
// has none), its start address and speed the crawl's own.
void expect_review_is_stored(const Json& review, Db& db) {
  auto rows = review_rows(review);
  Json options = Json::parse(stored_setting(db, "crawl_options"));
  for (const char* key : {"include", "exclude"}) {
    std::string label = key == std::string("include") ? "Include" : "Exclude";
    std::string stored = joined(options[key]);
    EXPECT_EQ(rows.count(label) ? rows[label] : "", stored) << key << ": " << options.dump();
  }
  EXPECT_EQ(rows["Start URL"], stored_setting(db, "start"));
  std::string speed = rows["Speed"];
  EXPECT_DOUBLE_EQ(std::stod(speed.substr(0, speed.find(' '))),
                   std::stod(stored_setting(db, "rps")))
      << speed;
}

// ZELTO_WALK_KEEP=<folder> keeps the screenshots for a look, also of a
// walk that failed.
void keep_shots(const fs::path& out) {
  const char* keep = std::getenv("ZELTO_WALK_KEEP");
  if (!keep) return;
  fs::create_directories(keep);
  for (const auto& file : fs::directory_iterator(out))
    if (file.path().extension() == ".png")
      fs::copy_file(file.path(), fs::path(keep) / file.path().filename(),
                    fs::copy_options::overwrite_existing);
}

// The report of a walk that ran to its end without a failure, its
// screenshots kept aside first; `pressed` says what the keys' helper did.
void read_report(const Walk& walk, Json& report, const std::vector<std::string>& pressed = {}) {
  keep_shots(walk.out);
  ASSERT_EQ(walk.done.exit.status, 0) << walk.done.err;
  ASSERT_TRUE(fs::exists(walk.out / "report.json")) << walk.done.err;
  report = Json::parse(read_text(walk.out / "report.json"));
  ASSERT_FALSE(report.contains("failure"))
      << report["failure"].get<std::string>() << "\nkeys: " << Json(pressed).dump();
}

TEST(WindowWalk, NewCrawlToOverviewThenSaveAndQuit) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir tmp;
  DemoSite demo(tmp.root());
  ASSERT_NE(demo.origin(), "http://127.0.0.1:/") << "zelto-serve did not start";
  fs::create_directories(tmp.root() / "data");
  mark_own_site(tmp.root() / "data", demo.origin());
  // Share a Link goes to the share service stand-in with an upload token.
  testkit::ShareStandIn share(tmp.root() / "share");
  std::ofstream(tmp.root() / "data" / "secrets.json") << R"({"zelto-mirror-token": "mt-1"})";
  // The Bing account the walk connects lists the demo site with two pages.
  bing::testing::BingStandIn bing;
  bing.sites["walk-bing-key"] = Json{{"d", {{{"Url", demo.origin()}}}}};
  bing.stats["GetPageStats"] =
      Json{{"d",
            {{{"Query", demo.origin()}, {"Clicks", 4}, {"Impressions", 40}},
             {{"Query", demo.origin() + "about/"}, {"Clicks", 1}, {"Impressions", 12}}}}};
  bing.stats["GetQueryStats"] =
      Json{{"d", {{{"Query", "tea"}, {"Clicks", 1}, {"Impressions", 9}}}}};
  Walk walk = run_walk(tmp.root(), "walk " + demo.origin(),
                       {{"ZELTO_MIRROR", share.base()},
                        {"ZELTO_SECRETS_FILE", "1"},
                        {"ZELTO_ENDPOINT_BING_WEBMASTER", bing.server.origin()}});
  ASSERT_EQ(walk.done.exit.status, 0) << walk.done.err;
  keep_shots(walk.out);

  ASSERT_TRUE(fs::exists(walk.out / "report.json")) << walk.done.err;
  Json report = Json::parse(read_text(walk.out / "report.json"));
  ASSERT_FALSE(report.contains("failure")) << report["failure"].get<std::string>();
  const Json& first = report["first"];
  ASSERT_TRUE(first["ok"].get<bool>());
  EXPECT_EQ(first["section"], "overview");

  // The wizard showed the sitemap URL count that the crawl's ledger reports.
  const Json& wizard = report["wizard"];
  Json ledger =
      Json::parse(read_text(walk.data / "runs" / first["run"].get<std::string>() / "ledger.json"));
  EXPECT_EQ(wizard["sitemap_urls"], ledger["sitemap_urls"]) << wizard.dump();
  EXPECT_GT(wizard["sitemap_urls"].get<std::int64_t>(), 0);
  std::string shown_count = wizard["shown"].is_string() ? wizard["shown"].get<std::string>() : "";
  std::erase(shown_count, ',');
  EXPECT_EQ(shown_count, std::to_string(ledger["sitemap_urls"].get<std::int64_t>()));

  // Live rows are the @URL lines the job printed, and the stored responses.
  fs::path runs = walk.data / "runs";
  OpenOptions read_only{.read_only = true, .create = false};
  Db db(runs / first["run"].get<std::string>() / "crawl.sqlite", read_only);
  std::int64_t responses = count(db, "SELECT count(*) FROM responses");
  EXPECT_EQ(first["liveRows"].get<std::int64_t>(), first["urlLines"].get<std::int64_t>());
  EXPECT_EQ(first["liveRows"].get<std::int64_t>(), responses);

  // The walk typed two Exclude patterns; Review showed them and the crawl
  // stored them.
  const Json& review = wizard["review"];
  ASSERT_TRUE(review.is_array()) << wizard.dump();
  EXPECT_EQ(review_rows(review)["Exclude"], "/walk-excluded/ · \\.bak$") << review.dump();
  expect_review_is_stored(review, db);

  // The Overview's figures are the database's.
  EXPECT_EQ(first["pages"].get<std::int64_t>(), responses);
  EXPECT_EQ(
      first["html200"].get<std::int64_t>(),
      count(
          db,
          "SELECT count(*) FROM responses WHERE status = 200 AND content_type LIKE 'text/html%'"));
  EXPECT_EQ(first["errors"].get<std::int64_t>(),
            count(db, "SELECT count(*) FROM responses WHERE status >= 400 AND status < 600"));
  std::int64_t findings = count(db, "SELECT count(*) FROM findings");
  EXPECT_EQ(first["findings"].get<std::int64_t>(), findings);
  // Flags show once the checks ran; then they are the stored findings of
  // the checks the crawl's counts hold (guesses and retired checks left out).
  if (!first["flags"].is_null()) {
    EXPECT_GT(first["flags"].get<std::int64_t>(), 0);
    EXPECT_LE(first["flags"].get<std::int64_t>(), findings);
  }

  // The inspector's inlinks of the start page are the stored links to it,
  // and its headers the stored ones, in their order.
  const Json& inspector = report["inspector"];
  std::string start = inspector["url"].get<std::string>();
  std::int64_t inlinks = db.scalar("SELECT count(*) FROM links WHERE dst = ?", {start}).as_int();
  std::string note = inspector["inlinks"].get<std::string>();
  std::string shown = note.substr(0, note.find(' '));
  std::erase(shown, ',');
  EXPECT_EQ(shown, std::to_string(inlinks)) << note;
  auto stored = db.query_one("SELECT headers FROM headers WHERE url = ?", {start});
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(inspector["headers"], Json::parse((*stored)[0].as_text()));

  // A flagged check's own page lists the URLs its stored findings flag,
  // each once, and counts them.
  const Json& check = report["check"];
  std::set<std::string> flagged;
  db.each("SELECT DISTINCT url FROM findings WHERE check_id = ?", {check["id"].get<std::string>()},
          [&](const sql::Row& row) {
            flagged.insert(row[0].as_text());
            return true;
          });
  std::vector<std::string> listed = check["urls"].get<std::vector<std::string>>();
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), flagged) << check.dump();
  EXPECT_EQ(listed.size(), flagged.size()) << check.dump();
  EXPECT_EQ(
      check["figures"].get<std::string>().substr(0, check["figures"].get<std::string>().find(' ')),
      std::to_string(flagged.size()));

  // The export sheet's workbook is a file the line names, in the walk's
  // downloads folder.
  const Json& exported = report["exported"];
  fs::path book = exported["file"].get<std::string>();
  EXPECT_TRUE(fs::is_regular_file(book)) << exported.dump();
  EXPECT_EQ(book.parent_path(), tmp.root() / "downloads") << exported.dump();
  EXPECT_EQ(book.extension(), ".xlsx") << exported.dump();
  EXPECT_NE(exported["line"].get<std::string>().find(book.filename().string()), std::string::npos)
      << exported.dump();
  EXPECT_EQ(read_text(book).substr(0, 2), "PK") << "an xlsx file is a ZIP archive";

  // A recheck started from a category screen's "Run These Checks" once Bing
  // is connected: its lines name the source it reads and what came of it.
  const Json& recheck = report["recheck"];
  EXPECT_EQ(recheck.value("kind", ""), "recheck") << recheck.dump();
  EXPECT_EQ(recheck.value("ok", false), true) << recheck.dump();
  std::string lines;
  for (const auto& l : recheck["lines"]) lines += l.get<std::string>() + "\n";
  EXPECT_NE(lines.find("Reading Bing Webmaster Tools"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Bing Webmaster Tools brought: "), std::string::npos) << lines;
  std::string address = demo.origin().substr(std::string("http://").size());
  address.pop_back();
  EXPECT_NE(lines.find("for " + address + "."), std::string::npos) << "the site's address\n"
                                                                   << lines;
  EXPECT_EQ(bing.keys_asked().empty(), false) << "the key was tested and read with";
  // Bing's AI Performance comes only as an export: once Bing is read, the
  // checks that need it ask for the export, not for another recheck.
  const std::vector<std::string> needs = recheck["needs"].get<std::vector<std::string>>();
  EXPECT_NE(std::find(needs.begin(), needs.end(), "bingai"), needs.end()) << recheck.dump();
  EXPECT_EQ(std::find(needs.begin(), needs.end(), "recheck-bing"), needs.end()) << recheck.dump();
  EXPECT_NE(lines.find("Google Search Console: not read"), std::string::npos) << lines;

  // The image counts the window asks for count the crawl's HTML pages.
  // Search Console asks the engine host for the site's kept months: none.
  EXPECT_EQ(report.value("searchConsole", ""), "No Month Kept Yet") << report.dump();
  // The Crawler Log of the crawl just made holds its lines.
  const std::string log = report.value("crawlerLog", "");
  EXPECT_TRUE(!log.empty() && log[0] >= '1' && log[0] <= '9' &&
              log.find(" log lines") != std::string::npos)
      << log;
  const Json& images = report["imgsample"];
  EXPECT_EQ(images["pages"].get<std::int64_t>(),
            count(db,
                  "SELECT count(*) FROM responses r JOIN urls u ON u.url = r.url "
                  "WHERE u.kind = 'html' AND r.status = 200"))
      << images.dump();
  EXPECT_EQ(images["rows"].size(), 7u) << images.dump();

  // Share a Link from the switcher and from the property view: the demo
  // site, named by its address with its port, is ticked with its crawl and
  // the link is one the stand-in keeps.
  ASSERT_TRUE(report["shared"].is_array() && report["shared"].size() == 2) << report.dump();
  for (const Json& seen : report["shared"]) {
    const std::string from = seen["from"].get<std::string>();
    ASSERT_FALSE(seen.contains("failure")) << from << ": " << seen["failure"];
    EXPECT_NE(seen["plan"].get<std::string>().find(address), std::string::npos)
        << from << ": " << seen["plan"];
    const std::string link = seen["link"].get<std::string>();
    ASSERT_EQ(link.rfind(share.base() + "/v/", 0), 0u) << from << ": " << link;
    EXPECT_NE(seen["said"].get<std::string>().find("1 property, 1 crawl"), std::string::npos)
        << from << ": " << seen["said"];
  }

  // "Save and quit" with a slow crawl running: the program quits through
  // the saving dialog, the crawl's process has ended, and its run is
  // stored resumable.
  Walk quit = run_walk(tmp.root(), "quit " + demo.origin());
  keep_shots(quit.out);
  ASSERT_EQ(quit.done.exit.status, 0) << quit.done.err;
  EXPECT_EQ(quit.done.err.find("failure"), std::string::npos) << quit.done.err;
  EXPECT_NE(quit.done.err.find("selftest: saving shown"), std::string::npos) << quit.done.err;
  auto at = quit.done.err.find("selftest: slow crawl ");
  ASSERT_NE(at, std::string::npos) << quit.done.err;
  std::string slow = quit.done.err.substr(at + 21, quit.done.err.find('\n', at) - at - 21);
  Json sites = engine_sites(walk.data);
  Json entry;
  for (const auto& site : sites)
    for (const auto& crawl : site["crawls"])
      if (crawl["run"] == slow) entry = crawl;
  ASSERT_FALSE(entry.is_null()) << sites.dump();
  EXPECT_TRUE(entry["state"] == "interrupted" || entry["state"] == "stopped") << entry.dump();
  EXPECT_GT(entry["left"].get<std::int64_t>(), 0) << entry.dump();

  for (const char* screen : kScreens) {
    std::string picture = read_text(walk.out / (std::string("screenshot-") + screen + ".png"));
    ASSERT_GT(picture.size(), 8u) << screen;
    EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1a\n") << screen;
  }
}

// A crawl stopped with Stop › "Stop and run the checks" ends as a stop: the
// stopped toast and the Overview of what was crawled, no error banner; in
// a wide window, then in one 1,100 px wide.
TEST(WindowWalk, AUserStopEndsAsAStopWideAndNarrow) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir tmp;
  DemoSite demo(tmp.root(), write_grown_demo(tmp.root()));
  ASSERT_NE(demo.origin(), "http://127.0.0.1:/") << "zelto-serve did not start";
  fs::create_directories(tmp.root() / "data");
  for (const std::string tag : {"wide", "narrow"}) {
    if (tag == "narrow") {
      size_window(tmp.root() / "home", 1100, 860);
    }
    Walk walk = run_walk(tmp.root(), "stop " + demo.origin() + " " + tag);
    Json report;
    ASSERT_NO_FATAL_FAILURE(read_report(walk, report));
    const Json& stop = report["stop"];
    const std::string run = stop["run"].get<std::string>();
    // The engine ended the crawl as a stop, its checks run.
    EXPECT_EQ(stop["result"]["ok"], false) << stop.dump();
    EXPECT_EQ(stop["result"]["checks"], "done") << stop.dump();
    ASSERT_TRUE(stop["result"]["stopped"].is_string()) << stop.dump();
    EXPECT_EQ(stop["result"]["stopped"].get<std::string>().rfind("by the user after ", 0), 0u)
        << stop.dump();
    // The window says so: the stopped toast over the crawl's Overview.
    EXPECT_TRUE(stop["stopped"].get<bool>()) << stop.dump();
    EXPECT_TRUE(stop["banner"].is_null()) << stop.dump();
    ASSERT_TRUE(stop["toast"].is_string()) << stop.dump();
    EXPECT_EQ(stop["toast"].get<std::string>().rfind("Crawl stopped at ", 0), 0u) << stop.dump();
    EXPECT_EQ(stop["open"], run) << stop.dump();
    EXPECT_EQ(stop["section"], "overview") << stop.dump();
    // Its status offers to crawl the site again, named by its address.
    std::string address = demo.origin().substr(std::string("http://").size());
    address.pop_back();
    ASSERT_FALSE(stop["recrawl"].empty()) << stop.dump();
    EXPECT_EQ(stop["recrawl"][0], "Re-Crawl " + address + "…") << stop.dump();
    const std::string key = address.substr(0, address.find(':')) + "_";
    EXPECT_EQ(stop["recrawl"].dump().find(key), std::string::npos) << stop.dump();
    Json entry;
    for (const auto& site : engine_sites(walk.data))
      for (const auto& crawl : site["crawls"])
        if (crawl["run"] == run) entry = crawl;
    EXPECT_EQ(entry.value("state", ""), "stopped") << entry.dump();
    if (tag == "narrow") {
      EXPECT_LE(stop["width"].get<int>(), 1100);
    }
    for (const std::string screen : {"stop-ask-", "stop-end-", "stop-end-dark-"}) {
      std::string picture = read_text(walk.out / ("screenshot-" + screen + tag + ".png"));
      ASSERT_GT(picture.size(), 8u) << screen << tag;
      EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1a\n") << screen;
    }
  }
}

// How the page's web process is lost, and what the window then says.
struct Loss {
  int signal;          // sent to the web process once the crawl runs
  const char* reason;  // App.restored.reason
  const char* logged;  // the program's line on standard error
  const char* title;   // the line the page shows
};

// The page's web process lost during a crawl: the window loads the page
// again onto the crawl's live screen, with the line that says what
// happened, and the crawl goes on to its Overview.
void expect_page_back(const Loss& loss) {
  TempDir tmp;
  DemoSite demo(tmp.root());
  ASSERT_NE(demo.origin(), "http://127.0.0.1:/") << "zelto-serve did not start";
  fs::create_directories(tmp.root() / "data");
  std::string killed_run;
  std::vector<pid_t> killed;
  // A stopped process is waited for a third of the window's own patience,
  // which still grows with the machine's load.
  Walk walk = run_walk(tmp.root(), "lost " + demo.origin(), {{"ZELTO_PAGE_WATCH_SECONDS", "10"}},
                       [&](pid_t app, const Walk& w, const std::atomic<bool>& ended) {
                         // The page writes this snapshot, the crawl's run in it, when it is
                         // ready to lose its web process.
                         const fs::path ready = w.out / "snapshot-kill-web.html";
                         while (!ended && !fs::exists(ready))
                           std::this_thread::sleep_for(std::chrono::milliseconds(50));
                         if (ended) return;
                         killed_run = read_text(ready);
                         killed = web_processes_below(app);
                         for (pid_t pid : killed) ::kill(pid, loss.signal);
                       });
  keep_shots(walk.out);
  ASSERT_EQ(walk.done.exit.status, 0) << walk.done.err;
  ASSERT_FALSE(killed.empty()) << "no web process below the program\n" << walk.done.err;
  EXPECT_NE(walk.done.err.find(std::string("The page's web process ended (") + loss.logged),
            std::string::npos)
      << walk.done.err;
  ASSERT_TRUE(fs::exists(walk.out / "report.json")) << walk.done.err;
  Json report = Json::parse(read_text(walk.out / "report.json"));
  ASSERT_FALSE(report.contains("failure")) << report["failure"].get<std::string>() << "\n"
                                           << walk.done.err;
  EXPECT_EQ(report["restored"]["reason"], loss.reason) << report.dump() << "\n" << walk.done.err;
  // Back on the live screen of the crawl that ran, its rows read again.
  const Json& live = report["live"];
  ASSERT_FALSE(killed_run.empty());
  EXPECT_EQ(live["run"], killed_run) << live.dump();
  EXPECT_GE(live["rows"].get<int>(), 3) << live.dump();
  // The search typed before the loss is typed again, the keyboard in it.
  EXPECT_EQ(live["search"], "/") << live.dump();
  EXPECT_EQ(live["focus"], "lf-q") << live.dump();
  std::string address = demo.origin().substr(std::string("http://").size());
  address.pop_back();
  const std::string banner = live["banner"].get<std::string>();
  EXPECT_NE(banner.find(std::string("Zelto's page ") + loss.title + " and was loaded again."),
            std::string::npos)
      << banner;
  EXPECT_NE(banner.find("The crawl of " + address + " went on: this is its live screen."),
            std::string::npos)
      << banner;
  // Then the Overview of that crawl, as after any crawl.
  const Json& overview = report["overview"];
  EXPECT_EQ(overview["run"], killed_run) << overview.dump();
  EXPECT_EQ(overview["job_run"], killed_run) << overview.dump();
  EXPECT_TRUE(overview["ok"].get<bool>()) << overview.dump();
  EXPECT_TRUE(overview["banner"].is_null())
      << "the line went with the crawl it spoke of, " << overview.dump();
  OpenOptions read_only{.read_only = true, .create = false};
  Db db(walk.data / "runs" / killed_run / "crawl.sqlite", read_only);
  EXPECT_EQ(overview["pages"].get<std::int64_t>(), count(db, "SELECT count(*) FROM responses"));
  for (const std::string screen : {"lost-before", "lost-live", "lost-overview"}) {
    std::string picture = read_text(walk.out / ("screenshot-" + screen + ".png"));
    ASSERT_GT(picture.size(), 8u) << screen;
    EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1a\n") << screen;
  }
}

TEST(WindowWalk, AKilledWebProcessComesBackOnTheLiveScreenThenTheOverview) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  expect_page_back({SIGKILL, "ended", "it crashed", "stopped working"});
}

// A web process that stops answering is ended after 30 s and its page
// loaded again in the same way.
TEST(WindowWalk, AStoppedWebProcessComesBackOnTheLiveScreenThenTheOverview) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  expect_page_back({SIGSTOP, "unresponsive", "it stopped answering", "stopped answering"});
}

// A page at work on a busy machine is not taken for a stopped one: the
// page's process shares one core with 16 busy processes while its page
// counts a fixed number of steps, which there takes longer than the
// watch's patience (10 s here). It runs its scripts all along, only on a
// seventeenth of a core: the window keeps the page, which reports once.
TEST(WindowWalk, APageHeldBackByABusyCoreIsNotLoadedAgain) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir tmp;
  fs::create_directories(tmp.root() / "data");
  bool pinned = false;
  std::optional<testkit::Spinners> busy;
  Walk walk = run_walk(tmp.root(), "held", {{"ZELTO_PAGE_WATCH_SECONDS", "10"}},
                       [&](pid_t app, const Walk& w, const std::atomic<bool>& ended) {
                         // The page writes this snapshot as it starts to count.
                         const fs::path ready = w.out / "snapshot-hold-web.html";
                         while (!ended && !fs::exists(ready))
                           std::this_thread::sleep_for(std::chrono::milliseconds(20));
                         if (ended) return;
                         const int cpu = testkit::first_core();
                         busy.emplace(16, cpu);
                         const std::vector<pid_t> pages = web_processes_below(app);
                         pinned = !pages.empty();
                         for (pid_t pid : pages) pinned = testkit::pin_to_core(pid, cpu) && pinned;
                       });
  busy.reset();
  keep_shots(walk.out);
  ASSERT_TRUE(pinned) << "the page's web process could not be put on one core\n" << walk.done.err;
  Json report;
  ASSERT_NO_FATAL_FAILURE(read_report(walk, report));
  EXPECT_EQ(report["reloaded"], false) << report.dump() << "\n" << walk.done.err;
  EXPECT_EQ(walk.done.err.find("The page's web process ended"), std::string::npos) << walk.done.err;
  ASSERT_TRUE(report["held"].is_object()) << report.dump();
  // The count took longer than the watch waits for an answer (the base
  // grown by the load), else this run shows nothing: on a machine loaded
  // far past its cores the grown patience alone outlasts the count.
  double load[1] = {0};
  getloadavg(load, 1);
  const unsigned cores = std::thread::hardware_concurrency();
  const double scale = std::clamp(cores ? load[0] / cores : load[0], 1.0, 8.0);
  if (report["held"]["ms"].get<double>() <= 10000 * scale + 5000)
    GTEST_SKIP() << "The machine's load (" << load[0] << " on " << cores
                 << " cores) made the watch wait longer than the page's count took, so this run "
                    "could not tell the rules apart: "
                 << report.dump();
}

// Google's token, Search Console sites and Analytics account summaries, as
// their documented answers read, served by zelto-serve from a folder's
// _server.json; the account's token and a DataForSEO login in the walk's
// secret file; the installation's own OAuth client file where Connections
// looks for it.
void write_google_standin(const fs::path& folder) {
  fs::create_directories(folder);
  std::ofstream(folder / "index.html") << "google stand-in";
  std::ofstream(folder / "_server.json") << R"({
  "POST /token": {"content_type": "application/json",
                  "body": "{\"access_token\": \"walk-access\", \"expires_in\": 3599}"},
  "/webmasters/v3/sites": {"content_type": "application/json",
    "body": "{\"siteEntry\": [{\"siteUrl\": \"sc-domain:127.0.0.1\", \"permissionLevel\": \"siteOwner\"}, {\"siteUrl\": \"https://harbortea.example/\", \"permissionLevel\": \"siteFullUser\"}]}"},
  "/v1beta/accountSummaries": {"content_type": "application/json",
    "body": "{\"accountSummaries\": [{\"account\": \"accounts/77\", \"displayName\": \"Harbor Tea\", \"propertySummaries\": [{\"property\": \"properties/4242\", \"displayName\": \"Harbor Tea shop\"}]}]}"},
  "POST /webmasters/v3/sites/sc-domain:127.0.0.1/searchAnalytics/query": {"delay": 1,
    "content_type": "application/json", "body": "{\"rows\": []}"},
  "POST /v1/urlInspection/index:inspect": {"content_type": "application/json",
    "body": "{\"inspectionResult\": {\"indexStatusResult\": {\"verdict\": \"PASS\"}}}"}
})";
}

std::vector<std::pair<std::string, std::string>> google_and_keys(const fs::path& root,
                                                                 const std::string& google) {
  // The token store as the secret store keeps it, base64 of
  // {"accounts": {"walk@example.com": {"email": "walk@example.com", "client_id":
  // "walk-client", "client_secret": "walk-secret", "refresh_token": "walk-refresh"}},
  // "default": "walk@example.com"}.
  const std::string token =
      "eyJhY2NvdW50cyI6IHsid2Fsa0BleGFtcGxlLmNvbSI6IHsiZW1haWwiOiAid2Fsa0BleGFtcGxlLmNvbSIsICJjbGll"
      "bnRfaWQiOiAid2Fsay1jbGllbnQiLCAiY2xpZW50X3NlY3JldCI6ICJ3YWxrLXNlY3JldCIsICJyZWZyZXNoX3Rva2Vu"
      "IjogIndhbGstcmVmcmVzaCJ9fSwgImRlZmF1bHQiOiAid2Fsa0BleGFtcGxlLmNvbSJ9";
  nlohmann::json secrets = {{"zelto-google-token", token},
                            {"zelto-dataforseo", "walk@example.com:walk-password"}};
  std::ofstream(root / "data" / "secrets.json") << secrets.dump();
  fs::permissions(root / "data" / "secrets.json", fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  fs::create_directories(root / "home" / "share" / "Zelto");
  std::ofstream(root / "home" / "share" / "Zelto" / "google-client.json")
      << R"({"installed": {"client_id": "walk-client", "client_secret": "walk-secret"}})";
  return {{"ZELTO_SECRETS_FILE", "1"},
          {"ZELTO_ENDPOINT_GOOGLE_OAUTH", google},
          {"ZELTO_ENDPOINT_GOOGLE_SEARCH_CONSOLE", google},
          {"ZELTO_ENDPOINT_GOOGLE_URL_INSPECTION", google},
          {"ZELTO_ENDPOINT_GOOGLE_ANALYTICS_ADMIN", google},
          {"ZELTO_ENDPOINT_DATAFORSEO", google + "/v3"}};
}

// New Crawl's data sources step offers the server log and DataForSEO with
// its cost line, and Connections chooses the site's Search Console
// property and says what the next crawl reads; the crawl then reads it in
// its Data Sources step, which the live screen shows: in a wide window,
// then in one 1,100 px wide.
TEST(WindowWalk, DataSourcesAndTheSearchConsolePropertyWideAndNarrow) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir tmp;
  DemoSite demo(tmp.root());
  ASSERT_NE(demo.origin(), "http://127.0.0.1:/") << "zelto-serve did not start";
  fs::create_directories(tmp.root() / "data");
  write_google_standin(tmp.root() / "google");
  DemoSite google(tmp.root(), tmp.root() / "google");
  std::string base = google.origin();
  base.pop_back();
  const auto env = google_and_keys(tmp.root(), base);
  mark_own_site(tmp.root() / "data", demo.origin());
  for (const char* tag : {"wide", "narrow"}) {
    if (std::string(tag) == "narrow") {
      size_window(tmp.root() / "home", 1100, 860);
    }
    Walk walk = run_walk(tmp.root(), "sources " + demo.origin() + " " + tag, env);
    ASSERT_EQ(walk.done.exit.status, 0) << walk.done.err;
    ASSERT_TRUE(fs::exists(walk.out / "report.json")) << walk.done.err;
    Json report = Json::parse(read_text(walk.out / "report.json"));
    ASSERT_FALSE(report.contains("failure")) << report["failure"].get<std::string>();
    const Json& sources = report["sources"];
    EXPECT_NE(sources["log"].get<std::string>().find("Choose File…"), std::string::npos)
        << sources.dump();
    EXPECT_EQ(sources["log"].get<std::string>().find("Not Available"), std::string::npos);
    EXPECT_TRUE(sources["dataforseo"].get<bool>()) << sources.dump();
    EXPECT_NE(sources["stage"].get<std::string>().find("Estimate: "), std::string::npos);
    EXPECT_EQ(sources["stage"].get<std::string>().find("later version of Zelto"),
              std::string::npos);
    EXPECT_TRUE(sources["dfsOff"].get<bool>());
    EXPECT_EQ(report["connections"]["chosen"], "sc-domain:127.0.0.1") << report.dump();
    // Saved for the site by its address with its port, never its folder's
    // name ("127.0.0.1_PORT").
    EXPECT_EQ(report["connections"]["savedFor"], report["connections"]["address"]) << report.dump();
    EXPECT_NE(report["connections"]["savedFor"].get<std::string>().find(':'), std::string::npos)
        << report.dump();
    EXPECT_NE(report["connections"]["line"].get<std::string>().find(
                  "reads Google Search Console sc-domain:127.0.0.1"),
              std::string::npos)
        << report.dump();
    // The crawl read the chosen property in its own step, shown live.
    EXPECT_EQ(report["live"]["phase"], "Data Sources") << report.dump();
    EXPECT_NE(report["live"]["studio"].get<std::string>().find("Reading the Connected Services"),
              std::string::npos)
        << report.dump();
    EXPECT_NE(report["steps"].dump().find(" Data Sources\""), std::string::npos) << report.dump();
    EXPECT_NE(report["rows"].dump().find("Google Search Console sc-domain:127.0.0.1"),
              std::string::npos)
        << report.dump();
    // Review names what the crawl reads: Search Console, no Analytics
    // property being chosen.
    bool reads = false;
    for (const Json& row : report["review"])
      reads = reads || (row[0] == "Data Sources" && row[1] == "Google Search Console");
    EXPECT_TRUE(reads) << report["review"].dump();
    if (std::string(tag) == "narrow") {
      EXPECT_LE(report["width"].get<int>(), 1100);
    }
    if (const char* keep = std::getenv("ZELTO_WALK_KEEP")) {
      fs::create_directories(keep);
      for (const auto& file : fs::directory_iterator(walk.out))
        if (file.path().extension() == ".png")
          fs::copy_file(file.path(), fs::path(keep) / file.path().filename(),
                        fs::copy_options::overwrite_existing);
    }
    for (const std::string screen :
         {"new-crawl-sources-", "new-crawl-dataforseo-", "connections-google-",
          "new-crawl-sources-chosen-", "data-sources-live-"}) {
      std::string picture = read_text(walk.out / ("screenshot-" + screen + tag + ".png"));
      ASSERT_GT(picture.size(), 8u) << screen << tag;
      EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1a\n") << screen;
    }
  }
  // The choice the window saved is the site's, as the engine keeps it.
  ProcessSpec spec;
  spec.program = fs::path(ZELTO_ENGINE_DIR) / "app" / "bridge";
  spec.args = {"connections", "status"};
  auto status_env = env;
  status_env.emplace_back("ZELTO_DATA", (tmp.root() / "data").string());
  status_env.emplace_back("ZELTO_RUNS", (tmp.root() / "data" / "runs").string());
  status_env.emplace_back("XDG_DATA_HOME", (tmp.root() / "home" / "share").string());
  for (const std::string& kept : current_environment()) {
    const std::string name = kept.substr(0, kept.find('='));
    if (std::none_of(status_env.begin(), status_env.end(),
                     [&](const auto& set) { return set.first == name; }))
      spec.env.push_back(kept);
  }
  for (const auto& [name, value] : status_env) spec.env.push_back(name + "=" + value);
  Finished f = collect(spawn(spec));
  ASSERT_TRUE(f.exit.ok()) << f.err;
  Json status = Json::parse(f.out);
  std::string key = demo.origin().substr(7);
  key.pop_back();
  std::replace(key.begin(), key.end(), ':', '_');
  std::string kept_at;
  for (const auto& file : fs::recursive_directory_iterator(tmp.root()))
    if (file.path().filename() == "_connections.json") kept_at += file.path().string() + " ";
  ASSERT_TRUE(status["sites"].contains(key)) << status.dump() << " kept in: " << kept_at;
  EXPECT_EQ(status["sites"][key]["gsc"], "sc-domain:127.0.0.1") << status.dump();
  EXPECT_TRUE(status["google"]["client"].get<bool>()) << status.dump();
}

// A site of three address groups whose pages have no title: a sample of
// one page per group leaves pages of each out, and the checks flag every
// page they read.
void write_small_site(const fs::path& root) {
  const std::vector<std::string> pages = {"blog/a.html", "blog/b.html", "blog/c.html",
                                          "shop/x.html", "shop/y.html", "shop/z.html"};
  std::string links;
  for (const auto& p : pages) links += "<a href=\"/" + p + "\">" + p + "</a>\n";
  fs::create_directories(root / "blog");
  fs::create_directories(root / "shop");
  std::ofstream(root / "index.html") << "<!doctype html><title>Small</title>\n" << links;
  for (const auto& p : pages) std::ofstream(root / p) << "<!doctype html><p>no title</p>\n";
}

// A --sample 1 crawl made by the engine, then Crawl the Rest from the
// window's property view: every page the sample left out is fetched and
// checked, and the crawl is one of the whole site with nothing left.
TEST(WindowWalk, CrawlTheRestOfASampleFromThePropertyView) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir tmp;
  write_small_site(tmp.root() / "site");
  DemoSite site(tmp.root(), tmp.root() / "site");
  ASSERT_NE(site.origin(), "http://127.0.0.1:/") << "zelto-serve did not start";
  const fs::path data = tmp.root() / "data";
  fs::create_directories(data);
  mark_own_site(data, site.origin());
  Finished sample = engine_run(data, {"crawl", site.origin(), "--rps=50", "--sample=1"});
  ASSERT_TRUE(sample.exit.ok()) << sample.err;
  const Json sites = engine_sites(data);
  ASSERT_EQ(sites.size(), 1u) << sites.dump();
  const std::string run = sites[0]["crawls"][0]["run"].get<std::string>();
  OpenOptions read_only{.read_only = true, .create = false};
  std::set<std::string> left_out;
  {
    Db db(data / "runs" / run / "crawl.sqlite", read_only);
    db.each("SELECT url FROM urls WHERE kind='html' AND state='skipped' AND reason='sample'", {},
            [&](const sql::Row& row) {
              left_out.insert(row[0].as_text());
              return true;
            });
  }
  ASSERT_FALSE(left_out.empty()) << "the sample left pages out";

  Walk walk = run_walk(tmp.root(), "rest");
  Json report;
  ASSERT_NO_FATAL_FAILURE(read_report(walk, report));
  const Json& rest = report["rest"];
  EXPECT_EQ(rest["run"], run) << rest.dump();
  EXPECT_EQ(rest["before"]["kind"], "sample") << rest.dump();
  EXPECT_GE(rest["before"]["left"].get<std::int64_t>(), static_cast<std::int64_t>(left_out.size()))
      << rest.dump();
  EXPECT_NE(rest["sample"].get<std::string>().find("1 URL per page group, "), std::string::npos)
      << rest.dump();
  EXPECT_EQ(rest["title"].get<std::string>().rfind("Fetches the ", 0), 0u) << rest.dump();
  EXPECT_EQ(rest["ok"], true) << rest.dump();
  EXPECT_EQ(rest["after"]["kind"], "crawl") << rest.dump();
  EXPECT_EQ(rest["after"]["left"], 0) << rest.dump();
  EXPECT_EQ(rest["offered"], false) << "nothing is left to crawl" << rest.dump();

  Db db(data / "runs" / run / "crawl.sqlite", read_only);
  EXPECT_EQ(count(db, "SELECT count(*) FROM urls WHERE reason='sample'"), 0);
  for (const auto& url : left_out) {
    SCOPED_TRACE(url);
    EXPECT_EQ(
        db.scalar("SELECT count(*) FROM urls WHERE url=? AND state='fetched'", {url}).as_int(), 1);
    EXPECT_GT(db.scalar("SELECT count(*) FROM findings WHERE url=?", {url}).as_int(), 0)
        << "the checks ran on it";
  }
  for (const char* screen : {"rest-overview", "rest-property", "rest-live", "rest-done"}) {
    std::string picture = read_text(walk.out / (std::string("screenshot-") + screen + ".png"));
    ASSERT_GT(picture.size(), 8u) << screen;
    EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1a\n") << screen;
  }
}

// The trap site: a home page linking two pages, a chain of posts and a
// calendar whose every month links the twelve months after it, for more
// months than the crawl reaches before the trap is excluded: a hundred years
// are over two minutes at 8 URLs a second, where ten were fetched whole on a
// loaded machine while the walk looked at the dialog, leaving none queued.
void write_trap_site(const fs::path& root) {
  constexpr int kPosts = 20, kMonths = 1200, kAhead = 12;
  auto page = [&](const std::string& path, const std::vector<std::string>& links) {
    fs::create_directories(root / path);
    std::ofstream out(root / path / "index.html");
    out << "<!doctype html><html lang=\"en\"><head><title>Trap site /" << path
        << "</title></head><body><h1>/" << path << "</h1>";
    for (const auto& l : links) out << "<a href=\"" << l << "\">" << l << "</a> ";
    out << "</body></html>\n";
  };
  auto month = [](int i) {
    char text[32];
    std::snprintf(text, sizeof text, "/calendar/%d/%02d/", 2027 + i / 12, i % 12 + 1);
    return std::string(text);
  };
  page("", {"/about/", "/contact/", "/blog/1/", month(0)});
  page("about", {"/"});
  page("contact", {"/"});
  for (int i = 1; i <= kPosts; ++i)
    page("blog/" + std::to_string(i),
         i < kPosts ? std::vector<std::string>{"/", "/blog/" + std::to_string(i + 1) + "/"}
                    : std::vector<std::string>{"/"});
  for (int i = 0; i < kMonths; ++i) {
    std::vector<std::string> ahead;
    for (int k = 1; k <= kAhead; ++k) ahead.push_back(month(i + k));
    page(month(i).substr(1), ahead);
  }
}

constexpr const char* kTlsSite = "site.localhost";

// A small HTTPS site on 127.0.0.1 (tls_site.py) under a self-signed
// certificate that names it, three subdomains, localhost and 127.0.0.1;
// every *.localhost name is the loopback address.
class TlsSite {
 public:
  explicit TlsSite(const fs::path& dir) : cert_(dir / "site.pem") {
    const fs::path key = dir / "site.key";
    std::string names = "subjectAltName=DNS:" + std::string(kTlsSite);
    for (const char* sub : {"shop", "blog", "api"})
      names += ",DNS:" + std::string(sub) + "." + kTlsSite;
    names += ",DNS:localhost,IP:127.0.0.1";
    ProcessSpec make;
    make.program = "/usr/bin/openssl";
    make.args = {"req",
                 "-x509",
                 "-newkey",
                 "ec",
                 "-pkeyopt",
                 "ec_paramgen_curve:prime256v1",
                 "-nodes",
                 "-days",
                 "2",
                 "-subj",
                 std::string("/CN=") + kTlsSite,
                 "-addext",
                 names,
                 "-keyout",
                 key.string(),
                 "-out",
                 cert_.string()};
    make.env = current_environment();
    Finished made = collect(spawn(make));
    EXPECT_TRUE(made.exit.ok()) << "openssl made no certificate: " << made.err;
    const fs::path port_file = dir / "port-tls";
    ProcessSpec spec;
    spec.program = "/usr/bin/python3";
    spec.args = {std::string(ZELTO_TEST_DATA) + "/tls_site.py", cert_.string(), key.string(),
                 port_file.string(), kTlsSite};
    spec.env = current_environment();
    child_ = spawn(spec);
    port_ = testkit::wait_for_port(child_.pid, port_file);
  }
  ~TlsSite() {
    ::kill(child_.pid, SIGTERM);
    wait_for(child_.pid);
  }
  const fs::path& cert() const { return cert_; }
  std::string origin(const std::string& sub = "") const {
    return "https://" + (sub.empty() ? "" : sub + ".") + kTlsSite + ":" + port_ + "/";
  }
  const std::string& port() const { return port_; }

 private:
  fs::path cert_;
  Child child_;
  std::string port_;
};

// A crawl made by the engine before the window opens: its run.
std::string engine_crawl(const fs::path& data, const std::vector<std::string>& args,
                         const std::vector<std::string>& more = {}) {
  std::vector<std::string> words = {"crawl"};
  words.insert(words.end(), args.begin(), args.end());
  Finished f = engine_run(data, words, more);
  std::istringstream lines(f.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("RESULT ", 0) != 0) continue;
    Json result = Json::parse(line.substr(7));
    EXPECT_TRUE(result.value("ok", false)) << line;
    return result.value("run", "");
  }
  ADD_FAILURE() << "the crawl printed no RESULT line: " << f.err;
  return "";
}

// Clarity's page export of the demo as a person downloads it: [path,
// sessions, dead clicks, rage clicks, quick backs, scroll depth]. Friction
// is 25.0 on "/" and 12.0 on "/shop/", both past 30 sessions; "/about/" has
// too few sessions to be judged.
struct ClarityRow {
  const char* path;
  int sessions, dead, rage, quick, scroll;
};
constexpr ClarityRow CLARITY_PAGES[] = {
    {"/", 100, 10, 5, 10, 40}, {"/shop/", 50, 3, 1, 2, 0}, {"/about/", 10, 4, 2, 2, 20}};

// The demo's Search Console export with its addresses on `origin` (no
// trailing "/"): path -> clicks, as the file holds them.
std::map<std::string, std::string> search_console_clicks(const fs::path& file,
                                                         const std::string& origin) {
  std::string text = read_text(fs::path(ZELTO_SOURCE_DIR) / "demo" / "search-console-pages.csv");
  std::map<std::string, std::string> clicks;
  std::istringstream lines(text);
  std::string line, out;
  std::getline(lines, line);
  out = line + "\n";
  while (std::getline(lines, line)) {
    const std::string path = line.substr(10, line.find(',') - 10);  // after "{{origin}}"
    const std::size_t at = line.find(',') + 1;
    clicks[path] = line.substr(at, line.find(',', at) - at);
    out += origin + line.substr(10) + "\n";
  }
  std::ofstream(file, std::ios::binary) << out;
  return clicks;
}

// Adds an export to the run through the engine's own import, as
// Settings, Connections does.
void import_into(const fs::path& data, const std::string& run, const fs::path& file,
                 const std::string& source) {
  Finished f = engine_run(data, {"-m", "zelto_dataimport", "add", (data / "runs" / run).string(),
                                 file.string(), "--source", source});
  std::string last = f.out.substr(0, f.out.find_last_not_of('\n') + 1);
  last = last.substr(last.rfind('\n') + 1);
  const Json said = Json::parse(last, nullptr, false);
  EXPECT_TRUE(said.is_object() && said.value("ok", false)) << f.out << f.err;
}

// The demo's access log in the combined format, as its web server writes
// it: Googlebot, from an address on Google's list, asks for "/" three times
// from 2 to 9 January 2027 and is refused once with a 403; Bingbot asks for
// "/shop/"; an address on no list calls itself Googlebot.
constexpr const char* kGooglebot =
    "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)";
constexpr const char* kBingbot =
    "Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)";
struct LogLine {
  const char *ip, *when, *target;
  int status;
  const char* agent;
};
constexpr LogLine SERVER_LOG[] = {
    {"66.249.66.1", "02/Jan/2027:12:00:00", "/", 200, kGooglebot},
    {"66.249.66.1", "05/Jan/2027:12:00:00", "/", 403, kGooglebot},
    {"157.55.39.10", "06/Jan/2027:12:00:00", "/shop/", 200, kBingbot},
    {"203.0.113.9", "07/Jan/2027:12:00:00", "/", 200, kGooglebot},
    {"66.249.66.1", "09/Jan/2027:12:00:00", "/", 200, kGooglebot},
};

// Reads the demo's access log against the run with the engine's logs job,
// as Tools, Server Log does, the bots' address lists written into `lists`
// (the product downloads them; none ship): the run's logs.json is the
// engine's own analysis.
void read_server_log(const fs::path& data, const std::string& run, const fs::path& log,
                     const fs::path& lists) {
  {
    std::ofstream out(log, std::ios::binary);
    for (const LogLine& l : SERVER_LOG)
      out << l.ip << " - - [" << l.when << " +0000] \"GET " << l.target << " HTTP/1.1\" "
          << l.status << " 2048 \"-\" \"" << l.agent << "\"\n";
  }
  testkit::write_bot_lists(lists);
  Finished f =
      engine_run(data, {"logs", run, log.string()}, {"ZELTO_RANGES_DIR=" + lists.string()});
  std::istringstream lines(f.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("RESULT ", 0) != 0) continue;
    const Json result = Json::parse(line.substr(7));
    EXPECT_TRUE(result.value("ok", false)) << line;
    EXPECT_FALSE(result.contains("note")) << line;
    return;
  }
  ADD_FAILURE() << "the logs job printed no RESULT line: " << f.err;
}

// Two market runs of the site keyed `site` as the market analysis keeps
// them: the latest snapshot of three domains, and its top-10 history.
void plant_market(const fs::path& data, const std::string& site) {
  const fs::path dir = data / "market" / site;
  fs::create_directories(dir);
  const std::int64_t at = 1796904000;  // 10 Dec 2026, noon UTC
  auto record = [](int keywords, int top10, double etv, int refs, int links) {
    return Json{{"keywords", keywords},
                {"top10", top10},
                {"etv", etv},
                {"referring_domains", refs},
                {"backlinks", links}};
  };
  Json latest = {
      {"host", site},
      {"at", at},
      {"market", {{"location_code", 2840}, {"language_code", "en"}, {"name", "United States"}}},
      {"domains",
       {{site, record(120, 14, 900.4, 40, 300)},
        {"rival.example", record(400, 60, 5000, 210, 4000)},
        {"small.example", record(30, 2, 50, 5, 20)}}},
      {"serp", Json::array()},
      {"gaps", Json::array()}};
  std::ofstream(dir / "latest.json") << latest.dump();
  auto run = [&](std::int64_t when, int top10) {
    return Json{{"at", when},
                {"market", 2840},
                {"domains", {{site, record(100, top10, 0, 0, 0)}}},
                {"serp", Json::object()},
                {"spent", 1}}
        .dump();
  };
  std::ofstream(dir / "history.jsonl") << run(at - 30 * 86400, 9) << "\n" << run(at, 14) << "\n";
}

// The X server the walk started, as its key sender reaches it: the Xvfb
// below the walk, its display and the file of its cookie read from its own
// command line (":N ... -auth <file>"). Taken from the server itself, not
// from a program's environment: another X server running on the machine,
// or a process below the walk started with fewer variables, would give the
// key sender a display it has no cookie for ("Authorization required").
struct XServer {
  std::string display, authority;
};

std::optional<XServer> x_server_below(pid_t walk) {
  for (pid_t pid : processes_below(walk, "Xvfb")) {
    std::istringstream args(proc_text("/proc/" + std::to_string(pid) + "/cmdline"));
    XServer x;
    bool auth_next = false;
    for (std::string arg; std::getline(args, arg, '\0');) {
      if (auth_next) x.authority = arg;
      auth_next = arg == "-auth";
      if (x.display.empty() && arg.size() > 1 && arg[0] == ':') x.display = arg;
    }
    if (!x.display.empty() && !x.authority.empty()) return x;
  }
  return std::nullopt;
}

// The environment a key sender runs with: the test's own, with the display
// and cookie of the walk's X server in place of any it had.
std::vector<std::string> key_sender_environment(const XServer& x) {
  std::vector<std::string> env;
  for (const std::string& kept : current_environment())
    if (kept.rfind("DISPLAY=", 0) != 0 && kept.rfind("XAUTHORITY=", 0) != 0) env.push_back(kept);
  env.push_back("DISPLAY=" + x.display);
  env.push_back("XAUTHORITY=" + x.authority);
  return env;
}

// What the tour asks of the keyboard: each snapshot "press-<n>" names a
// point of the page to click or a key (empty for a click alone); the
// program's window is given the keyboard, clicked there, and the key is
// pressed with xdotool on the program's own X display. What xdotool said
// goes into `said`.
Beside press_keys(std::vector<std::string>& said) {
  return [&said](pid_t pid, const Walk& w, const std::atomic<bool>& ended) {
    for (int n = 1; !ended;) {
      const fs::path ask = w.out / ("snapshot-press-" + std::to_string(n) + ".html");
      if (!fs::exists(ask)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      const Json press = Json::parse(read_text(ask));
      const std::optional<XServer> x = x_server_below(pid);
      if (!x) {
        said.push_back("no Xvfb with a display and a cookie below the walk");
        return;
      }
      // Without a point the key goes to what the page has focused.
      const bool click = press.contains("x");
      ProcessSpec spec;
      spec.program = "/bin/sh";
      spec.args = {
          "-c",
          "w=$(xdotool search --onlyvisible --classname zelto-app | head -1) && "
          "xdotool windowfocus --sync \"$w\" && "
          "{ [ -z \"$1\" ] || xdotool mousemove --window \"$w\" \"$1\" \"$2\" click 1; } && "
          "{ [ -z \"$3\" ] || xdotool key \"$3\"; }",
          "sh",
          click ? std::to_string(press["x"].get<int>()) : "",
          click ? std::to_string(press["y"].get<int>()) : "",
          press["key"].get<std::string>()};
      spec.env = key_sender_environment(*x);
      Finished f = collect(spawn(spec));
      said.push_back(press.dump() + ": " + (f.exit.ok() ? "pressed" : "failed: " + f.err));
      ++n;
    }
  };
}

// Every element that passes the window's right edge, listed by the tour
// for each screen it took.
void expect_nothing_sticks_out(const Json& screens, const std::string& tag) {
  for (const auto& [name, screen] : screens.items())
    EXPECT_TRUE(screen["over"].empty()) << tag << " " << name << ": " << screen["over"].dump();
}

// The screens the tour takes in turn.
constexpr const char* kTourScreens[] = {
    "category",           "category-rail", "all-flags-group",     "dashboard-visibility",
    "dashboard-friction", "home-menu",     "switcher-subdomains", "back",
    "back-pressed",       "crawl-menu",    "robots-analysis",     "inspector-connected",
    "inspector-search",   "live-banner",   "trap-live",           "trap-breakdown",
    "trap-choice",        "category-de",   "all-flags-de",        "robots-analysis-de",
    "live-keys",          "switcher-live", "switcher-opened"};

// The crawls of the demo site and of a small HTTPS site with subdomains,
// made before, and a live crawl of a calendar trap, visited in the real
// window as a person meets them, in a window 1,440 px wide, then in one
// 960 px wide: a category screen and its rail, All Flags by Group, the
// dashboard's Search Visibility and Visitor Friction, Home's property
// menu, the switcher's subdomain box, Back and Ctrl+[ pressed on the
// keyboard, the inspector's rows of the imported exports and of a server
// log the engine read, the robots.txt Analysis and the trap's choice
// dialog, "Exclude Them" chosen; then three of them in German. Nothing
// sticks out of the window.
TEST(WindowWalk, TheScreensOfACrawlWideAndAt960Px) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
  TempDir tmp;
  DemoSite demo(tmp.root());
  ASSERT_NE(demo.origin(), "http://127.0.0.1:/") << "zelto-serve did not start";
  write_trap_site(tmp.root() / "trap");
  DemoSite trap(tmp.root(), tmp.root() / "trap");
  TlsSite tls(tmp.root());
  const fs::path data = tmp.root() / "data";
  fs::create_directories(data);
  mark_own_site(data, demo.origin());
  const std::vector<std::string> ca = {"ZELTO_CA_FILE=" + tls.cert().string()};
  const std::string demo_run = engine_crawl(data, {demo.origin(), "--rps=50"});
  const std::string site_run = engine_crawl(data, {tls.origin(), "--rps=50", "--max=5"}, ca);
  engine_crawl(data, {tls.origin("blog"), "--rps=50", "--max=5"}, ca);
  ASSERT_FALSE(demo_run.empty() || site_run.empty());
  std::string demo_key = demo.origin().substr(std::string("http://").size());
  demo_key.pop_back();
  std::replace(demo_key.begin(), demo_key.end(), ':', '_');
  plant_market(data, demo_key);
  // Search Console's and Clarity's exports imported into the demo crawl:
  // the dashboard and the inspector draw what the engine reads of them.
  std::string origin = demo.origin();
  origin.pop_back();
  const auto clicks = search_console_clicks(tmp.root() / "search-console.csv", origin);
  import_into(data, demo_run, tmp.root() / "search-console.csv", "gsc");
  {
    std::ofstream clarity(tmp.root() / "clarity.csv", std::ios::binary);
    clarity << "Page URL,Sessions,Dead clicks,Rage clicks,Quick backs,Scroll depth\n";
    for (const ClarityRow& r : CLARITY_PAGES) {
      clarity << origin << r.path << "," << r.sessions << "," << r.dead << "," << r.rage << ","
              << r.quick << "," << (r.scroll ? std::to_string(r.scroll) : "") << "\n";
    }
  }
  import_into(data, demo_run, tmp.root() / "clarity.csv", "clarity");
  // A server log read against it: the inspector's Server Log row is the
  // engine's analysis.
  read_server_log(data, demo_run, tmp.root() / "access.log", tmp.root() / "lists");

  for (const std::string tag : {"wide", "960"}) {
    SCOPED_TRACE(tag);
    if (tag == "wide")
      size_window(tmp.root() / "home", 1440, 920);
    else
      size_window(tmp.root() / "home", 960, 860);
    std::vector<std::string> pressed;
    Walk walk = run_walk(
        tmp.root(), "tour " + demo_run + " " + site_run + " " + trap.origin() + " " + tag,
        {{"ZELTO_CA_FILE", tls.cert().string()}, {"ZELTO_GROW_SECS", "1"}}, press_keys(pressed));
    Json report;
    ASSERT_NO_FATAL_FAILURE(read_report(walk, report, pressed));
    EXPECT_EQ(report["width"].get<int>(), tag == "wide" ? 1440 : 960) << report.dump();

    // A category screen: its purpose line over its check list; a page
    // inspected folds the list to its rail in the wide window only.
    const Json& category = report["category"];
    EXPECT_EQ(category["section"], "indexability");
    EXPECT_FALSE(category["purpose"].get<std::string>().empty()) << category.dump();
    EXPECT_GT(category["checks"].get<int>(), 0) << category.dump();
    EXPECT_EQ(category["rail"].get<bool>(), tag == "wide") << category.dump();
    EXPECT_EQ(category["names"].get<bool>(), tag != "wide") << category.dump();

    // All Flags by Group: the choice narrows the table to that word's
    // checks; No Response counts the pages without an answer.
    const Json& flags = report["allFlags"];
    EXPECT_EQ(flags["options"][0][1], "All groups") << flags.dump();
    EXPECT_EQ(flags["chosen"], "Head and Robots") << flags.dump();
    ASSERT_FALSE(flags["rows"].empty()) << flags.dump();
    for (const Json& id : flags["rows"]) EXPECT_EQ(id.get<std::string>().substr(0, 2), "HT");
    EXPECT_EQ(flags["noResponse"], "0No ResponseTimeouts, DNS, connection") << flags.dump();

    // The dashboard: the market run's domains with this site tagged; the
    // friction tiles of the Clarity rows.
    const std::string visibility = report["visibility"].get<std::string>();
    EXPECT_NE(visibility.find("This Site"), std::string::npos) << visibility;
    EXPECT_NE(visibility.find("rival.example"), std::string::npos) << visibility;
    EXPECT_NE(visibility.find("Green leads the column, red trails it."), std::string::npos);
    const Json& friction = report["friction"];
    EXPECT_EQ(friction["tiles"].size(), 3u) << friction.dump();
    EXPECT_EQ(friction["rows"], 2) << friction.dump();

    // Home's property menu.
    const std::string menu = report["homeMenu"].dump();
    for (const char* item : {"Share a Link…", "Share as a Zelto File…", "Pin"})
      EXPECT_NE(menu.find(item), std::string::npos) << item << " in " << menu;

    // The switcher's subdomain box: the subdomains with HTML pages, the
    // one crawled marked.
    const Json& subs = report["subdomains"];
    EXPECT_EQ(subs["before"], "Find subdomains of " + std::string(kTlsSite) + ":" + tls.port());
    Json rows = subs["rows"];
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(
        rows,
        Json::parse(
            R"([["blog.site.localhost", "Crawled"], ["shop.site.localhost", "Not crawled"]])"))
        << subs.dump();

    // Back names the check it goes back to, and Ctrl+[ on the keyboard
    // goes there.
    const Json& back = report["back"];
    EXPECT_EQ(back["label"], "The Check") << back.dump();
    EXPECT_EQ(back["title"], "Back to the check in Indexability (Ctrl+[)") << back.dump();
    EXPECT_EQ(back["after"]["section"], "indexability") << back.dump();
    EXPECT_EQ(back["after"]["issue"], back["check"]) << back.dump();
    // Ctrl+[ here; the click that opens the Crawl menu and Down in it; the
    // keys of the live crawl.
    ASSERT_GE(pressed.size(), 11u) << Json(pressed).dump();
    for (const std::string& said : pressed)
      EXPECT_NE(said.find("pressed"), std::string::npos) << said;

    // The Crawl menu, clicked open, has the keyboard on its first item, and
    // Down moves to the second, ringed; its button's tip is away while it is
    // open.
    const Json& crawl_menu = report["crawlMenu"];
    EXPECT_GT(crawl_menu["items"].size(), 2u) << crawl_menu.dump();
    EXPECT_EQ(crawl_menu["focused"], 1) << crawl_menu.dump();
    EXPECT_EQ(crawl_menu["ring"], "solid") << crawl_menu.dump();
    EXPECT_TRUE(crawl_menu["tip"].is_null()) << crawl_menu.dump();
    EXPECT_EQ(crawl_menu["expanded"], "true") << crawl_menu.dump();

    // The inspector's rows of connected data, and its robots.txt Analysis.
    const Json& inspector = report["inspector"];
    const std::string inspected = report["inspectorUrl"].get<std::string>().substr(origin.size());
    ASSERT_TRUE(clicks.count(inspected)) << inspected;
    EXPECT_EQ(inspector.value("Clicks (Google Search Console, Last 90 Days)", ""),
              clicks.at(inspected))
        << inspector.dump();
    for (const ClarityRow& r : CLARITY_PAGES) {
      if (r.path != inspected) continue;
      char friction[16];
      std::snprintf(friction, sizeof friction, "%.1f",
                    100.0 * (r.dead + r.rage + r.quick) / r.sessions);
      EXPECT_EQ(inspector.value("Friction", ""), friction) << inspector.dump();
      EXPECT_EQ(inspector.value("Visits (Clarity)", ""), std::to_string(r.sessions));
    }
    EXPECT_EQ(inspected, "/") << "the page the log's Googlebot asked for";
    EXPECT_EQ(
        inspector.value("Server Log", "").rfind("Googlebot: 3 requests, 1 blocked, last Jan 9", 0),
        0u)
        << inspector.dump();
    EXPECT_EQ(report["robots"]["heads"],
              Json::parse(R"(["What Each Crawler May Fetch", "Line by Line"])"))
        << report["robots"].dump();

    // The trap's choice: Exclude Them, as offered first; the crawl set the
    // calendar URLs still queued aside and kept the ones it fetched.
    const Json& trapped = report["trap"];
    // The live screen names the section it stands in for, none on Home.
    EXPECT_EQ(trapped["banners"],
              Json::parse(
                  R"([["structured", "Structured Data opens when the crawl ends. Live URLs below."],
                              ["history", "Historical Data opens when the crawl ends. Live URLs below."],
                              ["home", "Home"]])"))
        << trapped.dump();
    // The live screen draws its URL Breakdown, the site's pages in their bucket.
    EXPECT_NE(trapped["breakdown"].dump().find("Clean Page URLs"), std::string::npos)
        << trapped.dump();
    EXPECT_EQ(trapped["titles"], Json::parse(R"(["Exclude Them", "Keep Crawling Them"])"))
        << trapped.dump();
    EXPECT_EQ(trapped["checked"], "exclude") << trapped.dump();
    ASSERT_TRUE(trapped["change"].is_object()) << trapped.dump();
    EXPECT_GT(trapped["change"]["n"].get<int>(), 0) << trapped.dump();
    OpenOptions read_only{.read_only = true, .create = false};
    Db db(data / "runs" / trapped["run"].get<std::string>() / "crawl.sqlite", read_only);
    EXPECT_EQ(
        count(db, "SELECT count(*) FROM urls WHERE url LIKE '%/calendar/%' AND state='queued'"), 0);
    EXPECT_GE(count(db,
                    "SELECT count(*) FROM urls WHERE url LIKE '%/calendar/%' AND state='skipped' "
                    "AND reason='excluded'"),
              trapped["change"]["n"].get<std::int64_t>());
    EXPECT_GT(
        count(db, "SELECT count(*) FROM urls WHERE url LIKE '%/calendar/%' AND state='fetched'"),
        0);
    EXPECT_EQ(count(db,
                    "SELECT count(*) FROM urls WHERE kind='html' AND url NOT LIKE '%/calendar/%' "
                    "AND state<>'fetched'"),
              0)
        << "the rest of the site is crawled";

    // While a crawl runs, a section clicked or chosen with Enter gives its
    // screen the keyboard, and Tab goes on in it; the switcher's list keeps
    // the keyboard through its redraws, Enter on a property opens it in
    // place of the live screen, and its In Progress row is named with the
    // port.
    const Json& keys = report["liveKeys"];
    EXPECT_EQ(keys["clicked"].get<std::string>().rfind("screen: ", 0), 0u) << keys.dump();
    EXPECT_EQ(keys["tabbed"].get<std::string>().rfind("screen: ", 0), 0u) << keys.dump();
    EXPECT_EQ(keys["entered"].get<std::string>().rfind("screen: ", 0), 0u) << keys.dump();
    EXPECT_EQ(keys["inProgress"], trap.origin().substr(7, trap.origin().size() - 8)) << keys.dump();
    EXPECT_TRUE(keys["row"].is_string()) << keys.dump();
    EXPECT_EQ(keys["rowAfter"], keys["row"]) << keys.dump();
    EXPECT_EQ(keys["opened"]["browse"], true) << keys.dump();
    EXPECT_EQ(keys["onLive"], true) << keys.dump();

    // The window in German names its screens in German.
    EXPECT_EQ(report["translated"]["title"], "Indexierbarkeit") << report["translated"].dump();
    EXPECT_TRUE(report["translated"]["navCut"].empty()) << report["translated"].dump();

    expect_nothing_sticks_out(report["screens"], tag);
    for (const std::string screen : kTourScreens) {
      std::string picture = read_text(walk.out / ("screenshot-" + screen + "-" + tag + ".png"));
      ASSERT_GT(picture.size(), 8u) << screen;
      EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1a\n") << screen;
    }
  }
}

// The screens the walk in another language takes, after the wizard's.
constexpr const char* kWordsScreens[] = {"live",    "paused",       "stop-question",
                                         "stopped", "overview",     "issues",
                                         "urls",    "indexability", "dashboard"};

// The window in German and in French at Text 120 %, 1,440 px wide and 960
// px wide, used with keys pressed on the X display: Ctrl+0, Ctrl+= twice,
// Enter on Home's New Crawl and on the wizard's main button through each step, then
// on Pause, Stop and its first choice of a live crawl of the demo site;
// then the screens of a crawl the engine made before. Nothing sticks out
// of the window, and no control of the toolbar, the status bar or the
// wizard cuts its words.
TEST(WindowWalk, GermanAndFrenchAtABiggerTextSizeByTheKeyboard) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
  TempDir tmp;
  DemoSite demo(tmp.root());
  // The live crawl, at two URLs a second, of a site that outlasts the
  // walk: it is still fetching when Pause is pressed.
  DemoSite grown(tmp.root(), write_grown_demo(tmp.root()));
  const fs::path data = tmp.root() / "data";
  fs::create_directories(data);
  mark_own_site(data, grown.origin(), 2);
  const std::string demo_run = engine_crawl(data, {demo.origin(), "--rps=50"});
  ASSERT_FALSE(demo_run.empty());
  for (const std::string lang : {"de", "fr"}) {
    for (const std::string tag : {"wide", "960"}) {
      SCOPED_TRACE(lang + " " + tag);
      // The window's size for this run. The home is kept from run to run:
      // a fresh one would take the preferences stored before and load the
      // page again under the walk.
      const fs::path home = tmp.root() / "home";
      if (tag == "wide")
        size_window(home, 1440, 920);
      else
        size_window(home, 960, 860);
      std::vector<std::string> pressed;
      Walk walk =
          run_walk(tmp.root(), "words " + lang + " " + demo_run + " " + grown.origin() + " " + tag,
                   {{"ZELTO_GROW_SECS", "1"}}, press_keys(pressed), "words_driver.js");
      Json report;
      ASSERT_NO_FATAL_FAILURE(read_report(walk, report, pressed));
      EXPECT_EQ(report["width"].get<int>(), tag == "wide" ? 1440 : 960) << report.dump();
      EXPECT_EQ(report["lang"], lang);
      EXPECT_EQ(report["zoom"], 1.2) << report.dump();
      EXPECT_EQ(report["textSize"], lang == "de" ? "Text 120 %" : "Texte 120 %");
      EXPECT_EQ(report["steps"], Json::parse(R"(["kind", "site", "scope", "fetch", "checks",
                                                 "summary"])"))
          << report.dump();
      for (const std::string& said : pressed)
        EXPECT_NE(said.find("pressed"), std::string::npos) << said;
      EXPECT_EQ(report["stopChose"], "stop") << report.dump();
      ASSERT_FALSE(report.value("stopped", "").empty()) << report.dump();
      {
        // Stopped after its first pages, the crawl found more URLs robots.txt
        // keeps out than it fetched, and a broken link: no access problem of
        // the site ("The start address was not found (404)" before).
        OpenOptions read_only{.read_only = true, .create = false};
        Db db(data / "runs" / report["stopped"].get<std::string>() / "crawl.sqlite", read_only);
        EXPECT_EQ(stored_setting(db, "access"), "");
      }
      expect_nothing_sticks_out(report["screens"], lang + " " + tag);
      for (const auto& [name, screen] : report["screens"].items())
        EXPECT_TRUE(screen["cut"].empty()) << name << ": " << screen["cut"].dump();
      for (const std::string screen : kWordsScreens)
        EXPECT_TRUE(report["screens"].contains(screen)) << screen;
    }
  }
}

// The walk's question answered with Enter on the X display: once the
// driver asks (snapshot "press-1"), the program's smallest shown window (its
// question, over the main window) is given the keyboard and Enter pressed.
Beside enter_on_question(std::vector<std::string>& said) {
  return [&said](pid_t pid, const Walk& w, const std::atomic<bool>& ended) {
    const fs::path ask = w.out / "snapshot-press-1.html";
    while (!ended && !fs::exists(ask)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (ended) return;
    const std::optional<XServer> x = x_server_below(pid);
    if (!x) {
      said.push_back("no Xvfb with a display and a cookie below the walk");
      return;
    }
    ProcessSpec spec;
    spec.program = "/bin/sh";
    // The question's window shows a moment after the page asked; it is the
    // smaller of the program's two shown windows.
    spec.args = {"-c",
                 "for i in $(seq 1 600); do "
                 "  n=0; small=''; area=''; "
                 "  for w in $(xdotool search --onlyvisible --classname zelto-app); do "
                 "    eval \"$(xdotool getwindowgeometry --shell \"$w\")\"; n=$((n + 1)); "
                 "    a=$((WIDTH * HEIGHT)); "
                 "    if [ -z \"$area\" ] || [ \"$a\" -lt \"$area\" ]; then area=$a; small=$w; fi; "
                 "  done; "
                 "  [ \"$n\" -ge 2 ] && break; sleep 0.1; "
                 "done; "
                 "[ \"$n\" -ge 2 ] || { echo 'the question never showed' >&2; "
                 "for w in $(xdotool search --onlyvisible --name ''); do "
                 "echo \"$w $(xdotool getwindowname $w) $(xdotool getwindowclassname $w "
                 "2>/dev/null)\" >&2; done; exit 1; }; "
                 "xdotool windowfocus --sync \"$small\" && xdotool key Return"};
    spec.env = key_sender_environment(*x);
    Finished f = collect(spawn(spec));
    said.push_back(f.exit.ok() ? "pressed" : "failed: " + f.err);
  };
}

// A question whose answer deletes opens on Cancel: the demo crawl's
// "Move the crawl of … to the Trash?", asked from the Crawl menu's Delete
// This Crawl… in the real window, answered with Enter, keeps the crawl in
// its folder and open, and nothing is put in the Trash.
TEST(WindowWalk, EnterOnTheTrashQuestionKeepsTheCrawl) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
  TempDir tmp;
  DemoSite demo(tmp.root());
  const fs::path data = tmp.root() / "data";
  fs::create_directories(data);
  const std::string demo_run = engine_crawl(data, {demo.origin(), "--rps=50", "--max=5"});
  ASSERT_FALSE(demo_run.empty());
  std::vector<std::string> pressed;
  Walk walk = run_walk(tmp.root(), "question " + demo_run, {}, enter_on_question(pressed),
                       "question_driver.js");
  Json report;
  ASSERT_NO_FATAL_FAILURE(read_report(walk, report, pressed));
  ASSERT_EQ(pressed, std::vector<std::string>{"pressed"}) << Json(pressed).dump();
  ASSERT_EQ(report["answers"].size(), 1u) << report.dump();
  const Json& asked = report["answers"][0];
  EXPECT_EQ(asked["name"], "confirmDestructive") << report.dump();
  EXPECT_EQ(asked["question"].get<std::string>().rfind("Move the crawl of ", 0), 0u)
      << report.dump();
  EXPECT_EQ(asked["answer"], false) << "Enter answered Cancel: " << report.dump();
  EXPECT_EQ(report["run"], demo_run) << "the crawl stays open: " << report.dump();
  EXPECT_TRUE(fs::exists(data / "runs" / demo_run / "crawl.sqlite"));
  const std::string sites = engine_sites(data).dump();
  EXPECT_NE(sites.find(demo_run), std::string::npos) << sites;
}

// Where the keyboard goes in the real window, keys pressed on the X display,
// 1,440 px wide and 960 px wide: a property chosen from Home in the
// switcher (by Enter wide, by a click in the drawer at 960 px) gives its
// screen's heading the keyboard, which keeps it once the answers the
// screen waited for redraw it, and Tab goes on in the screen. The window
// in German (wide) and in French (960 px) paints no frame of a screen's
// heading in English, and "e" typed on the Language select on Deutsch goes
// to Español alone.
TEST(WindowWalk, TheKeyboardStaysOnTheScreenAPropertyOpens) {
  if (!have_xvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
  TempDir tmp;
  DemoSite demo(tmp.root());
  write_small_site(tmp.root() / "small");
  DemoSite small(tmp.root(), tmp.root() / "small");
  const fs::path data = tmp.root() / "data";
  fs::create_directories(data);
  const std::string demo_run = engine_crawl(data, {demo.origin(), "--rps=50"});
  const std::string small_run = engine_crawl(data, {small.origin(), "--rps=50"});
  ASSERT_FALSE(demo_run.empty() || small_run.empty());
  std::string small_host = small.origin().substr(std::string("http://").size());
  small_host.pop_back();
  for (const std::string tag : {"wide", "960"}) {
    SCOPED_TRACE(tag);
    if (tag == "wide")
      size_window(tmp.root() / "home", 1440, 920);
    else
      size_window(tmp.root() / "home", 960, 860);
    std::vector<std::string> pressed;
    Walk walk = run_walk(tmp.root(), "focus " + demo_run + " " + small_run + " " + tag, {},
                         press_keys(pressed), "focus_driver.js");
    Json report;
    ASSERT_NO_FATAL_FAILURE(read_report(walk, report, pressed));
    EXPECT_EQ(report["width"].get<int>(), tag == "wide" ? 1440 : 960) << report.dump();
    const Json& chosen = report["chosen"];
    EXPECT_EQ(chosen["focus"].get<std::string>().rfind("screen: H1 ", 0), 0u) << chosen.dump(1);
    EXPECT_NE(chosen["focus"].get<std::string>().find(small_host), std::string::npos)
        << chosen.dump(1);
    EXPECT_EQ(chosen["tabbed"].get<std::string>().rfind("screen: ", 0), 0u) << chosen.dump(1);
    EXPECT_EQ(chosen["drawer"], false) << chosen.dump(1);
    for (const auto& [screen, english] : report["english"].items())
      EXPECT_TRUE(english.empty()) << screen << " painted in English: " << english.dump();
    EXPECT_EQ(report["english"].size(), 10u) << report["english"].dump();
    if (tag != "wide") continue;
    EXPECT_EQ(report["language"], Json::parse(R"({"lang": "es", "select": "es", "changes": 1})"))
        << report["language"].dump();
  }
}

}  // namespace
}  // namespace zelto::shell
