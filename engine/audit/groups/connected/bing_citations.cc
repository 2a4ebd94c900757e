// Bing's AI citations of the site: a last four weeks well below the four
// before, and key pages the cited-pages export does not cite.
#include "bing.h"
#include "core/numbers.h"

namespace zelto::checks::connected {

namespace {

constexpr std::size_t WEEKS4 = 28;  // days
constexpr double FALL = 0.7;

Final trend(const Frame& f, const Bing& b) {
  const std::size_t n = b.days.size();
  if (n < 2 * WEEKS4) {
    return Final{{},
                 0,
                 1,
                 "56 days of Bing AI Performance (" + std::to_string(n) + " read from the export" +
                     (b.dates_unread ? ", its dates in no format Zelto reads" : "") + ")"};
  }
  double a = 0, before = 0;
  for (std::size_t i = n - WEEKS4; i < n; ++i) a += b.days[i].second;
  for (std::size_t i = n - 2 * WEEKS4; i < n - WEEKS4; ++i) before += b.days[i].second;
  Final out{{}, 1, 0, "Bing AI Performance by day"};
  if (before != 0 && a < FALL * before) {
    out.findings.push_back(
        {f.home, "Bing AI citations: " + format_thousands(round_to_int(a)) +
                     " in the last 28 days, " + format_thousands(round_to_int(before)) +
                     " in the 28 before (" + std::to_string(round_to_int((a / before - 1) * 100)) +
                     "%)"});
  }
  return out;
}

Final uncited(const Frame& f, const Bing& b) {
  if (b.pages.empty()) return missing("cited pages");
  std::map<std::string, std::optional<double>> cited;
  for (const auto& [key, row] : b.pages) cited[normal(key)] = num(row, {"citations"});
  Final out;
  std::int64_t unread = 0;
  for (const std::string& u : f.key_pages) {
    auto it = cited.find(u);
    if (it != cited.end() && !it->second) {
      ++unread;
      continue;
    }
    if (it == cited.end() || *it->second == 0) {
      out.findings.push_back({u, "key page with 0 Bing AI citations in the export's date range"});
    }
  }
  out.judged = static_cast<std::int64_t>(f.key_pages.size()) - unread;
  out.not_checkable = unread;
  out.needs = "Bing AI Performance cited pages";
  if (unread) {
    out.needs += " (" + std::to_string(unread) +
                 " key pages with a citation count Zelto cannot read, such as a range)";
  }
  return out;
}

}  // namespace

void citations(Frame& f, const Bing& b) {
  store(f.R, "CO-002", trend(f, b));
  store(f.R, "CO-028", uncited(f, b));
}

}  // namespace zelto::checks::connected
