// The link-side checks compared by the pages each finding stands on: whole
// crawls of small loopback sites through the real engine host, where one
// page times out (stored `failed`) or answers 500, read through the flag
// comparison the window shows (issuediff) and the SEO gate. A hub that
// timed out leaves none of the pages it linked when last read reached only
// through a canonical, a redirect, nofollow or noindex links, unlinked as
// a hreflang target, or an orphan earning clicks; a hreflang target or
// canonical source not read takes out the findings on the pages that name
// it, while a new finding on pages both crawls read is new.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "compared_crawls.h"
#include "connected_sources.h"

namespace zelto::testing {
namespace {

using Json = nlohmann::json;

std::string page(const std::string& title, const std::string& head, const std::string& body,
                 const std::string& lang = "en") {
  return "<html lang='" + lang + "'><head><title>" + title + "</title>" + head +
         "</head><body><h1>" + title +
         "</h1><p>Bowls, plates and cups for every table, made by hand and shipped the next day "
         "from our shop.</p>" +
         body + "<a href='/'>home</a></body></html>";
}

std::string link(const std::string& path, const std::string& rel = "") {
  return "<a href='" + path + "'" + (rel.empty() ? "" : " rel='" + rel + "'") + ">" + path +
         "</a> ";
}

// ---------------------------------------------------------------------------
// A hub that timed out.

// The hub, and what reaches each page it links besides it.
constexpr const char* HUB = "/hub/";
struct Reached {
  const char* check;   // the check that would flag the page were the hub's links lost
  const char* target;  // the page the hub links
};
const Reached BY_HUB_ONLY[] = {
    {"IN-043", "/bowls/red"},     // /cups names it canonical
    {"IN-045B", "/bowls/green"},  // /old redirects to it
    {"IN-073B", "/bowls/blue"},   // the home page links it nofollow
    {"IN-044B", "/bowls/teal"},   // the noindex page /quiet links it
    {"HR-039", "/fr/c"},          // /en/c names it its French version
    {"OR-012", "/bowls/red"},     // it earns clicks in Search Console
    {"IN-107", "/blog/page/2"},   // a paginated URL
};

class HubTimedOut : public ComparedCrawls {
 protected:
  void SetUp() override {
    ComparedCrawls::SetUp();
    list_in_sitemap({"/", HUB, "/bowls/red", "/bowls/green", "/bowls/blue", "/bowls/teal", "/cups",
                     "/old", "/quiet", "/en/c", "/fr/c", "/blog/page/2"});
    site.answer(
        "/", testkit::Answer::html(page("The bowl shop", "",
                                        link(HUB) + link("/cups") + link("/old") + link("/quiet") +
                                            link("/en/c") + link("/bowls/blue", "nofollow"))));
    hub_late(false);
    for (const char* p :
         {"/bowls/red", "/bowls/green", "/bowls/blue", "/bowls/teal", "/blog/page/2"})
      site.answer(p, testkit::Answer::html(page(std::string("Bowls of ") + p, "", "")));
    site.answer("/cups",
                testkit::Answer::html(page(
                    "Cups", "<link rel='canonical' href='" + site.url("/bowls/red") + "'>", "")));
    site.answer("/old", testkit::Answer::redirect("/bowls/green", 301));
    site.answer("/quiet",
                testkit::Answer::html(page("Quiet", "<meta name='robots' content='noindex,follow'>",
                                           link("/bowls/teal"))));
    const std::string langs = "<link rel='alternate' hreflang='en' href='" + site.url("/en/c") +
                              "'><link rel='alternate' hreflang='fr' href='" + site.url("/fr/c") +
                              "'>";
    site.answer("/en/c", testkit::Answer::html(page("Bowls in English", langs, "")));
    site.answer("/fr/c", testkit::Answer::html(page("Bols en français", langs, "")));
    sources.gsc_more = Json{{"answers",
                             {{"page",
                               {{{"keys", {site.url("/bowls/red")}},
                                 {"clicks", 9},
                                 {"impressions", 90},
                                 {"position", 2.0}}}}}}};
    loopback_only(engine);
    sources.connect(engine, site);
  }

  void hub_late(bool late) {
    std::string links;
    for (const Reached& r : BY_HUB_ONLY) links += link(r.target);
    testkit::Answer a = testkit::Answer::html(page("All our bowls", "", links));
    if (late) a.delay = LATE;
    site.answer(HUB, a);
  }

  ConnectedSources sources;
};

TEST_F(HubTimedOut, ItLeavesNoPageItLinkedWhenLastReadFlaggedForItsLinks) {
  const std::string whole = crawl();
  ASSERT_EQ(state_of(whole, HUB), "fetched");
  for (const Reached& r : BY_HUB_ONLY)
    ASSERT_EQ(flagged_by(whole, r.check), std::set<std::string>{})
        << r.check << " " << basis_of(whole, r.check);
  ASSERT_TRUE(has(basis_of(whole, "OR-012"), "Search Console clicks")) << basis_of(whole, "OR-012");

  hub_late(true);
  const std::string timed_out = crawl();
  ASSERT_EQ(state_of(timed_out, HUB), "failed");
  // The hub's links as the whole crawl read them reach its pages.
  for (const Reached& r : BY_HUB_ONLY) {
    ASSERT_EQ(state_of(timed_out, r.target), "fetched") << r.target;
    EXPECT_EQ(flagged_by(timed_out, r.check), std::set<std::string>{})
        << r.check << " " << basis_of(timed_out, r.check);
  }
  const Json d = diff(timed_out, whole);
  ASSERT_EQ(d["known"], true) << d.dump();
  const auto [status, said] = gate(timed_out, whole);
  for (const Reached& r : BY_HUB_ONLY) {
    EXPECT_FALSE(check_ids(d["new"]).count(r.check)) << d.dump();
    EXPECT_FALSE(has(said, std::string("new    ") + r.check)) << said;
  }
}

// ---------------------------------------------------------------------------
// A page one crawl did not read, and a new finding on pages both read.

// How the page not read fails.
struct NotRead {
  const char* name;
  testkit::Answer (*answer)();
};
testkit::Answer late_answer() {
  testkit::Answer a = testkit::Answer::html("<html><body>late</body></html>");
  a.delay = LATE;
  return a;
}
testkit::Answer error_answer() {
  return testkit::Answer::html("<html><head><title>Server error</title></head><body>Sorry</body>",
                               500);
}
const NotRead NOT_READ[] = {{"TimedOut", late_answer}, {"Answered500", error_answer}};

// The checks that judge a hreflang set or a canonical by the page it
// names. /en/a and /en/b name a French and a German version, /gift-a and
// /gift-b name them canonical; once /fr/a and /de/b turn noindex, French
// and German, canonical elsewhere and without a return link, each check
// flags one page for each pair: on pages both crawls read (/en/a, /fr/a)
// and on pages touching /de/b, which the crawls on either side did not
// read.
struct Pair {
  const char* check;
  const char* read;     // the finding on pages both crawls read
  const char* touched;  // the finding that stands on /de/b
};
const Pair PAIRS[] = {
    {"HR-032", "/en/a", "/en/b"},            // the target names no return link
    {"HR-015", "/en/a", "/en/b"},            // the target is noindex
    {"HR-013", "/en/a", "/en/b"},            // the target canonicalizes elsewhere
    {"HR-036", "/fr/a", "/de/b"},            // a noindex URL named by hreflang
    {"HR-001", "/fr/a", "/de/b"},            // a canonicalized URL named by hreflang
    {"IN-043", "/fr/a-main", "/de/b-main"},  // a canonical target no link reaches
    {"IN-018", "/gift-a", "/gift-b"},        // the canonical target is noindex
    {"IN-022", "/gift-a", "/gift-b"},        // the canonical target is canonicalized
    {"IN-039", "/gift-a", "/gift-b"},        // the canonical target is in another language
    {"IN-105", "/gift-a", "/gift-b"},        // the rel=next target names no rel=prev back
    {"IN-027B", "/gift-a", "/gift-b"},       // the #fragment is no id of the target
};
constexpr const char* UNREAD = "/de/b";

// The site of pages in three languages, /de/b among them.
class Europe : public ComparedCrawls {
 protected:
  void SetUp() override {
    ComparedCrawls::SetUp();
    list_in_sitemap({"/", "/en/a", "/fr/a", "/en/b", UNREAD, "/cups", "/gift-a", "/gift-b"});
    site.answer("/", testkit::Answer::html(page("Bowls across Europe", "",
                                                link("/en/a") + link("/fr/a") + link("/en/b") +
                                                    link(UNREAD) + link("/cups") + link("/gift-a") +
                                                    link("/gift-b"))));
    for (const auto& [gift, version] :
         {std::pair{"/gift-a", "/fr/a"}, std::pair{"/gift-b", UNREAD}})
      site.answer(gift, testkit::Answer::html(
                            page(std::string("Gifts ") + gift,
                                 "<link rel='canonical' href='" + site.url(version) +
                                     "'><link rel='next' href='" + site.url(version) + "'>",
                                 link(std::string(version) + "#colours"))));
    // A canonical to a linked page, so that every crawl judges IN-043.
    site.answer("/cups", testkit::Answer::html(page(
                             "Cups", "<link rel='canonical' href='" + site.url("/") + "'>", "")));
    site.answer("/en/a", testkit::Answer::html(page("Red bowls", set_of("/en/a", "/fr/a"), "")));
    site.answer("/en/b", testkit::Answer::html(page("Blue bowls", set_of("/en/b", UNREAD), "")));
    faulty("/fr/a", false);
    faulty(UNREAD, false);
    site.answer("/fr/a-main", testkit::Answer::html(page("Bols rouges", "", "")));
    site.answer("/de/b-main", testkit::Answer::html(page("Blaue Schalen", "", "")));
  }

  // The hreflang set of an English page and its version under `other`.
  std::string set_of(const std::string& en, const std::string& other) {
    const std::string lang = other.substr(1, 2);
    return "<link rel='alternate' hreflang='en' href='" + site.url(en) +
           "'><link rel='alternate' hreflang='" + lang + "' href='" + site.url(other) + "'>";
  }

  // The version `path` of its English page: whole (in English, naming its
  // gift page rel=prev, with the id its gift page links to), or noindex,
  // in its own language, canonical to `path`-main and naming itself alone.
  void faulty(const std::string& path, bool fault) {
    const std::string en = path == UNREAD ? "/en/b" : "/en/a";
    const std::string gift = path == UNREAD ? "/gift-b" : "/gift-a";
    const std::string lang = path.substr(1, 2);
    const std::string head =
        fault ? "<meta name='robots' content='noindex'><link rel='canonical' href='" +
                    site.url(path + "-main") + "'><link rel='alternate' hreflang='" + lang +
                    "' href='" + site.url(path) + "'>"
              : set_of(en, path) + "<link rel='prev' href='" + site.url(gift) + "'>";
    const std::string body = fault ? "" : "<p id='colours'>Every colour we glaze.</p>";
    site.answer(path, testkit::Answer::html(page("Bols " + path, head, body, fault ? lang : "en")));
  }
};

class TargetNotRead : public Europe, public ::testing::WithParamInterface<NotRead> {
 protected:
  void not_read() { site.answer(UNREAD, GetParam().answer()); }
};

// A canonical target that answered 500 and then timed out: the flag on
// the page naming it is not fixed, as the newer crawl could not read the
// target's answer.
TEST_F(Europe, ACanonicalTargetThatTimedOutFixesNoFlagOfItsAnswer) {
  site.answer(UNREAD, error_answer());
  const std::string broken = crawl();
  ASSERT_EQ(flagged_by(broken, "IN-020"), std::set<std::string>{site.url("/gift-b")});
  site.answer(UNREAD, late_answer());
  const std::string late = crawl();
  ASSERT_EQ(state_of(late, UNREAD), "failed");
  const Json d = diff(late, broken);
  ASSERT_EQ(d["known"], true) << d.dump();
  EXPECT_FALSE(check_ids(d["fixed"]).count("IN-020")) << d.dump();
  EXPECT_EQ(d["counts"].value("IN-020", Json()), (Json{{"urls", 0}, {"was", 0}})) << d.dump();
  EXPECT_EQ(apart_of(d, "IN-020"), (std::pair<long long, std::string>{1, "unread"})) << d.dump();
  const auto [status, said] = gate(late, broken);
  EXPECT_FALSE(has(said, "fixed  IN-020")) << said;
}

TEST_P(TargetNotRead, ANewFindingOnPagesBothReadIsNewAndOneOnThePageNotReadIsNeither) {
  // A crawl read every page once: the links of the page not read are known.
  crawl();
  not_read();
  const std::string baseline = crawl();
  for (const Pair& p : PAIRS)
    ASSERT_EQ(flagged_by(baseline, p.check), std::set<std::string>{}) << p.check;

  faulty("/fr/a", true);
  faulty(UNREAD, true);
  const std::string now = crawl();
  for (const Pair& p : PAIRS)
    ASSERT_EQ(flagged_by(now, p.check),
              (std::set<std::string>{site.url(p.read), site.url(p.touched)}))
        << p.check << " " << basis_of(now, p.check);

  const Json d = diff(now, baseline);
  ASSERT_EQ(d["known"], true) << d.dump();
  const auto [status, said] = gate(now, baseline);
  EXPECT_EQ(status, 3) << said;
  for (const Pair& p : PAIRS) {
    EXPECT_TRUE(check_ids(d["new"]).count(p.check)) << p.check << " " << d.dump();
    EXPECT_EQ(d["counts"].value(p.check, Json()), (Json{{"urls", 1}, {"was", 0}}))
        << p.check << " " << d.dump();
    EXPECT_EQ(apart_of(d, p.check), (std::pair<long long, std::string>{1, "unread"}))
        << p.check << " " << d.dump();
    EXPECT_TRUE(has(said, std::string("new    ") + p.check)) << said;
  }

  // The page not read again: the finding it touches is not fixed.
  not_read();
  const std::string again = crawl();
  for (const Pair& p : PAIRS)
    ASSERT_EQ(flagged_by(again, p.check), std::set<std::string>{site.url(p.read)}) << p.check;
  const Json back = diff(again, now);
  ASSERT_EQ(back["known"], true) << back.dump();
  for (const Pair& p : PAIRS) {
    EXPECT_EQ(back["counts"].value(p.check, Json()), (Json{{"urls", 1}, {"was", 1}}))
        << p.check << " " << back.dump();
    EXPECT_EQ(apart_of(back, p.check), (std::pair<long long, std::string>{1, "unread"}))
        << p.check << " " << back.dump();
  }
}

// A flag that judges the answer of a page not read in both crawls (a
// hreflang target that gave no response, or answered 500) is counted in
// both: it stands on its own page.
TEST_P(TargetNotRead, AFlagOnTheAnswerOfAPageNotReadInBothCrawlsIsCountedInBoth) {
  not_read();
  const std::string first = crawl();
  const std::string second = crawl();
  ASSERT_EQ(flagged_by(second, "HR-037"), std::set<std::string>{site.url("/en/b")});
  const Json d = diff(second, first);
  ASSERT_EQ(d["known"], true) << d.dump();
  EXPECT_EQ(d["counts"].value("HR-037", Json()), (Json{{"urls", 1}, {"was", 1}})) << d.dump();
}

INSTANTIATE_TEST_SUITE_P(Ways, TargetNotRead, ::testing::ValuesIn(NOT_READ),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelto::testing
