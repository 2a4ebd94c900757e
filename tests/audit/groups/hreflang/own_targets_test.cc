// Pages that each name hreflang targets of their own, stored and never
// fetched, as a crawl that stops at its page limit leaves them: the
// hreflang and indexation groups' outcomes over a real stored crawl, each
// check's counts and its first and last findings, as the audit gave them
// while it held a record for every target and the whole URL ledger.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "audit/driver/driver.h"
#include "site.h"

namespace zelto::checks::hreflang {
namespace {

namespace fs = std::filesystem;
using indexation::testing::Page;
using indexation::testing::Site;

const std::string S = "https://s.test";
constexpr int kPages = 3;
constexpr int kTargets = 160;  // past the 100 findings one page's targets may bring

// Every third code is a real one; the others are not codes at all.
std::string code(int k) {
  return k % 3 == 0 ? "de-DE" : "x-v" + std::to_string(k);
}

std::string target(int page, int k) {
  return S + "/p" + std::to_string(page) + "/t" + std::to_string(k);
}

// Page i lists itself, the next page and targets of its own.
std::string annotating(int i) {
  std::string head;
  auto link = [&](const std::string& c, const std::string& href) {
    head += "<link rel=\"alternate\" hreflang=\"" + c + "\" href=\"" + href + "\">";
  };
  link("en", S + "/p" + std::to_string(i));
  link("fr", S + "/p" + std::to_string((i + 1) % kPages));
  for (int k = 0; k < kTargets; ++k) link(code(k), target(i, k));
  return "<!DOCTYPE html><html lang=\"en\"><head><title>p" + std::to_string(i) + "</title>" + head +
         "</head><body><p>page</p></body></html>";
}

// The crawl stopped at its limit: the annotating pages and three targets
// fetched (one missing, one redirecting, one noindex), every other target
// stored as `left` ("queued" when the page limit stopped the crawl,
// "skipped" for a depth limit, which leaves the link graph whole), one
// failed, those under /p2/t1 skipped for robots.txt; one target linked, one
// in the sitemap, one page's Link header naming one more.
Site own_targets_site(const std::string& left, bool one_failed = true) {
  Site site;
  site.pages.push_back(Page{S + "/",
                            "<html lang=\"en\"><head><title>home</title></head><body>"
                            "<a href=\"/p0\">0</a><a href=\"/p1\">1</a>"
                            "<a href=\"/p2\">2</a></body></html>"});
  for (int i = 0; i < kPages; ++i)
    site.pages.push_back(Page{S + "/p" + std::to_string(i), annotating(i)});
  site.pages[2].headers = {{"link", "<" + S + "/p1/h1>; rel=\"alternate\"; hreflang=\"fr-FR\""}};
  site.pages.push_back(Page{target(0, 1), "<html><head><title>gone</title></head></html>", 404});
  Page moved{target(0, 2), "", 301};
  moved.redirect_to = S + "/p1";
  site.pages.push_back(moved);
  site.pages.push_back(Page{target(1, 3),
                            "<html lang=\"de\"><head><title>t</title><meta name=\"robots\" "
                            "content=\"noindex\"></head><body>x</body></html>"});
  site.settings["robots_txt"] = "User-agent: *\nDisallow: /p2/t1\n";
  for (const auto& p : site.pages) site.ledger.emplace_back(p.url, "fetched", "");
  for (int i = 0; i < kPages; ++i) {
    for (int k = 0; k < kTargets; ++k) {
      const std::string t = target(i, k);
      if (t == target(0, 1) || t == target(0, 2) || t == target(1, 3)) continue;
      if (t == target(1, 5) && one_failed) {
        site.ledger.emplace_back(t, "failed", "connection refused");
      } else if (t.starts_with(S + "/p2/t1")) {
        site.ledger.emplace_back(t, "skipped", "robots");
      } else {
        site.ledger.emplace_back(t, left, left == "skipped" ? "depth" : "");
      }
    }
  }
  site.ledger.emplace_back(S + "/p1/h1", left, left == "skipped" ? "depth" : "");
  for (int i = 0; i < kPages; ++i)
    site.links.emplace_back(S + "/", S + "/p" + std::to_string(i), "");
  site.links.emplace_back(S + "/p0", target(0, 10), "");
  site.sitemap.emplace_back(target(1, 1), S + "/sitemap.xml");
  return site;
}

// One check's outcome, told in a line: its counts and its first and last
// findings.
std::string told(const Final& f) {
  std::string out = std::to_string(f.judged) + " judged, " + std::to_string(f.not_checkable) +
                    " not checkable, " + std::to_string(f.findings.size()) + " findings";
  if (f.findings.empty()) return out;
  auto one = [](const Finding& x) { return x.url + " | " + x.evidence; };
  out += "; first " + one(f.findings.front());
  if (f.findings.size() > 1) out += "; last " + one(f.findings.back());
  return out;
}

// Each check of the two groups that reads the annotations' targets or the
// URL ledger, over the crawl stopped at its page limit, as the audit told
// it while it kept every target's text in every table and read the whole
// ledger into memory. HR-039 is not checkable there (the link graph is
// partial); a depth limit leaves it whole.
const std::map<std::string, std::string> kWant = {
    {"HR-001", "6 judged, 478 not checkable, 0 findings"},
    {"HR-002",
     "3 judged, 0 not checkable, 3 findings; first https://s.test/p0 | code mapped twice: de-de; "
     "last https://s.test/p2 | code mapped twice: de-de"},
    {"HR-003",
     "484 judged, 0 not checkable, 71 findings; first https://s.test/p2/t1 | disallowed for "
     "Googlebot, 1 HTML page points hreflang at it; last https://s.test/p2/t19 | disallowed for "
     "Googlebot, 1 HTML page points hreflang at it"},
    {"HR-005",
     "484 judged, 0 not checkable, 3 findings; first https://s.test/p0 | referenced as en, fr; "
     "last https://s.test/p2 | referenced as en, fr"},
    {"HR-006", "3 judged, 0 not checkable, 0 findings"},
    {"HR-007",
     "3 judged, 0 not checkable, 1 findings; first https://s.test/p1 | hreflang in header and "
     "html, and they disagree"},
    {"HR-009",
     "3 judged, 0 not checkable, 3 findings; first https://s.test/p0 | invalid codes: x-v1: x is "
     "not an ISO 639-1 language, x-v2: x is not an ISO 639-1 language, x-v4: x is not an ISO 639-1 "
     "language, x-v5: x is not an ISO 639-1 language, x-v7: x ; last https://s.test/p2 | invalid "
     "codes: x-v1: x is not an ISO 639-1 language, x-v2: x is not an ISO 639-1 language, x-v4: x "
     "is not an ISO 639-1 language, x-v5: x is not an ISO 639-1 language, x-v7: x "},
    {"HR-010", "3 judged, 0 not checkable, 0 findings"},
    {"HR-011",
     "3 judged, 0 not checkable, 3 findings; first https://s.test/p0 | code mapped to several "
     "URLs: de-de; last https://s.test/p2 | code mapped to several URLs: de-de"},
    {"HR-012",
     "1 judged, 2 not checkable, 1 findings; first https://s.test/p0 | 1 hreflang targets return "
     "4xx or 5xx, first https://s.test/p0/t1 (x-v1)"},
    {"HR-013", "0 judged, 3 not checkable, 0 findings"},
    {"HR-014",
     "3 judged, 0 not checkable, 1 findings; first https://s.test/p2 | 71 hreflang targets "
     "disallowed for Googlebot, first https://s.test/p2/t1"},
    {"HR-015",
     "1 judged, 2 not checkable, 1 findings; first https://s.test/p1 | 1 hreflang targets are "
     "noindex, first https://s.test/p1/t3 (de-DE)"},
    {"HR-016",
     "1 judged, 2 not checkable, 1 findings; first https://s.test/p0 | 1 hreflang targets "
     "redirect: https://s.test/p0/t2 redirects (301) to https://s.test/p1, another page or locale"},
    {"HR-017", "3 judged, 0 not checkable, 0 findings"},
    {"HR-019", "5 judged, 0 not checkable, 0 findings"},
    {"HR-020", "3 judged, 0 not checkable, 0 findings"},
    {"HR-022", "3 judged, 0 not checkable, 0 findings"},
    {"HR-024", "3 judged, 0 not checkable, 0 findings"},
    {"HR-025",
     "3 judged, 0 not checkable, 3 findings; first https://s.test/p0 | x-v1: x is not an ISO 639-1 "
     "language; x-v2: x is not an ISO 639-1 language; x-v4: x is not an ISO 639-1 language; x-v5: "
     "x is not an ISO 639-1 language; x-v7: x ; last https://s.test/p2 | x-v1: x is not an ISO "
     "639-1 language; x-v2: x is not an ISO 639-1 language; x-v4: x is not an ISO 639-1 language; "
     "x-v5: x is not an ISO 639-1 language; x-v7: x "},
    {"HR-026", "5 judged, 0 not checkable, 0 findings"},
    {"HR-027",
     "484 judged, 0 not checkable, 303 findings; first https://s.test/p0/t1 | referenced with "
     "invalid codes: x-v1; last https://s.test/p2 | 6 more hreflang targets this page annotates "
     "are flagged alike, counted here rather than listed one by one"},
    {"HR-028", "3 judged, 0 not checkable, 0 findings"},
    {"HR-029",
     "3 judged, 0 not checkable, 3 findings; first https://s.test/p0 | regional codes and no x "
     "alone; last https://s.test/p2 | regional codes and no x alone"},
    {"HR-030", "4 judged, 0 not checkable, 0 findings"},
    {"HR-031", "5 judged, 0 not checkable, 0 findings"},
    {"HR-032",
     "3 judged, 0 not checkable, 3 findings; first https://s.test/p0 | 1 hreflang targets do not "
     "link back, first https://s.test/p1; last https://s.test/p2 | 1 hreflang targets do not link "
     "back, first https://s.test/p0"},
    {"HR-033", "3 judged, 0 not checkable, 0 findings"},
    {"HR-034", "3 judged, 0 not checkable, 0 findings"},
    {"HR-036",
     "6 judged, 478 not checkable, 1 findings; first https://s.test/p1/t3 | noindex, 1 HTML page "
     "points hreflang at it"},
    {"HR-037",
     "3 judged, 0 not checkable, 3 findings; first https://s.test/p0 | 2 hreflang URLs not 200: "
     "https://s.test/p0/t1 returns 404; https://s.test/p0/t2 redirects (301) to https://s.test/p1, "
     "another page or locale; last https://s.test/p2 | 71 hreflang URLs not 200: "
     "https://s.test/p2/t1 is disallowed; https://s.test/p2/t10 is disallowed"},
    {"HR-038", "0 judged, 3 not checkable, 0 findings"},
    {"HR-039", "0 judged, 484 not checkable, 0 findings"},
    {"HR-040", "0 judged, 3 not checkable, 0 findings"},
    {"HR-042", "3 judged, 0 not checkable, 0 findings"},
    {"IN-001B", "7 judged, 0 not checkable, 0 findings"},
    {"IN-040",
     "485 judged, 0 not checkable, 71 findings; first https://s.test/p2/t1 | disallowed by "
     "robots.txt for ZeltoBot (not crawled); for Googlebot it is disallowed too; last "
     "https://s.test/p2/t19 | disallowed by robots.txt for ZeltoBot (not crawled); for Googlebot "
     "it is disallowed too"},
    {"IN-056B",
     "3 judged, 0 not checkable, 3 findings; first https://s.test/p0 | 1 hreflang targets do not "
     "link back, first https://s.test/p1; last https://s.test/p2 | 1 hreflang targets do not link "
     "back, first https://s.test/p0"},
    {"IN-071", "0 judged, 3 not checkable, 0 findings"},
    {"IN-120", "7 judged, 0 not checkable, 0 findings"},
};
// With the depth limit's targets skipped, the one target whose fetch failed
// (and that no earlier crawl read) may link to any of them: which are
// reached only through hreflang is not known.
const std::string kWantReachedDepth = "0 judged, 484 not checkable, 0 findings";

std::map<std::string, Final> audited(const std::string& left, bool one_failed = true) {
  const fs::path run = indexation::testing::write_site(
      "own-targets-" + left + (one_failed ? "" : "-read"), own_targets_site(left, one_failed));
  Crawl c(run);
  RunOptions o;
  o.folder = fs::path(ZELTO_ENGINE_DIR) / "app";
  o.only = {"hreflang", "indexation"};
  std::map<std::string, Final> out;
  for (auto& [id, f] : run_checks(c, o).results) out[id] = std::move(f);
  return out;
}

TEST(OwnTargets, TheOutcomesOfTargetsStoredAndNeverFetchedStayAsTheyWere) {
  for (const std::string left : {"queued", "skipped"}) {
    const auto got = audited(left);
    for (const auto& [id, want] : kWant) {
      ASSERT_TRUE(got.count(id)) << left << " " << id;
      const std::string& expected = left == "skipped" && id == "HR-039" ? kWantReachedDepth : want;
      EXPECT_EQ(told(got.at(id)), expected) << left << " " << id;
    }
  }
}

// Every target read or left out on purpose (none failed): the targets
// reached otherwise say how.
TEST(OwnTargets, TargetsReachedOtherwiseSayHow) {
  const auto got = audited("skipped", false);
  const Final& f = got.at("HR-039");
  auto evidence = [&](const std::string& url) -> std::string {
    for (const auto& x : f.findings)
      if (x.url == url) return x.evidence;
    return "";
  };
  EXPECT_EQ(evidence(target(1, 1)),
            "reached through hreflang and the sitemap: no <a href> links to it");
  EXPECT_EQ(evidence(target(0, 10)), "");  // linked from /p0
  EXPECT_EQ(evidence(target(0, 11)), "reached only through hreflang: no <a href> links to it");
}

}  // namespace
}  // namespace zelto::checks::hreflang
