// The audit workbook at scale: the whole build of a run of 100,000 pages
// and 500,000 findings (time and peak RSS); and the cells of its URLs tab
// (100,000 rows of 17 columns, a link and a font a cell) saved through the
// workbook model, beside libxlsxwriter writing the same cells alone in the
// same run: the ratio of the two is the model's cost. Peak RSS is a
// counter in kilobytes (the process's high-water mark).
//
// BM_SheetCommandPeak: `bridge -m zelto_sheet RUN` in a child of its own on
// the full listings' crawl (100,000 pages, 700,000 findings, 20,000
// tickets; bench/common/listed_crawl.h): its peak RSS from wait4 (the goal:
// under 300 MiB, flat in the number of pages) and its time.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <filesystem>

#include "common/audited_run.h"
#include "common/listed_crawl.h"
#include "core/json.h"
#include "crawl/crawler/store/store.h"
#include "outputs/sheet/sheet.h"
#include "outputs/workbook/workbook.h"

namespace fs = std::filesystem;
using namespace zelto;

namespace {

// The counts tie together: FINDINGS / CHECKS gives 10,000 findings a check. Keep the division
// exact, or the integer quotient used for both the check rows and the loop will add up to fewer
// than FINDINGS.
constexpr int PAGES = 100'000;
constexpr int FINDINGS = 500'000;
constexpr int CHECKS = 50;
constexpr int COLS = 17;

// Made on first use and shared by the benchmarks below. mkdtemp writes the final name over the X's
// in place, so the template has to be a writable array, not a pointer to a literal.
const fs::path& scratch() {
  static fs::path dir = [] {
    char tmpl[] = "/tmp/zelto-sheet-bench-XXXXXX";
    return fs::path(mkdtemp(tmpl));
  }();
  return dir;
}

std::string url_of(int i) {
  return "https://site.test/p/" + std::to_string(i);
}

// The run is stored on the first call only. The caller asks for it before its timing loop, so
// filling the database stays out of the measured time.
const fs::path& big_run() {
  static fs::path d = [] {
    fs::path run = scratch() / "site-run";
    fs::create_directories(run);
    crawl::Store st(run / "crawl.sqlite");
    st.setting("start", "https://site.test/");
    st.db.script(bench::AUDIT_TABLES);
    for (int i = 0; i < PAGES; ++i) {
      // Page numbers divisible by 50 answer 404, which makes 2,000 of the 100,000. Sizes cycle
      // through 1000 to 5999 and times through 0 to 899.
      st.db.execute(
          "INSERT INTO responses(url, status, content_type, size, ms, title, h1) "
          "VALUES(?,?,'text/html; charset=utf-8',?,?,?,?)",
          {url_of(i), i % 50 ? 200 : 404, 1000 + i % 5000, i % 900,
           "Page " + std::to_string(i) + " of the shop", "Heading " + std::to_string(i)});
      st.db.execute("INSERT INTO urls(url, kind, depth) VALUES(?, 'html', ?)", {url_of(i), i % 9});
    }
    for (int c = 0; c < CHECKS; ++c) {
      char id[16];
      std::snprintf(id, sizeof id, "BN-%03d", c);
      st.db.execute(
          "INSERT INTO checks_run VALUES(?, 'A check', 'A rule', 'https://learn.test/', "
          "'the crawl', ?, 0, ?, 0, '', '')",
          {id, PAGES, FINDINGS / CHECKS});
      for (int f = 0; f < FINDINGS / CHECKS; ++f) {
        // A check's findings land seven pages apart, so it never hits the same URL twice: the
        // highest index is 9,999 * 7 + 49 = 70,042, below PAGES, and the modulo never wraps.
        // Checks do overlap: check 0 with f = 1 and check 7 with f = 0 both reach page 7. Every
        // third finding, from f = 0, is a "fail".
        st.db.execute("INSERT INTO findings VALUES(?,?,?,?)",
                      {id, url_of((f * 7 + c) % PAGES), "The title is 12 characters long.",
                       f % 3 ? "review" : "fail"});
      }
    }
    st.db.commit();
    return run;
  }();
  return d;
}

void BM_AuditWorkbook(benchmark::State& state) {
  const fs::path& run = big_run();
  for (auto _ : state) {
    Json r = sheet::build(run.string(), scratch().string(), "bench");
    benchmark::DoNotOptimize(r);
  }
  state.counters["peak_RSS_kB"] = static_cast<double>(bench::peak_kb());
}

// The URLs tab's cells: a linked URL, texts and numbers, one font each.
void BM_UrlCellsThroughModel(benchmark::State& state) {
  for (auto _ : state) {
    workbook::Book book;
    workbook::Sheet& ws = book.add_sheet("URLs");
    workbook::Style body;
    body.font = "Roboto";
    body.size = 10;
    body.color = 0x2E2B45;
    workbook::Style link = body;
    link.color = 0x4338CA;
    workbook::StyleId b = book.style(body), l = book.style(link);
    for (int i = 0; i < PAGES; ++i) {
      std::string url = url_of(i), title = "Page " + std::to_string(i) + " of the shop";
      // The 17 values must stay in step with the texts and numbers arrays of the bare writer, or
      // the two times no longer compare the same cells. The row number returned is what the link
      // below needs.
      std::int64_t r = ws.append({url, 200, "Indexable", "", "Other Pages", title, 20, nullptr,
                                  "Heading", "None", i % 9, i % 37, i % 900, 1.5, "", 5, 1},
                                 b);
      ws.link(r, 1, url, l);
    }
    book.save(scratch() / "model.xlsx");
  }
  state.counters["peak_RSS_kB"] = static_cast<double>(bench::peak_kb());
}

void BM_UrlCellsBareWriter(benchmark::State& state) {
  for (auto _ : state) {
    lxw_workbook_options o{};
    // In this mode libxlsxwriter flushes a row once a later one begins, so rows have to be written
    // in ascending order, as the loop does.
    o.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt((scratch() / "bare.xlsx").c_str(), &o);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "URLs");
    lxw_format* body = workbook_add_format(wb);
    format_set_font_name(body, "Roboto");
    format_set_font_size(body, 10);
    format_set_font_color(body, 0x2E2B45);
    lxw_format* link = workbook_add_format(wb);
    format_set_font_name(link, "Roboto");
    format_set_font_size(link, 10);
    format_set_font_color(link, 0x4338CA);
    for (int i = 0; i < PAGES; ++i) {
      lxw_row_t r = static_cast<lxw_row_t>(i);
      std::string url = url_of(i), title = "Page " + std::to_string(i) + " of the shop";
      // Each column takes its text if it has one, otherwise its number. Column 0 is empty in both
      // because the URL is written separately.
      const char* texts[COLS] = {nullptr,       nullptr, "Indexable", "",        "Other Pages",
                                 title.c_str(), nullptr, nullptr,     "Heading", "None",
                                 nullptr,       nullptr, nullptr,     nullptr,   "",
                                 nullptr,       nullptr};
      // A negative number marks a blank cell that still carries the font, as in column 7. The
      // computed values are remainders of a non-negative i, so none can be mistaken for the
      // marker.
      const double numbers[COLS] = {
          0,   200, 0, 0, 0, 0, 20, -1, 0, 0, double(i % 9), double(i % 37), double(i % 900),
          1.5, 0,   5, 1};
      // Excel allows 65,530 links a worksheet. The other 34,470 URLs are written as plain text in
      // the same font.
      if (i < 65530) {
        worksheet_write_url_opt(ws, r, 0, url.c_str(), link, url.c_str(), nullptr);
      } else {
        worksheet_write_string(ws, r, 0, url.c_str(), link);
      }
      for (int c = 1; c < COLS; ++c) {
        auto cc = static_cast<lxw_col_t>(c);
        if (texts[c]) {
          worksheet_write_string(ws, r, cc, texts[c], body);
        } else if (numbers[c] < 0) {
          worksheet_write_blank(ws, r, cc, body);
        } else {
          worksheet_write_number(ws, r, cc, numbers[c], body);
        }
      }
    }
    // Closing writes the file out and frees the workbook with its sheet and formats, so it belongs
    // inside the timed loop.
    workbook_close(wb);
  }
  state.counters["peak_RSS_kB"] = static_cast<double>(bench::peak_kb());
}

void BM_SheetCommandPeak(benchmark::State& state) {
  const fs::path runs = bench::listed_runs(), root = runs.parent_path(), out = root / "sheet";
  const std::string bridge = (fs::path(ZELTO_ENGINE_DIR) / "app" / "bridge").string();
  const std::vector<std::string> env = {"ZELTO_RUNS=" + runs.string(),
                                        "ZELTO_DATA=" + (root / "data").string()};
  for (auto _ : state) {
    // Clearing the old output counts towards the benchmark's own time, but not towards the
    // "seconds" counter, which comes from the child.
    fs::remove_all(out);
    fs::create_directories(out);
    bench::Ran r = bench::run_child(
        {bridge, "-m", "zelto_sheet", (runs / "listed").string(), "--out", out.string()}, env);
    if (r.status != 0) {
      state.SkipWithError("bridge -m zelto_sheet failed");
      return;
    }
    state.counters["peak_MB"] = static_cast<double>(r.peak_kb) / 1024;
    state.counters["seconds"] = r.seconds;
  }
  state.counters["pages"] = bench::LISTED_PAGES;
  state.counters["findings"] = bench::LISTED_PAGES * bench::FINDINGS_A_PAGE;
}

}  // namespace

// Benchmarks run in the order registered, and a process's high-water mark never falls. In a full
// run, each peak_RSS_kB below therefore includes whatever ran before it.
BENCHMARK(BM_SheetCommandPeak)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_UrlCellsBareWriter)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_UrlCellsThroughModel)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AuditWorkbook)->Unit(benchmark::kMillisecond)->Iterations(1);
