// What a market run would cost at the built-in prices, before anything is
// spent: four kinds of paid call, their total and a safe figure rounded up
// to half or whole dollars, next to the user's cap.
#include <cmath>

#include "core/numbers.h"
#include "market.h"

namespace zelto::market {

namespace {

struct Kind {
  const char* kind;
  std::string label;
  long long calls;
  double unit;
};

// The safe figure: half-dollar steps below $5, whole dollars from there,
// never below one step; noise under half a millionth never lifts a step.
double safe_total(double total) {
  double step = total < 5 ? 0.5 : 1.0;
  double steps = std::ceil(round_half_even(total, 6) / step) * step;
  return steps > step ? steps : step;
}

}  // namespace

double list_price(std::string_view path) {
  struct Priced {
    std::string_view path;
    double price;
  };
  static constexpr Priced PRICED[] = {
      {COMPETITORS_PATH, PRICE.labs_task + 20 * PRICE.labs_item},
      {RANKED_PATH, PRICE.labs_task + RANKED_LIMIT * PRICE.labs_item},
      {SERP_PATH, 2 * PRICE.serp_page + PRICE.serp_aio},
      {BACKLINKS_PATH, PRICE.backlinks_summary},
  };
  for (const Priced& p : PRICED)
    if (p.path == path) return p.price;
  return 0.0;
}

Json estimate(long long comps, long long discover, long long searches, const Json& cap) {
  long long domains = 1 + comps + discover;
  const Kind kinds[] = {
      {"competitors", "Find the competitors (DataForSEO Labs)", discover != 0 ? 1 : 0,
       PRICE.labs_task + 20 * PRICE.labs_item},
      {"ranked",
       "Searches each domain ranks for, top " + std::to_string(RANKED_LIMIT) + " (DataForSEO Labs)",
       domains, PRICE.labs_task + RANKED_LIMIT * PRICE.labs_item},
      {"serp", "Google positions and AI Overviews of the tracked searches (SERP API)", searches,
       2 * PRICE.serp_page + PRICE.serp_aio},
      {"backlinks", "Backlinks and referring domains of each domain (Backlinks API)", domains,
       PRICE.backlinks_summary},
  };
  double total = 0.0;
  Json rows = Json::array();
  for (const Kind& k : kinds) {
    if (k.calls == 0) continue;
    double cost = static_cast<double>(k.calls) * k.unit;
    total += cost;
    rows.push_back(Json{{"kind", k.kind},
                        {"label", k.label},
                        {"calls", k.calls},
                        {"unit", round_half_even(k.unit, 5)},
                        {"cost", round_half_even(cost, 4)}});
  }
  double rounded = safe_total(total);
  double cap_value = cap.is_number() ? cap.get<double>() : 0.0;
  return Json{{"rows", rows},
              {"total", round_half_even(total, 2)},
              {"rounded", rounded},
              {"cap", cap},
              {"read", READ},
              {"said", "up to about $" + format_fixed(rounded, 2) +
                           ", rounded up to be safe; never more than your cap of $" +
                           format_fixed(cap_value, 2)}};
}

}  // namespace zelto::market
