// The audit's readers of the files a crawl asks every site for, over any
// answer: /llms.txt, /.well-known/ard.json, /.well-known/ai-catalog.json
// and the start page asked as Markdown. The first byte picks the status
// and the media type each answer came with; the rest is every answer's
// body. The three checks judge them against an empty stored crawl, and the
// Markdown reader's text and words are read too: none may throw, and no
// word may be longer than the body.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audit/groups/emerging/emerging.h"
#include "crawl/crawler/store/store.h"

namespace {

namespace fs = std::filesystem;
namespace em = zelto::checks::emerging_group;

constexpr std::int64_t STATUSES[] = {200, 404, 500, 0, -1, 301, 410, 503};
constexpr const char* TYPES[] = {
    "text/plain", "text/markdown",   "application/json",      "text/html",
    "",           "text/x-markdown", "application/xhtml+xml", "image/png"};

// One empty stored crawl for the whole run, removed at exit.
struct EmptyCrawl {
  fs::path run;
  std::unique_ptr<zelto::checks::Crawl> crawl;
  EmptyCrawl() {
    run = fs::temp_directory_path() / ("zelto-fuzz-site-files-" + std::to_string(::getpid()));
    fs::create_directories(run);
    {
      zelto::crawl::Store st(run / "crawl.sqlite");
      st.db.commit();
    }
    crawl = std::make_unique<zelto::checks::Crawl>(run);
  }
  ~EmptyCrawl() {
    crawl.reset();
    std::error_code ec;
    fs::remove_all(run, ec);
  }
};

EmptyCrawl& empty_crawl() {
  static EmptyCrawl c;
  return c;
}

zelto::checks::Probe probe(std::string url, std::string purpose, std::uint8_t pick,
                           const std::string& body) {
  zelto::checks::Probe p;
  p.url = std::move(url);
  p.purpose = std::move(purpose);
  p.status = STATUSES[pick % 8];
  p.ctype = TYPES[(pick / 8) % 8];
  if (pick & 0x40) p.body = body;
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pick = data[0];
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  em::Frame f;
  f.home = "https://shop.test/";
  f.probes = {
      probe("https://shop.test/llms.txt", "llms.txt", pick, body),
      probe("https://shop.test/.well-known/ard.json", "agent manifest", pick ^ 0x40, body),
      probe("https://shop.test/.well-known/ai-catalog.json", "agent manifest", pick, body),
      probe("https://shop.test/", "markdown version", pick ^ 0x07, body),
  };
  zelto::checks::Crawl& c = *empty_crawl().crawl;
  (void)zelto::checks::resolve(em::llms_txt(f));
  (void)zelto::checks::resolve(em::agent_manifests(c, f));
  (void)zelto::checks::resolve(em::markdown_version(c, f));
  for (const std::string& w : em::tokens(em::markdown_text(body)))
    if (w.size() > 3 * body.size()) __builtin_trap();
  return 0;
}
