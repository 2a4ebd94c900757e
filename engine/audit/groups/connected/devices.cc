// Pages whose search clicks come from one kind of device only, and
// indexable pages that Search Console's page report shows no impressions
// for.
#include <tuple>

#include "connected.h"
#include "core/numbers.h"
#include "core/text.h"

namespace zelto::checks::connected {

namespace {

constexpr const char* NO_TRAFFIC =
    "indexable, not in Search Console's page report for the date range (on a large site Search "
    "Console can leave out pages with few impressions)";
constexpr const char* CAPPED =
    "every page of Search Console's page report (the imported export stops at its 1,000 rows: "
    "export with the API, BigQuery or Looker Studio for all of them)";

std::int64_t device_clicks(const std::map<std::string, Json>& rows, const std::string& device) {
  auto it = rows.find(device);
  return it == rows.end() ? 0 : count_of(it->second, "clicks");
}

Final device(const Frame& f, const std::string& want, const std::string& other) {
  Final out;
  for (const auto& [u, rows] : f.dev) {
    std::int64_t theirs = device_clicks(rows, other);
    if (theirs < MIN_DEVICE_CLICKS || device_clicks(rows, want) != 0) continue;
    out.findings.push_back({u, "0 " + lower(want) + " clicks, " + format_thousands(theirs) + " " +
                                   lower(other) + " clicks"});
  }
  out.judged = static_cast<std::int64_t>(f.dev.size());
  out.needs = "Search Console clicks by device, pages with " + std::to_string(MIN_DEVICE_CLICKS) +
              " or more clicks on the other device" + f.closing();
  return out;
}

Final no_traffic(const Frame& f) {
  const PageList& idx = f.c.indexable();
  const std::int64_t n = static_cast<std::int64_t>(idx.size());
  if (!f.c.setting("source_gsc_capped").empty()) {
    return Final{{}, 0, n == 0 ? 1 : n, CAPPED + f.closing()};
  }
  Final out;
  for (const std::string& u : idx) {
    auto it = f.pages.find(u);
    if (it != f.pages.end() && count_of(it->second, "impressions") != 0) continue;
    out.findings.push_back({u, NO_TRAFFIC});
  }
  out.judged = n;
  out.needs = "Search Console impressions" + f.closing();
  return out;
}

}  // namespace

void device_split(Frame& f) {
  if (f.gfailed.count("page-device")) {
    const std::int64_t n = static_cast<std::int64_t>(f.with_clicks.size());
    Final missing{{},
                  0,
                  n == 0 ? 1 : n,
                  "Search Console clicks by device (" + f.grefused + ")" + f.closing()};
    store(f.R, "OR-018", missing);
    store(f.R, "OR-010", missing);
  } else {
    const std::string kept = kept_note(f, "page-device", "clicks by device");
    for (const auto& [id, want, other] :
         {std::tuple{"OR-018", "DESKTOP", "MOBILE"}, std::tuple{"OR-010", "MOBILE", "DESKTOP"}}) {
      Final judged = device(f, want, other);
      judged.needs += kept;
      store(f.R, id, judged);
    }
  }
  store(f.R, "OR-022", no_traffic(f));
}

}  // namespace zelto::checks::connected
