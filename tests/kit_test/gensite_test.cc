// zelto-gensite: the right number of pages, no broken internal link,
// sitemaps that list every page, the same site for the same seed.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "child_process.h"
#include "fixture_server.h"
#include "http_get.h"

namespace zelto::testkit {
namespace {

namespace fs = std::filesystem;
const std::string kGensite = ZELTO_GENSITE_BIN;

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every value of attr="…" in text.
std::vector<std::string> values_of(const std::string& text, const std::string& attr) {
  std::vector<std::string> out;
  std::string mark = attr + "=\"";
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
    size_t start = at + mark.size();
    // For href="/a/" the mark is 6 characters long, so the value starts at 6, the closing quote is
    // at 9, and substr(6, 3) gives "/a/".
    out.push_back(text.substr(start, text.find('"', start) - start));
  }
  return out;
}

// Every <tag>…</tag> text in xml.
std::vector<std::string> elements(const std::string& xml, const std::string& tag) {
  std::vector<std::string> out;
  // The opening tag is matched whole, so an element written with attributes is not found. That
  // suits the plain loc and lastmod elements of a sitemap.
  std::string open = "<" + tag + ">", close = "</" + tag + ">";
  for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    size_t start = at + open.size();
    out.push_back(xml.substr(start, xml.find(close, start) - start));
  }
  return out;
}

// URL paths of the pages written: "/" for index.html, "/about/" for about/index.html.
std::set<std::string> page_paths(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.path().filename() != "index.html") continue;
    std::string rel = fs::relative(e.path().parent_path(), root).string();
    // The root's own index.html has the relative folder ".", which becomes "/".
    // blog/page/2/index.html becomes "/blog/page/2/".
    out.insert(rel == "." ? "/" : "/" + rel + "/");
  }
  return out;
}

std::map<std::string, std::string> all_files(const fs::path& root) {
  // Keyed by the path relative to root, so two sites written to different folders compare equal
  // when their files do. The map's order also hides the order in which the folder was walked.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = slurp(e.path());
  return out;
}

Finished generate(const fs::path& out, int pages, int seed, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"--pages", std::to_string(pages), "--out", out.string(),
                                   "--seed",  std::to_string(seed)};
  // Extra options go after the common ones. The 120 s limit is twice the default of run_to_end, as
  // the larger sites take longer to write.
  args.insert(args.end(), more.begin(), more.end());
  return run_to_end(kGensite, args, 120);
}

// Internal links and sources that name no written file.
std::vector<std::string> broken_links(const fs::path& root) {
  std::vector<std::string> broken;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.path().extension() != ".html") continue;
    std::string html = slurp(e.path());
    std::vector<std::string> refs = values_of(html, "href");
    for (auto& src : values_of(html, "src")) refs.push_back(src);
    for (const auto& ref : refs) {
      // Only references that start with "/" are checked, so {{origin}} addresses and outside links
      // are passed over. It also means ref is not empty when back() is called below.
      if (ref.rfind("{{origin}}", 0) == 0 || ref.rfind("/", 0) != 0) continue;
      // "/about/" is looked up as about/index.html and "/assets/site.css" as assets/site.css. The
      // leading slash has to go, because joining a path with an absolute one drops root
      // altogether.
      fs::path file = root / (ref.back() == '/' ? ref.substr(1) + "index.html" : ref.substr(1));
      if (!fs::is_regular_file(file)) broken.push_back(e.path().string() + " -> " + ref);
    }
  }
  return broken;
}

TEST(Gensite, WritesExactlyThePagesAskedWithNoBrokenLink) {
  // Small sites have no blog; the others cross pagination boundaries.
  for (int pages : {1, 7, 8, 9, 10, 23, 61, 250}) {
    SCOPED_TRACE(pages);
    // A new folder for each size, since the generator refuses one that already has files in it.
    TempFolder tmp;
    Finished f = generate(tmp.path() / "site", pages, 1);
    ASSERT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(page_paths(tmp.path() / "site").size(), static_cast<size_t>(pages));
    // Compared with an empty list, not tested with empty(), so a failure prints the broken links.
    EXPECT_EQ(broken_links(tmp.path() / "site"), std::vector<std::string>{});
  }
}

TEST(Gensite, HasTheShapeOfABlog) {
  TempFolder tmp;
  fs::path site = tmp.path() / "site";
  ASSERT_EQ(generate(site, 137, 5).status, 0);
  std::set<std::string> paths = page_paths(site);
  for (const char* p : {"/", "/about/", "/blog/", "/blog/page/2/", "/blog/category/news/",
                        "/blog/category/news/page/2/"})
    EXPECT_TRUE(paths.count(p)) << p;
  // Page 2 has neighbours on both sides, so it shows both links. The one back goes to /blog/, as
  // the first listing has no /page/1/ address.
  std::string listing = slurp(site / "blog/page/2/index.html");
  EXPECT_NE(listing.find("<link rel=\"prev\" href=\"/blog/\">"), std::string::npos);
  EXPECT_NE(listing.find("<link rel=\"next\" href=\"/blog/page/3/\">"), std::string::npos);
  std::string home = slurp(site / "index.html");
  EXPECT_NE(home.find("<a href=\"/blog/category/guides/\">Guides</a>"), std::string::npos);
  // Without --base-url the placeholder stays in the files, for the fixture server to fill in when
  // it serves them.
  EXPECT_NE(home.find("<link rel=\"canonical\" href=\"{{origin}}/\">"), std::string::npos);
  EXPECT_NE(home.find("/assets/site.css"), std::string::npos);
  // A PNG file starts with the byte 0x89 and then the letters "PNG", hence the offset of 1.
  EXPECT_EQ(slurp(site / "assets/img/photo-1.png").substr(1, 3), "PNG");
  std::string robots = slurp(site / "robots.txt");
  EXPECT_NE(robots.find("User-agent: *\nDisallow: /search/\n"), std::string::npos);
  EXPECT_NE(robots.find("Sitemap: {{origin}}/sitemap.xml\n"), std::string::npos);
}

TEST(Gensite, SitemapsListEveryPageInChildrenOfTheGivenSize) {
  TempFolder tmp;
  fs::path site = tmp.path() / "site";
  ASSERT_EQ(generate(site, 137, 5, {"--sitemap-size", "40", "--base-url", "https://example.test/"})
                .status,
            0);
  std::string index = slurp(site / "sitemap.xml");
  std::vector<std::string> children = elements(index, "loc");
  // Three full sitemaps hold 120 addresses and the fourth holds the other 17.
  ASSERT_EQ(children.size(), 4u) << "137 URLs at 40 a sitemap";
  EXPECT_EQ(elements(index, "lastmod").size(), 4u);
  std::set<std::string> listed;
  for (const auto& child : children) {
    // The base URL was given with a slash at its end, so this prefix also shows that the slash is
    // not doubled.
    ASSERT_EQ(child.rfind("https://example.test/sitemaps/", 0), 0u) << child;
    std::string xml = slurp(site / child.substr(std::string("https://example.test/").size()));
    std::vector<std::string> locs = elements(xml, "loc");
    EXPECT_LE(locs.size(), 40u);
    EXPECT_EQ(elements(xml, "lastmod").size(), locs.size());
    // Cut without the final slash, unlike the file name above, so the path keeps its leading "/"
    // and matches the form page_paths gives.
    for (const auto& loc : locs)
      listed.insert(loc.substr(std::string("https://example.test").size()));
  }
  // Equal sets mean that no written page is absent from the sitemaps and that no address is listed
  // without a page.
  EXPECT_EQ(listed, page_paths(site));
}

TEST(Gensite, TheSameSeedGivesTheSameSite) {
  TempFolder tmp;
  ASSERT_EQ(generate(tmp.path() / "a", 90, 42).status, 0);
  ASSERT_EQ(generate(tmp.path() / "b", 90, 42).status, 0);
  ASSERT_EQ(generate(tmp.path() / "c", 90, 43).status, 0);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print every file of both sites on a
  // failure.
  EXPECT_TRUE(all_files(tmp.path() / "a") == all_files(tmp.path() / "b"));
  EXPECT_FALSE(all_files(tmp.path() / "a") == all_files(tmp.path() / "c"));
}

TEST(Gensite, RealisticArticlesHave30To80LinksSomeRedirectedOrBroken) {
  TempFolder tmp;
  fs::path site = tmp.path() / "site";
  ASSERT_EQ(generate(site, 400, 3, {"--realistic"}).status, 0);
  EXPECT_EQ(page_paths(site).size(), 400u);
  size_t articles = 0, slashless = 0, broken = 0, duplicates = 0;
  std::set<std::string> texts;
  for (const auto& e : fs::recursive_directory_iterator(site)) {
    // The breadcrumbs mark tells articles from the home page, listings and other pages, which the
    // link counts below do not apply to.
    if (e.path().filename() != "index.html" ||
        slurp(e.path()).find("class=\"breadcrumbs\"") == std::string::npos)
      continue;
    ++articles;
    std::string html = slurp(e.path());
    std::vector<std::string> hrefs = values_of(html, "href");
    size_t links = 0;
    for (const auto& ref : hrefs) {
      if (ref.starts_with("/assets/") || ref.starts_with("{{origin}}")) continue;
      ++links;
      // A slashless path names a written page (a server redirects it); a
      // gone one names none.
      const fs::path page = site / ref.substr(1) / "index.html";
      // /sitemap.xml is a real file with no slash at its end, so it is not taken for a page
      // address that lacks one.
      if (ref.back() != '/' && ref != "/sitemap.xml") {
        ++slashless;
        EXPECT_TRUE(fs::is_regular_file(page)) << ref;
      }
      if (ref.find("/gone-") != std::string::npos) {
        ++broken;
        EXPECT_FALSE(fs::exists(page)) << ref;
      }
    }
    EXPECT_GE(links, 30u) << e.path();
    EXPECT_LE(links, 80u) << e.path();
    // Cuts out the article's opening text: after the date and the picture, and before the first
    // heading or " Read also", so those parts do not make two copies look different. An article
    // lacking </time> or </figure> makes substr throw, which fails the test.
    std::string body = html.substr(html.find("</time>"), html.find("<h2>") - html.find("</time>"));
    body = body.substr(body.find("</figure>"));
    if (!texts.insert(body.substr(0, body.find(" Read also"))).second) ++duplicates;
  }
  EXPECT_GT(articles, 300u);
  EXPECT_GT(slashless, articles / 2);  // about one extra link in twenty-four
  // The bounds follow the number of articles found. With 320 of them, more than 32 links must be
  // broken and between 6 and 31 openings repeated.
  EXPECT_GT(broken, articles / 10);    // about one in eighty
  EXPECT_GT(duplicates, 5u);
  EXPECT_LT(duplicates, articles / 10);
}

TEST(Gensite, EveryListedPageIsServed) {
  TempFolder tmp;
  fs::path site = tmp.path() / "site";
  ASSERT_EQ(generate(site, 120, 9).status, 0);
  FixtureServer server;
  server.serve_folder(site);
  std::string robots = http_get(server.url("/robots.txt")).body;
  EXPECT_NE(robots.find("Sitemap: " + server.url("/sitemap.xml")), std::string::npos);
  size_t pages = 0;
  // The server has filled its own address into the sitemaps, so each loc can be fetched just as it
  // stands.
  for (const auto& child : elements(http_get(server.url("/sitemap.xml")).body, "loc")) {
    for (const auto& loc : elements(http_get(child).body, "loc")) {
      ++pages;
      EXPECT_EQ(http_get(loc).status, 200) << loc;
    }
  }
  // Without this count an empty sitemap would pass, as the loops would have nothing to check.
  EXPECT_EQ(pages, 120u);
}

TEST(Gensite, RefusesBadArgumentsAndFullFolders) {
  TempFolder tmp;
  fs::create_directories(tmp.path() / "full");
  std::ofstream(tmp.path() / "full" / "keep.txt") << "mine";
  struct Case {
    const char* why;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"no page count", {"--out", (tmp.path() / "x").string()}, "arguments are required: --pages"},
      {"no folder", {"--pages", "5"}, "arguments are required: --out"},
      {"zero pages", {"--pages", "0", "--out", (tmp.path() / "x").string()}, "from 1"},
      {"a word for a count", {"--pages", "ten", "--out", (tmp.path() / "x").string()}, "'ten'"},
      {"a folder with files",
       {"--pages", "5", "--out", (tmp.path() / "full").string()},
       "is not empty"},
      {"sitemaps over the protocol's limit",
       {"--pages", "5", "--out", (tmp.path() / "x").string(), "--sitemap-size", "50001"},
       "--sitemap-size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Finished f = run_to_end(kGensite, c.args);
    // Status 2 marks a refused command line, and it also tells a refusal from a crash, which would
    // give 128 or more, and from a timeout, which gives -1.
    EXPECT_EQ(f.status, 2);
    EXPECT_NE(f.err.find(c.message), std::string::npos) << f.err;
  }
  // The refused run must leave the folder's own file as it was, not just report an error.
  EXPECT_EQ(slurp(tmp.path() / "full" / "keep.txt"), "mine");
}

}  // namespace
}  // namespace zelto::testkit
