// The workbooks' flat page table over hand-made runs: every page it reads
// again from the store is the run pack's whole page entry, key for key;
// its lookups and facts answer as the entries would; a store that changed
// under it fails with a sentence.
#include <gtest/gtest.h>

#include "outputs/flags_workbook/page_table.h"
#include "outputs/pack/pack.h"
#include "run_folder.h"

namespace zelto::xlsx {
namespace {

using pack::testing::RunFolder;

// The three tests share this run. Its six pages differ in what decides html_200: the lookup test
// expects true for /, /a and /d, whose status is text and whose type is XHTML, and false for the
// redirect, the PDF and the page with a null type.
void fill(RunFolder& r) {
  r.setting("start", "https://shop.test/");
  r.page("https://shop.test/", 200, "text/html; charset=utf-8", "Home");
  r.page("https://shop.test/a", 200, "text/html", "A");
  r.page("https://shop.test/b", 301, "text/html");
  r.page("https://shop.test/c.pdf", 200, "application/pdf");
  r.page("https://shop.test/d", "200", "application/xhtml+xml", "Status stored as text");
  r.page("https://shop.test/e", 200, nullptr);
  r.sql("UPDATE responses SET render_need='javascript', render_why='empty body' WHERE url=?",
        {"https://shop.test/a"});
  r.sql("UPDATE responses SET render_need='' WHERE url=?", {"https://shop.test/"});
  r.sql(
      "INSERT OR REPLACE INTO urls(url, kind, depth, state) VALUES('https://shop.test/a', 'html', "
      "2, 'fetched')");
  // Repeated links from one page each count and the nofollow one below does not, so /a is expected
  // to have 3 inlinks.
  for (int i = 0; i < 3; ++i) r.link("https://shop.test/", "https://shop.test/a");
  r.link("https://shop.test/x", "https://shop.test/a", "nofollow");
  r.listed("https://shop.test/a");
  // This address ends in a slash and the page's does not. The 7 clicks must still reach /a,
  // although find() of the slashed address gives npos.
  r.source_row("gsc", "page", "https://shop.test/a/", R"({"clicks": 7, "impressions": 90})");
  r.sql("CREATE TABLE templates(name TEXT, skeleton_hash TEXT, pages INT, example TEXT)");
  r.sql("CREATE TABLE url_templates(url TEXT, template TEXT)");
  r.sql("INSERT INTO templates VALUES('blog','h1',1,'https://shop.test/a')");
  r.sql("INSERT INTO url_templates VALUES('https://shop.test/a','blog')");
  r.check("AB-001", 1, 4, 0);
  r.finding("AB-001", "https://shop.test/a", "fail");
}

// record() has to fill marks before take() gets them by move. The table reads pages from the store
// again later, so the run folder must stay in place while the table is used.
PageTable table_of(RunFolder& r) {
  pack::PageMarks marks;
  Json d = pack::record(r.run, {.findings = false, .page_columns = false}, marks);
  return PageTable::take(d, std::move(marks), r.run);
}

TEST(PageTable, PagesReadAgainAreThePacksWholeEntries) {
  RunFolder r;
  fill(r);
  Json whole = pack::record(r.run, {.findings = false});
  pack::PageMarks marks;
  Json d = pack::record(r.run, {.findings = false, .page_columns = false}, marks);
  PageTable t = PageTable::take(d, std::move(marks), r.run);
  EXPECT_EQ(d["pages"], Json::array()) << "the entries are let go of";
  // Fatal on purpose: the walk below uses the table's positions as indexes into the whole record's
  // pages.
  ASSERT_EQ(t.size(), whole["pages"].size());
  std::uint32_t seen = 0;
  t.each_page([&](std::uint32_t at, const Json& p) {
    const Json& w = whole["pages"][at];
    // The loop below goes over p's own keys and would not notice a dropped one; the sizes do. Only
    // impressions may be absent.
    EXPECT_EQ(p.size(), w.size() - (w.contains("impressions") ? 1 : 0)) << w["url"];
    for (const auto& [k, v] : p.items()) EXPECT_EQ(dumps(v), dumps(w[k])) << w["url"] << " " << k;
    ++seen;
  });
  // Without this count, a walk that visits no page would pass.
  EXPECT_EQ(seen, t.size());
}

TEST(PageTable, LookupsAndFactsAnswerAsTheEntries) {
  RunFolder r;
  fill(r);
  PageTable t = table_of(r);
  const struct {
    const char* url;
    bool html_200;
    std::int64_t inlinks;
    std::optional<std::int64_t> clicks;
    const char* group;
  } cases[] = {
      {"https://shop.test/", true, 0, std::nullopt, ""},
      {"https://shop.test/a", true, 3, 7, "blog"},
      {"https://shop.test/b", false, 0, std::nullopt, ""},
      {"https://shop.test/c.pdf", false, 0, std::nullopt, ""},
      {"https://shop.test/d", true, 0, std::nullopt, ""},
      {"https://shop.test/e", false, 0, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    std::uint32_t at = t.find(c.url);
    ASSERT_NE(at, PageTable::npos) << c.url;
    EXPECT_EQ(t.url(at), c.url);
    EXPECT_EQ(t.html_200(at), c.html_200) << c.url;
    EXPECT_EQ(t.inlinks(at), c.inlinks) << c.url;
    EXPECT_EQ(t.clicks(at), c.clicks) << c.url;
    EXPECT_EQ(t.group(at), c.group) << c.url;
  }
  EXPECT_TRUE(t.any_clicks());
  // These are near misses of stored addresses, the empty string and another host: find() compares
  // the address as written.
  for (const char* missing : {"https://shop.test/a/", "https://shop.test", "", "https://x.test/"})
    EXPECT_EQ(t.find(missing), PageTable::npos) << missing;
}

TEST(PageTable, AStoreThatChangedUnderTheTableFailsWithASentence) {
  RunFolder r;
  fill(r);
  PageTable t = table_of(r);
  // The table was taken with six pages; the store now holds a seventh.
  r.page("https://shop.test/new", 200, "text/html");
  try {
    t.each_page([](std::uint32_t, const Json&) {});
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("write it again"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zelto::xlsx
