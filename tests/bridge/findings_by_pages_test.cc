// Each finding compared by the pages it stands on: whole crawls of a small
// loopback shop through the real engine host, where one page times out
// (stored `failed`) or answers 500 where it answered 200, read through the
// flag comparison the window shows (issuediff) and the SEO gate of the
// terminal command. A hub that timed out makes no orphans of the pages it
// linked when a crawl last read it; a baseline with a leaf timed out still
// shows a new duplicate pair on pages both crawls read; a page answering
// 500 resolves nothing; an unchanged site grows nothing; a crawl an older
// version stored, without the record of what its checks read, has its
// failed fetch read as a page no check read. The checks whose
// findings stand on a group of pages (duplicates, shared titles and H1s)
// compare each group by its pages: one a page not read touches is neither
// new nor fixed, the others are.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include <nlohmann/json.hpp>

#include "address_basis.h"
#include "client_doors.h"
#include "compared_crawls.h"

namespace zelto::testing {
namespace {

using Json = nlohmann::json;

// The hub, the products only it links to, and the leaves the home page links.
constexpr const char* HUB = "/bowls/";
const char* const PRODUCTS[] = {"/bowls/red", "/bowls/blue", "/bowls/green"};
// Named, not numbered: a path such as /p2 reads as page 2 of a series.
const char* const LEAVES[] = {"/mugs", "/plates", "/cups", "/jugs", "/trays"};
// The leaf without a title.
constexpr const char* UNTITLED = "/jugs";
// The orphan checks, which judge a page by the links of every other page.
const char* const ORPHAN_CHECKS[] = {"LI-021", "XM-007", "TE-007"};

std::string leaf(const std::string& path, const std::string& title, const std::string& about) {
  const std::string head =
      title.empty()
          ? ""
          : "<title>" + title + "</title><meta name='description' content='" + about + "'>";
  return "<html><head>" + head + "</head><body><h1>Bowls and plates " + path +
         "</h1><p>Bowls, plates and cups for every table, made by hand and shipped the next "
         "day from our shop.</p><a href='/'>home</a></body></html>";
}

std::string own_title(const std::string& path) {
  return "Hand made bowls for the page " + path;
}
std::string own_about(const std::string& path) {
  return "Bowls of every size on the page " + path + ", shipped the next day.";
}

class FindingsByPages : public ComparedCrawls {
 protected:
  void SetUp() override {
    ComparedCrawls::SetUp();
    std::string home_links = std::string("<a href='") + HUB + "'>bowls</a> ";
    for (const char* p : LEAVES) home_links += std::string("<a href='") + p + "'>" + p + "</a> ";
    std::vector<std::string> listed = {"/", HUB};
    listed.insert(listed.end(), std::begin(PRODUCTS), std::end(PRODUCTS));
    listed.insert(listed.end(), std::begin(LEAVES), std::end(LEAVES));
    list_in_sitemap(listed);
    site.answer("/", testkit::Answer::html("<html><head><title>The bowl shop</title></head><body>"
                                           "<h1>The bowl shop</h1>" +
                                           home_links + "</body></html>"));
    hub_late(false);
    for (const char* p : PRODUCTS)
      site.answer(p, testkit::Answer::html(leaf(p, own_title(p), own_about(p))));
    for (const char* p : LEAVES)
      leaf_as(p, p == std::string(UNTITLED) ? "" : own_title(p), own_about(p));
  }

  void hub_late(bool late) {
    std::string links;
    for (const char* p : PRODUCTS) links += std::string("<a href='") + p + "'>" + p + "</a> ";
    testkit::Answer a = testkit::Answer::html(
        "<html><head><title>All our bowls</title><meta name='description' content='Every bowl "
        "we make.'></head><body><h1>All our bowls</h1>" +
        links + "<a href='/'>home</a></body></html>");
    if (late) a.delay = LATE;
    site.answer(HUB, a);
  }

  void leaf_as(const std::string& path, const std::string& title, const std::string& about,
               double delay = 0) {
    testkit::Answer a = testkit::Answer::html(leaf(path, title, about));
    a.delay = delay;
    site.answer(path, a);
  }

  std::string flags_on(const std::string& run, const std::string& path) {
    std::string out;
    for (const sql::Row& r : db_of(run).query(
             "SELECT check_id, evidence FROM findings WHERE url = ?", {site.url(path)}))
      out += r[0].as_text() + " " + r[1].as_text() + "\n";
    return out;
  }
};

TEST_F(FindingsByPages, AHubThatTimedOutMakesNoOrphansOfThePagesItLinkedWhenLastRead) {
  const std::string whole = crawl();
  ASSERT_EQ(state_of(whole, HUB), "fetched");
  for (const char* id : ORPHAN_CHECKS)
    EXPECT_EQ(flagged_by(whole, id), std::set<std::string>{}) << id;

  hub_late(true);
  const std::string timed_out = crawl();
  ASSERT_EQ(state_of(timed_out, HUB), "failed");
  for (const char* p : PRODUCTS) ASSERT_EQ(state_of(timed_out, p), "fetched") << p;
  // The hub's links as the whole crawl read them reach its products.
  for (const char* id : ORPHAN_CHECKS)
    EXPECT_EQ(flagged_by(timed_out, id), std::set<std::string>{})
        << id << " " << basis_of(timed_out, id);
  const Json d = diff(timed_out, whole);
  ASSERT_EQ(d["known"], true) << d.dump();
  for (const char* id : ORPHAN_CHECKS) EXPECT_FALSE(check_ids(d["new"]).count(id)) << d.dump();
  const auto [status, said] = gate(timed_out, whole);
  for (const char* id : ORPHAN_CHECKS) EXPECT_FALSE(has(said, std::string("new    ") + id)) << said;
  // MCP's diagnosis names the page the crawl could not read.
  const Json diagnosis = mcp_tool(engine, "diagnose_crawl", {{"crawl_id", timed_out}});
  EXPECT_EQ(diagnosis.value("verdict", ""), "problems") << diagnosis.dump();
  bool named = false;
  for (const Json& p : diagnosis.value("problems", Json::array()))
    named = named || (p.value("kind", "") == "pages_not_read" &&
                      p.value("what", "") ==
                          "1 HTML page could not be read (its fetch failed or "
                          "timed out): " +
                              site.url(HUB));
  EXPECT_TRUE(named) << diagnosis.dump();
}

TEST_F(FindingsByPages, AHubNoCrawlEverReadLeavesTheOrphanChecksUnjudgedSayingWhichPage) {
  hub_late(true);
  const std::string first = crawl();
  ASSERT_EQ(state_of(first, HUB), "failed");
  for (const char* id : ORPHAN_CHECKS) {
    EXPECT_EQ(flagged_by(first, id), std::set<std::string>{}) << id;
    EXPECT_TRUE(has(basis_of(first, id), site.url(HUB))) << id << ": " << basis_of(first, id);
  }
}

TEST_F(FindingsByPages, ABaselineWithALeafTimedOutStillShowsANewDuplicatePairItRead) {
  leaf_as("/trays", own_title("/trays"), own_about("/trays"), LATE);
  const std::string baseline = crawl();
  ASSERT_EQ(state_of(baseline, "/trays"), "failed");
  ASSERT_EQ(flagged_by(baseline, "DU-007"), std::set<std::string>{});

  // Two pages both crawls read now share their title and description.
  leaf_as("/trays", own_title("/trays"), own_about("/trays"));
  leaf_as("/plates", own_title("/mugs"), own_about("/mugs"));
  const std::string now = crawl();
  ASSERT_EQ(flagged_by(now, "DU-007"),
            (std::set<std::string>{site.url("/mugs"), site.url("/plates")}))
      << flags_on(now, "/plates");

  const Json d = diff(now, baseline);
  ASSERT_EQ(d["known"], true) << d.dump();
  EXPECT_TRUE(check_ids(d["new"]).count("DU-007")) << d.dump();
  const auto [status, said] = gate(now, baseline);
  EXPECT_EQ(status, 3) << said;
  EXPECT_TRUE(has(said, "new    DU-007")) << said;
}

TEST_F(FindingsByPages,
       APageAnswering500WhereItAnswered200ResolvesNothingAndComesBackAsNothingNew) {
  const std::string first = crawl();
  ASSERT_TRUE(flagged_by(first, "ON-036").count(site.url(UNTITLED)));

  site.answer(UNTITLED, testkit::Answer::html("<html><head><title>Server error</title></head>"
                                              "<body>Sorry</body></html>",
                                              500));
  const std::string broken = crawl();
  const Json fixed = diff(broken, first);
  ASSERT_EQ(fixed["known"], true) << fixed.dump();
  EXPECT_FALSE(check_ids(fixed["fixed"]).count("ON-036")) << fixed.dump();
  const auto [broken_status, broken_said] = gate(broken, first);
  EXPECT_FALSE(has(broken_said, "fixed  ON-036")) << broken_said;

  leaf_as(UNTITLED, "", own_about(UNTITLED));
  const std::string again = crawl();
  const Json fresh = diff(again, broken);
  ASSERT_EQ(fresh["known"], true) << fresh.dump();
  EXPECT_FALSE(check_ids(fresh["new"]).count("ON-036")) << fresh.dump();
  const auto [again_status, again_said] = gate(again, broken);
  EXPECT_FALSE(has(again_said, "new    ON-036")) << again_said;
}

TEST_F(FindingsByPages, AnUnchangedSiteGrowsNothingAgainstABaselineWithATimeOut) {
  leaf_as("/trays", own_title("/trays"), own_about("/trays"), LATE);
  const std::string baseline = crawl();
  ASSERT_EQ(state_of(baseline, "/trays"), "failed");
  leaf_as("/trays", own_title("/trays"), own_about("/trays"));
  const std::string now = crawl();
  const auto [status, said] = gate(now, baseline, {"--max-growth", "5"});
  EXPECT_EQ(status, 0) << said;
  EXPECT_FALSE(has(said, "grew ")) << said;
  EXPECT_TRUE(has(said, "passed")) << said;
}

// The tables an older version's audit did not keep: a store it wrote
// holds neither.
const char* const KEPT_SINCE[] = {"checks_unread", "findings_basis"};

TEST_F(FindingsByPages, ACrawlStoredBeforeTheUnreadRecordComparesItsFailedFetchAsNotRead) {
  leaf_as(UNTITLED, "", own_about(UNTITLED), LATE);
  const std::string older = crawl();
  ASSERT_EQ(state_of(older, UNTITLED), "failed");
  {
    sql::Db db(engine.runs() / older / "crawl.sqlite", {.create = false});
    for (const char* table : KEPT_SINCE) {
      ASSERT_TRUE(db.has_table(table)) << table;
      db.execute(std::string("DROP TABLE ") + table);
    }
  }
  leaf_as(UNTITLED, "", own_about(UNTITLED));
  const std::string whole = crawl();
  ASSERT_EQ(flagged_by(whole, "ON-036"), std::set<std::string>{site.url(UNTITLED)});

  // The page the older crawl could not fetch is no new Missing Title...
  const Json fresh = diff(whole, older);
  ASSERT_EQ(fresh["known"], true) << fresh.dump();
  EXPECT_FALSE(check_ids(fresh["new"]).count("ON-036")) << fresh.dump();
  EXPECT_EQ(apart_of(fresh, "ON-036"), std::pair(1LL, std::string("unread"))) << fresh.dump();
  const auto [status, said] = gate(whole, older);
  EXPECT_EQ(status, 0) << said;
  EXPECT_TRUE(has(said, "passed, setting apart ")) << said;
  EXPECT_TRUE(has(said, "apart  ON-036   1 flag: they stand on a page one crawl did not read"))
      << said;
  EXPECT_FALSE(has(said, "new    ON-036")) << said;

  // ...nor, the other way, a Missing Title fixed.
  const Json fixed = diff(older, whole);
  ASSERT_EQ(fixed["known"], true) << fixed.dump();
  EXPECT_FALSE(check_ids(fixed["fixed"]).count("ON-036")) << fixed.dump();
  EXPECT_EQ(apart_of(fixed, "ON-036"), std::pair(1LL, std::string("unread"))) << fixed.dump();
  const auto [back_status, back_said] = gate(older, whole);
  EXPECT_FALSE(has(back_said, "fixed  ON-036")) << back_said;
  EXPECT_TRUE(has(back_said, "apart  ON-036   1 flag: they stand on a page one crawl did not read"))
      << back_said;
}

// The checks whose findings stand on a group of pages, each planted twice:
// on a group with a page that times out in the first and last crawls
// (`touched`), and on a group of pages every crawl reads that only the
// middle crawl makes (`fresh`).
struct Grouped {
  const char* id;
  std::set<std::string> touched, fresh;
  bool resolves;  // the last crawl no longer flags the fresh group
  // The gate names it new: it takes a check's flags as new only beyond
  // the pages its baseline could not judge, and DU-009 cannot judge the
  // site's many short pages, nor TE-012B in the first crawl /story.
  bool gated = true;
  // The touched page stays flagged when the last crawl cannot read it
  // (LI-018 ranks a page by the links into it, a page not read walked with
  // the links a crawl last read on it).
  bool kept = false;
};
const Grouped GROUPED[] = {
    {"DU-001", {"/trays", "/trays/"}, {"/cups", "/cups/"}, true},
    {"DU-002", {"/trays", "/trays/"}, {"/cups", "/cups/"}, true},
    {"DU-003", {"/trays", "/trays/"}, {"/cups", "/cups/"}, true},
    {"TE-018B", {"/trays", "/trays/"}, {"/cups", "/cups/"}, true},
    {"DU-009", {"/vases", "/urns"}, {"/napkins", "/cloths"}, true, false},
    {"DU-012", {"/list?a=1&b=2", "/list?b=2&a=1"}, {"/shop?x=1&y=2", "/shop?y=2&x=1"}, false},
    // Priority pages outside the most linked tenth (every page but the
    // home page has one inlink, so the tenth is the home page and the
    // first nine by address), which the decisions name from the second
    // crawl on: /urns, and /trays, which the first crawl did not read.
    {"LI-018", {"/trays"}, {"/urns"}, false, true, true},
    // AMP pages whose canonical page names no AMP version: /trays never
    // does, /cups only in the second crawl.
    {"AM-010", {"/trays/amp"}, {"/cups/amp"}, true},
    // Articles no main text links to: /essay in the second crawl. The one
    // page linking /story from its main text times out in the first and
    // last crawls, which judge /story by the links it had when last read.
    {"TE-012B", {}, {"/essay"}, true, false},
};
// The articles the home page links from its main text (/essay but in the
// second crawl), and /story, which it links from its navigation alone.
const char* const ARTICLES[] = {"/essay", "/guides", "/letters", "/recipes"};
// The pages with an AMP version (/X/amp), which the home page names too;
// each names its own but /trays, and /cups in the second crawl.
const char* const AMP_PAGES[] = {"/trays", "/cups", "/mugs", "/plates", "/jugs"};
// The priority pages of the first crawl (/cups among the most linked),
// and of the later ones.
const char* const PRIORITY_FIRST[] = {"/cups"};
const char* const PRIORITY_LATER[] = {"/trays", "/cups", "/urns"};
// The pages that time out in the first and last crawls.
const char* const LATE_PAGES[] = {"/trays", "/vases", "/list?a=1&b=2"};
// The other pages the home page links besides its leaves (the /shop pair
// from the second crawl on).
const char* const OWN_PAGES[] = {"/trays/",       "/cups/",        "/rugs",
                                 "/urns",         "/napkins",      "/cloths",
                                 "/list?b=2&a=1", "/shop?x=1&y=2", "/shop?y=2&x=1"};

const std::pair<const char*, const char*> OWN_BODIES[] = {
    {"/list?b=2&a=1", "Tins"}, {"/shop?x=1&y=2", "Jars"}, {"/shop?y=2&x=1", "Lids"}};

// A page of one body wherever it is served: its H2 and title shared by
// each page that serves it.
std::string twin(const std::string& what, const std::string& more = "") {
  return "<html><head><title>" + what + " for every table</title></head><body><h1>" + what +
         "</h1><h2>How to care for " + what + "</h2><p>" + what +
         " made by hand and shipped the next day.</p>" + more +
         "<a href='/'>home</a></body></html>";
}

// An article of its own text.
std::string article(const std::string& what) {
  return "<html><head><title>A story of " + what +
         "</title></head><body><article><h1>A story "
         "of " +
         what + "</h1><p>How we came to make " + what + " by hand.</p></article></body></html>";
}

// A text of sixty words about `what`, its last word `last`: two of them
// share all but one of their five-word shingles.
std::string long_text(const std::string& what, const std::string& last) {
  std::string text;
  for (int i = 0; i < 59; ++i) text += what + std::to_string(i) + " ";
  return "<html><head><title>All about " + what + " " + last + "</title></head><body><h1>" + what +
         " " + last + "</h1><main><p>" + text + last +
         "</p></main><a href='/'>home</a></body></html>";
}

// The page html naming its AMP version in its head.
std::string with_amp(std::string html, const std::string& amp) {
  return html.insert(html.find("<head>") + 6, "<link rel='amphtml' href='" + amp + "'>");
}

std::string amp_page(const std::string& canonical) {
  return "<html amp><head><title>The AMP page of " + canonical +
         "</title><link rel='canonical' "
         "href='" +
         canonical + "'></head><body><h1>The AMP page of " + canonical +
         "</h1><a href='/'>home</a></body></html>";
}

class GroupedFindings : public FindingsByPages {
 protected:
  void SetUp() override {
    FindingsByPages::SetUp();
    leaf_as(UNTITLED, own_title(UNTITLED), own_about(UNTITLED));
    for (const char* p : OWN_PAGES) leaf_as(p, own_title(p), own_about(p));
    // Pages whose addresses differ only as DU-002 and DU-012 read them
    // hold bodies of their own (the leaves' bodies differ only by the
    // page's address, which DU-002 leaves out).
    for (const auto& [p, what] : OWN_BODIES) site.answer(p, testkit::Answer::html(twin(what)));
    site.answer("/urns", testkit::Answer::html(long_text("vase", "urn")));
    site.answer("/rugs", testkit::Answer::html(long_text("rug", "rug")));
    site.answer("/story", testkit::Answer::html(article("story")));
    for (const char* p : ARTICLES) site.answer(p, testkit::Answer::html(article(p + 1)));
    for (const char* p : AMP_PAGES) {
      site.answer(std::string(p) + "/amp", testkit::Answer::html(amp_page(site.url(p))));
      if (p != std::string("/trays") && p != std::string("/cups"))
        site.answer(p, testkit::Answer::html(with_amp(leaf(p, own_title(p), own_about(p)),
                                                      site.url(std::string(p) + "/amp"))));
    }
    stage(0);
  }

  // The site of crawl 0 (whole: a crawl of the site read every page
  // before), 1, 2 or 3.
  void stage(int crawl) {
    const bool late = crawl == 1 || crawl == 3, fresh = crawl == 2;
    std::string links;
    for (const char* p : LEAVES) links += std::string("<a href='") + p + "'>" + p + "</a> ";
    for (const char* p : LATE_PAGES) links += std::string("<a href='") + p + "'>" + p + "</a> ";
    for (const char* p : OWN_PAGES) {
      if (crawl < 2 && std::string(p).starts_with("/shop")) continue;
      links += std::string("<a href='") + p + "'>" + p + "</a> ";
    }
    std::string nav = "<nav><a href='/story'>our story</a> <a href='/essay'>essay</a></nav>";
    for (const char* p : ARTICLES) {
      if (!fresh || p != std::string("/essay"))
        links += std::string("<a href='") + p + "'>" + p + "</a> ";
    }
    std::string amps;
    for (const char* p : AMP_PAGES) {
      const std::string amp = site.url(std::string(p) + "/amp");
      amps += "<link rel='amphtml' href='" + amp + "'>";
      links += "<a href='" + amp + "'>" + amp + "</a> ";
    }
    site.answer("/", testkit::Answer::html("<html><head><title>The bowl shop</title>" + amps +
                                           "</head><body>" + nav +
                                           "<h1>The bowl shop</h1><a href='/bowls/'>bowls</a> " +
                                           links + "</body></html>"));
    for (const char* p : {"/trays", "/trays/"}) {
      testkit::Answer a = testkit::Answer::html(twin("Trays"));
      if (p == std::string("/trays") && late) a.delay = LATE;
      site.answer(p, a);
    }
    testkit::Answer vases = testkit::Answer::html(long_text("vase", "vase"));
    if (late) vases.delay = LATE;
    site.answer("/vases", vases);
    testkit::Answer list = testkit::Answer::html(twin("Bins", "<a href='/story'>our story</a>"));
    if (late) list.delay = LATE;
    site.answer("/list?a=1&b=2", list);
    if (fresh) {
      for (const char* p : {"/cups", "/cups/"}) site.answer(p, testkit::Answer::html(twin("Cups")));
      site.answer("/napkins", testkit::Answer::html(long_text("napkin", "napkin")));
      site.answer("/cloths", testkit::Answer::html(long_text("napkin", "cloth")));
    } else {
      site.answer("/cups/", testkit::Answer::html(twin("Saucers")));
      site.answer("/cups", testkit::Answer::html(
                               with_amp(leaf("/cups", own_title("/cups"), own_about("/cups")),
                                        site.url("/cups/amp"))));
      site.answer("/napkins", testkit::Answer::html(long_text("napkin", "napkin")));
      site.answer("/cloths", testkit::Answer::html(long_text("cloth", "cloth")));
    }
  }

  // A crawl of the site's stage, its checks run again with the priority
  // pages of its decisions.
  std::string crawl_with(std::span<const char* const> priority) {
    const std::string run = crawl();
    Json pages = Json::array();
    for (const char* p : priority) pages.push_back(site.url(p));
    Answer put = engine.run({"decisions", "put", run},
                            Json{{"decisions", {{"priority_pages", pages}}}}.dump());
    EXPECT_EQ(put.status, 0) << put.err;
    Answer again = engine.run({"recheck", run});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    return run;
  }

  std::set<std::string> urls(const std::set<std::string>& paths) {
    std::set<std::string> out;
    for (const std::string& p : paths) out.insert(site.url(p));
    return out;
  }

  // The entry of `id` in the comparison's new or fixed checks, null when
  // none.
  static Json entry(const Json& list, const std::string& id) {
    for (const Json& e : list)
      if (e[0] == id) return e;
    return nullptr;
  }
};

TEST_F(GroupedFindings, AGroupWithAPageNotReadIsNeitherNewNorFixedAndTheOthersAre) {
  crawl();
  stage(1);
  const std::string first = crawl_with(PRIORITY_FIRST);
  for (const char* p : LATE_PAGES) ASSERT_EQ(state_of(first, p), "failed") << p;
  for (const Grouped& g : GROUPED)
    EXPECT_EQ(flagged_by(first, g.id), std::set<std::string>{}) << g.id;

  stage(2);
  const std::string second = crawl_with(PRIORITY_LATER);
  for (const char* p : LATE_PAGES) ASSERT_EQ(state_of(second, p), "fetched") << p;
  const Json grew = diff(second, first);

  ASSERT_EQ(grew["known"], true) << grew.dump();
  // Every level counted: DU-001 and DU-009 are reviews.
  const auto [grew_status, grew_said] = gate(second, first, {"--fail-on", "any"});
  EXPECT_EQ(grew_status, 3) << grew_said;
  for (const Grouped& g : GROUPED) {
    std::set<std::string> all = urls(g.touched);
    all.merge(urls(g.fresh));
    EXPECT_EQ(flagged_by(second, g.id), all) << g.id;
    // New on the pages the first crawl read, the group of the page it
    // could not read set apart, and the check compared, not set apart whole.
    EXPECT_EQ(entry(grew["new"], g.id)[2], g.fresh.size()) << g.id << " " << grew.dump();
    EXPECT_EQ(apart_of(grew, g.id),
              g.touched.empty()
                  ? std::pair(0LL, std::string())
                  : std::pair(static_cast<long long>(g.touched.size()), std::string("unread")))
        << g.id << " " << grew.dump();
    EXPECT_EQ(grew["counts"].value(g.id, Json::object()).value("urls", -1), g.fresh.size())
        << g.id << " " << grew.dump();
    if (g.gated) {
      EXPECT_TRUE(has(grew_said, std::string("new    ") + g.id)) << grew_said;
    }
  }

  stage(3);
  const std::string third = crawl_with(PRIORITY_LATER);
  const Json fixed = diff(third, second);
  ASSERT_EQ(fixed["known"], true) << fixed.dump();
  const auto [fixed_status, fixed_said] = gate(third, second, {"--fail-on", "any"});

  for (const Grouped& g : GROUPED) {
    EXPECT_EQ(apart_of(fixed, g.id).first, g.kept ? 0 : static_cast<long long>(g.touched.size()))
        << g.id << " " << fixed.dump();
    EXPECT_TRUE(fixed["counts"].contains(g.id)) << g.id << " " << fixed.dump();
    if (!g.resolves) continue;
    EXPECT_EQ(flagged_by(third, g.id), std::set<std::string>{}) << g.id;
    EXPECT_EQ(entry(fixed["fixed"], g.id)[2], g.fresh.size()) << g.id << " " << fixed.dump();
    EXPECT_TRUE(has(fixed_said, std::string("fixed  ") + g.id)) << fixed_said;
  }
}

class AddressBasis : public GroupedFindings {
 protected:
  // What each reader says of two crawls: the flag comparison both ways,
  // the SEO gate, and the record of what their checks read that Compare
  // Crawls and the Overview read from the crawl data.
  Json readings(const std::string& now, const std::string& before) {
    const auto [status, said] = gate(now, before, {"--fail-on", "any"});
    Json out = {{"new", diff(now, before)},
                {"fixed", diff(before, now)},
                {"gate", said},
                {"gate_status", status}};
    for (const std::string& run : {now, before}) {
      Answer data = engine.run({"crawl-data", run});
      EXPECT_EQ(data.status, 0) << data.err;
      out[run] = Json::parse(data.out, nullptr, false).value("unread", Json());
    }
    return out;
  }
};

TEST_F(AddressBasis, AStoreThatKeepsThePagesByAddressReadsAsWhenItsAuditWroteThem) {
  crawl();
  stage(1);
  const std::string first = crawl_with(PRIORITY_FIRST);
  stage(2);
  const std::string second = crawl_with(PRIORITY_LATER);
  const Json numbered = readings(second, first);
  ASSERT_EQ(numbered[second]["basis"]["DU-001"].size(), 2) << numbered[second].dump();
  ASSERT_EQ(check_ids(numbered["new"]["new"]).count("DU-001"), 1) << numbered["new"].dump();

  for (const std::string& run : {first, second}) {
    sql::Db db(engine.runs() / run / "crawl.sqlite", {.create = false});
    keep_by_address(db);
  }
  ASSERT_TRUE(keeps_addresses(db_of(second)));
  EXPECT_EQ(readings(second, first), numbered);

  // Its checks run again, the crawl keeps them by number, read alike.
  Answer again = engine.run({"recheck", second});
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_FALSE(keeps_addresses(db_of(second)));
  EXPECT_EQ(readings(second, first), numbered);
}

// Pages in twos and threes sharing a heading and a title, on addresses of
// some length, as a catalogue's pages do.
class ManyGroups : public ComparedCrawls {
 protected:
  static constexpr int PAGES = 90;
  void SetUp() override {
    ComparedCrawls::SetUp();
    std::vector<std::string> listed = {"/"};
    for (int i = 0; i < PAGES; ++i) {
      const std::string path = "/catalogue/handmade-tableware/item-" + std::to_string(i);
      listed.push_back(path);
      site.answer(path, testkit::Answer::html(twin("Bowls of kind " + std::to_string(i / 3))));
    }
    list_in_sitemap(listed);
    site.answer("/", testkit::Answer::html("<html><head><title>The bowl shop</title></head><body>"
                                           "<h1>The bowl shop</h1></body></html>"));
  }
};

TEST_F(ManyGroups, TheRecordOfThePagesEachFindingStandsOnTakesAFewBytesAPage) {
  const std::string run = crawl();
  ASSERT_EQ(flagged_by(run, "DU-001").size(), PAGES);
  // Each page of each group, as the crawl data names them.
  Answer data = engine.run({"crawl-data", run});
  ASSERT_EQ(data.status, 0) << data.err;
  const Json basis = Json::parse(data.out, nullptr, false)["unread"]["basis"];
  std::size_t pages = 0;
  for (const auto& [check, groups] : basis.items())
    for (const Json& g : groups) pages += g.size();
  ASSERT_GE(pages, 2 * PAGES) << basis.dump();
  // The bytes the record's rows hold, without the room left free in its
  // pages.
  const double bytes =
      db_of(run).scalar("SELECT sum(payload) FROM dbstat WHERE name = 'findings_basis'").as_real();
  EXPECT_LT(bytes / pages, 4) << bytes << " bytes for " << pages << " pages in groups";
}

}  // namespace
}  // namespace zelto::testing
