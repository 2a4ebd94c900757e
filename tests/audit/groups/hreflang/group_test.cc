// The group over small stored crawls: its ids and phrases against the
// catalogue, the deferred outcomes, and the checks as tables of sites.
#include <gtest/gtest.h>

#include <filesystem>

#include "audit/driver/driver.h"
#include "audit/groups/hreflang/facts.h"
#include "audit/groups/hreflang/tables.h"
#include "audit/groups/hreflang/view.h"
#include "core/files.h"
#include "core/json.h"
#include "outcome_print.h"
#include "site.h"

namespace zelto::checks::hreflang {
const Group& group();

namespace {

namespace fs = std::filesystem;
using indexation::testing::Page;
using indexation::testing::Site;

const std::string S = "https://s.test";

// A page whose head holds the given hreflang links (code, href).
std::string html(const std::string& lang,
                 const std::vector<std::pair<std::string, std::string>>& links,
                 const std::string& head = "", const std::string& body = "") {
  // The lang "-" leaves the attribute out altogether, whereas an empty string would write lang="".
  std::string out = "<!DOCTYPE html><html" +
                    (lang == "-" ? std::string() : " lang=\"" + lang + "\"") +
                    "><head><title>t</title>" + head;
  for (const auto& [code, href] : links) {
    out += "<link rel=\"alternate\" hreflang=\"" + code + "\" href=\"" + href + "\">";
  }
  return out + "</head><body><p>x</p>" + body + "</body></html>";
}

// Runs the group over a stored crawl and resolves each outcome before the crawl closes, so the
// returned results can be used without it. The map sorts by id, which is why the order of the
// answers needs a test of its own.
std::map<std::string, Final> audit(const fs::path& run) {
  Crawl c(run);
  std::map<std::string, Final> out;
  for (auto& [id, o] : group().run(c)) out[id] = resolve(o);
  return out;
}

// The exact findings of one id, in order. An empty list is a claim too: the check must stay silent
// on that site.
struct Want {
  std::string id;
  std::vector<Finding> findings;
};

// Only the ids named in want are compared, so a site may trigger other checks without failing its
// case.
struct Case {
  std::string name;
  Site site;
  std::vector<Want> want;
};

// Gives a page below S. The redirect target is passed as a full address, and such pages are
// written with an empty body.
Page page(const std::string& path, std::string body, int status = 200, std::string to = "") {
  Page p{S + path, std::move(body), status};
  p.redirect_to = std::move(to);
  return p;
}

// Without a level the expected finding must have none itself; "review" or "fail" is given where
// the check sets one per finding.
Finding F(const std::string& path, const std::string& ev,
          std::optional<std::string> level = std::nullopt) {
  return Finding{S + path, ev, std::move(level)};
}

void run_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    auto R = audit(indexation::testing::write_site("hreflang", c.site));
    // Every id must be answered for every site, including the ids a case doesn't look at.
    ASSERT_EQ(R.size(), EXPECT.size()) << c.name;
    for (const auto& w : c.want) {
      EXPECT_EQ(R.at(w.id).findings, w.findings) << c.name << ": " << w.id;
    }
  }
}

// Keeps the ids and phrases compiled into the group equal to the catalogue in the source tree, so
// a change to a phrase has to be made on both sides.
TEST(Group, IdsAndPhrasesAgreeWithTheCatalogue) {
  const fs::path catalogue = fs::path(ZELTO_SOURCE_DIR) / "engine/folders/check_library/catalogue";
  std::map<std::string, Json> entries;
  // Directory iteration has no fixed order; keying the entries by id makes that irrelevant.
  for (const auto& f : fs::directory_iterator(catalogue / "families")) {
    Json family = loads(read_file(f.path()));
    for (const auto& e : family["checks"]) entries[e["id"].get<std::string>()] = e;
  }
  Json aliases = loads(read_file(catalogue / "aliases.json"))["aliases"];
  ASSERT_EQ(EXPECT.size(), 37u);
  std::set<std::string> primaries;
  for (const auto& [id, phrase] : EXPECT) {
    // An alias has no phrase of its own to compare. It is enough that the id it resolves to has an
    // entry.
    if (aliases.contains(id)) {
      std::string to = aliases[id].get<std::string>();
      EXPECT_TRUE(entries.count(to)) << id << " resolves to " << to << ", which has no entry";
      continue;
    }
    // Has to come before entries[id], which would insert an empty entry for an unknown id and hide
    // that it is missing.
    ASSERT_TRUE(entries.count(id)) << id << " has no catalogue entry";
    EXPECT_EQ(entries[id].value("group", ""), "hreflang") << id;
    EXPECT_EQ(entries[id].value("expect", ""), phrase) << id;
    primaries.insert(id);
  }
  // Of the 37 ids, 31 have their own catalogue entry and the other 6 are aliases.
  EXPECT_EQ(primaries.size(), 31u);
  // IN-056B and IN-071 stand between HR-040 and HR-042.
  std::vector<std::string> tail;
  // The last four places, 33 to 36 of the 37.
  for (std::size_t i = EXPECT.size() - 4; i < EXPECT.size(); ++i) tail.push_back(EXPECT[i].first);
  EXPECT_EQ(tail, (std::vector<std::string>{"HR-040", "IN-056B", "IN-071", "HR-042"}));
  EXPECT_EQ(SEVERITY.size(), 7u);
}

TEST(Group, AnswersEveryIdInOrderWhateverTheOrderOfResolution) {
  Site site;
  site.pages = {page("/", html("en", {{"en", S + "/"}, {"de", S + "/de/"}})),
                page("/de/", html("de", {{"de", S + "/de/"}}))};
  auto run = indexation::testing::write_site("order", site);
  Crawl c(run);
  Results r = group().run(c);
  ASSERT_EQ(r.size(), EXPECT.size());
  // The answers follow the order of EXPECT, whatever order the checks are computed in.
  for (std::size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].first, EXPECT[i].first);
  // Resolving from the last id to the first makes IN-056B come before HR-032, though both give the
  // same findings. An outcome that relied on an earlier one having been resolved would differ from
  // the forward run of audit().
  std::map<std::string, Final> backwards;
  for (auto it = r.rbegin(); it != r.rend(); ++it) backwards[it->first] = resolve(it->second);
  EXPECT_EQ(backwards, audit(run));
  // Asked again, each id gives the same outcome: one handed over is made anew.
  for (const auto& [id, o] : r) EXPECT_EQ(resolve(o), backwards.at(id)) << id;
  EXPECT_EQ(
      backwards.at("HR-032").findings,
      (std::vector<Finding>{F("/", "1 hreflang targets do not link back, first " + S + "/de/")}));
  EXPECT_EQ(backwards.at("IN-056B"), backwards.at("HR-032"));
}

// A set larger than a few pages, each page listing every other: the return
// links are found whatever the order the pages list each other in, and a
// page left out of one list is named, with its code the only one missing.
TEST(Group, ALargeSetFindsEachReturnLink) {
  // Every page lists all 40 pages, itself included, apart from the one gap made below.
  constexpr int kSet = 40;
  auto path = [](int i) { return "/l" + std::to_string(i) + "/"; };
  auto code = [](int i) { return "x-c" + std::to_string(i); };
  Site site;
  for (int p = 0; p < kSet; ++p) {
    std::vector<std::pair<std::string, std::string>> links;
    for (int k = 0; k < kSet; ++k) {
      // Even pages list 0 to 39, odd ones 39 down to 0, so neighbouring pages hold the same set in
      // opposite orders.
      const int i = (p % 2 == 0) ? k : kSet - 1 - k;  // every other page lists backwards
      // Page 7 is odd and reaches page 3 at k = 36, since 39 - 36 = 3. Page 3 still lists page 7,
      // so the finding stands on page 3, the page whose link is not returned, and names page 7.
      if (p == 7 && i == 3) continue;                 // page 7 does not list page 3
      links.emplace_back(code(i), S + path(i));
    }
    site.pages.push_back(page(path(p), html("en", links)));
  }
  auto R = audit(indexation::testing::write_site("large-set", site));
  EXPECT_EQ(R.at("HR-032").findings,
            (std::vector<Finding>{
                F(path(3), "1 hreflang targets do not link back, first " + S + path(7))}));
  // Each page of the set is judged once, the one with the gap among them.
  EXPECT_EQ(R.at("HR-032").judged, kSet);
}

// A set whose every page names the others and one noindex page: each
// page's finding stands on the whole set, kept once for all of them.
TEST(Group, TheFindingsOfOneSetShareTheGroupOfPagesTheyStandOn) {
  // Twelve ordinary pages and /quiet/ share one list of thirteen links.
  constexpr int kSet = 12;
  auto path = [](int i) { return "/l" + std::to_string(i) + "/"; };
  std::vector<std::pair<std::string, std::string>> links = {{"x-q", S + "/quiet/"}};
  for (int i = 0; i < kSet; ++i) links.emplace_back("x-c" + std::to_string(i), S + path(i));
  Site site;
  for (int p = 0; p < kSet; ++p) site.pages.push_back(page(path(p), html("en", links)));
  site.pages.push_back(page("/quiet/", html("en", links, "<meta name=robots content=noindex>")));
  auto R = audit(indexation::testing::write_site("one-set", site));
  const Final& hr015 = R.at("HR-015");
  // Twelve findings and not thirteen: /quiet/ lists itself as well, but its own mention of itself
  // is not reported.
  EXPECT_EQ(hr015.findings.size(), static_cast<std::size_t>(kSet));
  EXPECT_TRUE(hr015.named);
  std::vector<std::string> all = {S + "/quiet/"};
  for (int i = 0; i < kSet; ++i) all.push_back(S + path(i));
  // The expected group is in string order, not number order: /l1/ is followed by /l10/ and /l11/,
  // and /l2/ comes after them.
  std::sort(all.begin(), all.end());
  // One group of thirteen addresses for all twelve findings, instead of a copy for each.
  EXPECT_EQ(hr015.groups, (std::vector<std::vector<std::string>>{all}));
}

TEST(Group, ACrawlWithoutHtmlStillAnswersEveryId) {
  Site site;
  // The content type makes this page something other than HTML, which leaves the checks no page to
  // read annotations from. They must still answer with empty results.
  site.pages = {Page{S + "/feed.xml", "<rss/>", 200, {}, "", "application/rss+xml"}};
  auto R = audit(indexation::testing::write_site("no-html", site));
  EXPECT_EQ(R.size(), EXPECT.size());
  for (const auto& [id, f] : R) EXPECT_TRUE(f.findings.empty()) << id;
}

// In the first case HR-009 lists every invalid code, while HR-024 and HR-025 each take one kind:
// es-419 as a country and us as a language. en_US is a fault of form and appears in HR-009 alone.
// Codes are compared without regard to case, so de and DE on two URLs are one code mapped twice,
// yet HR-042 shows them as written, "DE, de".
TEST(Checks, OwnAnnotationsOfOnePage) {
  const std::string self = S + "/en/a/";
  std::vector<Case> cases = {
      {"codes judged with their kinds",
       {{page("/en/a/", html("en", {{"en", self},
                                    {"en_US", S + "/us/"},
                                    {"es-419", S + "/es/"},
                                    {"us", S + "/x/"}}))}},
       {{"HR-009",
         {F("/en/a/",
            "invalid codes: en_US: underscore instead of a hyphen, es-419: 419 is not an ISO "
            "3166-1 alpha-2 country, us: us "
            "is not an ISO 639-1 language (a region alone?)")}},
        {"HR-024", {F("/en/a/", "es-419: 419 is not an ISO 3166-1 alpha-2 country")}},
        {"HR-025", {F("/en/a/", "us: us is not an ISO 639-1 language (a region alone?)")}}}},
      {"one URL under two languages, listing itself twice, one code on two URLs",
       {{page(
           "/en/a/",
           html("en", {{"en", self}, {"fr", self}, {"de", S + "/de/a/"}, {"DE", S + "/de/b/"}}))}},
       {{"HR-006", {F("/en/a/", "same URL under en, fr")}},
        {"HR-010", {F("/en/a/", "lists itself as en, fr")}},
        {"HR-011", {F("/en/a/", "code mapped to several URLs: de")}},
        {"HR-002", {F("/en/a/", "code mapped twice: de")}}}},
      {"regional variants without the language alone; a locale home as target",
       {{page("/en/a/",
              html("en", {{"en-GB", self}, {"en-US", S + "/us/a/"}, {"de", S + "/de/"}}))}},
       {{"HR-029", {F("/en/a/", "regional codes and no en alone")}},
        {"HR-022", {F("/en/a/", "hreflang de points to the locale root " + S + "/de/")}}}},
      {"relative href, x-default also an alternate, html lang mismatch",
       {{page("/en/a/",
              html("fr", {{"en", "/en/a/"}, {"x-default", S + "/de/a/"}, {"de", S + "/de/a/"}}))}},
       {{"HR-017", {F("/en/a/", "relative hreflang href: /en/a/")}},
        {"HR-020", {F("/en/a/", S + "/de/a/ is the x-default and an alternate (de)")}},
        {"HR-028", {F("/en/a/", "html lang fr, self hreflang en")}}}},
      {"html lang missing or invalid, hreflang outside the head or on another element",
       {{page("/a/",
              "<html><head><title>t</title></head><body><div hreflang=de>x</div></body></html>"),
         page("/b/", html("english", {})),
         page("/c/",
              "<html lang=en><head><title>t</title></head><body><p>x</p><link rel=alternate "
              "hreflang=de href=/de/></body></html>")}},
       {{"HR-031", {F("/a/", "<html> has no lang attribute, or an empty one")}},
        {"HR-026", {F("/b/", "<html lang=\"english\"> is not a valid language tag")}},
        {"HR-019",
         {F("/a/", "hreflang on an element other than link rel=alternate"),
          F("/c/", "hreflang link outside <head>")}},
        {"HR-017", {}}}},
      {"rel read as words: any case and white space, a longer word is not the word",
       {{page("/en/a/",
              html("en", {},
                   "<link rel=\"\tAlternate\n\" hreflang=\"en\" href=\"" + self +
                       "\"><link rel=\"alternates\" hreflang=\"de\" href=\"" + S + "/de/a/\">"))}},
       {{"HR-042", {F("/en/a/", "the only hreflang entry is en to the page itself")}},
        {"HR-019", {}}}},
      {"only the page itself, no self reference, the home without x-default",
       {{page("/", html("en", {{"de", S + "/de/"}})),
         page("/de/", html("de", {{"de", S + "/de/"}, {"DE", S + "/de/"}}))}},
       {{"HR-033", {F("/", "the hreflang set does not include the page itself")}},
        {"HR-042", {F("/de/", "the only hreflang entries are DE, de to the page itself")}},
        {"HR-034", {F("/", "home page hreflang set without x-default")}}}},
  };
  // Each row writes and audits its own crawl, so the pages of one case can't be targets in
  // another.
  run_cases(cases);
}

TEST(Checks, HtmlAndHeaderAnnotationsCompared) {
  const std::string u = S + "/en/";
  // The markup always gives en to the page itself and de to /de/; only the header varies, so the
  // difference between the two sources is in the argument.
  auto with_header = [&](const std::string& link) {
    Page p = page("/en/", html("en", {{"en", u}, {"de", S + "/de/"}}));
    p.headers = {{"Link", link}};
    return p;
  };
  // EN in the header equals en in the markup, so the first case is the same set, at level
  // "review". In the second the header sends de to /fr/ and the markup sends it to /de/. HR-011
  // looks across both sources and finds two URLs, while HR-002 stays silent, since neither source
  // maps the code twice by itself.
  std::vector<Case> cases = {
      {"the same set",
       {{with_header("<" + u + ">; rel=alternate; hreflang=EN, <" + S +
                     "/de/>; rel=alternate; hreflang=de")}},
       {{"HR-007", {F("/en/", "hreflang in header and html, the same set", "review")}},
        {"HR-011", {}}}},
      {"sets that disagree",
       {{with_header("<" + S + "/fr/>; rel=alternate; hreflang=de")}},
       {{"HR-007", {F("/en/", "hreflang in header and html, and they disagree", "fail")}},
        {"HR-011", {F("/en/", "code mapped to several URLs: de")}},
        {"HR-002", {}}}},
  };
  run_cases(cases);
}

TEST(Checks, TargetsJudgedByWhatTheCrawlKnowsOfThem) {
  const std::string a = S + "/en/a/";
  // The links of a page that names itself as en and one other page under the given code.
  auto pair = [&](const std::string& code, const std::string& t) {
    return std::vector<std::pair<std::string, std::string>>{{"en", a}, {code, S + t}};
  };
  // One broken target usually shows in several checks, so a case names each id that must see it.
  // In the redirect case two targets are rolled into one finding: /fr/a only lacks its slash, but
  // /de/old/ takes two hops, and that one makes the level of the whole finding "fail".
  std::vector<Case> cases = {
      {"a 404 target",
       {{page("/en/a/", html("en", pair("de", "/de/a/"))), page("/de/a/", html("de", {}), 404)}},
       {{"HR-012",
         {F("/en/a/", "1 hreflang targets return 4xx or 5xx, first " + S + "/de/a/ (de)")}},
        {"HR-037", {F("/en/a/", "1 hreflang URLs not 200: " + S + "/de/a/ returns 404", "fail")}}}},
      {"a noindex target",
       {{page("/en/a/", html("en", pair("de", "/de/a/"))),
         page("/de/a/", html("de", {{"en", a}, {"de", S + "/de/a/"}},
                             "<meta name=robots content=noindex>"))}},
       {{"HR-015", {F("/en/a/", "1 hreflang targets are noindex, first " + S + "/de/a/ (de)")}},
        // /de/a/ names itself too: only the other page points at it.
        {"HR-036", {F("/de/a/", "noindex, 1 HTML page points hreflang at it")}},
        {"HR-032", {}}}},
      {"a target canonicalised elsewhere that links back",
       {{page("/en/a/", html("en", pair("de", "/de/p/"))),
         page("/de/p/", html("de", {{"en", a}}, "<link rel=canonical href=\"" + S + "/de/a/\">")),
         page("/de/a/", html("de", {}))}},
       {{"HR-013",
         {F("/en/a/", "1 hreflang targets canonicalize elsewhere, first " + S + "/de/p/ (de)")}},
        {"IN-071",
         {F("/en/a/", "1 hreflang targets are not canonical, first " + S + "/de/p/ (de)")}},
        {"HR-038",
         {F("/en/a/", "return link to " + S + "/de/p/, which canonicalizes to " + S + "/de/a/")}},
        {"HR-001",
         {F("/de/p/",
            "canonicalizes to " + S + "/de/a/, and 1 HTML page points hreflang at it")}}}},
      {"a target redirecting twice and one redirecting once to the same page in another form",
       {{page("/en/a/", html("en", {{"en", a}, {"de", S + "/de/old/"}, {"fr", S + "/fr/a"}})),
         page("/de/old/", "", 301, S + "/de/older/"), page("/de/older/", "", 301, S + "/de/a/"),
         page("/de/a/", html("de", {})), page("/fr/a", "", 301, S + "/fr/a/"),
         page("/fr/a/", html("fr", {{"fr", S + "/fr/a/"}, {"en", a}}))}},
       {{"HR-016",
         {F("/en/a/",
            "2 hreflang targets redirect: " + S + "/de/old/ redirects through 2 hops to " + S +
                "/de/a/; " + S + "/fr/a redirects (301) to the equivalent page " + S + "/fr/a/",
            "fail")}}}},
      {"conflicting and invalid incoming codes, an unlinked target",
       {{page("/en/a/", html("en", {{"en", a}, {"de", S + "/x/"}})),
         page("/x/", html("de", {{"fr", S + "/x/"}, {"en_GB", S + "/x/"}}))}},
       {{"HR-005", {F("/x/", "referenced as de, en_gb, fr")}},
        {"HR-027", {F("/x/", "referenced with invalid codes: en_GB")}},
        // /en/a/ names only itself: no hreflang reaches it.
        {"HR-039", {F("/x/", "reached only through hreflang: no <a href> links to it")}}}},
  };
  // Changes the last case of the list above, so it has to stay ahead of the push_back calls. The
  // single link leads to an address outside the case: the crawl then has a link record, and /x/ is
  // still reached by no link.
  cases.back().site.links = {{S + "/", S + "/nothing/", ""}};
  Site linked_one;
  linked_one.pages = {page("/en/a/", html("en", {{"en", a}, {"de", S + "/x/"}})),
                      page("/x/", html("de", {{"de", S + "/x/"}, {"en", a}}))};
  // The second link reaches /x/, so HR-039 is left with /en/a/ alone.
  linked_one.links = {{S + "/", S + "/nothing/", ""}, {S + "/en/a/", S + "/x/", ""}};
  cases.push_back(
      {"one of two hreflang targets has an <a href> link",
       linked_one,
       {{"HR-039",
         {F("/en/a/",
            "reached through hreflang and the start address: no <a href> links to it")}}}});
  // A one-language theme names each page itself, as "en" and "x-default":
  // no page points at another, whatever reached them (here the sitemap).
  Site self_only;
  // /draft/ is noindex and named only by itself. Counting a page's own annotation as pointing at
  // it would give HR-036 a finding here, and HR-039 one for each page.
  for (const char* path : {"/", "/guide/", "/draft/"}) {
    std::string u = S + path;
    self_only.pages.push_back(page(
        path, html("en", {{"en", u}, {"x-default", u}},
                   std::string(path) == "/draft/" ? "<meta name=robots content=noindex>" : "")));
    self_only.sitemap.emplace_back(u, S + "/sitemap.xml");
  }
  self_only.links = {{S + "/", S + "/nothing/", ""}};
  cases.push_back({"every page names only itself", self_only, {{"HR-039", {}}, {"HR-036", {}}}});
  // A page other pages point at, which the sitemap lists and no link reaches.
  Site listed;
  // Both pages name each other and neither is linked. Only /de/ stands in the sitemap, so the two
  // findings must give different reasons for how the page was reached.
  listed.pages = {page("/", html("en", {{"en", S + "/"}, {"de", S + "/de/"}})),
                  page("/de/", html("de", {{"de", S + "/de/"}, {"en", S + "/"}}))};
  listed.sitemap = {{S + "/de/", S + "/sitemap.xml"}};
  listed.links = {{S + "/", S + "/nothing/", ""}};
  cases.push_back(
      {"an unlinked target the sitemap lists",
       listed,
       {{"HR-039",
         {F("/", "reached through hreflang and the start address: no <a href> links to it"),
          F("/de/", "reached through hreflang and the sitemap: no <a href> links to it")}}}});
  // /en/a/ is flagged because its x-default returns 410, and /de/a/ because it has no x-default
  // while /en/a/ has one. /fr/a/ names /de/a/ as its x-default, and neither finding mentions it.
  cases.push_back(
      {"an x-default target that fails, and a set that disagrees on its x-default",
       {{page("/en/a/", html("en", {{"en", a}, {"de", S + "/de/a/"}, {"x-default", S + "/gone/"}})),
         page("/de/a/", html("de", {{"de", S + "/de/a/"}, {"en", a}})),
         page("/gone/", html("en", {}), 410),
         page(
             "/fr/a/",
             html("fr", {{"fr", S + "/fr/a/"}, {"de", S + "/de/a/"}, {"x-default", S + "/de/a/"}})),
         page("/de/a/x", html("de", {}))}},
       {{"HR-040",
         {F("/de/a/", "x-default differs across the set: none here, " + S + "/gone/ on " + a),
          F("/en/a/", "x-default " + S + "/gone/ returns 410")}}}});
  Site blocked;
  blocked.pages = {page("/en/a/", html("en", {{"en", a}, {"de", S + "/private/de/"}})),
                   page("/private/de/", html("de", {{"de", S + "/private/de/"}, {"en", a}}))};
  // The rule covers /private/de/ and leaves /en/a/ open. Since /private/de/ also annotates itself,
  // HR-014 flags both pages, whereas HR-003 counts one page pointing at it: its own mention is
  // left out there.
  blocked.settings["robots_txt"] = "User-agent: *\nDisallow: /private/\n";
  cases.push_back(
      {"a target robots.txt disallows",
       blocked,
       {{"HR-014",
         {F("/en/a/", "1 hreflang targets disallowed for Googlebot, first " + S + "/private/de/"),
          // a page that robots.txt disallows is counted among its own targets
          F("/private/de/",
            "1 hreflang targets disallowed for Googlebot, first " + S + "/private/de/")}},
        {"HR-037",
         {F("/en/a/", "1 hreflang URLs not 200: " + S + "/private/de/ is disallowed", "fail")}},
        {"HR-003",
         {F("/private/de/", "disallowed for Googlebot, 1 HTML page points hreflang at it")}}}});
  run_cases(cases);
}

// Pins the bound from both sides: 399 is the last value that passes and 400 the first that fails.
// The status is repeated in the evidence.
TEST(Checks, AnXDefaultTargetFailsFromStatus400On) {
  const struct {
    int status;
    std::vector<Finding> hr040;
  } rows[] = {
      {399, {}},
      {400, {F("/en/a/", "x-default " + S + "/all/ returns 400")}},
      {404, {F("/en/a/", "x-default " + S + "/all/ returns 404")}},
      {500, {F("/en/a/", "x-default " + S + "/all/ returns 500")}},
  };
  for (const auto& row : rows) {
    Site site;
    site.pages = {page("/en/a/", html("en", {{"en", S + "/en/a/"}, {"x-default", S + "/all/"}})),
                  page("/all/", html("en", {}), row.status)};
    auto R = audit(indexation::testing::write_site("xdefault", site));
    EXPECT_EQ(R.at("HR-040").findings, row.hr040) << row.status;
  }
}

// The target lies on a host the crawl has no page for. The checks that need its answer must count
// the page as not checkable: passing it would claim more than is known, and flagging it would
// blame the page for a gap in the crawl.
TEST(Checks, PagesWithTargetsTheCrawlNeverMetAreNotCheckable) {
  Site site;
  site.pages = {
      page("/en/a/", html("en", {{"en", S + "/en/a/"}, {"de", "https://other.test/de/"}}))};
  auto R = audit(indexation::testing::write_site("unknown", site));
  for (const char* id : {"HR-012", "HR-013", "HR-015", "HR-016", "HR-037", "IN-071", "HR-032"}) {
    // The page's link to itself was fetched, but one unknown target is enough to keep the page out
    // of the judged count.
    EXPECT_EQ(R.at(id).judged, 0) << id;
    EXPECT_EQ(R.at(id).not_checkable, 1) << id;
    EXPECT_NE(R.at(id).needs.find("(hreflang targets this crawl did not fetch: not checkable)"),
              std::string::npos)
        << id;
  }
  // Whether a target is disallowed is still judged here, without the target having been fetched.
  EXPECT_EQ(R.at("HR-014").judged, 1);
  EXPECT_EQ(R.at("HR-001").not_checkable, 1);  // the unfetched target
  // Counted by annotated URL and not by page: /en/a/, which names itself, and the address on the
  // other host.
  EXPECT_EQ(R.at("HR-003").judged, 2);
  // Targets the crawl never met are judged by the tests that judge every
  // target, HR-005 among them.
  EXPECT_EQ(R.at("HR-005").judged, 2);
  EXPECT_EQ(R.at("HR-005").not_checkable, 0);
}

// The pages are matched by what follows the locale folder, here about/. Each finding lists the
// other locales and leaves out its own, so /fr/about/ names /fr-ca/ although that page has no
// annotations either.
TEST(Checks, LocalePagesWithoutAnnotationsBesideAnnotatedSiblings) {
  Site site;
  site.pages = {
      page("/en/about/", html("en", {{"en", S + "/en/about/"}, {"de", S + "/de/about/"}})),
      page("/de/about/", html("de", {{"de", S + "/de/about/"}, {"en", S + "/en/about/"}})),
      page("/fr/about/", html("fr", {})), page("/fr-ca/about/", html("fr", {}), 200)};
  auto R = audit(indexation::testing::write_site("missing", site));
  // /fr-ca/about/ comes before /fr/about/ because the hyphen sorts ahead of the slash.
  EXPECT_EQ(
      R.at("HR-030").findings,
      (std::vector<Finding>{
          F("/fr-ca/about/", "no hreflang, while the same page exists under /de, /en, /fr/"),
          F("/fr/about/", "no hreflang, while the same page exists under /de, /en, /fr-ca/")}));
  // The annotated pages are judged as well as the two flagged ones.
  EXPECT_EQ(R.at("HR-030").judged, 4);
}

// A test that throws on one page's data costs that page alone, for that id.
// A page annotating many targets of its own, each flagged: the check keeps
// the first hundred findings of that page's targets and counts the rest on
// the page, while another page's targets keep theirs.
TEST(Checks, FlagsPastTheBoundOfOnePageAreCounted) {
  // A page exactly at the bound gets no remainder line. One target more gives "1 more" in the
  // singular, and 350 targets leave 250 over the hundred that are kept.
  struct Case {
    std::size_t targets;  // of /big/, each named with an invalid code
    std::size_t kept;     // HR-027 findings on /big/'s targets
    std::string more;     // the evidence on /big/ itself, "" for none
  } cases[] = {
      {FLAGS_PER_PAGE, FLAGS_PER_PAGE, ""},
      {FLAGS_PER_PAGE + 1, FLAGS_PER_PAGE,
       "1 more hreflang target this page annotates is flagged alike, counted here rather than "
       "listed one by one"},
      {350, FLAGS_PER_PAGE,
       "250 more hreflang targets this page annotates are flagged alike, counted here rather "
       "than listed one by one"},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> links;
    // Each target has its own address and its own code, so no two findings can fall together and
    // change the count. x-v0 and its like are not valid codes, which is what HR-027 reports.
    for (std::size_t k = 0; k < c.targets; ++k)
      links.emplace_back("x-v" + std::to_string(k), S + "/t/" + std::to_string(k));
    Site site;
    site.pages = {page("/", html("en", {})), page("/big/", html("en", links)),
                  page("/small/", html("en", {{"x-w", S + "/s/0"}}))};
    const auto R = audit(indexation::testing::write_site("hreflang", site));
    std::size_t kept = 0, small = 0;
    std::string more;
    for (const auto& f : R.at("HR-027").findings) {
      // rfind with position 0 tests whether the address begins with the prefix.
      if (f.url.rfind(S + "/t/", 0) == 0) ++kept;
      if (f.url == S + "/s/0") ++small;
      if (f.url == S + "/big/") more = f.evidence;
    }
    EXPECT_EQ(kept, c.kept) << c.targets;
    // The bound holds for each annotating page separately; one shared by the whole crawl could be
    // used up by /big/ before /small/ had its turn.
    EXPECT_EQ(small, 1u) << c.targets << ": another page's targets keep their findings";
    EXPECT_EQ(more, c.more) << c.targets;
  }
}

// Calls the view's loops directly with a test that always throws on /b/, and checks that the
// exception ends up in the counts instead of leaving the loop.
TEST(Guard, ATestThatThrowsOnOnePageLeavesTheOthersJudged) {
  Site site;
  site.pages = {page("/a/", html("en", {{"en", S + "/a/"}, {"de", S + "/b/"}})),
                page("/b/", html("de", {{"de", S + "/b/"}, {"en", S + "/a/"}}))};
  auto run = indexation::testing::write_site("guard", site);
  Crawl c(run);
  TextBlocks langs;
  EntryTexts texts;
  FactsMap facts_map;
  // Builds by hand what View reads: the facts of every HTML page, collected with one pair of text
  // stores. These are declared ahead of the view and so outlive it.
  for (const auto& u : c.html()) facts_map[u] = facts(c, u, c.doc(u).get(), langs, texts);
  View v(c, facts_map, texts);
  // Flags every address except /b/, where it throws the kind of error that damaged stored data
  // might cause.
  auto bad = [&](const std::string& u) -> Ev {
    if (u == S + "/b/") throw std::runtime_error("damaged record");
    return "flagged";
  };
  Final p = v.per_page("HR-X", bad);
  EXPECT_EQ(p.findings, (std::vector<Finding>{F("/a/", "flagged")}));
  // /b/ moves from judged to not_checkable, so the two counts still add up to both pages.
  EXPECT_EQ(p.judged, 1);
  EXPECT_EQ(p.not_checkable, 1);
  // The same rule when the loop runs over targets. Each page names itself and the other, so the
  // targets are again /a/ and /b/.
  Final t = v.per_target("HR-Y", bad, true);
  EXPECT_EQ(t.judged, 1);
  EXPECT_EQ(t.not_checkable, 1);
  Final pt = v.per_page_t("HR-Z", bad);
  EXPECT_EQ(pt.judged, 1);
  EXPECT_EQ(pt.not_checkable, 1);
  // The group as a whole still answers every id over the same crawl.
  auto R = after(c, facts_map, texts);
  // The throwing tests above must leave the facts usable: the same map still yields an answer for
  // every id.
  EXPECT_EQ(R.size(), EXPECT.size());
}

TEST(SameForm, AllowsOnlyCosmeticDifferences) {
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {"https://www.s.test/A/", "http://s.test:8080/a#x", true},
      {"https://s.test", "https://s.test/", true},
      {"https://s.test/a?", "https://s.test/a", true},
      {"https://user@S.test/a//", "https://s.test/a", true},
      {"https://s.test/a?x=1&y=2", "https://s.test/a?y=2&x=1", false},
      {"https://s.test/a?X=1", "https://s.test/a?x=1", false},
      {"https://www.www.s.test/", "https://www.s.test/", false},
      {"https://www.www.s.test/", "https://s.test/", false},
      {"/a/", "/A", true},
  };
  for (const auto& [a, b, same] : cases) EXPECT_EQ(same_form(a, b), same) << a << " " << b;
}

// The leading number counts all items, while at most two are shown, and failures are preferred: of
// A, B, C and D the two failures B and D appear, and the reviews are only counted.
TEST(Summaries, RollUpAndPickTheTwoExamples) {
  EXPECT_EQ(
      summarise({{"review", "A"}, {"fail", "B"}, {"review", "C"}, {"fail", "D"}}, " x: ").text,
      "4 x: B; D");
  // One failure raises the whole summary to "fail", wherever it stands in the list.
  EXPECT_EQ(summarise({{"review", "A"}, {"fail", "B"}}, " x: ").level, "fail");
  // Without a failure the first two items are shown in their given order; C is counted and not
  // named.
  Ev r = summarise({{"review", "A"}, {"review", "B"}, {"review", "C"}}, " x: ");
  EXPECT_EQ(r.text, "3 x: A; B");
  EXPECT_EQ(r.level, "review");
  EXPECT_EQ(summarise({{"review", "A"}}, " x: ").text, "1 x: A");
}

}  // namespace
}  // namespace zelto::checks::hreflang
