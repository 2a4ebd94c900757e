// The AMP checks on crawls stored by hand: the AMP mark and links each page
// gives, then the pairing of AMP URLs with the pages that name them and
// their canonical pages, check family by check family.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "audit/groups/amp/amp.h"
#include "core/sqlite.h"
#include "stored_crawl.h"

namespace zelto::checks::amp_group {
namespace {

using testing::StoredCrawl;
using testing::StoredPage;

// Ends in a slash, so tests append paths without a leading one: S + "story/amp". The links given
// to page() do start with a slash and are resolved against the page's URL.
const std::string S = "https://news.test/";

// A page naming amp_links with rel=amphtml, its <html> tag as given.
StoredPage page(const std::string& url, const std::string& html_tag = "<html>",
                const std::vector<std::string>& amp_links = {}, const std::string& canonical = "",
                int status = 200) {
  StoredPage p;
  p.url = url;
  p.status = status;
  p.canonical = canonical;
  p.html = "<!DOCTYPE html>" + html_tag + "<head><title>t</title>";
  // The href is written exactly as given, which lets a test use relative links or a different
  // spelling of the same address.
  for (const auto& l : amp_links) p.html += "<link rel=\"amphtml\" href=\"" + l + "\">";
  p.html += "</head><body><p>text</p></body></html>";
  return p;
}

// Builds one crawl and runs the AMP checks over it. add() and redirect() return the object so
// calls can be chained, and nothing reaches the checks until run() saves the pages, patches in the
// redirects and opens the crawl.
class Site {
 public:
  explicit Site(std::string robots = "User-agent: *\nDisallow: /private/\n")
      : s_(S, std::move(robots)) {}
  Site& add(StoredPage p) {
    s_.page(std::move(p));
    return *this;
  }
  // Only remembered here. run() applies it to the stored response of from, so a page with that URL
  // must also be added; otherwise the update matches no row and the redirect has no effect.
  Site& redirect(const std::string& from, const std::string& to) {
    redirects_.emplace_back(from, to);
    return *this;
  }
  std::map<std::string, Final> run() {
    // The order matters: save() must write the responses before the UPDATE can find them, and the
    // inner block closes the database handle after the commit, before Crawl reads the same run.
    s_.save();
    {
      sql::Db db(s_.run / "crawl.sqlite");
      for (const auto& [from, to] : redirects_)
        db.execute("UPDATE responses SET redirect_to=? WHERE url=?", {to, from});
      db.commit();
    }
    Crawl c(s_.run);
    std::map<std::string, Final> out;
    // Results are keyed by check id. Tests read them with operator[], which creates an empty Final
    // for an id that is not in the map, so the ids used in the assertions have to be exact.
    for (auto& [id, o] : amp_group::run(c)) out[id] = resolve(o);
    return out;
  }

 private:
  StoredCrawl s_;
  std::vector<std::pair<std::string, std::string>> redirects_;
};

// Keeps the order of the findings, so a comparison with this list tests the order as well as the
// set. The expected lists are sorted by URL, whatever order the pages were added in.
std::vector<std::string> urls_of(const Final& f) {
  std::vector<std::string> out;
  for (const auto& x : f.findings) out.push_back(x.url);
  return out;
}

TEST(AmpMark, TheHtmlStartTagAlone) {
  struct Case {
    std::string page;
    bool marked;
  };
  // Either the lightning sign or the word amp marks the page, in any case and with any value, even
  // an empty one. The attribute name must match as a whole, so data-amp does not count.
  const std::vector<Case> cases = {
      {"<!doctype html><html \u26A1 lang=en><head>", true},
      {"<html amp><head>", true},
      {"<html AMP=\"\"><head>", true},
      {"<html lang=en amp=yes>", true},
      {"<html data-amp><head>", false},
      {"<html lang=en><head>", false},
      {"<head><title>no html tag</title>", false},
      {"<html><body><html amp>", false},  // only the first html tag counts
  };
  for (const auto& k : cases) EXPECT_EQ(amp_mark(scan_html(k.page)), k.marked) << k.page;
}

TEST(Pairing, NoAmpLinksJudgeNothing) {
  Site s;
  s.add(page(S)).add(page(S + "a"));
  auto r = s.run();
  // Every check is present in the result even when the crawl gives it nothing to judge; a check
  // added to or dropped from the group changes this number.
  ASSERT_EQ(r.size(), 20u);
  for (const auto& [id, f] : r) {
    EXPECT_TRUE(f.findings.empty()) << id;
    EXPECT_EQ(f.judged, 0) << id;
    EXPECT_EQ(f.not_checkable, 0) << id;
  }
  // The data a check needs is reported even when it judged no URL.
  EXPECT_EQ(r["HT-031"].needs, "raw HTML");
  EXPECT_EQ(r["AM-005"].needs, "robots.txt");
}

TEST(Pairing, OnlyAWholeRelAmphtmlNamesAnAmpUrl) {
  Site s;
  StoredPage p = page(S + "dir/page");
  p.html =
      "<html><head><base href=\"https://elsewhere.test/\">"
      "<link rel=\"AmpHtml\" href=\"amp/one\">"
      "<link rel=\"amphtml alternate\" href=\"/two\">"
      "<link rel=\" amphtml\" href=\"/three\">"
      "</head><body></body></html>";
  s.add(p);
  auto r = s.run();
  // The rel of the one token amphtml counts, in any case and with white
  // space around it; beside a second token it names none. Each is resolved
  // against the page (not its base) and never fetched, so only AM-005
  // judges them.
  EXPECT_EQ(r["AM-005"].judged, 2);
  EXPECT_EQ(r["HT-031"].not_checkable, 2);
  EXPECT_EQ(r["RE-019"].not_checkable, 2);
  EXPECT_EQ(r["AM-003"].not_checkable, 0);
}

TEST(MarkupChecks, MarkCanonicalAndNonAmpVersion) {
  Site s;
  // Each pair is a page naming an AMP URL and the AMP page itself, whose canonical decides the
  // outcome. lonely/amp names itself, which makes it an AMP URL although no other page refers to
  // it.
  s.add(page(S + "story", "<html>", {"/story/amp"}))
      .add(page(S + "story/amp", "<html \u26A1>", {}, S + "story"))  // a good pair
      .add(page(S + "plain", "<html>", {"/plain/amp"}))
      .add(page(S + "plain/amp", "<html lang=en>", {}, S + "plain"))  // no mark
      .add(page(S + "a-ref", "<html>", {"/self/amp"}))
      .add(page(S + "b-ref", "<html>", {"/self/amp"}))
      .add(page(S + "self/amp", "<html amp>", {}, S + "self/amp"))  // canonical to itself
      .add(page(S + "bare", "<html>", {"/bare/amp"}))
      .add(page(S + "bare/amp", "<html amp>"))  // no canonical
      .add(page(S + "lonely/amp", "<html amp>", {"/lonely/amp"}, S + "lonely/amp"));
  auto r = s.run();
  EXPECT_EQ(urls_of(r["HT-031"]), (std::vector<std::string>{S + "plain/amp"}));
  EXPECT_EQ(r["HT-031"].findings[0].evidence,
            "named by rel=amphtml, but its <html> has no amp attribute");
  // Counts distinct AMP URLs, not links: story/amp, plain/amp, self/amp, bare/amp and lonely/amp.
  // self/amp is named by two pages and still counts once.
  EXPECT_EQ(r["HT-031"].judged, 5);
  EXPECT_EQ(r["HT-032"].findings,
            (std::vector<Finding>{{S + "bare/amp", "AMP page without a canonical"}}));
  // A self-canonical AMP page is reported only if another page names it, so self/amp appears and
  // lonely/amp does not. Of the two pages that name self/amp, the evidence gives a-ref, the first
  // in URL order.
  EXPECT_EQ(r["AM-008"].findings,
            (std::vector<Finding>{{S + "bare/amp", "AMP page with no canonical (HT-032) while " +
                                                       S + "bare names it as its AMP version"},
                                  {S + "self/amp", "AMP page canonical to itself while " + S +
                                                       "a-ref names it as its AMP version"}}));
}

TEST(MarkupChecks, ALinkHeaderCanonicalCounts) {
  Site s;
  StoredPage amp = page(S + "x/amp", "<html amp>");
  // The page's own markup has no canonical here, so the header is the only source for it. Without
  // it HT-032 would report x/amp just as it reports bare/amp in the test before.
  amp.headers = {{"Link", "<" + S + "x>; rel=\"canonical\""}};
  s.add(page(S + "x", "<html>", {"/x/amp"})).add(amp);
  auto r = s.run();
  EXPECT_TRUE(r["HT-032"].findings.empty());
  EXPECT_EQ(r["RE-016"].judged, 1);  // its canonical page is judged
}

TEST(UrlChecks, StatusesRedirectsAndLoops) {
  Site s;
  // Seven AMP URLs are named but only five are stored: /private/amp is blocked by the default
  // robots.txt of Site, and /gone is simply absent. loop2 is stored for the loop alone and is not
  // named by any page.
  s.add(page(S, "<html>", {"/a403", "/a410", "/a503", "/a301", "/loop1", "/private/amp", "/gone"}))
      .add(page(S + "a403", "<html amp>", {}, "", 403))
      .add(page(S + "a410", "<html amp>", {}, "", 410))
      .add(page(S + "a503", "<html amp>", {}, "", 503))
      .add(page(S + "a301", "<html amp>", {}, "", 301))
      .add(page(S + "loop1", "<html amp>", {}, "", 301))
      .add(page(S + "loop2", "<html amp>", {}, "", 301))
      .redirect(S + "a301", S + "story")
      .redirect(S + "loop1", S + "loop2")
      .redirect(S + "loop2", S + "loop1");
  auto r = s.run();
  // A 403 is reported twice, by the general 4xx check RE-020 and by AM-006, while a 410 belongs to
  // RE-020 only.
  EXPECT_EQ(r["RE-020"].findings, (std::vector<Finding>{{S + "a403", "AMP URL returns 403"},
                                                        {S + "a410", "AMP URL returns 410"}}));
  EXPECT_EQ(r["AM-006"].findings, (std::vector<Finding>{{S + "a403", "AMP URL returns 403"}}));
  EXPECT_EQ(r["RE-019"].findings, (std::vector<Finding>{{S + "a503", "AMP URL returns 503"}}));
  // The evidence gives the first hop only. loop1 is therefore an ordinary redirect here and a loop
  // in AM-011, which follows the chain until it comes back to its start.
  EXPECT_EQ(r["RE-021"].findings,
            (std::vector<Finding>{{S + "a301", "AMP URL redirects to " + S + "story"},
                                  {S + "loop1", "AMP URL redirects to " + S + "loop2"}}));
  EXPECT_EQ(r["AM-011"].findings,
            (std::vector<Finding>{{S + "loop1", "redirect loop: " + S + "loop1 -> " + S +
                                                    "loop2 -> " + S + "loop1"}}));
  EXPECT_EQ(r["AM-005"].findings,
            (std::vector<Finding>{{S + "private/amp", "AMP URL disallowed for Googlebot"}}));
  // The robots.txt check needs no response, so it judges all seven named URLs. RE-019 needs a
  // status and judges the five that were fetched.
  EXPECT_EQ(r["AM-005"].judged, 7);
  EXPECT_EQ(r["RE-019"].judged, 5);
  EXPECT_EQ(r["RE-019"].not_checkable, 2);  // /private/amp and /gone were not fetched
}

// Each status class at its edges: RE-020 takes 400 to 499, RE-019 500 to
// 599, and the statuses beside them belong to the class next door.
TEST(UrlChecks, StatusesAtTheEdgesOfTheirClass) {
  struct Case {
    int status;
    const char* check;  // the one of RE-019 and RE-020 that flags it; "" neither
  } cases[] = {{399, ""},       {400, "RE-020"}, {499, "RE-020"},
               {500, "RE-019"}, {599, "RE-019"}, {600, ""}};
  Site s;
  std::vector<std::string> links;
  // The path carries the status, for example /s499, so a finding can be matched to its case by URL
  // alone.
  for (const Case& c : cases) links.push_back("/s" + std::to_string(c.status));
  s.add(page(S, "<html>", links));
  for (const Case& c : cases)
    s.add(page(S + "s" + std::to_string(c.status), "<html amp>", {}, "", c.status));
  auto r = s.run();
  for (const Case& c : cases) {
    const std::string url = S + "s" + std::to_string(c.status);
    const Finding want{url, "AMP URL returns " + std::to_string(c.status)};
    // Both checks are asked about each status, so a 500 has to appear under RE-019 and also be
    // absent from RE-020.
    for (const char* check : {"RE-019", "RE-020"}) {
      const auto& got = r[check].findings;
      const bool flagged = std::find(got.begin(), got.end(), want) != got.end();
      // The string_view makes this a comparison of text; two const char pointers would be compared
      // by address.
      EXPECT_EQ(flagged, std::string_view(c.check) == check) << check << " on " << c.status;
    }
  }
}

// An AMP URL that is noindex is flagged; an indexable AMP URL and a
// noindex page no rel=amphtml names are not.
TEST(UrlChecks, ANoindexAmpUrl) {
  // Three pages matter here: x/amp is named and noindex, y/amp is named and indexable, and alone
  // is noindex but not named by any page.
  Site s;
  StoredPage hidden = page(S + "x/amp", "<html amp>", {}, S + "x");
  hidden.robots = "noindex";
  StoredPage plain = page(S + "alone");
  plain.robots = "noindex";
  s.add(page(S + "x", "<html>", {"/x/amp"}, S + "x"))
      .add(hidden)
      .add(page(S + "y", "<html>", {"/y/amp"}, S + "y"))
      .add(page(S + "y/amp", "<html amp>", {}, S + "y"))
      .add(plain);
  auto r = s.run();
  EXPECT_EQ(r["ME-002"].findings, (std::vector<Finding>{{S + "x/amp", "AMP URL is noindex"}}));
  // Only the two named AMP URLs are judged; alone is left out before its robots value is looked
  // at.
  EXPECT_EQ(r["ME-002"].judged, 2);
}

TEST(CanonicalChecks, WhatTheCanonicalPageAnswers) {
  Site s;
  StoredPage noidx = page(S + "noidx", "<html>", {"/noidx/amp"}, S + "noidx");
  noidx.robots = "noindex";
  // Every AMP page here declares a canonical, and each canonical page answers in its own way: 403,
  // a redirect, noindex, a canonical to a third page, being an AMP page itself, or not having been
  // fetched. Each canonical that was fetched names its AMP page back, which keeps AM-010 silent.
  s.add(page(S + "c403", "<html>", {"/c403/amp"}, "", 403))
      .add(page(S + "c403/amp", "<html amp>", {}, S + "c403"))
      .add(page(S + "c301", "<html>", {"/c301/amp"}, "", 301))
      .add(page(S + "c301/amp", "<html amp>", {}, S + "c301"))
      .add(noidx)
      .add(page(S + "noidx/amp", "<html amp>", {}, S + "noidx"))
      .add(page(S + "again", "<html>", {"/again/amp"}, S + "third"))
      .add(page(S + "again/amp", "<html amp>", {}, S + "again"))
      .add(page(S + "amp2", "<html amp>", {"/amp2/amp"}, S + "amp2"))
      .add(page(S + "amp2/amp", "<html amp>", {}, S + "amp2"))
      .add(page(S + "unfetched/amp", "<html amp>", {"/unfetched/amp"}, S + "unfetched"))
      .redirect(S + "c301", S + "elsewhere");
  auto r = s.run();
  const std::string c = "canonical " + S;
  EXPECT_EQ(r["RE-017"].findings, (std::vector<Finding>{{S + "c403/amp", c + "c403 returns 403"}}));
  EXPECT_EQ(r["AM-004"].findings, (std::vector<Finding>{{S + "c403/amp", c + "c403 returns 403"}}));
  EXPECT_EQ(r["RE-018"].findings, (std::vector<Finding>{{S + "c301/amp", c + "c301 redirects"}}));
  EXPECT_EQ(r["ME-001"].findings,
            (std::vector<Finding>{{S + "noidx/amp", c + "noidx is noindex"}}));
  EXPECT_EQ(r["AM-001"].findings,
            (std::vector<Finding>{{S + "again/amp", c + "again canonicalizes to " + S + "third"}}));
  // AM-002 gathers the four cases in which the canonical is no indexable page of its own: again,
  // c301, c403 and noidx. amp2 is not among them, since it answers 200 and is canonical to itself;
  // AM-009 reports it instead.
  EXPECT_EQ(urls_of(r["AM-002"]), (std::vector<std::string>{S + "again/amp", S + "c301/amp",
                                                            S + "c403/amp", S + "noidx/amp"}));
  EXPECT_EQ(r["AM-009"].findings,
            (std::vector<Finding>{{S + "amp2/amp", c + "amp2 is another AMP page"}}));
  // amp2 names amp2/amp back; so do the others; unfetched's canonical was
  // never fetched: judged by none of the canonical checks but AM-003.
  EXPECT_TRUE(r["AM-010"].findings.empty());
  // Of the six named AMP pages, five have a canonical that was fetched, and unfetched/amp makes up
  // the one that is not checkable. AM-003 can still judge all six.
  EXPECT_EQ(r["RE-016"].judged, 5);
  EXPECT_EQ(r["RE-016"].not_checkable, 1);
  EXPECT_EQ(r["AM-003"].judged, 6);
  EXPECT_EQ(r["AM-003"].not_checkable, 0);
}

TEST(CanonicalChecks, ACanonicalWithoutRelAmphtmlBackGivesReturnLink) {
  Site s;
  // The link back must come from the canonical page itself and name the exact URL. self-named/amp
  // is named by linked and by itself, but its canonical is article, which names nothing.
  // other-form names its AMP page with ?x=1 added, and that is a different URL, so it gives no
  // link back either. paired is the control that passes.
  s.add(page(S + "linked", "<html>", {"/self-named/amp"}))
      .add(page(S + "self-named/amp", "<html amp>", {"/self-named/amp"}, S + "article"))
      .add(page(S + "article", "<html>", {}, S + "article"))
      .add(page(S + "paired", "<html>", {"/paired/amp"}, S + "paired"))
      .add(page(S + "paired/amp", "<html amp>", {}, S + "paired"))
      .add(page(S + "other-form", "<html>", {"/other-form/amp?x=1"}, S + "other-form"))
      .add(page(S + "other-form/amp", "<html amp>", {"/other-form/amp"}, S + "other-form"));
  auto r = s.run();
  EXPECT_EQ(
      r["AM-010"].findings,
      (std::vector<Finding>{
          {S + "other-form/amp", "canonical " + S + "other-form has no rel=amphtml back to it"},
          {S + "self-named/amp", "canonical " + S + "article has no rel=amphtml back to it"}}));
  EXPECT_EQ(r["AM-010"].needs, "responses");
}

}  // namespace
}  // namespace zelto::checks::amp_group
