// Detection on a 2 MB WordPress page against the same PCRE2 searches made
// bare (the table's patterns compiled straight with PCRE2 and JIT, one
// match-data block reused) on the same inputs, in the same run.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <string>
#include <vector>

#include "crawl/platforms/platforms.h"

namespace {

using zelto::platforms::Pairs;

// The loop adds whole post blocks until the page reaches 2,000,000 bytes, so the result runs over
// by less than one block plus the closing tags. The wp-content, wp-json and generator marks stand
// in the head, and the long body carries multi-byte UTF-8.
std::string big_page() {
  std::string page =
      "<!DOCTYPE html><html><head><title>Notes</title>"
      "<link rel='stylesheet' href='https://notes.test/wp-content/themes/t/style.css'>"
      "<link rel=\"https://api.w.org/\" href=\"https://notes.test/wp-json/\">"
      "<meta name=\"generator\" content=\"WordPress 6.4.2\"></head><body class=\"home blog\">";
  int i = 0;
  while (page.size() < 2'000'000) {
    page +=
        "<div class=\"post-" + std::to_string(i) + "\"><h2><a href=\"/" + std::to_string(i) +
        "/\">Post " + std::to_string(i) +
        "</a></h2><p>Harbour notes \xE2\x80\x94 tide tables, boats and caf\xC3\xA9s.</p></div>\n";
    ++i;
  }
  return page + "</body></html>";
}

// Both benchmarks read this one set, which keeps their times comparable. The constructor derives
// names and name_values from headers, which is already filled when the body runs.
struct Inputs {
  Pairs headers = {{"content-type", "text/html; charset=UTF-8"},
                   {"link", "<https://notes.test/wp-json/>; rel=\"https://api.w.org/\""},
                   {"server", "nginx"},
                   {"x-powered-by", "PHP/8.2"}};
  // No cookies are given, so a cookie pattern in the bare loop runs no search.
  std::vector<std::string> names, name_values, cookies;
  std::string html = big_page();
  std::string robots = "User-agent: *\nDisallow: /wp-admin/\nAllow: /wp-admin/admin-ajax.php\n";
  std::string url = "https://notes.test/";
  std::string host = "notes.test";
  Inputs() {
    for (const auto& [n, v] : headers) {
      names.push_back(n);
      name_values.push_back(n + "=" + v);  // already trimmed and in small letters
    }
  }
};

// Built on the first call and then shared; both benchmarks call it before their timed loop, so
// building the page is not measured.
const Inputs& inputs() {
  static const Inputs in;
  return in;
}

void BM_Detect(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state) {
    benchmark::DoNotOptimize(zelto::platforms::detect(in.headers, in.html, in.robots, in.url));
  }
  // Only the HTML is counted as bytes; BM_BareSearches uses the same formula, so the two
  // throughputs can be compared.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.html.size()));
}
BENCHMARK(BM_Detect)->Unit(benchmark::kMillisecond);

struct Bare {
  std::string kind;
  pcre2_code* code;
};

std::vector<Bare> compile_bare() {
  std::vector<Bare> out;
  for (const auto& p : zelto::platforms::platform_table()) {
    for (const auto& m : p.markers) {
      int error = 0;
      PCRE2_SIZE offset = 0;
      // With PCRE2_MATCH_INVALID_UTF a subject holding broken UTF-8 can still be searched instead
      // of failing with an error.
      pcre2_code* code =
          pcre2_compile(reinterpret_cast<PCRE2_SPTR>(m.pattern.data()), m.pattern.size(),
                        PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS | PCRE2_MATCH_INVALID_UTF, &error,
                        &offset, nullptr);
      pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
      out.push_back({std::string(m.kind), code});
    }
  }
  return out;
}

// PCRE2 returns 0 for a match with more groups than the data block holds and a negative code for
// no match or an error, so >= 0 counts the first and rejects the others.
bool bare_match(pcre2_code* code, const std::string& s, pcre2_match_data* data,
                uint32_t options = 0) {
  return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), 0, options, data,
                     nullptr) >= 0;
}

void BM_BareSearches(benchmark::State& state) {
  const Inputs& in = inputs();
  // Static because the library may call this function several times while choosing an iteration
  // count; the patterns are compiled once, outside the timed loop.
  static const std::vector<Bare> bare = compile_bare();
  pcre2_match_data* data = pcre2_match_data_create(64, nullptr);
  // Both anchors make a pattern cover the whole name: "link" accepts "link" but not "x-link".
  const uint32_t whole = PCRE2_ANCHORED | PCRE2_ENDANCHORED;
  for (auto _ : state) {
    int hits = 0;
    for (const auto& b : bare) {
      if (b.kind == "header" || b.kind == "cookie") {
        for (const auto& s : b.kind == "header" ? in.names : in.cookies) {
          if (bare_match(b.code, s, data, whole)) {
            ++hits;
            break;
          }
        }
      } else if (b.kind == "header=") {
        for (const auto& s : in.name_values) {
          // Anchored at the start only, so a pattern "server=ng" would accept "server=nginx". The
          // break keeps it to one hit a pattern.
          if (bare_match(b.code, s, data, PCRE2_ANCHORED)) {
            ++hits;
            break;
          }
        }
      } else {
        // A kind not named here or above is searched for in the full HTML.
        const std::string& s =
            b.kind == "robots" ? in.robots : (b.kind == "host" ? in.host : in.html);
        hits += bare_match(b.code, s, data);
      }
    }
    benchmark::DoNotOptimize(hits);
  }
  pcre2_match_data_free(data);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.html.size()));
}
BENCHMARK(BM_BareSearches)->Unit(benchmark::kMillisecond);

}  // namespace
