// A record taken without its page columns is the whole record: the same
// keys and values everywhere but in the page entries, and each page entry
// the whole record's entry without its columns, for runs shaped to meet
// each step that reads the pages (sitemap cover, Search Console figures,
// the AI crawlers' robots verdicts, page groups, a refused crawl's
// diagnosis, an empty crawl), and with the sitemap marks and page groups
// given apart; each_page gives back the whole record's page entries.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "outputs/pack/pack.h"
#include "run_folder.h"

namespace zelto::pack {
namespace {

using testing::RunFolder;

// The keys of a page entry that come from its row in the store.
constexpr const char* COLUMNS[] = {"status",      "content_type", "size",        "ms",
                                   "redirect_to", "title",        "description", "canonical",
                                   "robots",      "h1",           "inlinks",     "depth",
                                   "render_need", "render_why",   "noindex"};

void site(RunFolder& r) {
  r.setting("start", "https://shop.test/");
  r.page("https://shop.test/", 200, "text/html; charset=utf-8", "Home");
  r.page("https://shop.test/private/a", 200, "text/html", "A");
  r.page("https://shop.test/b", 301, "text/html");
  r.page("https://shop.test/c.pdf", 200, "application/pdf");
  r.page("https://shop.test/d", "200", "text/html", "Status stored as text");
  r.link("https://shop.test/", "https://shop.test/private/a");
}

struct Shape {
  const char* what;
  std::function<void(RunFolder&)> fill;
};

const Shape SHAPES[] = {
    {"pages of every kind and nothing joined", site},
    {"sitemap marks and the sitemap cover of a finished crawl",
     [](RunFolder& r) {
       site(r);
       r.listed("https://shop.test/");
       r.listed("https://shop.test/c.pdf");
       r.listed("https://shop.test/gone");
       r.file("ledger.json", R"({"sitemap_urls": 3})");
     }},
    {"Search Console figures and Bing citations",
     [](RunFolder& r) {
       site(r);
       r.source_row("gsc", "page", "https://shop.test/", R"({"clicks": 7, "impressions": 90})");
       r.source_row("gsc", "page", "https://shop.test/b/", R"({"clicks": "3"})");
       r.source_row("bing", "ai_page", "https://shop.test/private/a", R"({"citations": 2})");
     }},
    {"robots.txt keeping AI crawlers from some HTML pages",
     [](RunFolder& r) {
       site(r);
       r.setting("robots_txt",
                 "User-agent: GPTBot\nDisallow: /private\n\nUser-agent: "
                 "ClaudeBot\nDisallow: /\n");
     }},
    {"page groups with flags",
     [](RunFolder& r) {
       site(r);
       r.check("AB-001", 1, 4, 0);
       r.finding("AB-001", "https://shop.test/private/a", "fail");
       r.sql("CREATE TABLE templates(name TEXT, skeleton_hash TEXT, pages INT, example TEXT)");
       r.sql("CREATE TABLE url_templates(url TEXT, template TEXT)");
       r.sql("INSERT INTO templates VALUES('blog','h1',2,'https://shop.test/private/a')");
       r.sql("INSERT INTO url_templates VALUES('https://shop.test/private/a','blog')");
       r.sql("INSERT INTO url_templates VALUES('https://shop.test/c.pdf','blog')");
     }},
    {"a refused crawl diagnosed from its pages",
     [](RunFolder& r) {
       r.setting("start", "https://shop.test/");
       r.page("https://shop.test/", 403, "text/html");
       r.page("https://shop.test/a", 403, "text/html");
       r.check("AB-001", 1, 1, 0);
       r.finding("AB-001", "https://shop.test/", "review");
     }},
    {"a crawl without pages",
     [](RunFolder& r) {
       r.setting("start", "https://shop.test/");
       r.check("AB-001", 0, 0, 0);
     }},
};

// The record less its moment of packing, which may change between two reads.
Json without_moment(Json d) {
  d.erase("packed_on");
  return d;
}

TEST(PagesApart, ARecordWithoutPageColumnsIsTheWholeRecordLessTheColumns) {
  for (const auto& s : SHAPES) {
    RunFolder r;
    s.fill(r);
    for (bool findings : {true, false}) {
      Json full = without_moment(record(r.run, {.findings = findings}));
      Json apart = without_moment(record(r.run, {.findings = findings, .page_columns = false}));
      Json full_pages = full["pages"], apart_pages = apart["pages"];
      full["pages"] = apart["pages"] = nullptr;
      EXPECT_EQ(dumps(apart), dumps(full)) << s.what;
      ASSERT_EQ(apart_pages.size(), full_pages.size()) << s.what;
      for (std::size_t i = 0; i < full_pages.size(); ++i) {
        Json expected = full_pages[i];
        for (const char* k : COLUMNS) expected.erase(k);
        EXPECT_EQ(dumps(apart_pages[i]), dumps(expected)) << s.what << ", page " << i;
      }
      // With the marks apart, the entries hold neither and the marks say them.
      PageMarks marks;
      Json marked =
          without_moment(record(r.run, {.findings = findings, .page_columns = false}, marks));
      Json marked_pages = marked["pages"];
      marked["pages"] = nullptr;
      EXPECT_EQ(dumps(marked), dumps(full)) << s.what;
      ASSERT_EQ(marks.sitemap.size(), full_pages.size()) << s.what;
      ASSERT_EQ(marks.group.size(), full_pages.size()) << s.what;
      for (std::size_t i = 0; i < full_pages.size(); ++i) {
        Json expected = full_pages[i];
        for (const char* k : COLUMNS) expected.erase(k);
        const char* mark[] = {nullptr, "Yes", "No"};
        EXPECT_EQ(expected.contains("in_sitemap") ? Json(expected["in_sitemap"]) : Json(),
                  mark[marks.sitemap[i]] ? Json(mark[marks.sitemap[i]]) : Json())
            << s.what << ", page " << i;
        EXPECT_EQ(expected.contains("group") ? Json(expected["group"]) : Json(),
                  marks.group[i] ? Json(marks.groups.at(marks.group[i])) : Json())
            << s.what << ", page " << i;
        expected.erase("in_sitemap");
        expected.erase("group");
        EXPECT_EQ(dumps(marked_pages[i]), dumps(expected)) << s.what << ", page " << i;
      }
    }
  }
}

// The pages of a record visited by each_page, as their JSON texts.
std::vector<std::string> visited(const Json& d, const std::filesystem::path& run, bool details) {
  std::vector<std::string> out;
  each_page(d, run, details, [&](const Json& page) { out.push_back(dumps(page)); });
  return out;
}

std::vector<std::string> texts(const Json& pages) {
  std::vector<std::string> out;
  for (const Json& p : pages) out.push_back(dumps(p));
  return out;
}

TEST(PagesApart, EachPageGivesTheWholeRecordsEntriesInOrder) {
  for (const auto& s : SHAPES) {
    RunFolder r;
    s.fill(r);
    for (bool details : {true, false}) {
      Json full = record(r.run, {.page_details = details});
      Json apart = record(r.run, {.page_details = details, .page_columns = false});
      EXPECT_EQ(visited(apart, r.run, details), texts(full["pages"]))
          << s.what << (details ? "" : ", without the page details");
    }
  }
}

// A page stored after the record was read is not the record's; one the
// store no longer holds goes out as its entry, in its place.
TEST(PagesApart, EachPageKeepsToTheRecordsPages) {
  RunFolder r;
  site(r);
  Json apart = record(r.run, {.page_columns = false});
  r.page("https://shop.test/a-later", 200, "text/html", "Later");
  r.sql("DELETE FROM responses WHERE url='https://shop.test/c.pdf'");
  std::vector<std::string> pages = visited(apart, r.run, true);
  ASSERT_EQ(pages.size(), apart["pages"].size());
  EXPECT_EQ(pages[2], dumps(apart["pages"][2])) << "c.pdf, gone from the store";
  for (const std::string& p : pages) EXPECT_EQ(p.find("a-later"), std::string::npos) << p;
  EXPECT_NE(pages[0].find("\"title\": \"Home\""), std::string::npos) << pages[0];
}

}  // namespace
}  // namespace zelto::pack
