// A 100,000-row Search Console sheet read as report tables, against a bare
// pull-parser walk of the same worksheet part in the same run: the reader's
// cost beyond parsing the XML is the cells' texts and numbers it keeps.
#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "folders/workbook_reader/workbook_reader.h"
#include "sources/dataimport/dataimport.h"

namespace {

// Data rows only; the header makes the sheet one row longer.
constexpr int kRows = 100000;

// The workbook is built on the first call and kept until the process ends, so the benchmarks here
// all read the same bytes, whichever of them runs first.
const std::string& workbook() {
  static const std::string bytes = [] {
    std::string path =
        (std::filesystem::temp_directory_path() / "zelto-bench-report.xlsx").string();
    lxw_workbook_options options{};
    // In this mode a row is flushed once a later one begins, so cells must be written in row
    // order. Strings go inline into the worksheet part instead of a shared table, so the bare walk
    // meets the page texts too.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Pages");
    const char* headers[] = {"Page", "Clicks", "Impressions", "CTR", "Position"};
    for (int c = 0; c < 5; ++c) worksheet_write_string(sheet, 0, c, headers[c], nullptr);
    // Row 0 holds the headers, so data starts at 1. Row 100 gets 3 clicks, 1100 impressions, a CTR
    // of 0.003 and position 11.0.
    for (int r = 1; r <= kRows; ++r) {
      std::string page = "https://example.com/section/" + std::to_string(r);
      worksheet_write_string(sheet, r, 0, page.c_str(), nullptr);
      worksheet_write_number(sheet, r, 1, r % 97, nullptr);
      worksheet_write_number(sheet, r, 2, 1000 + r % 1000, nullptr);
      worksheet_write_number(sheet, r, 3, (r % 97) / 1000.0, nullptr);
      worksheet_write_number(sheet, r, 4, 1 + (r % 300) / 10.0, nullptr);
    }
    // Closing is what writes the xlsx file and frees the book, so it must come before the read.
    workbook_close(book);
    std::ifstream in(path, std::ios::binary);
    std::string out{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    return out;
  }();
  return bytes;
}

void BM_XlsxTables(benchmark::State& state) {
  const std::string& bytes = workbook();  // made before the clock runs
  for (auto _ : state) {
    auto tables = zelto::dataimport::xlsx_tables(bytes, "bench.xlsx");
    benchmark::DoNotOptimize(tables.front().rows.size());
  }
}
BENCHMARK(BM_XlsxTables)->Unit(benchmark::kMillisecond);

// The shared workbook reader alone: its cells, not turned into texts.
void BM_WorkbookRows(benchmark::State& state) {
  const std::string& bytes = workbook();
  for (auto _ : state) {
    auto book = zelto::sheets::Workbook::open_bytes(bytes, "bench.xlsx");
    long cells = 0;
    book.rows(0, [&](std::int64_t, zelto::sheets::CellRow&& row) {
      cells += static_cast<long>(row.size());
    });
    benchmark::DoNotOptimize(cells);
  }
}
BENCHMARK(BM_WorkbookRows)->Unit(benchmark::kMillisecond);

// Read callback for libxml2: zip_fread already returns what it expects, the byte count, 0 at the
// end and -1 on error. The count never exceeds length, so it fits an int.
int pull(void* file, char* buffer, int length) {
  return static_cast<int>(zip_fread(static_cast<zip_file_t*>(file), buffer, length));
}

// Every node of the worksheet part, nothing kept.
void BM_BareSheetWalk(benchmark::State& state) {
  const std::string& bytes = workbook();
  for (auto _ : state) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the static string; libzip reads it in place without freeing it.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_file_t* part = zip_fopen(archive, "xl/worksheets/sheet1.xml", 0);
    xmlTextReaderPtr reader =
        xmlReaderForIO(pull, nullptr, part, nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    long nodes = 0;
    while (xmlTextReaderRead(reader) == 1) ++nodes;
    benchmark::DoNotOptimize(nodes);
    // The reader was given no close callback, so the part is closed by hand, after the reader that
    // pulls from it and before its archive.
    xmlFreeTextReader(reader);
    zip_fclose(part);
    zip_discard(archive);
    zip_error_fini(&error);
  }
}
BENCHMARK(BM_BareSheetWalk)->Unit(benchmark::kMillisecond);

}  // namespace
