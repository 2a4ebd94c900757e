// classify over 1,000,000 synthetic URLs (one in ten a hostile 4 KB path),
// against the same PCRE2 searches made bare on the same addresses: a plain
// split at the first "/", "?" and "#" and the JIT-compiled patterns run in
// the same order under the same match limits. The ratio of the two times
// is the figure to read (Bare / Classify in the counters).
#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <random>
#include <string>
#include <vector>

#include "crawl/url_account/url_account.h"

namespace {

constexpr std::size_t kPool = 100000;  // addresses, walked ten times
// 100,000 addresses times 10 rounds make 1,000,000 calls a pass, with only a tenth of that held in
// memory.
constexpr int kRounds = 10;

struct Url {
  std::string text;
  bool page;
};

std::vector<Url> make_pool() {
  // The fixed seed gives one build the same addresses on each run. Adding or removing a draw
  // changes the addresses made after it.
  std::mt19937 rng(7);
  std::vector<Url> pool;
  pool.reserve(kPool);
  const char* exts[] = {"png", "css", "js", "pdf", "mp4", "tmp", "JPG", "woff2"};
  for (std::size_t i = 0; i < kPool; ++i) {
    std::string u = "https://shop.example/";
    bool page = rng() % 2 == 0;
    if (i % 10 == 0) {
      // Hostile: near-repeating segments, runs of encoded spaces, and a
      // long media path that never ends the way the pattern wants.
      switch (rng() % 3) {
        case 0:
          while (u.size() < 4096) u += "a" + std::to_string(rng() % 3) + "/";
          break;
        // Each encoded space is followed by a blank, each blank by "%" or the final "x". The space
        // pattern wants "/" or the end there, so it starts a match again and again and fails.
        case 1:
          while (u.size() < 4096) u += "%20 ";
          u += "x";
          break;
        default:
          // The path ends in a dot and has no slash after "/media/", so neither ending the cms
          // pattern allows is ever found.
          u += "-/media/";
          while (u.size() < 4096) u += "seg.";
          break;
      }
    } else {
      u += "cat" + std::to_string(rng() % 50) + "/item-" + std::to_string(rng() % 100000);
      if (!page) u += "." + std::string(exts[rng() % 8]);
      if (rng() % 4 == 0) u += "?sort=asc&Page=" + std::to_string(rng() % 9);
      // When no "?" was added, this lands in the path; the session pattern still finds it, as it
      // reads the whole address and accepts "&".
      if (rng() % 20 == 0) u += "&sid=" + std::to_string(rng());
    }
    pool.push_back({u, page});
  }
  return pool;
}

const std::vector<Url>& pool() {
  static const std::vector<Url> p = make_pool();
  return p;
}

// A compiled pattern with its own match block and limits. test is const but writes to the shared
// block, so one object must not be used by two threads at once.
class Bare {
 public:
  Bare(const char* pattern, bool caseless) {
    int err;
    PCRE2_SIZE off;
    std::uint32_t opts = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
    if (caseless) opts |= PCRE2_CASELESS;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, opts, &err,
                          &off, nullptr);
    pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
    data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    ctx_ = pcre2_match_context_create(nullptr);
    // The limits are those of zelto::Regex. A search stopped by one returns a negative code, which
    // test reports as no match.
    pcre2_set_match_limit(ctx_, zelto::Regex::kMatchLimit);
    pcre2_set_depth_limit(ctx_, zelto::Regex::kDepthLimit);
  }
  bool test(std::string_view s) const {
    return pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), 0, 0, data_,
                       ctx_) >= 0;
  }

 private:
  pcre2_code* code_;
  pcre2_match_data* data_;
  pcre2_match_context* ctx_;
};

// Returns a number for the first rule that fits, so the order of the tests decides the result and
// how many searches an address costs. The patterns are compiled on the first call and kept.
int bare_classify(const Url& u) {
  static const Bare ext(R"(\.([a-z0-9]{2,5})$)", true);
  static const Bare cms(R"(/[-~]/media/[^?#]*?(\.(ashx|aspx|axd)|/[^./?#]+)$)", true);
  static const Bare space(R"((?:%20|\s)(?:/|$))", false);
  static const Bare twice(R"(%25[0-9a-fA-F]{2})", false);
  static const Bare session(R"([?&;](?:sid|sessid|sessionid|session_id|phpsessid|jsessionid)=)",
                            true);
  // Finds a segment standing three times, next to each other or not: "/a/b/a/c/a" matches. The
  // lookaheads stop "/a" from matching the start of "/ab".
  static const Bare repeat(R"((/[^/?#]+)(?=[/?#]|$)(?:[^?#]*?\1(?=[/?#]|$)){2})", false);
  static const Bare cal(
      R"((?:^|&)(?:date|day|month|year|week|cal|calendar|start_?date|end_?date)=)", true);
  std::string_view t = u.text;
  auto start = t.find('/', t.find("//") + 2);
  auto end = t.find_first_of("?#", start);
  std::string_view path = t.substr(start, end == std::string_view::npos ? t.npos : end - start);
  // If "#" comes before any "?", the query is left empty.
  std::string_view query =
      end != std::string_view::npos && t[end] == '?' ? t.substr(end + 1) : std::string_view();
  if (!u.page) return ext.test(path) ? 1 : cms.test(path) ? 2 : 3;
  if (space.test(path)) return 4;
  if (path.find("//") != std::string_view::npos) return 5;
  if (twice.test(path)) return 6;
  if (session.test(t)) return 7;
  std::string_view head = path;
  if (head.size() > zelto::acct::REPEAT_SPAN) {
    head = head.substr(0, zelto::acct::REPEAT_SPAN);
    // Cuts back to the last slash so a clipped segment is not taken for a whole one: "/ab/ab/abc"
    // clipped to "/ab/ab/ab" would show a false third repeat, and becomes "/ab/ab".
    head = head.substr(0, head.rfind('/') == std::string_view::npos ? 0 : head.rfind('/'));
  }
  if (repeat.test(head)) return 8;
  if (!query.empty() && cal.test(query)) return 9;
  return query.empty() ? 10 : 11;
}

void Classify(benchmark::State& state) {
  // Fetched before the loop, so making the addresses is not timed.
  const auto& p = pool();
  for (auto _ : state)
    for (int r = 0; r < kRounds; ++r)
      for (const auto& u : p)
        benchmark::DoNotOptimize(zelto::acct::classify(u.text, u.page ? "html" : "resource", 3));
  state.SetItemsProcessed(state.iterations() * kRounds * static_cast<std::int64_t>(p.size()));
}
BENCHMARK(Classify)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BareSearches(benchmark::State& state) {
  const auto& p = pool();
  for (auto _ : state)
    for (int r = 0; r < kRounds; ++r)
      for (const auto& u : p) benchmark::DoNotOptimize(bare_classify(u));
  state.SetItemsProcessed(state.iterations() * kRounds * static_cast<std::int64_t>(p.size()));
}
// Same rounds, iteration and repetitions as Classify, so the two times can be divided directly.
BENCHMARK(BareSearches)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
