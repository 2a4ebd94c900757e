// The engine's browser client against the real automation program, node
// and Debian's Chromium (headless), with pages from a loopback server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "browser/client/client.h"
#include "core/http_async.h"
#include "fixture_server.h"
#include "folders/paths/paths.h"
#include "proc_file.h"
#include "scratch_folder.h"

namespace {

using zelto::Json;
using zelto::browser::BrowserError;
using zelto::browser::Child;
using zelto::browser::ChildOptions;
using zelto::browser::LaunchOptions;
using zelto::testkit::Answer;
using zelto::testkit::FixtureServer;
using zelto::testkit::ServerOptions;

// The stat line reads "pid (name) state ...", and the name may itself contain ")", so the state is
// looked for after the last one: in "12 (a) b) S 1" that gives S. A zombie (Z) counts as gone,
// because it has ended and only waits to be reaped.
bool alive(int pid) {
  const std::string text = zelto::testkit::proc_text("/proc/" + std::to_string(pid) + "/stat");
  if (text.empty()) return false;
  auto close = text.rfind(')');
  return close != std::string::npos && text.size() > close + 2 && text[close + 2] != 'Z';
}

// Waits up to `seconds` for every pid to be gone.
bool all_gone(const std::vector<int>& pids, double seconds) {
  // Looks every 50 ms on a clock that does not jump with the system time. An empty list counts as
  // gone on the first look, so a caller should make sure that it has pids; with 0 seconds the
  // answer is false without a look.
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    bool any = false;
    for (int p : pids) any = any || alive(p);
    if (!any) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::vector<int> pids_of(const Json& launched) {
  std::vector<int> out;
  for (const auto& p : launched["pids"]) out.push_back(p.get<int>());
  return out;
}

// The names in a folder, and in each folder in it, as "a", "a/b".
std::vector<std::string> contents_of(const std::filesystem::path& folder) {
  // Folder iteration has no fixed order, so the names are sorted to make the result comparable.
  // Because the walk is recursive, a result with a single folder name also proves that the folder
  // is empty.
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    out.push_back(std::filesystem::relative(e.path(), folder).string());
  std::sort(out.begin(), out.end());
  return out;
}

// The TMPDIR a running process was started with, or "" without one.
std::string temporary_folder_of(int pid) {
  // environ holds the entries as the process was started with them, separated by NUL bytes and not
  // by newlines. A process that is gone or may not be read gives no entries and so "".
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ");
  std::string entry;
  while (std::getline(in, entry, '\0'))
    if (entry.rfind("TMPDIR=", 0) == 0) return entry.substr(7);
  return "";
}

// A launched browser with one context (the given rules) and one page.
struct Session {
  // Each step needs the one before: the context lives in the launched browser and the page in the
  // context. The rules are given with the context, so they already hold for the page's first
  // request.
  explicit Session(Json rules = Json::object(), ChildOptions o = {}) : child(std::move(o)) {
    launched = child.launch({});
    context =
        child.call("context", {{"user_agent", "ZeltoTest Chrome"}, {"rules", rules}})["context"];
    page = child.call("page_open", {{"context", context}})["page"];
  }
  // Returns the reply to the navigation itself. Tests that need the page's frames or scripts
  // finished ask for wait_load afterwards.
  Json go(const std::string& url) { return child.call("goto", {{"page", page}, {"url", url}}); }
  Child child;
  Json launched, context, page;
};

TEST(BrowserChild, WithoutNodeBrowserAutomationIsUnavailable) {
  // Copied into a string because setenv may invalidate the pointer that getenv returned. PATH
  // belongs to the whole test process, so both outcomes below restore it before any check can
  // leave the test.
  std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", "/nonexistent-folder", 1);
  try {
    Child child;
    ::setenv("PATH", saved.c_str(), 1);
    FAIL() << "the child started without node";
  } catch (const zelto::browser::Unavailable& e) {
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(std::string(e.what()).rfind("browser automation is unavailable on this computer", 0),
              0u)
        << e.what();
  }
}

TEST(BrowserChild, ABrowserThatDoesNotStartIsNamedWithThisComputer) {
  Child child;
  try {
    // /bin/false can be started but exits at once with an error, so this covers a program that
    // runs and never becomes a browser, unlike a path that does not exist.
    child.launch({.launch = Json{{"executable_path", "/bin/false"}}});
    FAIL() << "a launch of /bin/false succeeded";
  } catch (const BrowserError& e) {
    EXPECT_EQ(e.kind, "launch");
    std::string m = e.what();
    EXPECT_NE(m.find(zelto::paths::CHROME_NAME), std::string::npos) << m;
    EXPECT_NE(m.find(zelto::paths::THIS), std::string::npos) << m;
  }
}

// No Google Chrome is installed here: the channel fails and the Chromium
// executable that was found is used instead. Neither the failed launch nor
// the browser leave anything in the temporary folder, and the browser keeps
// the system's temporary folder for its socket.
TEST(BrowserChild, AChannelThatFailsIsRetriedByTheExecutableFound) {
  ASSERT_TRUE(zelto::paths::chrome_path()) << "this test needs Chromium on PATH";
  // With Google Chrome present the channel would start normally and the fallback would not be
  // exercised, so the test steps aside.
  if (zelto::paths::find_program("google-chrome")) GTEST_SKIP() << "Google Chrome is installed";
  // Must come before the Child: a process takes its TMPDIR from the environment at its start. The
  // inner block then ends the child before the folder is looked at again.
  zelto::testkit::TmpdirOfItsOwn tmp("zelto-browser-tmp");
  {
    Child child;
    Json got = child.launch({.launch = Json{{"channel", "chrome"}}});
    EXPECT_FALSE(got["version"].get<std::string>().empty());
    ASSERT_FALSE(got["pids"].empty());
    // Reads the setting from the running browser process itself, which shows that the folder was
    // passed on unchanged through the automation program.
    EXPECT_EQ(temporary_folder_of(got["pids"][0].get<int>()), tmp.folder().string());
  }
  EXPECT_EQ(contents_of(tmp.folder()), std::vector<std::string>{});
}

// A launch that fails leaves nothing behind, while the program still runs
// and once it has ended.
TEST(BrowserChild, ALaunchThatFailsLeavesNothingInTheTemporaryFolder) {
  zelto::testkit::TmpdirOfItsOwn tmp("zelto-browser-tmp");
  {
    Child child;
    EXPECT_THROW(child.launch({.launch = Json{{"executable_path", "/nonexistent/chromium"}}}),
                 BrowserError);
    // Looked at while the child is still running. The listing is recursive, so exactly one entry
    // means that the failed launch left no file inside the program's own folder either.
    auto held = contents_of(tmp.folder());
    ASSERT_EQ(held.size(), 1u) << "the program's own folder, empty";
    EXPECT_EQ(held[0].rfind("zelto-browser-", 0), 0u) << held[0];
  }
  EXPECT_EQ(contents_of(tmp.folder()), std::vector<std::string>{});
}

TEST(BrowserChild, GotoGivesStatusRawHeadersBodyAndRedirects) {
  FixtureServer server;
  server.answer("/old", Answer::redirect("/new", 301));
  server.answer("/new", Answer::html("<title>New</title><p>caf\xC3\xA9</p>")
                            .header("Set-Cookie", "a=1; Path=/")
                            .header("Set-Cookie", "b=2; Path=/"));
  // Declared before the Session, so it outlives the child whose callback writes into it.
  std::vector<Json> events;
  ChildOptions o;
  o.on_event = [&](const Json& e) { events.push_back(e); };
  Session s(Json::object(), o);
  Json r = s.go(server.url("/old"));
  EXPECT_EQ(r["status"], 200);
  EXPECT_EQ(r["url"], server.url("/new"));
  // The body travels as base64 and must decode to the very bytes served; the two UTF-8 bytes of
  // the accented letter would show any re-encoding on the way.
  EXPECT_EQ(zelto::browser::decode_base64(r["body"].get<std::string>()),
            "<title>New</title><p>caf\xC3\xA9</p>");
  ASSERT_EQ(r["redirects"].size(), 1u);
  EXPECT_EQ(r["redirects"][0]["status"], 301);
  int cookies = 0;
  // Each comparison adds 0 or 1. Both spellings are accepted, since header names have no fixed
  // case, and the count of 2 shows that the repeated header was not folded into one.
  for (const auto& h : r["headers"]) cookies += h[0] == "set-cookie" || h[0] == "Set-Cookie";
  EXPECT_EQ(cookies, 2) << r["headers"].dump();
  // Each Set-Cookie of an answer is its own entry in the response event.
  s.child.call("evaluate", {{"page", s.page}, {"expression", "1"}});
  bool seen = false;
  for (const auto& e : events) {
    // The kind is tested first because `url` is read from a const object, where operator[]
    // requires the key to exist; && stops before that for an event of another kind.
    if (e["event"] == "response" && e["url"] == server.url("/new")) {
      EXPECT_EQ(e["set_cookie"], (Json{"a=1; Path=/", "b=2; Path=/"}));
      seen = true;
    }
  }
  EXPECT_TRUE(seen);
}

// Rules work inside the child: an aborted type never reaches the server,
// and the site's headers go to the site's host only.
TEST(BrowserChild, RouteRulesAbortTypesAndKeepHeadersOnTheSite) {
  FixtureServer site;
  ServerOptions other_options;
  other_options.host = "127.0.0.2";
  FixtureServer other(other_options);
  other.answer("/x.js",
               Answer::with_status(200, "var x = 1;").header("Content-Type", "text/javascript"));
  site.answer("/", Answer::html("<img src='/pic.png'><script src='" + other.url("/x.js") +
                                "'></script><script src='/own.js'></script>"));
  site.answer("/own.js",
              Answer::with_status(200, "var y = 2;").header("Content-Type", "text/javascript"));
  Json rules = {{"abort_types", {"image"}},
                {"site_hosts", {"127.0.0.1"}},
                {"headers", {{"X-Allow", "token-123"}}}};
  Session s(rules);
  s.go(site.url("/"));
  EXPECT_TRUE(site.requests_to("/pic.png").empty());
  ASSERT_EQ(site.requests_to("/own.js").size(), 1u);
  EXPECT_EQ(site.requests_to("/own.js")[0].header("X-Allow"), "token-123");
  EXPECT_EQ(site.requests_to("/")[0].header("X-Allow"), "token-123");
  // The request to the other host must arrive, only without the header. Checking the count first
  // keeps the header check from passing on a request that was never made.
  ASSERT_EQ(other.requests_to("/x.js").size(), 1u);
  EXPECT_EQ(other.requests_to("/x.js")[0].header("X-Allow"), "");
}

TEST(BrowserChild, EvaluatesInChildFramesAndRequestsWithThePagesCookies) {
  FixtureServer server;
  server.answer("/", Answer::html("<title>Top</title><iframe name='inner' src='/inner'></iframe>"
                                  "<script>document.cookie='seen=yes; path=/'</script>"));
  server.answer("/inner", Answer::html("<title>Inner</title>"));
  server.answer("/file.txt",
                Answer::with_status(200, "plain").header("Content-Type", "text/plain"));
  Session s;
  s.go(server.url("/"));
  // The load event of the top page waits for its iframes, so after this the inner document and its
  // title are there to be read.
  s.child.call("wait_load", {{"page", s.page}, {"state", "load"}});
  EXPECT_EQ(s.child.call("evaluate", {{"page", s.page}, {"expression", "document.title"}}), "Top");
  EXPECT_EQ(s.child.call("evaluate",
                         {{"page", s.page}, {"frame", "inner"}, {"expression", "document.title"}}),
            "Inner");
  // The top document counts as a frame too, so one iframe gives two.
  EXPECT_EQ(s.child.call("frames", {{"page", s.page}}).size(), 2u);
  // Sent by the context and not by a script in the page. The cookie was set through
  // document.cookie, so its arrival shows that such requests share the page's cookies.
  Json f = s.child.call("request", {{"context", s.context}, {"url", server.url("/file.txt")}});
  EXPECT_EQ(f["status"], 200);
  EXPECT_EQ(zelto::browser::decode_base64(f["body"].get<std::string>()), "plain");
  EXPECT_NE(server.requests_to("/file.txt")[0].header("Cookie").find("seen=yes"),
            std::string::npos);
}

// The page's own voice reaches the engine as events; an init script runs
// before the page's scripts.
TEST(BrowserChild, ConsolePageErrorsNavigationAndInitScripts) {
  FixtureServer server;
  // The log call stands before the throw, because an uncaught error ends the script. If the init
  // script ran too late, the text would be "seen undefined".
  server.answer("/", Answer::html("<script>console.log('seen ' + window.__zelto);"
                                  "throw new Error('page broke');</script>"));
  std::vector<Json> events;
  ChildOptions o;
  o.on_event = [&](const Json& e) { events.push_back(e); };
  Session s(Json::object(), o);
  // Added to a context whose page is already open; it takes effect with the next navigation, so it
  // has to come before go().
  s.child.call("init_script", {{"context", s.context}, {"script", "window.__zelto = 7;"}});
  s.go(server.url("/"));
  s.child.call("evaluate", {{"page", s.page}, {"expression", "1"}});
  // Compares the kind before reading `key`, since events of different kinds carry different
  // fields. Matching a part of the text is enough, which leaves room for anything the browser adds
  // around it.
  auto find = [&](const char* kind, const char* key, const std::string& text) {
    for (const auto& e : events)
      if (e["event"] == kind && e[key].get<std::string>().find(text) != std::string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(find("console", "text", "seen 7"));
  EXPECT_TRUE(find("pageerror", "message", "page broke"));
  EXPECT_TRUE(find("navigated", "url", server.url("/")));
  EXPECT_TRUE(find("request", "url", server.url("/")));
}

// The file store keeps the site's answers of the chosen types until its
// cap is spent.
TEST(BrowserChild, TheFileStoreKeepsFilesUpToItsCap) {
  FixtureServer server;
  server.answer("/",
                Answer::html("<script src='/small.js'></script><script src='/big.js'></script>"));
  server.answer("/small.js",
                Answer::with_status(200, "var a;").header("Content-Type", "text/javascript"));
  // This script is 9 + 200 + 2 = 211 bytes, more than the whole cap of 100, while "var a;" takes
  // 6. The big file does not fit even into an unused store.
  server.answer("/big.js", Answer::with_status(200, "var b = '" + std::string(200, 'b') + "';")
                               .header("Content-Type", "text/javascript"));
  // The process id keeps parallel runs apart, and removing the folder first clears what an aborted
  // run left. The test does not create it again; that is left to the child.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("zelto-browser-store-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  Json rules = {{"site_hosts", {"127.0.0.1"}},
                {"store", {{"dir", dir.string()}, {"max_bytes", 100}, {"types", {"script"}}}}};
  Session s(rules);
  s.go(server.url("/"));
  s.child.call("wait_load", {{"page", s.page}, {"state", "load"}});
  std::vector<std::string> kept;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(f.path());
    kept.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Removed before the check, so that a failure leaves no files behind; the contents were already
  // read into `kept`.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(kept, std::vector<std::string>{"var a;"});
  // The page still got both scripts.
  EXPECT_EQ(s.child.call("evaluate", {{"page", s.page}, {"expression", "typeof b"}}), "string");
}

// What a person's hand does, and what the report takes from a page.
TEST(BrowserChild, ClicksKeysViewportContentAndPdf) {
  FixtureServer server;
  server.answer(
      "/", Answer::html("<title>Start</title><button id='go' onclick=\"document.title='Clicked'\">"
                        "Go</button><script>addEventListener('keydown', function(e){"
                        "document.body.dataset.key = e.key;});</script>"));
  Session s;
  s.go(server.url("/"));
  auto eval = [&](const char* js) {
    return s.child.call("evaluate", {{"page", s.page}, {"expression", js}});
  };
  // The click goes through the button's own handler, which changes the title, and the key press
  // through a listener on the window. Each effect is then read back from the page, so a call that
  // merely returned would not pass.
  s.child.call("click", {{"page", s.page}, {"selector", "#go"}});
  EXPECT_EQ(eval("document.title"), "Clicked");
  s.child.call("press", {{"page", s.page}, {"key", "Escape"}});
  EXPECT_EQ(eval("document.body.dataset.key"), "Escape");
  s.child.call("viewport", {{"page", s.page}, {"width", 411}, {"height", 731}});
  EXPECT_EQ(eval("innerWidth"), 411);
  // The served page wrote id='go' with single quotes. Finding double quotes shows that this is the
  // live document written out again and not the source as it was sent.
  EXPECT_NE(s.child.call("content", {{"page", s.page}}).get<std::string>().find("id=\"go\""),
            std::string::npos);
  std::string pdf =
      zelto::browser::decode_base64(s.child.call("pdf", {{"page", s.page}}).get<std::string>());
  EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
}

// On the caller's loop, a request of the loop's own finishes while the
// browser is still busy with a slow page.
TEST(BrowserChild, WaitingOnTheCallersLoopLetsItsRequestsGoOn) {
  FixtureServer server;
  Answer slow = Answer::html("<title>Slow</title>");
  // The slow answer takes 0.6 seconds, which leaves the quick one ample time to finish first if
  // the loop keeps turning during the wait.
  slow.delay = 0.6;
  server.answer("/slow", slow);
  server.answer("/quick", Answer::html("<p>quick</p>"));
  // Declared before the Session, because the child keeps a pointer to it and must not outlive it.
  zelto::http::AsyncClient loop;
  ChildOptions o;
  o.loop = &loop;
  Session s(Json::object(), o);
  std::chrono::steady_clock::time_point quick_done{}, page_done{};
  zelto::http::Request r;
  r.url = server.url("/quick");
  // The test never runs the loop itself. The callback can fire only because the wait inside go()
  // drives the loop; the request is therefore sent before the navigation begins.
  loop.send(r, [&](zelto::http::AsyncResult) { quick_done = std::chrono::steady_clock::now(); });
  Json page = s.go(server.url("/slow"));
  page_done = std::chrono::steady_clock::now();
  EXPECT_EQ(page["status"], 200);
  // A default time_point means that the callback never ran. Without this check the comparison
  // below would pass, since the default lies before any real time.
  ASSERT_NE(quick_done, std::chrono::steady_clock::time_point{})
      << "the loop's request never ended";
  EXPECT_LT(quick_done, page_done);
}

TEST(BrowserChild, BadRequestsAreSentencesAndLoseNothing) {
  Session s;
  // "PAGE" stands for the session's page id, which is known only at run time and is filled in by
  // the loop. The first three cases are refused as requests; the last is a valid request whose
  // script throws inside the page, hence the other kind.
  struct Case {
    const char* op;
    Json args;
    const char* kind;
  } cases[] = {
      {"no_such_op", Json::object(), "bad_request"},
      {"evaluate", {{"page", "p999"}, {"expression", "1"}}, "bad_request"},
      {"window", {{"page", "PAGE"}, {"state", "sideways"}}, "bad_request"},
      {"evaluate", {{"page", "PAGE"}, {"expression", "throw new Error('boom')"}}, "error"},
  };
  for (auto& c : cases) {
    if (c.args.contains("page") && c.args["page"] == "PAGE") c.args["page"] = s.page;
    try {
      s.child.call(c.op, c.args);
      ADD_FAILURE() << c.op << " succeeded";
    } catch (const BrowserError& e) {
      EXPECT_EQ(e.kind, c.kind) << c.op << ": " << e.what();
      EXPECT_FALSE(std::string(e.what()).empty());
    }
  }
  // The child still answers after every refusal.
  EXPECT_EQ(s.child.call("evaluate", {{"page", s.page}, {"expression", "6*7"}}), 42);
}

TEST(BrowserChild, AReplyLongerThanTheBoundEndsTheChild) {
  ChildOptions o;
  // The bound is 65,536 bytes, and the expression below gives a string of 1,048,576 characters, 16
  // times as much.
  o.max_line = 64 * 1024;
  Session s(Json::object(), o);
  try {
    s.child.call("evaluate", {{"page", s.page}, {"expression", "'x'.repeat(1 << 20)"}});
    FAIL() << "an answer past the bound was taken";
  } catch (const BrowserError& e) {
    EXPECT_EQ(e.kind, "gone");
  }
  // The pids come from the launch reply, as a child that is gone can no longer be asked. close()
  // must still work in this state and leave no browser process running.
  std::vector<int> pids = pids_of(s.launched);
  s.child.close();
  EXPECT_TRUE(all_gone(pids, 5));
}

TEST(BrowserChild, CloseLeavesNoBrowserProcess) {
  Session s;
  std::vector<int> pids = pids_of(s.launched);
  // Without pids the final check would pass at once and prove nothing.
  ASSERT_FALSE(pids.empty());
  // Read while the child still runs; its own process has to disappear along with the browser's.
  int child = s.child.pid();
  s.child.close();
  pids.push_back(child);
  EXPECT_TRUE(all_gone(pids, 5));
}

// An engine that vanishes without a word: the child closes the browser and ends.
TEST(BrowserChild, AVanishedEngineTakesTheBrowserWithIt) {
  // The pipe carries the pids out of the forked engine, which will be gone by the time they are
  // needed.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t engine = ::fork();
  if (engine == 0) {
    ::close(report[0]);
    // Nothing may escape this block: an exception would carry on into the test runner's copy in
    // the forked process. _exit then ends it without running destructors or exit handlers, so
    // neither the Child nor the runner gets to clean up.
    try {
      auto* child = new Child();  // never closed: the engine just dies
      Json got = child->launch({});
      std::string line = std::to_string(child->pid());
      // The line has the form "12 34 35" and a newline, the automation program first and the
      // browser's processes after it.
      for (const auto& p : got["pids"]) line += " " + std::to_string(p.get<int>());
      line += "\n";
      (void)!::write(report[1], line.data(), line.size());
    } catch (...) {
    }
    ::_exit(0);
  }
  ::close(report[1]);
  // The read loop ends when every copy of the pipe's write end is closed, which is why the parent
  // closes its own first. If the launch failed, nothing was written and the text stays empty.
  std::string text;
  char buf[512];
  ssize_t n;
  while ((n = ::read(report[0], buf, sizeof buf)) > 0) text.append(buf, n);
  ::close(report[0]);
  int st = 0;
  ::waitpid(engine, &st, 0);
  std::vector<int> pids;
  // For "12 34" and a newline the separators are at 2 and 5, which gives 12, then 34, and then
  // stops at the end. The closing newline matters: it gives the last number a separator to be
  // found.
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find_first_of(" \n", from);
    if (end > from) pids.push_back(std::stoi(text.substr(from, end - from)));
    from = end + 1;
  }
  // At least the automation program and one browser process, so that the check below covers both.
  ASSERT_GE(pids.size(), 2u) << text;
  EXPECT_TRUE(all_gone(pids, 10));
}

}  // namespace
