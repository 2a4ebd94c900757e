// The source search over 50,000 stored pages against the bare libraries:
// one thread reading each page's zstd frame, decompressing it, parsing it
// with libxml2's HTML parser and evaluating the same XPath. The search must
// be no slower (it uses every core; the ratio is in the benchmark's
// counters). The pages are generated once into a run folder of their own: a
// crawl database with their responses and a body store (bodies.zst, one
// zstd frame a page, and bodies.index).
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>
#include <unistd.h>
#include <zstd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/digest.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "outputs/crawl_tools/crawl_tools.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 50000;
constexpr const char* kXPath = "//h2";

std::string page(int i) {
  std::string html = "<!doctype html><html lang=en><head><title>Page " + std::to_string(i) +
                     "</title><meta name=description content='About item " + std::to_string(i) +
                     "'></head><body><nav><a href=/>Home</a> <a href=/shop/>Shop</a></nav><main>";
  for (int s = 0; s < 6; ++s) {
    html += "<h2>Section " + std::to_string(s) + " of page " + std::to_string(i) + "</h2><p>";
    for (int w = 0; w < 60; ++w) html += "word" + std::to_string((i * 7 + w * 13 + s) % 997) + " ";
    html += "</p>";
  }
  return html + "</main><footer>Footer text</footer></body></html>";
}

struct Store {
  fs::path run;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> frames;
  ~Store() {
    std::error_code ec;
    fs::remove_all(run, ec);
  }
};

const Store& store() {
  static Store s = [] {
    Store out;
    out.run = fs::temp_directory_path() / ("zelto-search-bench-" + std::to_string(::getpid()));
    fs::remove_all(out.run);
    fs::create_directories(out.run);
    zelto::sql::Db db(out.run / "crawl.sqlite");
    db.script(
        "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
        "CREATE TABLE responses(url TEXT PRIMARY KEY, status INT, content_type TEXT, body_hash "
        "TEXT)");
    db.execute("INSERT INTO settings VALUES('start', 'https://bench.test/')");
    std::ofstream zst(out.run / "bodies.zst", std::ios::binary);
    std::ofstream index(out.run / "bodies.index");
    std::vector<zelto::sql::Params> rows;
    std::uint64_t at = 0;
    for (int i = 0; i < kPages; ++i) {
      std::string body = page(i);
      std::string frame(ZSTD_compressBound(body.size()), '\0');
      std::size_t n = ZSTD_compress(frame.data(), frame.size(), body.data(), body.size(), 3);
      zst.write(frame.data(), static_cast<std::streamsize>(n));
      std::string hash = zelto::sha1_hex(body);
      index << hash << '\t' << at << '\t' << n << '\n';
      out.frames.emplace_back(at, n);
      at += n;
      rows.push_back({"https://bench.test/p/" + std::to_string(i), 200, "text/html", hash});
    }
    db.execute_many("INSERT INTO responses VALUES(?, ?, ?, ?)", rows);
    db.commit();
    return out;
  }();
  return s;
}

// The bare libraries on one thread: read, decompress, parse, evaluate.
void BM_PlainOneThread(benchmark::State& state) {
  const Store& s = store();
  xmlXPathCompExprPtr expr = xmlXPathCompile(BAD_CAST kXPath);
  std::size_t found = 0;
  for (auto _ : state) {
    std::FILE* f = std::fopen((s.run / "bodies.zst").c_str(), "rb");
    std::string frame, body;
    for (const auto& [at, n] : s.frames) {
      frame.resize(n);
      std::fseek(f, static_cast<long>(at), SEEK_SET);
      if (std::fread(frame.data(), 1, n, f) != n) state.SkipWithError("short read");
      body.resize(ZSTD_getFrameContentSize(frame.data(), n));
      ZSTD_decompress(body.data(), body.size(), frame.data(), n);
      htmlDocPtr doc = htmlReadMemory(
          body.data(), static_cast<int>(body.size()), nullptr, nullptr,
          HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
      xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
      xmlXPathObjectPtr res = xmlXPathCompiledEval(expr, ctx);
      if (res && res->nodesetval && res->nodesetval->nodeNr) ++found;
      xmlXPathFreeObject(res);
      xmlXPathFreeContext(ctx);
      xmlFreeDoc(doc);
    }
    std::fclose(f);
    benchmark::DoNotOptimize(found);
  }
  xmlXPathFreeCompExpr(expr);
  state.counters["pages"] = kPages;
}

// The engine's search: the same pages, every core, five values each kept.
void BM_SourceSearch(benchmark::State& state) {
  const Store& s = store();
  zelto::Json spec{{"mode", "extract"}, {"kind", "xpath"}, {"expr", kXPath}};
  for (auto _ : state) {
    zelto::Json got = zelto::crawltools::source_search(s.run, spec);
    if (got["found"] != kPages) state.SkipWithError("the search missed pages");
    benchmark::DoNotOptimize(got);
  }
  state.counters["pages"] = kPages;
}

BENCHMARK(BM_PlainOneThread)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SourceSearch)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
