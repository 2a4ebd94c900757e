// The fourteen checks over a fixture site of location pages (site/: pages
// built on schema.org's and Google's LocalBusiness examples, with faults
// planted), against golden.json; then the folder mode of decisions.json and
// the Listings Check's file, and the site stage's frame.
//
// WRITE_GOLDEN=1 rewrites golden.json from what the group answers;
// read the difference before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "audit/groups/local/local.h"
#include "core/files.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "scratch_folder.h"
#include "stored_crawl.h"

namespace zelto::checks::local {
namespace {

namespace fs = std::filesystem;
using zelto::testing::StoredCrawl;
using zelto::testing::StoredPage;

// The build passes the data folder in as a macro; it holds site/ and golden.json.
const fs::path kHere = ZELTO_TEST_DATA;
// The origin has no trailing slash, so every path appended to it must begin with one.
const std::string O = "https://harbor.test";

// The fixture site as the crawl stored it: every page of site/, its links
// from the home page, the sitemap, and what the crawl met besides pages.
void store_site(StoredCrawl& s) {
  for (const auto& e : fs::recursive_directory_iterator(kHere / "site")) {
    // A page is a folder with an index.html. Other files are skipped here, and rendered.html is
    // picked up with its page below.
    if (e.path().filename() != "index.html") continue;
    // The folder path becomes the URL: site/locations/bronx/index.html gives "locations/bronx" and
    // then O + "/locations/bronx/", while site/index.html gives "." and becomes "/".
    // generic_string() keeps forward slashes on every platform.
    std::string rel = fs::relative(e.path().parent_path(), kHere / "site").generic_string();
    std::string url = O + (rel == "." ? "/" : "/" + rel + "/");
    StoredPage p{.url = url, .html = read_file(e.path())};
    if (rel == "locations/bronx") p.robots = "noindex";
    if (fs::exists(e.path().parent_path() / "rendered.html")) {
      p.rendered = read_file(e.path().parent_path() / "rendered.html");
    }
    s.page(std::move(p));
  }
  // The pages are saved first; the rows below are then added to the run's crawl.sqlite directly.
  s.save();
  sql::Db db(s.run / "crawl.sqlite");
  // A redirect is a response without a stored page, so it must not count as a location page
  // itself.
  db.execute("INSERT INTO responses(url, status, content_type, redirect_to) VALUES (?,?,?,?)",
             {O + "/brooklyn", 301, "text/html", O + "/locations/brooklyn/"});
  for (const char* to : {"/locations/manhattan/", "/locations/mexico-beach/",
                         "/locations/brooklyn/", "/locations/queens/", "/locations/bronx/",
                         "/locations/harlem/", "/contact/", "/about/", "/blog/"}) {
    db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES (?,?,?,?)",
               {O + "/", O + to, "", ""});
  }
  // This page gets a sitemap entry but no link row above, unlike the other location pages listed
  // there.
  db.execute("INSERT INTO sitemap_entries(sitemap, url) VALUES (?,?)",
             {O + "/sitemap.xml", O + "/locations/staten-island/"});
  // Without the commit the inserted rows would not be there for the Crawl that judge opens on the
  // same folder.
  db.commit();
}

std::map<std::string, Final> judge(const fs::path& run) {
  Crawl c(run);
  std::map<std::string, Final> out;
  for (const auto& [id, o] : local::run(c)) out[id] = resolve(o);
  return out;
}

Json to_json(const std::map<std::string, Final>& r) {
  Json j = Json::object();
  for (const auto& [id, f] : r) {
    Json found = Json::array();
    for (const auto& x : f.findings) {
      std::string u = x.url.starts_with(O) ? x.url.substr(O.size()) : x.url;
      found.push_back(Json::array({u, x.evidence}));
    }
    j[id] = {{"findings", found},
             {"judged", f.judged},
             {"not_checkable", f.not_checkable},
             {"needs", f.needs}};
  }
  return j;
}

// Gives a test its own data folder, reached through ZELTO_DATA, where a listings file can be
// placed. The folder path is a member, so it is set before SetUp uses it.
class LocalSite : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZELTO_DATA", data.c_str(), 1); }
  // The variable belongs to the whole process, so it is removed before a later test could read
  // this folder.
  void TearDown() override { unsetenv("ZELTO_DATA"); }
  void listing(const std::string& text) {
    fs::create_directories(data / "local" / "harbor.test");
    // Opening the file truncates it, so a second call replaces the first listing. The temporary
    // stream closes at the end of the statement, and the text is on disk before judge runs.
    std::ofstream(data / "local" / "harbor.test" / "listings.json") << text;
  }
  fs::path data = testkit::scratch_folder("zelto-local", "data");
};

const std::string LISTING = R"({
  "host": "harbor.test", "at": "2026-03-02T10:15:00+00:00", "queue": false,
  "locations": [
    {"name": "Dave's", "page": "https://harbor.test/locations/manhattan/",
     "profile": {"title": "Dave's Steak House - Midtown", "address": "148 W 51st St, New York, NY 10019",
                 "phone": "+1 212-245-9600", "url": "https://www.harbor.test/locations/manhattan/"}},
    {"name": "Queens", "page": "https://harbor.test/locations/queens/",
     "profile": {"title": "Harbour Fish Queens", "address": "40-01 Main St, Queens, NY 11354",
                 "phone": "+1 718 555 0100", "url": "https://grill.example/queens"}},
    {"name": "Bronx", "page": "https://harbor.test/locations/bronx/", "profile": null},
    {"name": "Nowhere", "page": "https://harbor.test/about/",
     "profile": {"title": "x", "address": "", "phone": "1", "url": ""}}
  ]
})";

TEST_F(LocalSite, FindingsEqualTheGoldenFile) {
  StoredCrawl s(O + "/");
  store_site(s);
  listing(LISTING);
  Json got = to_json(judge(s.run));
  // When the variable is set, the file is rewritten before it is read back, so the comparison
  // below passes by construction and proves nothing in that run.
  if (std::getenv("WRITE_GOLDEN")) {
    std::ofstream(kHere / "golden.json")
        << dumps(got, {.indent = 2, .ensure_ascii = false}) << "\n";
  }
  Json want = loads(read_file(kHere / "golden.json"));
  // The loop follows the golden file's ids. An id missing from the answers gives null through
  // operator[] and fails the comparison.
  for (const auto& [id, w] : want.items()) {
    EXPECT_EQ(dumps(got[id], {.indent = 2, .ensure_ascii = false}),
              dumps(w, {.indent = 2, .ensure_ascii = false}))
        << id;
  }
  // The loop does not visit an answer the golden file lacks, so the total is checked too.
  EXPECT_EQ(got.size(), 14u);
}

TEST_F(LocalSite, WithoutAListingFileTheProfileCheckDidNotRun) {
  StoredCrawl s(O + "/");
  store_site(s);
  // The map returned by judge is a temporary, so the result is copied; a reference would dangle
  // after this line.
  Final f = judge(s.run).at("LO-913");
  EXPECT_TRUE(f.findings.empty());
  // Nothing was compared, so the count judged is zero and the pages are reported as not checkable
  // instead of passing.
  EXPECT_EQ(f.judged, 0);
  // The pages with LocalBusiness markup in JSON-LD, microdata or RDFa.
  EXPECT_EQ(f.not_checkable, 7);
  EXPECT_EQ(f.needs,
            "the Listings Check (not run for this site: Local SEO, Listings Check, with "
            "DataForSEO)");
  // A file cut short, or of another shape, is no file.
  for (const char* text : {R"({"locations": [)", "[1, 2]", R"({"locations": 3})"}) {
    // The three texts are broken JSON, a list at the top level, and locations that is not a list.
    // Each must give the same message as having no file.
    listing(text);
    EXPECT_EQ(judge(s.run).at("LO-913").needs, f.needs) << text;
  }
}

TEST_F(LocalSite, FoldersOfDecisionsNameTheLocationPages) {
  StoredCrawl s(O + "/");
  store_site(s);
  std::ofstream(s.run / "decisions.json")
      << R"({"location_pages": ["locations/", "/stores/", 7, "  "]})";
  // The map is kept in a variable because the references below point into it.
  auto r = judge(s.run);
  const Final& f = r.at("LO-900");
  EXPECT_EQ(f.needs, "location pages: the folders of decisions.json (location_pages)");
  ASSERT_EQ(f.findings.size(), 1u);
  EXPECT_EQ(f.findings[0].url, O + "/locations/staten-island/");
  // The evidence shows how the setting was read: a folder without a leading slash works, the
  // number 7 is taken as text, and the blank entry is dropped.
  EXPECT_EQ(f.findings[0].evidence,
            "location page (in locations/, /stores/, 7) with no LocalBusiness markup of any "
            "subtype");
  // The contact page is a location page for its markup; the redirect under
  // no folder is not one.
  EXPECT_EQ(f.judged, 8);
  const Final& idx = r.at("LO-909");
  // Another check counts the same number of pages, since both work from the same set of location
  // pages.
  EXPECT_EQ(idx.judged, 8);

  // A byte-order mark makes the file no decisions: tel and map mode.
  std::ofstream(s.run / "decisions.json") << "\xEF\xBB\xBF"
                                             R"({"location_pages": ["/locations/"]})";
  // The file's folders are ignored and the message names the markup and tel rule instead. This
  // holds even though the text after the mark is valid JSON.
  EXPECT_EQ(judge(s.run).at("LO-900").needs,
            "location pages: LocalBusiness markup, or a tel: link with a map that is not the "
            "site's footer");
}

// LO-913 compares each page's first LocalBusiness in JSON-LD, else in
// microdata or RDFa, with its profile, as the Listings Check does: a
// profile whose phone differs from a page's microdata or RDFa is flagged,
// one that matches is not.
TEST_F(LocalSite, TheProfileCheckReadsMicrodataAndRdfa) {
  // The numbers differ in their last two digits alone, so a match that looked at less than the
  // whole number could miss it.
  const std::string phone = "+1-207-555-0148", other = "+1-207-555-0199";
  // The Store sits inside a WebPage's mainEntity, so it is found only if nested nodes are
  // searched.
  const std::string jsonld =
      R"(<script type="application/ld+json">{"@context": "https://schema.org",
    "@type": "WebPage", "mainEntity": {"@type": "Store", "name": "Harbor Tea Wharf",
    "telephone": ")" +
      phone + R"(", "address": {"@type": "PostalAddress",
    "streetAddress": "14 Wharf Street"}}}</script>)";
  // The outer item is an Organization, which is not a LocalBusiness. The first one on the page is
  // therefore the nested Store, and its phone is the one to compare.
  const std::string microdata =
      R"(<div itemscope itemtype="https://schema.org/Organization"><span itemprop="name">Harbor
      Tea Company</span><div itemprop="department" itemscope itemtype="https://schema.org/Store">
      <span itemprop="name">Harbor Tea Quay</span><span itemprop="telephone">)" +
      phone +
      R"(</span><div itemprop="address" itemscope itemtype="https://schema.org/PostalAddress">
      <span itemprop="streetAddress">2 Quay Lane</span></div></div></div>)";
  const std::string rdfa = R"(<div vocab="https://schema.org/" typeof="Dentist"><span
      property="name">Port Alder Dental</span><span property="telephone">)" +
                           phone + R"(</span><div property="address" typeof="PostalAddress"><span
      property="streetAddress">9 Mill Road</span></div></div>)";
  StoredCrawl s(O + "/");
  // The first pair is spelled out because the list's element type is deduced from it; the bare
  // braces after it convert to that type. The two microdata pages share one body, so a difference
  // between their results can come only from their profiles.
  for (const auto& [path, body] : {std::pair<std::string, std::string>{"/j/", jsonld},
                                   {"/m/", microdata},
                                   {"/m-same/", microdata},
                                   {"/r/", rdfa}}) {
    s.page({.url = O + path,
            .html = "<!DOCTYPE html><html lang=en><head><title>Shop</title></head><body>" + body +
                    "</body></html>"});
  }
  s.save();
  // Title and url are the same for every profile and the street is passed to fit the page, which
  // leaves the phone as the value under test.
  auto profile = [&](const std::string& path, const std::string& tel, const std::string& street) {
    return Json{{"page", O + path},
                {"profile",
                 {{"title", "Harbor Tea"},
                  {"address", street + ", Port Alder, ME 04101"},
                  {"phone", tel},
                  {"url", O + "/"}}}};
  };
  // This file has no host or queue field, and the check still accepts it.
  listing(dumps(
      Json{{"at", "2026-03-02T10:15:00+00:00"},
           {"locations",
            {profile("/j/", phone, "14 Wharf Street"), profile("/m/", other, "2 Quay Lane"),
             profile("/m-same/", phone, "2 Quay Lane"), profile("/r/", other, "9 Mill Road")}}}));
  const Final f = judge(s.run).at("LO-913");
  // Two findings are indexed below, so a different count must end the test first.
  ASSERT_EQ(f.findings.size(), 2u);
  EXPECT_EQ(f.findings[0].url, O + "/m/");
  EXPECT_EQ(f.findings[0].evidence, "phone: markup " + phone + ", profile " + other);
  EXPECT_EQ(f.findings[1].url, O + "/r/");
  // Pages that match count as judged as well, so all four are here and none is left unchecked.
  EXPECT_EQ(f.judged, 4);
  EXPECT_EQ(f.not_checkable, 0);
}

TEST(LocalStage, EmptyCrawlAnswersEveryIdOnce) {
  StoredCrawl s(O + "/");
  s.save();
  auto r = judge(s.run);
  // A check with nothing to look at still gives an answer, and its needs text says why it did not
  // apply.
  ASSERT_EQ(r.size(), 14u);
  EXPECT_EQ(r.at("LO-901").needs,
            "not applicable: no page of this crawl has JSON-LD LocalBusiness markup");
  EXPECT_EQ(r.at("LO-900").needs,
            "not applicable: no location page found (LocalBusiness markup, or a tel: link with a "
            "map that is not the site's footer)");
  // With no page stored and no listing written, the profile check still reports one not checkable,
  // not zero.
  EXPECT_EQ(r.at("LO-913").not_checkable, 1);
}

// Coordinates need 5 decimal places each: 4 on either one is flagged,
// 5 on both is not, numbers and strings alike.
TEST(LocalStage, CoordinatesAtFourDecimalsAreFlaggedAndAtFiveAreNot) {
  const struct {
    const char* path;
    const char* geo;
    const char* evidence;  // "" when not flagged
  } rows[] = {
      {"/four", R"("latitude": 40.7613, "longitude": -73.9823)",
       "Restaurant \"four\" geo 40.7613, -73.9823: 4 decimal places, Google asks for at least 5"},
      {"/mixed", R"("latitude": "40.76129", "longitude": "-73.9823")",
       "Restaurant \"mixed\" geo 40.76129, -73.9823: 4 decimal places, Google asks for at least "
       "5"},
      {"/five", R"("latitude": 40.76129, "longitude": -73.98229)", ""},
      {"/five-text", R"("latitude": "40.76129", "longitude": "-73.98229")", ""},
  };
  StoredCrawl s(O + "/");
  // The name is the path without its slash: "/four" + 1 points at "four". The evidence repeats the
  // name, so each finding can be traced to its row.
  for (const auto& r : rows) {
    s.page({.url = O + r.path,
            .html = std::string(R"(<html><head><script type="application/ld+json">)") +
                    R"({"@type": "Restaurant", "name": ")" + (r.path + 1) +
                    R"(", "geo": {"@type": "GeoCoordinates", )" + r.geo +
                    "}}</script></head><body>x</body></html>"});
  }
  s.save();
  const Final f = judge(s.run).at("LO-903");
  // The two passing pages are counted along with the two flagged ones.
  EXPECT_EQ(f.judged, 4);
  std::map<std::string, std::string> got;
  for (const auto& x : f.findings) got[x.url] = x.evidence;
  for (const auto& r : rows) {
    auto it = got.find(O + r.path);
    // A page without a finding compares as empty text, so a row meant to pass fails if it is
    // flagged. In the mixed row the latitude has 5 places and the longitude 4, and the evidence
    // reports the smaller number.
    EXPECT_EQ(it == got.end() ? "" : it->second, r.evidence) << r.path;
  }
}

// The markup's url as the crawl met it: one that gave no response is
// flagged with the reason the ledger kept, one only queued is not
// checkable, one fetched with 200 is judged and passes.
TEST(LocalStage, MarkupUrlsAreJudgedByTheLedgerWhenNotFetched) {
  const struct {
    const char* path;
    // The page at /fetched names itself here, so its url is one the crawl has stored.
    const char* url;  // the markup's url
    const char* evidence;
  } rows[] = {
      {"/failed", "/gone",
       "Store \"failed\" url https://harbor.test/gone gave no response "
       "(connection refused)"},
      {"/queued", "/later", ""},
      {"/fetched", "/fetched", ""},
  };
  StoredCrawl s(O + "/");
  for (const auto& r : rows) {
    s.page({.url = O + r.path,
            .html = std::string(R"(<html><head><script type="application/ld+json">)") +
                    R"({"@type": "Store", "name": ")" + (r.path + 1) + R"(", "url": ")" + O +
                    r.url + "\"}</script></head><body>x</body></html>"});
  }
  s.save();
  {
    // The inner scope closes this connection before judge opens the crawl.
    sql::Db db(s.run / "crawl.sqlite");
    // The state and the reason go into the urls table, and the reason comes back in parentheses in
    // the evidence. Replacing makes this row win whether or not the URL was already entered.
    db.execute("INSERT OR REPLACE INTO urls(url, state, reason) VALUES (?,?,?)",
               {O + "/gone", "failed", "connection refused"});
    db.execute("INSERT OR REPLACE INTO urls(url, state, reason) VALUES (?,?,?)",
               {O + "/later", "queued", ""});
    db.commit();
  }
  const Final f = judge(s.run).at("LO-904");
  // The failed and the fetched url are judged; the queued one is the single not checkable below.
  // It has no finding either, so these counts are what tells it from a pass.
  EXPECT_EQ(f.judged, 2);
  EXPECT_EQ(f.not_checkable, 1);
  std::map<std::string, std::string> got;
  for (const auto& x : f.findings) got[x.url] = x.evidence;
  for (const auto& r : rows) {
    auto it = got.find(O + r.path);
    EXPECT_EQ(it == got.end() ? "" : it->second, r.evidence) << r.path;
  }
}

TEST(LocalStage, PerNodeTextsDedupedAndCut) {
  StoredCrawl s(O + "/");
  std::string nodes;
  // Three nodes: A, B, A; then a long name that overflows 240 characters.
  for (const char* n : {"Alpha", "Beta", "Alpha"}) {
    nodes += R"(<script type="application/ld+json">{"@type": "Store", "name": ")" + std::string(n) +
             R"("}</script>)";
  }
  s.page({.url = O + "/", .html = "<html><head>" + nodes + "</head><body>x</body></html>"});
  // Each text is 7 + 115 + 15 = 137 characters, from the opening Store and quote, the name, and
  // the closing quote with its message. Two joined by "; " make 276, which is over the limit,
  // while one alone would fit.
  s.page({.url = O + "/long",
          .html = R"(<html><head><script type="application/ld+json">{"@type": "Store", "name": ")" +
                  std::string(115, 'n') +
                  R"("}</script><script type="application/ld+json">{"@type": "Store", "name": ")" +
                  std::string(115, 'm') + R"("}</script></head><body>x</body></html>)"});
  s.save();
  auto r = judge(s.run);
  const Final& f = r.at("LO-901");
  ASSERT_EQ(f.findings.size(), 2u);
  // The second Alpha text equals the first and is dropped; the rest are joined in page order.
  EXPECT_EQ(f.findings[0].evidence, "Store \"Alpha\" lacks address; Store \"Beta\" lacks address");
  // The limit is counted in code points, which can differ from the length in bytes.
  EXPECT_EQ(code_points(f.findings[1].evidence), 240u);
  // The count is of pages, not nodes: five nodes on two pages give 2.
  EXPECT_EQ(f.judged, 2);
}

}  // namespace
}  // namespace zelto::checks::local
