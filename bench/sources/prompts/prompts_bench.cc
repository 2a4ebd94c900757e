// The prompt run with --limit 10 over a crawl of 500 and one of 50,000
// stored pages, each run in a child engine host (bridge -m zelto_prompts)
// against a loopback Ollama that answers at once. Reports each child's
// peak RSS and their ratio: the run reads the chosen pages as its workers
// need them, so the large crawl should cost what the small one costs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/run_child.h"
#include "core/digest.h"
#include "core/files.h"
#include "crawl/crawler/store/finish.h"
#include "crawl/crawler/store/store.h"
#include "model_server.h"
#include "sources/prompts/prompts.h"

namespace {

namespace fs = std::filesystem;
using namespace zelto;

std::string page_html(int i) {
  std::string html = "<!DOCTYPE html><html><head><title>Tea " + std::to_string(i) +
                     "</title></head><body><main><h1>Tea " + std::to_string(i) + "</h1>";
  for (int p = 0; p < 12; ++p) {
    html += "<p>Green tea, oolong and black tea leaves steeped at " + std::to_string(70 + p) +
            " degrees, page " + std::to_string(i) + ".</p>";
  }
  return html + "</main></body></html>";
}

fs::path make_crawl(const fs::path& root, int pages) {
  fs::path run = root / ("run-" + std::to_string(pages));
  fs::create_directories(run);
  crawl::Store st(run / "crawl.sqlite");
  st.setting("start", "https://bench.test/p0");
  st.setting("started_at", "1700000000.0");
  st.setting("finished_at", "1700000600.0");
  for (int i = 0; i < pages; ++i) {
    std::string url = "https://bench.test/p" + std::to_string(i);
    std::string html = page_html(i);
    std::string hash = sha1_hex(html);
    st.db.execute(
        "INSERT INTO responses(url, status, content_type, size, body_hash) VALUES(?,?,?,?,?)",
        {url, 200, "text/html", static_cast<std::int64_t>(html.size()), hash});
    st.db.execute("INSERT OR IGNORE INTO bodies_raw VALUES(?,?)", {hash, sql::Blob{html}});
  }
  st.db.commit();
  crawl::finish(st, run, "https://bench.test/p0");
  return run;
}

// The peak RSS (KiB) of one prompt run in a child engine host.
long child_peak(const fs::path& run, const fs::path& data, const std::string& ollama) {
  const bench::Ran r = bench::run_child(
      {std::string(ZELTO_ENGINE_DIR) + "/app/bridge", "-m", "zelto_prompts", "run", run.string(),
       "--limit", "10"},
      {"ZELTO_DATA=" + data.string(), "ZELTO_SECRETS_FILE=1", "ZELTO_OLLAMA_URL=" + ollama});
  return r.status == 0 ? r.peak_kb : -1;
}

struct Bench {
  fs::path root = fs::temp_directory_path() / ("zelto-prompts-bench-" + std::to_string(::getpid()));
  fs::path small, large;
  testkit::OllamaScript script{{{"qwen3:8b", 1}}};
  testkit::ModelServer ollama{testkit::ollama_handler(script)};
  Bench() {
    fs::remove_all(root);
    small = make_crawl(root, 500);
    large = make_crawl(root, 50000);
    Json list = Json::array({Json{{"name", "Topic"},
                                  {"prompt", "Name the topic."},
                                  {"provider", "ollama"},
                                  {"model", "qwen3:8b"},
                                  {"input", "text"}}});
    prompts::save_prompts(root, "bench.test", list);
  }
  ~Bench() { fs::remove_all(root); }
};

void BM_PromptRunPeakRss(benchmark::State& state) {
  static Bench b;
  long small = 0, large = 0;
  for (auto _ : state) {
    small = child_peak(b.small, b.root, b.ollama.origin());
    large = child_peak(b.large, b.root, b.ollama.origin());
  }
  if (small <= 0 || large <= 0) state.SkipWithError("a prompt run failed");
  state.counters["peak_rss_500_MiB"] = static_cast<double>(small) / 1024.0;
  state.counters["peak_rss_50000_MiB"] = static_cast<double>(large) / 1024.0;
  state.counters["ratio_50000_to_500"] =
      small > 0 ? static_cast<double>(large) / static_cast<double>(small) : 0;
}
BENCHMARK(BM_PromptRunPeakRss)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
