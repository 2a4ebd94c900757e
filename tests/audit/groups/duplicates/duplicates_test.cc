// The duplicate content group over stored crawls: page facts, exact and
// technical duplicates, shared values, repeated H2s, parameter order and
// near-duplicate text (its share checked against python3).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "audit/groups/duplicates/duplicates.h"
#include "audit/groups/duplicates/facts_table.h"
#include "audit/groups/duplicates/pages.h"
#include "core/digest.h"
#include "core/sqlite.h"
#include "stored_crawl.h"

extern "C" const zelto::checks::Group* zelto_check_group();

namespace zelto::checks::duplicates {
namespace {

// The values from, from + 1, ... up to to, not included: a shingle set.
std::vector<std::uint32_t> range(std::uint32_t from, std::uint32_t to) {
  std::vector<std::uint32_t> v;
  for (std::uint32_t i = from; i < to; ++i) v.push_back(i);
  return v;
}

using zelto::testing::StoredCrawl;
using zelto::testing::StoredPage;
namespace fs = std::filesystem;

const std::string O = "https://s.test";

std::string page(const std::string& title, const std::string& desc, const std::string& main,
                 const std::string& head = "") {
  return "<!DOCTYPE html><html lang=en><head><title>" + title +
         "</title><meta name=description content=\"" + desc + "\">" + head + "</head><body><main>" +
         main + "</main></body></html>";
}

// n words drawn from a fixed vocabulary by a simple generator (seeded).
std::string prose(std::size_t n, unsigned seed) {
  static const char* W[] = {"tea",  "leaf", "water",  "pot",  "steep", "green", "black",  "cup",
                            "warm", "slow", "harbor", "shop", "aroma", "tin",   "kettle", "brew"};
  std::string out;
  unsigned x = seed;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    out += (i ? " " : "") + std::string(W[(x >> 16) % 16]);
  }
  return out;
}

std::map<std::string, Final> judge(StoredCrawl& s) {
  s.save();
  Crawl c(s.run);
  std::map<std::string, Final> out;
  for (const auto& [id, o] : zelto_check_group()->run(c)) out[id] = resolve(o);
  return out;
}

// Facts kept for pages outside any crawl, the pages in address order.
struct Kept {
  explicit Kept(const std::map<std::string, Facts>& facts)
      : pages(Pages::of(urls(facts))), F(&pages) {
    for (std::size_t p = 0; p < pages.size(); ++p) F.put(p, facts.at(pages.url(p)));
  }
  static std::vector<std::string> urls(const std::map<std::string, Facts>& facts) {
    std::vector<std::string> out;
    for (const auto& [u, f] : facts) out.push_back(u);
    return out;
  }
  Pages pages;
  FactsTable F;
};

std::string evidence(const Final& f, const std::string& url) {
  for (const auto& x : f.findings) {
    if (x.url == url) return x.evidence;
  }
  return "";
}

TEST(OwnUrlOut, EveryFormOfTheAddressGoes) {
  const std::string u = "https://S.test/a b/x?q=1";
  std::string raw =
      "<a href=\"https://s.test/a b/x?q=1\">1</a><a href=\"https:\\/\\/S.test\\/a b\\/x?q=1\">2</a>"
      "<a href=\"/a b/x?q=1\">3</a><i>/A B/X</i><i>\\/a b\\/x</i><i>/a%20b/x</i><i>/a%20B/x</i>";
  EXPECT_EQ(own_url_out(raw, u),
            "<a href=\"\">1</a><a href=\"\">2</a><a href=\"\">3</a><i></i><i></i><i></i><i></i>");
  // The home page keeps its lone slash.
  EXPECT_EQ(own_url_out("<a href=\"/\">https://s.test/</a>", "https://s.test/"),
            "<a href=\"/\"></a>");
  // A short path goes wherever it stands.
  EXPECT_EQ(own_url_out("<a>x</a>", "https://s.test/a"), "<a>x<>");
}

// Long pages are searched sixteen places at a time: the address at every
// offset is found, in any case, and near misses (same first and last byte)
// stay.
TEST(OwnUrl, FoundAtEveryOffsetOfALongPage) {
  for (std::size_t at = 0; at < 40; ++at) {
    const std::string pad(at, 'x');
    const std::string raw = pad + "[/p12]" + std::string(23, 'y') + "[/P12]</x12>/p13" +
                            "(HTTPS://S.test/p12)" + std::string(17, 'z') + "[\\/p12]";
    EXPECT_EQ(own_url_out(raw, "https://s.test/p12"),
              pad + "[]" + std::string(23, 'y') + "[]</x12>/p13()" + std::string(17, 'z') + "[]")
        << at;
  }
}

TEST(UrlBytes, CanonicalOgUrlAndNonceGo) {
  // A page without any of them is kept as it is; a letter outside ASCII
  // next to them does not hide them.
  const std::string plain = "<link rel=alternate href=/x><script>1</script>";
  EXPECT_EQ(url_bytes_out(plain), plain);
  EXPECT_EQ(url_bytes_out("<p>\xC5\xBF\xE2\x84\xAA</p><script NONCE=x>1</script>"),
            "<p>\xC5\xBF\xE2\x84\xAA</p><script>1</script>");
  EXPECT_EQ(url_bytes_out("<LINK REL=\"Canonical\" HREF=\"/x\"><meta property='og:url' content=x>"
                          "<script nonce=\"abc\">1</script><script nonce=x>2</script>"),
            "<script>1</script><script>2</script>");
  EXPECT_EQ(url_bytes_out("<link rel=canonicalish href=/x><link data-rel=canonical>"),
            "<link rel=canonicalish href=/x>");
}

// The fingerprint is made without a folded copy of the page and without
// any copy when nothing is to go; it must equal the hash of the page with
// its URL bytes and every form of its address taken out.
TEST(TechPrint, SameAsTheHashOfThePageWithItsAddressTakenOut) {
  const std::string u = "https://s.test/Tea/Pot?x=1";
  const std::vector<std::string> pages = {
      "", "<p>nothing of its own</p>",
      "<a href=\"/tea/pot?x=1\">self</a><a href=\"HTTPS://S.TEST/TEA/POT?X=1\">again</a>",
      // Only the canonical link names the page: it goes with the URL bytes.
      "<link rel=canonical href=\"https://s.test/Tea/Pot?x=1\"><p>x</p>",
      // Taking out the longer form joins the two halves of a shorter one.
      "/Te/tea/pot?x=1a/Pot",
      "<script nonce=abc>1</script>" + std::string(70, 'z') + "\\/tea\\/pot" + std::string(9, 'q'),
      std::string(100, 'x') + "/tea/po" + std::string(3, 'T')};
  for (const auto& raw : pages) {
    EXPECT_EQ(tech_print(raw, u), print_of(own_url_out(url_bytes_out(raw), u))) << raw;
    EXPECT_EQ(hex_of(tech_print(raw, u)), sha1_hex(own_url_out(url_bytes_out(raw), u))) << raw;
  }
}

// The facts of page u whose full set of shingles is set (of K or more): its
// K smallest kept, as the page pass keeps them.
Facts sketched(const std::string& u, const std::vector<std::uint32_t>& set) {
  Facts f;
  f.has_doc = true;
  f.shingles = std::vector<std::uint32_t>(set.begin(), set.begin() + K);
  f.shingle_count = static_cast<std::uint32_t>(set.size());
  f.shtext = print_of(u);
  return f;
}

// The page facts keep each page's K smallest shingles; the pairs they
// bring up are judged on full sets read again, and a page that cannot be
// read again is compared with no other.
TEST(Near, SketchesAreJudgedOnFullSetsReadAgain) {
  // A and B share their smallest 64 but only 100 of their 200 and 190
  // shingles: no finding although their sketches agree. C and D are 0.95
  // alike; E agrees with C on its sketch but cannot be read again.
  std::map<std::string, std::vector<std::uint32_t>> full = {{"A", range(0, 200)},
                                                            {"C", range(1000, 1200)},
                                                            {"D", range(1000, 1190)},
                                                            {"E", range(1000, 1200)}};
  full["B"] = range(0, 100);
  for (std::uint32_t i = 5000; i < 5090; ++i) full["B"].push_back(i);
  std::map<std::string, Facts> facts;
  for (const auto& [u, set] : full) facts[u] = sketched(u, set);
  Kept kept(facts);
  std::vector<std::string> asked;
  Final f = du009(kept.pages, kept.F, nullptr,
                  [&](const std::string& u) -> std::optional<std::vector<std::uint32_t>> {
                    asked.push_back(u);
                    if (u == "E") return std::nullopt;
                    return full.at(u);
                  });
  EXPECT_EQ(asked, (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  std::map<std::string, std::string> got;
  for (const auto& x : f.findings) got[x.url] = x.evidence;
  EXPECT_EQ(got, (std::map<std::string, std::string>{{"C", "95% of its text is shared with D"},
                                                     {"D", "95% of its text is shared with C"}}));
}

// Sixty pages whose sets are a shared base with a few values dropped and
// a few of their own added: many pairs share half their smallest shingles.
struct NearSite {
  std::map<std::string, std::vector<std::uint32_t>> full;
  std::vector<std::string> idx;
  std::map<std::string, Facts> facts;
};

NearSite sixty_near_pages() {
  NearSite site;
  unsigned x = 11;
  auto next = [&] { return x = x * 1103515245u + 12345u; };
  std::vector<std::uint32_t> base;
  for (std::uint32_t v = 0; v < 300; ++v) base.push_back(v * 7919u);
  for (int i = 0; i < 60; ++i) {
    std::vector<std::uint32_t> set;
    const unsigned drop = next() % 25, extra = next() % 25;
    for (auto v : base) {
      if (next() % 300 >= drop) set.push_back(v);
    }
    for (unsigned e = 0; e < extra; ++e) set.push_back(next() | 1u);
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    std::string u = "https://s.test/p" + std::to_string(100 + i);
    site.full[u] = set;
    site.idx.push_back(u);
  }
  for (const auto& [u, set] : site.full) site.facts[u] = sketched(u, set);
  return site;
}

// Against a plain reading of the rule: pages are paired when half of
// their 64 smallest shingles agree, and each page names its most similar
// partner at 90% or more (a tie names either). Sixty pages, so every
// posting list is short enough to pair all its pages.
TEST(Near, AgreesWithEveryPairJudgedInTurn) {
  const NearSite site = sixty_near_pages();
  const auto& full = site.full;
  const auto& idx = site.idx;
  const auto& facts = site.facts;
  Kept kept(facts);
  Final got = du009(kept.pages, kept.F, nullptr, [&](const std::string& u) {
    return std::optional<std::vector<std::uint32_t>>(full.at(u));
  });
  auto shared = [](const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::vector<std::uint32_t> both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    return both.size();
  };
  std::map<std::string, std::string> found;
  for (const auto& f : got.findings) found[f.url] = f.evidence;
  std::size_t flagged = 0;
  for (const auto& a : idx) {
    double best = 0;
    std::set<std::string> partners;
    for (const auto& b : idx) {
      if (a == b) continue;
      const auto& sa = full.at(a);
      const auto& sb = full.at(b);
      std::vector<std::uint32_t> ka(sa.begin(), sa.begin() + K), kb(sb.begin(), sb.begin() + K);
      if (shared(ka, kb) < K / 2) continue;
      const std::size_t both = shared(sa, sb);
      const double jac =
          static_cast<double>(both) / static_cast<double>(sa.size() + sb.size() - both);
      if (jac < SIMILAR) continue;
      if (jac > best) partners.clear(), best = jac;
      if (jac == best) partners.insert(b);
    }
    if (partners.empty()) {
      EXPECT_FALSE(found.count(a)) << a;
      continue;
    }
    ++flagged;
    char pct[16];
    std::snprintf(pct, sizeof pct, "%.0f", 100 * best);
    const std::string head = std::string(pct) + "% of its text is shared with ";
    ASSERT_TRUE(found.count(a)) << a;
    EXPECT_TRUE(found[a].starts_with(head) && partners.count(found[a].substr(head.size())))
        << a << ": " << found[a];
  }
  EXPECT_EQ(found.size(), flagged);
  EXPECT_GT(flagged, 10u);  // the data pairs many pages, or the test shows nothing
}

// Counted over runs of the shingle values, so that fewer pairs are held at
// once, the check gives the same findings as over one table of every pair.
// Beside the sixty near pages, four hundred pages of values drawn from a
// small pool share a value or two by chance, as pages of a large site do.
TEST(Near, PairsCountedInRunsGiveTheSameFindings) {
  NearSite site = sixty_near_pages();
  unsigned x = 5;
  auto next = [&] { return x = x * 1103515245u + 12345u; };
  std::vector<std::uint32_t> pool(20000);
  for (auto& v : pool) v = next() ^ (next() >> 16);
  for (int i = 0; i < 400; ++i) {
    std::set<std::uint32_t> values;
    while (values.size() < 80) values.insert(pool[(next() >> 12) % pool.size()]);
    const std::string u = "https://s.test/q" + std::to_string(1000 + i);
    site.full[u].assign(values.begin(), values.end());
    site.facts[u] = sketched(u, site.full[u]);
  }
  Kept kept(site.facts);
  auto every = [&](const std::string& u) {
    return std::optional<std::vector<std::uint32_t>>(site.full.at(u));
  };
  auto findings = [](const Final& f) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& x : f.findings) out.emplace_back(x.url, x.evidence);
    return out;
  };
  std::size_t all_held = 0;
  const auto whole = findings(du009(kept.pages, kept.F, &all_held, every, 1));
  ASSERT_GT(whole.size(), 10u);
  for (std::size_t groups : {2, 3, 8, 40}) {
    std::size_t held = 0;
    EXPECT_EQ(findings(du009(kept.pages, kept.F, &held, every, groups)), whole) << groups;
    if (groups == 8) {
      EXPECT_LT(held, all_held / 2);
    }
  }
}

TEST(Shingles, FiftyWordsAtLeastAndDistinct) {
  auto words = [](std::size_t n) {
    std::vector<std::string> w;
    for (std::size_t i = 0; i < n; ++i) w.push_back("w" + std::to_string(i));
    return w;
  };
  EXPECT_FALSE(shingles_of(words(49)));
  EXPECT_EQ(shingles_of(words(50))->size(), 46u);
  std::vector<std::string> twice(50, "same");
  EXPECT_EQ(shingles_of(twice)->size(), 1u);
}

// Each shingle is the CRC-32 of its five words joined by single spaces,
// whatever their lengths (zlib's crc32 as the reference).
TEST(Shingles, AreTheCrc32OfFiveWordsJoinedBySpaces) {
  std::vector<std::string> w;
  for (std::size_t i = 0; i < 60; ++i) w.push_back(std::string(1 + i % 23, 'a' + i % 26));
  w[7] = "caf\xC3\xA9";
  std::vector<std::uint32_t> want;
  for (std::size_t i = 0; i + 5 <= w.size(); ++i) {
    std::string s = w[i] + " " + w[i + 1] + " " + w[i + 2] + " " + w[i + 3] + " " + w[i + 4];
    want.push_back(static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()))));
  }
  std::sort(want.begin(), want.end());
  want.erase(std::unique(want.begin(), want.end()), want.end());
  EXPECT_EQ(shingles_of(w), want);
}

// Words read from a text are hashed where they stand when they are one
// space apart there, and joined otherwise (punctuation, two spaces, a
// line break between them); either way each shingle is the CRC-32 of its
// words joined by single spaces. Enough words that the sort by bytes runs.
TEST(Shingles, WordsReadFromATextHashAsJoined) {
  std::string text;
  for (std::size_t i = 0; i < 300; ++i) {
    static const char* kGaps[] = {" ", " ", " ", ", ", "  ", "\n", " - ", " "};
    text += "w" + std::to_string(i * 7919 % 1000) + kGaps[i % 8];
  }
  const std::vector<std::string_view> views = word_views(text);
  ASSERT_EQ(views.size(), 300u);
  std::vector<std::uint32_t> want;
  for (std::size_t i = 0; i + 5 <= views.size(); ++i) {
    std::string s(views[i]);
    for (std::size_t k = 1; k < 5; ++k) s += " " + std::string(views[i + k]);
    want.push_back(static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()))));
  }
  std::sort(want.begin(), want.end());
  want.erase(std::unique(want.begin(), want.end()), want.end());
  EXPECT_EQ(shingles_of(views, text), want);
  EXPECT_EQ(shingles_of(views), want);
}

// A heading repeated on one page counts that page once for the others.
TEST(RepeatedHeadings, APageCountsOnceForTheOthers) {
  std::map<std::string, Facts> facts;
  auto page = [&](const std::string& u, std::vector<std::string> h2) {
    Facts f;
    f.has_doc = true;
    f.h2 = std::move(h2);
    facts.emplace(u, std::move(f));
  };
  page("https://a.test/1", {"Intro", "intro"});
  page("https://a.test/2", {"INTRO", "Other"});
  page("https://a.test/3", {"Alone"});
  Kept kept(facts);
  Final out = resolve(du001(kept.pages, kept.F));
  ASSERT_EQ(out.findings.size(), 2u);
  EXPECT_EQ(out.findings[0].evidence, "H2 \"intro\" twice on the page");
  EXPECT_EQ(out.findings[1].url, "https://a.test/2");
  EXPECT_EQ(out.findings[1].evidence, "H2 \"intro\" also on 1 other HTML page");
}

TEST(FormPairs, WhatwgDecoding) {
  auto p = form_pairs("q=a+b&&x=%41%zz&e=&n", true);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0], (std::pair<std::string, std::string>{"q", "a b"}));
  EXPECT_EQ(p[1].second, "A%zz");
  EXPECT_EQ(form_pairs("q=a+b&&x=%41%zz&e=&n", false).size(), 2u);
}

TEST(Group, Checks) {
  StoredCrawl s(O + "/");
  const std::string body = "<h1>Green tea</h1><h2>Brewing</h2><p>" + prose(60, 1) + "</p>";
  auto add = [&](const std::string& path, const std::string& html) {
    s.page({.url = O + path, .html = html});
  };
  add("/",
      page("Home of the shop", "The home page", "<h1>Welcome</h1><h2>Brewing</h2><p>hello</p>"));
  // Technical duplicates: the same page under case and tracking variants,
  // each naming itself in its canonical.
  add("/Tea/", page("Tea", "Tea page", body, "<link rel=canonical href=\"https://s.test/Tea/\">"));
  add("/tea?utm_source=x", page("Tea", "Tea page", body,
                                "<link rel=canonical href=\"https://s.test/tea?utm_source=x\">"));
  // Same text, other markup.
  add("/copy-a", page("Copy A", "Copy", "<p>one two three</p>"));
  add("/copy-b", page("Copy B", "Copy", "<div><p>One two THREE</p></div>"));
  add("/copy-c", page("Copy C", "Copy", "<p>one  two three</p>"));
  // Parameter order.
  add("/list?a=1&b=2", page("List 1", "L1", "<p>x</p>"));
  add("/list?b=2&a=1", page("List 2", "L2", "<p>y</p>"));
  add("/list?a=1&a=1", page("List 3", "L3", "<p>z</p>"));
  // Repeated H2s.
  add("/h2-twice", page("H2 twice", "", "<h2>Intro</h2><h2>intro</h2><h2>Brewing</h2>"));
  // Sphinx's permalink after a heading's words is not part of the heading.
  add("/h2-perma", page("H2 perma", "",
                        "<h2>Examples<a class=headerlink href='#examples' "
                        "title='Link to this heading'>\u00b6</a></h2><h2>Examples</h2>"));
  // VitePress's permalink, a zero-width space linking to the heading's id,
  // is no part of the shared H1.
  for (const char* path : {"/bc-a", "/bc-b"}) {
    add(path, page(std::string("Bc ") + path, "",
                   "<h1 id=\"bc-notes\" tabindex=\"-1\">Bc notes <a class=\"header-anchor\" "
                   "href=\"#bc-notes\" aria-label=\"Permalink to &quot;Bc notes&quot;\">&#8203;"
                   "</a></h1><p>" +
                       std::string(path) + "</p>"));
  }
  // Pagination: page 2 repeats page 1's title without a finding.
  add("/blog/", page("Journal", "", "<p>a</p>"));
  add("/blog/page/2/", page("Journal", "", "<p>b</p>"));
  auto r = judge(s);
  const std::string tea = O + "/Tea/", tea2 = O + "/tea?utm_source=x";
  EXPECT_EQ(evidence(r.at("DU-002"), tea), "same content as " + tea2);
  EXPECT_EQ(evidence(r.at("DU-002"), tea2), "same content as " + tea);
  EXPECT_EQ(evidence(r.at("DU-003"), O + "/copy-a"),
            "same text as 2 other HTML pages: " + O + "/copy-b, " + O + "/copy-c");
  EXPECT_EQ(evidence(r.at("DU-003"), tea), "same text as 1 other HTML page: " + tea2);
  EXPECT_EQ(evidence(r.at("DU-012"), O + "/list?a=1&b=2"),
            "same parameters in another order as " + O + "/list?b=2&a=1");
  EXPECT_EQ(evidence(r.at("DU-012"), O + "/list?a=1&a=1"), "");
  EXPECT_EQ(evidence(r.at("DU-001"), O + "/h2-twice"), "H2 \"intro\" twice on the page");
  EXPECT_EQ(evidence(r.at("DU-001"), O + "/h2-perma"), "H2 \"examples\" twice on the page");
  EXPECT_EQ(evidence(r.at("DU-001"), O + "/"), "H2 \"brewing\" also on 3 other HTML pages");
  EXPECT_EQ(evidence(r.at("DU-006"), tea), "title shared by 2 HTML pages: Tea");
  EXPECT_EQ(evidence(r.at("DU-005"), O + "/copy-b"),
            "meta description shared by 3 HTML pages: Copy");
  EXPECT_EQ(evidence(r.at("DU-007"), tea),
            "title and meta description shared by 2 HTML pages: Tea | Tea page");
  EXPECT_EQ(evidence(r.at("DU-004"), tea), "H1 shared by 2 HTML pages: Green tea");
  EXPECT_EQ(evidence(r.at("DU-004"), O + "/bc-a"), "H1 shared by 2 HTML pages: Bc notes");
  EXPECT_EQ(evidence(r.at("DU-006"), O + "/blog/"), "");
  EXPECT_EQ(r.at("DU-006").judged, 14);
  std::vector<std::string> ids;
  for (const auto& [id, o] : r) ids.push_back(id);
  EXPECT_EQ(ids.size(), 9u);
}

// Pages without a word of text share no text: image-only pages are no
// duplicates of one another.
// A sections crawl starts from the section's folder, which no page links
// to: /docs/ is the same page as /docs/index.html, which the pages link to.
// The seed is the crawl's entry point, no page of the site to compare; once
// a page links to it, it is one.
TEST(Group, ASectionsUnlinkedFolderIsNoDuplicate) {
  const std::string doc =
      page("Docs | Calc", "The Calc manual", "<h1>Calc manual</h1><p>Install, use and extend.</p>");
  for (bool linked : {false, true}) {
    StoredCrawl s(O + "/");
    s.page({.url = O + "/", .html = page("Calc", "Home", "<p>Home of Calc</p>")});
    s.page({.url = O + "/docs/", .html = doc});
    s.page({.url = O + "/docs/index.html", .html = doc});
    s.save();
    {
      sql::Db db(s.run / "crawl.sqlite");
      db.execute(
          "CREATE TABLE IF NOT EXISTS urls(url TEXT PRIMARY KEY, kind TEXT, depth INT, "
          "discovered_from TEXT, state TEXT, reason TEXT, tries INT DEFAULT 0)");
      db.execute("CREATE TABLE IF NOT EXISTS links(src TEXT, dst TEXT, anchor TEXT, rel TEXT)");
      db.execute(
          "INSERT OR REPLACE INTO urls(url, kind, depth, discovered_from, state, reason, tries) "
          "VALUES(?, 'html', 0, '', 'fetched', '200', 1)",
          {O + "/"});
      db.execute(
          "INSERT OR REPLACE INTO urls(url, kind, depth, discovered_from, state, reason, tries) "
          "VALUES(?, 'html', 0, 'section', 'fetched', '200', 1)",
          {O + "/docs/"});
      db.execute(
          "INSERT OR REPLACE INTO urls(url, kind, depth, discovered_from, state, reason, tries) "
          "VALUES(?, 'html', 1, ?, 'fetched', '200', 1)",
          {O + "/docs/index.html", O + "/"});
      db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?, ?, 'Docs', '')",
                 {O + "/", O + "/docs/index.html"});
      if (linked) {
        db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?, ?, 'Docs', '')",
                   {O + "/", O + "/docs/"});
      }
      db.commit();
    }
    Crawl c(s.run);
    std::map<std::string, Final> r;
    for (const auto& [id, o] : zelto_check_group()->run(c)) r[id] = resolve(o);
    for (const char* id : {"DU-003", "DU-004", "DU-005", "DU-006", "DU-007"}) {
      EXPECT_EQ(evidence(r.at(id), O + "/docs/index.html").empty(), !linked) << id;
      EXPECT_EQ(evidence(r.at(id), O + "/docs/").empty(), !linked) << id;
    }
  }
}

// A page of unclosed H2s: each holds the rest of the page, and each keeps
// only its first characters, so that DU-001 still tells them apart.
TEST(Facts, UnclosedHeadingsKeepTheirFirstCharactersEach) {
  StoredCrawl s(O + "/");
  std::string open;
  for (int i = 0; i < 3000; ++i) open += "<div><h2>h" + std::to_string(i) + " ";
  s.page({.url = O + "/", .html = page("Home", "Home", open)});
  s.save();
  Crawl c(s.run);
  auto d = c.doc(O + "/");
  ASSERT_TRUE(d);
  const Facts f = facts(c, O + "/", &*d);
  ASSERT_EQ(f.h2.size(), 3000u);
  std::size_t kept = 0;
  for (const auto& h : f.h2) {
    EXPECT_LE(h.size(), kHeadingKept);
    kept += h.size();
  }
  EXPECT_EQ(f.h2.front().rfind("h0 h1 h2 h3 ", 0), 0u) << f.h2.front().substr(0, 40);
  EXPECT_EQ(f.h2.back(), "h2999");
  EXPECT_LE(kept, 3000 * kHeadingKept) << "the headings keep their cap each, not the page each";
}

TEST(Group, PagesWithoutWordsAreNoTextDuplicates) {
  StoredCrawl s(O + "/");
  s.page({.url = O + "/", .html = page("Home", "Home", "<p>" + prose(60, 2) + "</p>")});
  s.page({.url = O + "/gallery/a", .html = page("A", "A", "<img src=/a.jpg>")});
  s.page({.url = O + "/gallery/b", .html = page("B", "B", "<figure><img src=/b.png></figure>")});
  auto r = judge(s);
  EXPECT_EQ(r.at("DU-003").judged, 3);
  EXPECT_TRUE(r.at("DU-003").findings.empty()) << r.at("DU-003").findings.front().evidence;
}

// python3's share for two texts; nullopt when python3 is not installed.
std::optional<std::string> python_share(const std::string& a, const std::string& b) {
  fs::path dir = fs::temp_directory_path() / ("zelto-near-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "a") << a;
  std::ofstream(dir / "b") << b;
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  const std::string script = std::string(ZELTO_TEST_DATA) + "/near_share.py";
  const std::string pa = (dir / "a").string(), pb = (dir / "b").string();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execlp("python3", "python3", script.c_str(), pa.c_str(), pb.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  fs::remove_all(dir);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TEST(Near, ShareAgreesWithPython) {
  const std::string a = prose(300, 7);
  // b: a with a few words changed near the end.
  std::string b = a;
  for (const char* w : {"tea", "pot"}) {
    auto at = b.rfind(w);
    b.replace(at, std::string(w).size(), "zzz");
  }
  StoredCrawl s(O + "/");
  s.page({.url = O + "/a", .html = page("A page", "", "<p>" + a + "</p>")});
  s.page({.url = O + "/b", .html = page("B page", "", "<p>" + b + "</p>")});
  s.page({.url = O + "/short", .html = page("Short", "", "<p>" + prose(49, 3) + "</p>")});
  auto r = judge(s);
  const Final& f = r.at("DU-009");
  EXPECT_EQ(f.judged, 2);
  EXPECT_EQ(f.not_checkable, 1);
  auto want = python_share(a, b);
  if (!want) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(f.findings.size(), 2u);
  EXPECT_EQ(f.findings[0].evidence, *want + "% of its text is shared with " + O + "/b");
  EXPECT_EQ(f.findings[1].evidence, *want + "% of its text is shared with " + O + "/a");
}

TEST(Near, BestPartnerAndThresholds) {
  // Shingle sets built directly: A-B 0.95, A-C 0.97, B-C 190/194 (0.979).
  std::map<std::string, Facts> facts;
  auto put = [&](const std::string& u, std::vector<std::uint32_t> s, std::string t) {
    Facts f;
    f.has_doc = true;
    f.shingles = std::move(s);
    f.shtext = print_of(t);
    facts[u] = f;
  };
  // A = 0..199; B = 0..189: 190/200 = 0.95.
  put("A", range(0, 200), "a");
  put("B", range(0, 190), "b");
  // C = 0..193: 194/200 = 0.97 with A.
  put("C", range(0, 194), "c");
  // D identical to A with the same text: no finding for that pair.
  put("D", range(0, 200), "a");
  Kept kept(facts);
  Final f = du009(kept.pages, kept.F);
  std::map<std::string, std::string> got;
  for (const auto& x : f.findings) got[x.url] = x.evidence;
  EXPECT_EQ(got["A"], "97% of its text is shared with C");
  EXPECT_EQ(got["C"], "98% of its text is shared with B");
  EXPECT_EQ(got["B"], "98% of its text is shared with C");
}

// Of partners equally similar, a page names the first in address order,
// whatever order its pairs are counted in.
TEST(Near, ATieNamesTheFirstPartner) {
  // A-B and A-C are both 190/200; B-C is 180/200.
  const std::map<std::string, std::vector<std::uint32_t>> sets = {
      {"A", range(0, 200)}, {"B", range(0, 190)}, {"C", range(10, 200)}};
  std::map<std::string, Facts> facts;
  for (const auto& [u, set] : sets) {
    Facts f;
    f.has_doc = true;
    f.shingles = set;
    f.shtext = print_of(u);
    facts[u] = f;
  }
  Kept kept(facts);
  Final f = du009(kept.pages, kept.F);
  std::map<std::string, std::string> got;
  for (const auto& x : f.findings) got[x.url] = x.evidence;
  EXPECT_EQ(got, (std::map<std::string, std::string>{{"A", "95% of its text is shared with B"},
                                                     {"B", "95% of its text is shared with A"},
                                                     {"C", "95% of its text is shared with A"}}));
}

}  // namespace
}  // namespace zelto::checks::duplicates
