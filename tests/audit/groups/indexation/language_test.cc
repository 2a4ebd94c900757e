// Language declarations that disagree, translations canonicalised across
// languages, and #fragment links against the target's ids.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "audit/groups/indexation/facts.h"
#include "core/json.h"
#include "scratch_folder.h"
#include "site.h"

namespace zelto::checks::indexation {

// Declared here by hand, in the named namespace: inside the unnamed one these would be separate
// functions local to this file, and the calls would not link. Both signatures must stay in step
// with their definitions.
std::string region(std::string_view tag);
bool differ(std::string_view a, std::string_view b);

namespace {

using testing::evidence_of;
using testing::Page;
using testing::Site;

// Gives the severity a finding carries of its own. An empty answer can mean no finding or a
// finding without one, so the tests compare the evidence alongside it.
std::string severity_of(const Final& f, const std::string& url) {
  for (const auto& x : f.findings) {
    if (x.url == url) return x.severity.value_or("");
  }
  return "";
}

// A region may be two letters or three digits, comes back in lower case, and is found past other
// subtags: "sl-rozaj-IT" gives "it", and "zh-Hant" has none. Two tags with the same language
// differ when both name a region and the regions are unlike, so "en" and "en-GB" agree. A script
// alone makes no difference. "en_US" differs from "en", as the underscore does not separate
// subtags.
TEST(Language, RegionsAndDiffering) {
  EXPECT_EQ(region("en-GB"), "gb");
  EXPECT_EQ(region("de-DE-1996"), "de");
  EXPECT_EQ(region("sl-rozaj-IT"), "it");
  EXPECT_EQ(region("es-419"), "419");
  EXPECT_EQ(region("zh-Hant"), "");
  struct Row {
    const char* a;
    const char* b;
    bool differ;
  } rows[] = {
      {"en-GB", "en-us", true},           {"en", "en-GB", false},         {"EN", "en", false},
      {"es-419", "es-MX", true},          {"zh-Hant-TW", "zh-TW", false}, {"en_US", "en", true},
      {"zh-Hant-TW", "zh-Hans-CN", true}, {"zh-Hant", "zh-Hans", false},
  };
  for (const auto& r : rows) EXPECT_EQ(differ(r.a, r.b), r.differ) << r.a << " " << r.b;
}

// Sets lang against xml:lang, the page's own hreflang and Content-Language. xml:lang is held more
// strictly: en-US against en is reported there, yet the same pair passes as lang and hreflang on
// /h1.
TEST(Language, DeclarationsThatDisagree) {
  auto page = [](std::string u, std::string html_attrs, std::string head = "",
                 std::vector<std::pair<std::string, std::string>> headers = {}) {
    return Page{u, "<html " + html_attrs + "><head>" + head + "</head><body>x</body></html>", 200,
                std::move(headers)};
  };
  Site site;
  // Several pages show what is left out. /x3 has no lang, so nothing is compared. On /h3 one of
  // the two self-references agrees, so just the header is reported. The fr link on /h4 points to
  // another page, and its x-default names no language. The header on /c1 lists en among others. On
  // /both two declarations disagree, but the hreflang one alone is named.
  site.pages = {
      page("https://s.test/", "lang=en"),
      page("https://s.test/x1", "lang=en-US xml:lang=en-us"),
      page("https://s.test/x2", "lang=en-US xml:lang=en"),
      page("https://s.test/x3", "xml:lang=fr", "<link rel=alternate hreflang=de href=/x3>"),
      page("https://s.test/h1", "lang=en-US", "<link rel=alternate hreflang=en href=/h1>"),
      page("https://s.test/h2", "lang=en-US", "<link rel=Alternate hreflang=en-GB href=/h2>"),
      page("https://s.test/h3", "lang=de",
           "<link rel=alternate hreflang=de href=/h3><link rel=alternate hreflang=fr href=/h3>",
           {{"Content-Language", "fr"}}),
      page("https://s.test/h4", "lang=en",
           "<link rel=alternate hreflang=fr href=/other><link rel=alternate hreflang=X-Default "
           "href=/h4>"),
      page("https://s.test/h5", "lang=en", "",
           {{"Link", "<https://s.test/h5>; rel=alternate; hreflang=fr"}}),
      page("https://s.test/c1", "lang=en", "", {{"Content-Language", "en, de"}}),
      page("https://s.test/c2", "lang=en", "", {{"Content-Language", "de"}}),
      page("https://s.test/both", "lang=en", "<link rel=alternate hreflang=fr href=/both>",
           {{"Content-Language", "de"}}),
  };
  auto got = testing::audit(testing::write_site("langs", site));
  const Final& f = got.at("IN-029B");
  struct Row {
    const char* url;
    const char* evidence;
    const char* severity;
  } rows[] = {
      {"https://s.test/x1", "", ""},
      {"https://s.test/x2", "lang=en-US, xml:lang=en", ""},
      {"https://s.test/x3", "", ""},
      {"https://s.test/h1", "", ""},
      {"https://s.test/h2", "lang=en-US, its own hreflang=en-GB", "review"},
      {"https://s.test/h3", "lang=de, Content-Language: fr", "review"},
      {"https://s.test/h4", "", ""},
      {"https://s.test/h5", "lang=en, its own hreflang=fr", "review"},
      {"https://s.test/c1", "", ""},
      {"https://s.test/c2", "lang=en, Content-Language: de", "review"},
      {"https://s.test/both", "lang=en, its own hreflang=fr", "review"},
  };
  // On /x2 the evidence is filled and the severity empty: that finding keeps the check's own
  // level, while the hreflang and Content-Language ones carry theirs.
  for (const auto& r : rows) {
    EXPECT_EQ(evidence_of(f, r.url), r.evidence) << r.url;
    EXPECT_EQ(severity_of(f, r.url), r.severity) << r.url;
  }
}

// The canonical target's language must be known before the two can be compared. /lost points to an
// address that was never fetched, so it is the 1 not checkable and the other four are judged.
// /fr-ca passes because fr-CA and fr-FR are the same language, although their regions differ.
TEST(Language, TranslationCanonicalisedToAnotherLanguage) {
  auto page = [](std::string u, std::string lang, std::string canonical) {
    return Page{u, "<html lang=" + lang + "><head><link rel=canonical href=" + canonical +
                       "></head><body>x</body></html>"};
  };
  Site site;
  site.pages = {
      page("https://s.test/", "en", "https://s.test/"),
      page("https://s.test/fr", "fr", "https://s.test/"),
      page("https://s.test/fr-ca", "fr-CA", "https://s.test/fr-fr"),
      page("https://s.test/fr-fr", "fr-FR", "https://s.test/fr-fr"),
      page("https://s.test/lost", "de", "https://s.test/never-fetched"),
  };
  auto got = testing::audit(testing::write_site("translated", site));
  const Final& f = got.at("IN-039");
  EXPECT_EQ(testing::urls(f), (std::vector<std::string>{"https://s.test/fr"}));
  EXPECT_EQ(evidence_of(f, "https://s.test/fr"), "lang fr, canonical https://s.test/ is lang en");
  EXPECT_EQ(f.judged, 4);
  EXPECT_EQ(f.not_checkable, 1);
}

// On the home page 2 links miss: #Intro, because ids are compared with case, and /other#missing.
// The escaped café is found once decoded, and a text directive after :~: is not part of the id.
// #!/r and #/r are not reported, nor are links to the uncrawled /gone and to another host.
TEST(Bookmarks, FragmentsAgainstTheTargetsIds) {
  // 121 characters with the "#". The evidence quotes the first 101, the "#" and 100 of the z's.
  const std::string long_href = "#" + std::string(120, 'z');
  Site site;
  site.pages = {
      {"https://s.test/",
       "<body><h2 id=intro>x</h2><a name=old></a><p id=café>x</p>"
       "<a href=#Intro>a</a><a href=#intro>b</a><a href=#old>c</a>"
       "<a href=#caf%C3%A9>d</a><a href=#top>e</a><a href=#:~:text=x>f</a>"
       "<a href=#intro:~:text=x>g</a><a href=#!/r>h</a><a href=#/r>i</a>"
       "<a href=/other#missing>j</a><a href=/other#part>k</a>"
       "<a href=/gone#x>l</a><a href=https://elsewhere.test/#x>m</a></body>"},
      {"https://s.test/other", "<body><div id=part>x</div></body>"},
      {"https://s.test/three", "<body><a href=#no>1</a><a href=#no>2</a><a href=#no>3</a></body>"},
      {"https://s.test/long", "<body><a href=\"" + long_href + "\">x</a></body>"},
      {"https://s.test/based",
       "<head><base href=https://s.test/other></head><body id=here>"
       "<a href=#here>x</a></body>"},
  };
  auto got = testing::audit(testing::write_site("bookmarks", site));
  const Final& f = got.at("IN-027B");
  // One finding on each page whose links miss, where the link is mended,
  // naming the first such link's target (#top needs no id: it is the top of
  // the page).
  const std::string opening =
      " links to a #fragment with no matching id in the target's raw HTML, first ";
  // One entry for a page however many links miss: /three has three and is listed once with the
  // count 3. On /based the id exists on the page itself, but <base> sends "#here" to /other, which
  // has no such id.
  std::vector<std::pair<std::string, std::string>> want = {
      {"https://s.test/", "2" + opening + "#Intro on this page"},
      {"https://s.test/based", "1" + opening +
                                   "#here, which resolves against the page's <base> to "
                                   "https://s.test/other"},
      {"https://s.test/long", "1" + opening + long_href.substr(0, 101) + " on this page"},
      {"https://s.test/three", "3" + opening + "#no on this page"},
  };
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& x : f.findings) found.emplace_back(x.url, x.evidence);
  // The whole lists are compared, so an extra finding or a changed order fails too.
  EXPECT_EQ(found, want);
  EXPECT_EQ(f.judged, 5);
}

// An API reference that writes its ids with percent escapes, as rustdoc
// does: the browser finds each fragment as written, and, failing that,
// percent-decoded, among the ids and the a@name values.
TEST(Bookmarks, FragmentsAsWrittenThenDecoded) {
  // "#method.from%2A" matches its a@name as written, while "#as%20written" matches "as written"
  // only after decoding. The home page's link shows that the written form also counts from another
  // page. The one miss is quoted decoded, as #impl-Gone<T>.
  Site site;
  site.pages = {
      {"https://s.test/struct.Num.html",
       "<body><section id=\"impl-Borrow%3CT%3E-for-T\" class=\"impl\">"
       "<a href=\"#impl-Borrow%3CT%3E-for-T\" class=\"anchor\">\xC2\xA7</a>"
       "<h3 class=\"code-header\">impl&lt;T&gt; Borrow&lt;T&gt; for T</h3></section>"
       "<a name=\"method.from%2A\"></a><h4 id=\"as written\">x</h4>"
       "<a href=\"#method.from%2A\">a</a><a href=\"#as%20written\">b</a>"
       "<a href=\"#impl-Gone%3CT%3E\">c</a></body>"},
      {"https://s.test/",
       "<body><a href=\"struct.Num.html#impl-Borrow%3CT%3E-for-T\">x</a></body>"},
  };
  auto got = testing::audit(testing::write_site("escaped-ids", site));
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& x : got.at("IN-027B").findings) found.emplace_back(x.url, x.evidence);
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{
                       {"https://s.test/struct.Num.html",
                        "1 links to a #fragment with no matching id in the target's raw HTML, "
                        "first #impl-Gone<T> on this page"}}));
}

// A page longer than the part the checks parse (its first 2 MiB): the
// link whose start tag the cut falls in reads "#the-pyth", and an id past
// the cut is not in the parsed tree. Neither is a missing bookmark; a
// fragment the page names nowhere still is.
TEST(Bookmarks, WhatTheReadingLimitCutsIsNotJudged) {
  // 2u << 20 is 2097152 bytes, the length of the part that is parsed.
  const std::size_t limit = 2u << 20;
  const std::string start = "<body><a href=#nowhere>n</a><p>";
  const std::string cut_open = "</p><a href=\"#the-pyth";
  // The filler is sized so that the cut falls right after "#the-pyth": 31 bytes of start and 22 of
  // cut_open leave 2097099 x's.
  std::string big = start + std::string(limit - start.size() - cut_open.size(), 'x') + cut_open;
  // Guards the setup: if the cut moved by even a byte, the link would no longer be broken at the
  // place this test is about.
  ASSERT_EQ(big.size(), limit);
  // The rest of the cut link and both ids lie past the limit. /big#late must not be reported,
  // because the name does stand in the page's rest.
  big += "on-section\">x</a><h2 id=\"the-python-section\">T</h2><h2 id=late>L</h2></body>";
  Site site;
  site.pages = {
      {"https://s.test/", "<body><a href=/big#late>a</a><a href=/big#truly-missing>b</a></body>"},
      {"https://s.test/big", big},
  };
  auto got = testing::audit(testing::write_site("bookmarks-cut", site));
  const Final& f = got.at("IN-027B");
  // Each page keeps one real miss: #truly-missing is named nowhere in /big, and #nowhere stands at
  // the very start of /big, well before the cut.
  std::vector<std::pair<std::string, std::string>> want = {
      {"https://s.test/",
       "1 links to a #fragment with no matching id in the target's raw HTML, first "
       "https://s.test/big#truly-missing"},
      {"https://s.test/big",
       "1 links to a #fragment with no matching id in the target's raw HTML, first #nowhere on "
       "this page"},
  };
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& x : f.findings) found.emplace_back(x.url, x.evidence);
  EXPECT_EQ(found, want);
}

// The names past the cut as a page writes them: quoted either way, bare up
// to the space, ">" or "/" that ends them, as id or a@name; 3,000 links to
// them all are judged by one reading of the page's rest, and only what it
// names nowhere is missing.
TEST(Bookmarks, NamesPastTheLimitInEverySpelling) {
  const std::size_t limit = 2u << 20;
  // The a@name value is the bare text slash/deep, and both "slash" and "slash/deep" are taken as
  // named, since a bare value may be read as ending at the "/". "d" is merely the start of "dq"
  // and so is not named. The empty fragment is not named either, but it is no missing bookmark.
  struct Case {
    const char* fragment;
    bool named;
  } cases[] = {
      {"dq", true},       {"sq", true},         {"bare", true}, {"tab", true},
      {"slash", true},    {"slash/deep", true}, {"gt", true},   {"an", true},
      {"nowhere", false}, {"d", false},         {"", false},
  };
  // The filler alone is as long as the limit, so each id and name added after it lies past the
  // parsed part.
  std::string big = "<body><p>" + std::string(limit, 'x') + "</p>";
  big +=
      "<h2 id=\"dq\">a</h2><h2 id='sq'>b</h2><h2 id=bare class=x>c</h2><h2 id=tab\t>d</h2>"
      "<a name=slash/deep></a><h2 id=gt>e</h2><a name=\"an\"></a><h2 id=\"\">f</h2></body>";
  std::string links = "<body>";
  // The links go round the 11 cases. 3000 is 272 full rounds and 8 more, so the first eight cases
  // get 273 links each and the last three 272.
  for (int i = 0; i < 3000; ++i) {
    const Case& c = cases[i % std::size(cases)];
    links += "<a href=\"/big#" + std::string(c.fragment) + "\">x</a>";
  }
  links += "</body>";
  Site site;
  site.pages = {{"https://s.test/", links}, {"https://s.test/big", big}};
  auto got = testing::audit(testing::write_site("bookmarks-past", site));
  // Counted by the same rule that built the links: "nowhere" and "d" miss 272 times each, 544 in
  // all, and the empty fragment is left out. "nowhere" comes before "d" in the round, which makes
  // it the first one quoted.
  std::size_t missing = 0;
  for (int i = 0; i < 3000; ++i)
    missing += !cases[i % std::size(cases)].named && cases[i % std::size(cases)].fragment[0] != 0;
  EXPECT_EQ(testing::evidence_of(got.at("IN-027B"), "https://s.test/"),
            std::to_string(missing) +
                " links to a #fragment with no matching id in the target's raw HTML, first "
                "https://s.test/big#nowhere");
}

TEST(Bookmarks, NameHashesAgreeWithNpmCrc32) {
  // These three need no helper, so they stand before the skip and run on each machine. The lists
  // are given in ascending order; 10 lies past the last id, and an empty list holds nothing.
  EXPECT_FALSE(has_id({}, 1));
  EXPECT_TRUE(has_id({1, 5, 9}, 5));
  EXPECT_FALSE(has_id({1, 5, 9}, 10));
  const std::string dir = std::string(ZELTO_SOURCE_DIR) + "/tests/audit/groups/indexation/node";
  if (!std::ifstream(dir + "/node_modules/crc-32/package.json")) {
    GTEST_SKIP()
        << "crc-32 is not installed in tests/audit/groups/indexation/node; run scripts/setup.";
  }
  // "ber" is a literal of its own because a hex escape takes as many hex digits as follow: joined
  // up, \xbc would swallow the b and the e. "top" and "Top" show that the hash keeps case, and the
  // empty name is hashed as well.
  const std::vector<std::string> names = {"top", "section-2",
                                          "\xc3\xbc"
                                          "ber",
                                          "", "Top"};
  const std::string tmp = testkit::scratch_folder("zelto-indexation", "language_test").string();
  { std::ofstream(tmp + "/names.json") << dumps(Json(names)); }
  std::string cmd = "node '" + dir + "/crc.js' < '" + tmp + "/names.json' > '" + tmp + "/crc.json'";
  int status = std::system(cmd.c_str());
  // The exit is checked before the answer file is opened, so a failed helper is not mistaken for a
  // wrong hash.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the crc-32 helper failed";
  std::ifstream in(tmp + "/crc.json");
  Json want = loads(std::string(std::istreambuf_iterator<char>(in), {}));
  // Hashes are matched to names by position, so the counts have to agree before want[i] is read.
  ASSERT_EQ(want.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(name_hash(names[i]), want[i].get<std::uint32_t>()) << names[i];
  }
}

}  // namespace
}  // namespace zelto::checks::indexation
