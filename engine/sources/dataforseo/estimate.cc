// The cost estimate of a run: calls per price kind, priced from the learned
// costs or the list, the total rounded up to a safe figure, one sentence.
#include <cmath>

#include "core/numbers.h"
#include "dataforseo.h"

namespace zelto::dataforseo {

namespace {

constexpr double SMALL_STEP = 0.5;  // below FIVE dollars
constexpr double LARGE_STEP = 1.0;
constexpr double FIVE = 5.0;

long long calls_of(std::string_view kind, long long pages, long long prompts, long long searches) {
  if (kind == "index-google" || kind == "index-bing" || kind == "copies") return pages;
  if (kind == "brand" || kind == "business") return 1;
  if (kind == "ai-chatgpt" || kind == "ai-perplexity") return prompts;
  if (kind == "ai-overview") return searches * AI_RUNS;
  return 0;
}

double safe_figure(double total) {
  double step = total < FIVE ? SMALL_STEP : LARGE_STEP;
  double r = std::ceil(round_half_even(total, 6) / step) * step;
  return r > step ? r : step;
}

std::string sentence(double rounded, const Json& unknown, std::size_t rows, double cap) {
  if (unknown.size() == rows)
    return "no price known yet (DataForSEO states the cost of each call, and Zelto learns it on "
           "the first run), never more than $" +
           format_fixed(cap, 2);
  return "up to about $" + format_fixed(rounded, 2) + ", rounded up to be safe" +
         (unknown.empty() ? "" : ", plus calls with no price yet") +
         "; never more than your cap of $" + format_fixed(cap, 2);
}

}  // namespace

Json dfs_estimate(long long pages, long long prompts, double max_cost, long long searches) {
  Json learned = learned_prices();
  Json rows = Json::array();
  Json unknown = Json::array();
  long long calls = 0;
  double total = 0;
  for (const auto& [kind, label] : DFS_KINDS) {
    long long n = calls_of(kind, pages, prompts, searches);
    if (n <= 0) continue;
    std::string source;
    auto unit = unit_price(learned, kind, &source);
    Json cost = nullptr;
    if (unit) {
      double c = *unit * static_cast<double>(n);
      cost = round_half_even(c, 4);
      total += c;
    } else {
      unknown.push_back(label);
    }
    rows.push_back(Json{{"kind", kind},
                        {"label", label},
                        {"calls", n},
                        {"unit", unit ? Json(*unit) : Json(nullptr)},
                        {"cost", cost},
                        {"source", source}});
    calls += n;
  }
  double rounded = safe_figure(total);
  return Json{{"calls", calls},
              {"rows", rows},
              {"total", round_half_even(total, 2)},
              {"rounded", rounded},
              {"unknown", unknown},
              {"cap", max_cost},
              {"said", sentence(rounded, unknown, rows.size(), max_cost)}};
}

}  // namespace zelto::dataforseo
