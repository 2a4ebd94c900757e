// A crawl whose rendering gave a page up, between two crawls of a small
// loopback site through the engine host and the real `zelto`: the crawl
// ran to its end and says what Chrome gave up on, but it stands for the
// site nowhere. It is not `whole` in the run list (what MCP's list_crawls
// gives), its chat message and `zelto tickets` say what it gave up, the
// next crawl is compared with the crawl before it, and the gate
// of `zelto crawl --baseline SITE` reads that earlier crawl, saying which
// newer crawl it passed over and why. The whole crawl and the one that
// gave a page up are made once, through the gate's CI form, for every
// reader of them.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "core/json.h"
#include "demo_crawl.h"
#include "fixture_server.h"
#include "scratch_folder.h"

namespace zelto {
namespace {

namespace fs = std::filesystem;
using testkit::shell_quote;

const fs::path kEngine = ZELTO_ENGINE_DIR;

std::string page(const std::string& title, const std::string& body) {
  return "<!doctype html><html lang=\"en\"><head><title>" + title +
         "</title><link rel=icon href=\"data:,\"></head><body><main><h1>" + title + "</h1>" + body +
         "</main></body></html>";
}

// The loopback site, its chat stand-in and the engine's folders the crawls
// of the suite share.
struct Shop {
  Shop() {
    home = testkit::scratch_folder("zelto-partial", "gave-up");
    fs::create_directories(home / "runs");
    fs::create_directories(home / "data");
    server.answer("/robots.txt", testkit::Answer::with_status(404));
    server.answer("/", testkit::Answer::html(
                           page("Home", "<a href=\"/tea\">Tea</a> <a href=\"/slow\">Slow</a>")));
    server.answer("/tea", testkit::Answer::html(page("Tea", "<a href=\"/\">Home</a>")));
    // A script only the browser asks for (its address is put together as
    // the page runs): while it hangs, the page never loads in Chrome.
    server.answer("/slow",
                  testkit::Answer::html(page("Slow",
                                             "<a href=\"/\">Home</a><script>var s = "
                                             "document.createElement('script'); s.src = '/ha' + "
                                             "'ng.js'; document.head.appendChild(s);</script>")));
    script(0);
    // The crawl end message goes to a stand-in of Slack's incoming webhooks.
    chat.answer("POST", "/hook", testkit::Answer::with_status(200, "ok"));
    {
      std::ofstream secrets(home / "data" / "secrets.json");
      secrets << R"({"zelto-slack-webhook": ")" << chat.url("/hook") << R"("})";
    }
    fs::permissions(home / "data" / "secrets.json", fs::perms::owner_read | fs::perms::owner_write);
  }
  ~Shop() {
    std::error_code ec;
    fs::remove_all(home, ec);
  }

  // The browser's script answers after `delay` seconds.
  void script(int delay) {
    testkit::Answer js = testkit::Answer::with_status(200, "var loaded = 1;");
    js.header("Content-Type", "text/javascript");
    js.delay = delay;
    server.answer("/hang.js", js);
  }

  // The engine's environment, without the engine host's path at its end.
  std::string vars() const {
    const std::string with_host =
        "env ZELTO_LIGHTHOUSE=off " + testkit::engine_env(kEngine, server.port(), home);
    return with_host.substr(0, with_host.rfind(" '"));
  }
  std::string host() const {
    return vars() + " " + shell_quote((kEngine / "app" / "bridge").string());
  }

  // A crawl of the site through the engine host: its run folder's name.
  std::string crawl(const std::string& options) {
    testkit::DemoCrawl c = testkit::run_command(host() + " crawl " + shell_quote(server.url("/")) +
                                                " --rps 50 --max 0 " + options + " 2>&1");
    last_output = c.output;
    auto at = c.output.find("@RUN ");
    if (at == std::string::npos) {
      ADD_FAILURE() << "the crawl named no run folder:\n" << c.output;
      return "";
    }
    return c.output.substr(at + 5, c.output.find('\n', at) - at - 5);
  }

  // The crawl's entry in the run list.
  Json entry(const std::string& run) {
    const std::string out = testkit::run_command(host() + " sites 2>/dev/null").output;
    Json sites = Json::parse(out, nullptr, false);
    for (const Json& s : sites.is_array() ? sites : Json::array())
      for (const Json& c : s["crawls"])
        if (c.value("run", std::string()) == run) return c;
    ADD_FAILURE() << "the run list holds no crawl " << run << ":\n" << out;
    return Json::object();
  }

  std::string compared_with(const std::string& run) {
    std::ifstream in(home / "runs" / run / "changes.json");
    std::stringstream s;
    s << in.rdbuf();
    Json changes = Json::parse(s.str(), nullptr, false);
    return changes.is_object() ? changes.value("compared_with", std::string()) : "";
  }

  // The last crawl end message's body.
  std::string chat_said() {
    const auto posted = chat.requests_to("/hook");
    return posted.empty() ? "" : posted.back().body;
  }

  // The terminal command, run in the engine's home.
  std::string zelto() const {
    return "cd " + shell_quote(home.string()) + " && env -u COLUMNS " + vars() + " " +
           shell_quote((kEngine / ".." / "bin" / "zelto").string());
  }

  // The run folders' names but those of `known`.
  std::string run_other_than(const std::set<std::string>& known) const {
    std::string found;
    for (const auto& d : fs::directory_iterator(home / "runs")) {
      const std::string name = d.path().filename().string();
      if (d.is_directory() && !name.starts_with(".") && !known.contains(name)) found = name;
    }
    return found;
  }

  fs::path home;
  testkit::FixtureServer server, chat;
  std::string last_output;
};

// A whole rendered crawl, then the guide's CI form (`zelto crawl
// --baseline` with the rendering asked for) while the browser's script
// hangs: the crawl that gave a page up, and what the gate said of it. Both
// crawls are made once, and every reader below reads them.
class GaveUpRendering : public ::testing::Test {
 protected:
  void SetUp() override {
    shop = std::make_unique<Shop>();
    first = shop->crawl("--render all");
    if (first.empty()) return;
    shop->script(120);
    gated = testkit::run_command(shop->zelto() + " crawl " + shell_quote(shop->server.url("/")) +
                                 " --max 0 --baseline " + first + " -- --render=all 2>&1");
    gave_up = shop->run_other_than({first});
    gave_up_chat = shop->chat_said();
    shop->script(0);
  }

  void gate_refuses_it();
  void the_crawl_before_stays_the_base();

  std::unique_ptr<Shop> shop;
  std::string first, gave_up, gave_up_chat;
  testkit::DemoCrawl gated;
};

// The run list, the chat, `zelto tickets` and the report say what it gave
// up; the next crawl is compared with the crawl before it, and the gate of
// `zelto crawl --baseline SITE` reads that one, saying why.
void GaveUpRendering::the_crawl_before_stays_the_base() {
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(shop->entry(first)["whole"], true) << shop->entry(first).dump();
  ASSERT_FALSE(gave_up.empty()) << gated.output;
  const Json e = shop->entry(gave_up);
  ASSERT_EQ(e["render"].value("gave_up", 0), 1) << e.dump() << gated.output;
  EXPECT_EQ(e["state"], "done") << "it ran to its end";
  EXPECT_EQ(e["whole"], false) << e.dump();
  EXPECT_EQ(e["partial"], "") << "what it gave up is said apart from a partial crawl";
  EXPECT_EQ(shop->compared_with(gave_up), first);

  // The chat message and `zelto tickets` say what it gave up, and tell it
  // as no plain whole crawl.
  const std::string words =
      "This crawl gave up rendering 1 of the 3 pages it tried: Chrome did not render it, and the "
      "checks judged it on the raw HTML";
  const Json message = Json::parse(gave_up_chat, nullptr, false);
  const std::string text = message.is_object() ? message.value("text", std::string()) : "";
  EXPECT_EQ(text.rfind("127.0.0.1:" + std::to_string(shop->server.port()) +
                           ": crawl finished with a step that gave up: ",
                       0),
            0u)
      << text;
  EXPECT_NE(gave_up_chat.find(words + "."), std::string::npos) << gave_up_chat;
  const std::string zelto_cmd = "env -u COLUMNS " + shop->vars().substr(4) + " " +
                                shell_quote((kEngine / ".." / "bin" / "zelto").string());
  const std::string tickets =
      testkit::run_command(zelto_cmd + " tickets " + gave_up + " 2>&1").output;
  EXPECT_NE(tickets.find(words + "; its tickets cover what the checks judged."), std::string::npos)
      << tickets;

  // The report's cover says it too, where a whole crawl's says nothing.
  const fs::path out = shop->home / "report";
  fs::create_directories(out);
  testkit::DemoCrawl made = testkit::run_command(
      shop->host() + " -m zelto_report " + shell_quote((shop->home / "runs" / gave_up).string()) +
      " --html --out " + shell_quote(out.string()) + " 2>&1");
  ASSERT_EQ(made.status, 0) << made.output;
  const Json line = Json::parse(made.output.substr(made.output.rfind('{')), nullptr, false);
  std::ifstream doc(line.is_object() ? line.value("path", std::string()) : std::string());
  std::stringstream html;
  html << doc.rdbuf();
  EXPECT_NE(html.str().find("<b>Not a whole crawl.</b> Chrome gave up rendering 1 of the 3 pages "
                            "it tried: the checks judged those pages on their raw HTML"),
            std::string::npos)
      << html.str().substr(0, 3000);

  // The next crawl, through the terminal command with the site as its
  // baseline: the gate reads the first crawl, and says why not the newer one.
  const std::string zelto = shop->zelto();
  const std::set<std::string> before = {first, gave_up};
  testkit::DemoCrawl gated_next =
      testkit::run_command(zelto + " crawl " + shell_quote(shop->server.url("/")) +
                           " --max 0 --baseline " + shell_quote(shop->server.url("/")) + " 2>&1");
  const std::string said = "; the newer crawl " + gave_up +
                           " gave up rendering 1 of the 3 pages it tried: Chrome did not render "
                           "it, and the checks judged it on the raw HTML)";
  EXPECT_NE(gated_next.output.find(", " + first + said), std::string::npos) << gated_next.output;
  const std::string next = shop->run_other_than(before);
  ASSERT_FALSE(next.empty()) << gated_next.output;
  EXPECT_EQ(shop->compared_with(next), first) << "the next crawl's comparison base";

  // Named as the baseline, the gate refuses it and says why.
  testkit::DemoCrawl named =
      testkit::run_command(zelto + " check " + next + " --baseline " + gave_up + " 2>&1");
  EXPECT_NE(named.status, 0) << named.output;
  EXPECT_NE(named.output.find("the baseline " + gave_up + " gave up rendering 1 of the 3 pages"),
            std::string::npos)
      << named.output;
  EXPECT_NE(named.output.find("so the SEO gate cannot compare with it: a flag rendering clears "
                              "or raises on those pages would count as new or fixed"),
            std::string::npos)
      << named.output;
}

// The gate refuses the crawl whose rendering gave a page up as it refuses
// it as a baseline, naming the page: the guide's CI form (`zelto crawl
// --baseline` with the rendering asked for) and `zelto check` alike.
void GaveUpRendering::gate_refuses_it() {
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(shop->entry(first)["whole"], true) << shop->entry(first).dump();
  const std::string said =
      " gave up rendering 1 of the 3 pages it tried: Chrome did not render "
      "it, and the checks judged it on the raw HTML (" +
      shop->server.url("/slow") +
      "), so the SEO gate cannot pass it: a fault only the browser shows "
      "on those pages would be missed.";
  EXPECT_EQ(gated.status, 1) << gated.output;
  EXPECT_EQ(gated.output.find(": passed"), std::string::npos) << gated.output;
  ASSERT_FALSE(gave_up.empty()) << gated.output;
  ASSERT_EQ(shop->entry(gave_up)["render"].value("gave_up", 0), 1) << shop->entry(gave_up).dump();
  EXPECT_NE(gated.output.find("zelto: the crawl " + gave_up + said), std::string::npos)
      << gated.output;

  testkit::DemoCrawl checked =
      testkit::run_command(shop->zelto() + " check " + gave_up + " --baseline " + first + " 2>&1");
  EXPECT_EQ(checked.status, 1) << checked.output;
  EXPECT_NE(checked.output.find("zelto: the crawl " + gave_up + said), std::string::npos)
      << checked.output;
  EXPECT_EQ(checked.output.find("SEO gate: "), std::string::npos) << checked.output;

  // `zelto sites` gives it no completeness figure: its row says what it
  // gave up.
  const std::string sites =
      testkit::run_command("env COLUMNS=400 " + shop->vars() + " " +
                           shell_quote((kEngine / ".." / "bin" / "zelto").string()) + " sites 2>&1")
          .output;
  const std::size_t row = sites.find(gave_up + " ");
  ASSERT_NE(row, std::string::npos) << sites;
  const std::string line = sites.substr(row, sites.find('\n', row) - row);
  EXPECT_EQ(line.find("completeness"), std::string::npos) << line;
  EXPECT_NE(line.find("gave up rendering 1 of the 3 pages it tried"), std::string::npos) << line;
}

TEST_F(GaveUpRendering, EveryReaderAndTheGateSayWhatItGaveUp) {
  ASSERT_FALSE(first.empty());
  {
    SCOPED_TRACE("the gate never passes the crawl and names the page");
    gate_refuses_it();
  }
  {
    SCOPED_TRACE("the crawl before it stays the base and the gate says so");
    the_crawl_before_stays_the_base();
  }
}

}  // namespace
}  // namespace zelto
