// The workbooks at scale. The HTML Pages sheet of 200,000 stored pages
// through the workbook model, beside libxlsxwriter writing the same cells
// alone in the same run (the ratio of the two is the model's cost); and the whole All
// flags workbook of a run of 200,000 pages and 1,000,000 findings. Peak
// RSS is reported as a counter (kilobytes, the process's high-water mark).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

#include <filesystem>

#include "common/audited_run.h"
#include "common/audited_shop.h"
#include "core/json.h"
#include "crawl/crawler/store/store.h"
#include "outputs/flags_workbook/all_flags.h"
#include "outputs/flags_workbook/flags_workbook.h"
#include "outputs/pack/pack.h"

namespace fs = std::filesystem;
using namespace zelto;

namespace {

constexpr int PAGES = 200'000;
constexpr int FINDINGS = 1'000'000;
constexpr int CHECKS = 100;

const fs::path& scratch() {
  static fs::path dir = [] {
    char tmpl[] = "/tmp/zelto-xlsx-bench-XXXXXX";
    return fs::path(mkdtemp(tmpl));
  }();
  return dir;
}

// The run pack fields the HTML Pages sheet reads.
const Json& pages_pack() {
  static Json d = [] {
    Json pages = Json::array();
    for (int i = 0; i < PAGES; ++i) {
      std::string url = "https://site.test/p/" + std::to_string(i);
      pages.push_back(Json{{"url", url},
                           {"status", 200},
                           {"content_type", "text/html; charset=utf-8"},
                           {"title", "Page " + std::to_string(i) + " of the shop"},
                           {"description", "What page " + std::to_string(i) + " offers."},
                           {"h1", "Heading " + std::to_string(i)},
                           {"canonical", i % 10 ? url : "https://site.test/"},
                           {"robots", ""},
                           {"size", 1000 + i % 5000},
                           {"ms", i % 900},
                           {"depth", i % 9},
                           {"inlinks", i % 37},
                           {"in_sitemap", i % 2 ? "Yes" : "No"}});
    }
    return Json{{"site", "https://site.test/"}, {"pages", pages}};
  }();
  return d;
}

// The peer: the same cells, links, filter and rule written by libxlsxwriter
// alone, in the model's row order.
void BM_HtmlSheetBareWriter(benchmark::State& state) {
  const Json& d = pages_pack();
  for (auto _ : state) {
    std::vector<const Json*> rows;
    for (const auto& p : d["pages"]) rows.push_back(&p);
    std::stable_sort(rows.begin(), rows.end(), [](const Json* a, const Json* b) {
      return (*a)["inlinks"].get<int>() > (*b)["inlinks"].get<int>();
    });
    lxw_workbook* wb = workbook_new((scratch() / "bare.xlsx").c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "HTML Pages");
    lxw_format* link = workbook_add_format(wb);
    format_set_font_color(link, 0x1A56DB);
    format_set_underline(link, LXW_UNDERLINE_SINGLE);
    const char* head[] = {"URL",
                          "Title",
                          "Title Length",
                          "Meta Description",
                          "Meta Description Length",
                          "H1",
                          "Canonical",
                          "Indexable",
                          "Crawl Depth",
                          "Inlinks",
                          "In XML Sitemap",
                          "Size (Bytes)",
                          "Response Time (ms)"};
    for (int c = 0; c < 13; ++c)
      worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), head[c], nullptr);
    lxw_row_t r = 1;
    int links = 0;
    for (const Json* p : rows) {
      const Json& q = *p;
      const std::string& url = q["url"].get_ref<const std::string&>();
      const std::string& title = q["title"].get_ref<const std::string&>();
      const std::string& desc = q["description"].get_ref<const std::string&>();
      if (links++ < 65530) {
        worksheet_write_url_opt(ws, r, 0, url.c_str(), link, url.c_str(), nullptr);
      } else {
        worksheet_write_string(ws, r, 0, url.c_str(), link);
      }
      worksheet_write_string(ws, r, 1, title.c_str(), nullptr);
      worksheet_write_number(ws, r, 2, static_cast<double>(title.size()), nullptr);
      worksheet_write_string(ws, r, 3, desc.c_str(), nullptr);
      worksheet_write_number(ws, r, 4, static_cast<double>(desc.size()), nullptr);
      worksheet_write_string(ws, r, 5, q["h1"].get_ref<const std::string&>().c_str(), nullptr);
      worksheet_write_string(ws, r, 6, q["canonical"].get_ref<const std::string&>().c_str(),
                             nullptr);
      worksheet_write_string(ws, r, 7, "Yes", nullptr);
      worksheet_write_number(ws, r, 8, q["depth"].get<double>(), nullptr);
      worksheet_write_number(ws, r, 9, q["inlinks"].get<double>(), nullptr);
      worksheet_write_string(ws, r, 10, q["in_sitemap"].get_ref<const std::string&>().c_str(),
                             nullptr);
      worksheet_write_number(ws, r, 11, q["size"].get<double>(), nullptr);
      worksheet_write_number(ws, r, 12, q["ms"].get<double>(), nullptr);
      ++r;
    }
    worksheet_autofilter(ws, 0, 0, r - 1, 12);
    workbook_close(wb);
  }
  state.counters["peak_RSS_kB"] = static_cast<double>(bench::peak_kb());
}

// A run folder of 200,000 pages and 1,000,000 findings over 100 checks.
const fs::path& big_run() {
  static fs::path d = [] {
    fs::path run = scratch() / "site-run";
    fs::create_directories(run);
    crawl::Store st(run / "crawl.sqlite");
    bench::store_audited_shop(st, {.origin = "https://site.test",
                                   .pages = PAGES,
                                   .checks = CHECKS,
                                   .findings = FINDINGS,
                                   .rule = "A rule",
                                   .learn = "https://learn.test/"});
    st.db.commit();
    return run;
  }();
  return d;
}

// The HTML Pages sheet of the run's 200,000 pages through the model: the
// flat page table taken from the run pack, the texts read again from the
// store into the rows, the file written.
void BM_HtmlSheetThroughModel(benchmark::State& state) {
  const fs::path& run = big_run();
  for (auto _ : state) {
    pack::PageMarks marks;
    Json d = pack::record(run, {.findings = false, .page_columns = false}, marks);
    xlsx::PageTable pages = xlsx::PageTable::take(d, std::move(marks), run);
    xlsx::Book book;
    benchmark::DoNotOptimize(xlsx::html_sheet(book, pages));
    book.save(scratch() / "model.xlsx");
  }
  state.counters["peak_RSS_kB"] = static_cast<double>(bench::peak_kb());
}

void BM_AllFlagsWorkbook(benchmark::State& state) {
  const fs::path& run = big_run();
  for (auto _ : state) {
    Json r = xlsx::build(run, {.out = scratch().string(), .name = "all.xlsx"});
    benchmark::DoNotOptimize(r);
  }
  state.counters["peak_RSS_kB"] = static_cast<double>(bench::peak_kb());
}

}  // namespace

BENCHMARK(BM_HtmlSheetBareWriter)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_HtmlSheetThroughModel)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AllFlagsWorkbook)->Unit(benchmark::kMillisecond)->Iterations(1);
