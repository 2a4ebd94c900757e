// The table destinations of the demo crawl (crawled by the engine host and
// checked again with its decisions and its Search Console export, so its
// pages carry sitemap marks, page groups and search figures): each URLs
// table, written as the store gives its pages, holds the bytes the table
// written from the whole pack record holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "core/files.h"
#include "core/json.h"
#include "core/text.h"
#include "demo_crawl.h"
#include "fixture_server.h"
#include "outputs/export/export.h"
#include "outputs/pack/pack.h"
#include "outputs/rows/rows.h"

namespace zelto::xport {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = ZELTO_SOURCE_DIR;
const fs::path kEngine = ZELTO_ENGINE_DIR;

// The URLs table of the record's own page entries, every one held.
std::string whole_table(Json pages, bool bom, bool flat) {
  std::ostringstream out;
  if (bom) out << "\xEF\xBB\xBF";
  rows::CsvStream csv(rows::cols_of("pages"), out);
  for (Json& page : pages) {
    if (flat) {
      for (auto& [k, v] : page.items()) {
        if (v.is_string()) v = collapse_whitespace(v.get<std::string>());
      }
    }
    csv.add(page);
  }
  csv.finish();
  return out.str();
}

TEST(DemoTables, TheStreamedUrlsTableIsTheWholeRecordsTable) {
  testkit::FixtureServer server, other;
  server.serve_folder(kSource / "demo" / "site");
  other.serve_folder(kSource / "demo" / "other");
  fs::path home = fs::temp_directory_path() / ("zelto-export-demo-" + std::to_string(::getpid()));
  fs::remove_all(home);
  testkit::DemoCrawl crawl =
      testkit::crawl_demo(kEngine, server.url("/"), server.port(), other.origin(), home);
  ASSERT_EQ(crawl.status, 0) << crawl.output;
  const std::string url = server.url("/");
  testkit::DemoCrawl checked =
      testkit::recheck_with_decisions(kEngine, crawl, kSource / "demo" / "decisions.json",
                                      url.substr(0, url.size() - 1), server.port(), home);
  ASSERT_EQ(checked.status, 0) << checked.output;

  const Json pages = pack::record(crawl.run, {.findings = false})["pages"];
  ASSERT_GT(pages.size(), 70u) << "the demo stores some 80 pages";
  std::string header = whole_table(Json::array({pages[0]}), false, false);
  header = header.substr(0, header.find('\n'));
  for (const char* joined : {"in_sitemap", "clicks", "group"}) {
    EXPECT_NE(header.find(joined), std::string::npos)
        << "the demo's pages carry " << joined << ": " << header;
  }

  struct Case {
    const char* dest;
    bool bom, flat;
  };
  for (const Case& c :
       {Case{"csv", false, false}, Case{"excel", true, false}, Case{"looker", false, true}}) {
    SCOPED_TRACE(c.dest);
    Json made = export_run(crawl.run, c.dest, home / "out" / c.dest);
    const Json& urls = made["files"][0];
    ASSERT_NE(urls["name"].get<std::string>().find(" - URLs for "), std::string::npos) << urls;
    EXPECT_EQ(read_file(urls["path"].get<std::string>()), whole_table(pages, c.bom, c.flat));
    EXPECT_EQ(urls["rows"], pages.size());
  }
  if (!HasFailure()) fs::remove_all(home);
}

}  // namespace
}  // namespace zelto::xport
