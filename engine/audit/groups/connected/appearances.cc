// The site's search appearances in Search Console with the most
// impressions, as one finding on the start page.
#include <algorithm>

#include "connected.h"
#include "core/numbers.h"

namespace zelto::checks::connected {

namespace {

constexpr std::size_t SHOWN = 5;

}  // namespace

void appearances(Frame& f) {
  if (f.gfailed.count("appearance")) {
    store(f.R, "TE-031",
          Final{{}, 0, 1, "Search Console search appearance (" + f.grefused + ")" + f.closing()});
    return;
  }
  std::vector<std::pair<std::string, Json>> rows = f.c.source("gsc", "appearance");
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return count_of(a.second, "impressions") > count_of(b.second, "impressions");
  });
  Final out{{},
            1,
            0,
            "Search Console search appearance" + f.closing() +
                kept_note(f, "appearance", "search appearance")};
  if (!rows.empty()) {
    std::string listed;
    for (std::size_t i = 0; i < rows.size() && i < SHOWN; ++i) {
      const auto& [type, row] = rows[i];
      listed += (i ? ", " : "") + type + " " + format_thousands(count_of(row, "impressions")) +
                " impressions and " + format_thousands(count_of(row, "clicks")) + " clicks";
    }
    out.findings.push_back({f.home, "search appearances in the date range: " + listed});
  }
  store(f.R, "TE-031", out);
}

}  // namespace zelto::checks::connected
