// Structured data across templates (TE-022): a type that at least half of
// a template's pages carry is expected on all of them.
#include <algorithm>

#include "schema_markup.h"

namespace zelto::checks::schema_markup {

namespace {

constexpr std::size_t kSmallestTemplate = 3;
constexpr double kExpectedShare = 0.5;

}  // namespace

// Makes two passes over each template: the first counts how many pages carry each type, the second
// compares each page with the types found common enough. Smaller templates than kSmallestTemplate
// yield no findings.
Final template_gaps(const Families& fam, std::size_t judged, std::size_t pages) {
  Final out;
  for (const auto& [key, us] : fam) {
    if (us.size() < kSmallestTemplate) continue;
    std::map<std::string, std::size_t> common;
    for (const Member& m : us) {
      for (const auto& t : *m.types) ++common[t];
    }
    std::set<std::string> want;
    for (const auto& [t, n] : common) {
      // With 5 pages the bar is 2.5, so 3 must carry the type; with 4 pages, 2 are enough. Names
      // in CONTENT_TYPES are never expected, however common.
      if (n >= kExpectedShare * static_cast<double>(us.size()) && !CONTENT_TYPES.count(t))
        want.insert(t);
    }
    for (const Member& m : us) {
      const auto& have = *m.types;
      std::vector<std::string> miss;
      std::size_t most = 0;
      for (const auto& t : want) {
        if (have.count(t)) continue;
        miss.push_back(t);
        // One number covers the whole list: lacking types carried by 4 and 3 of 5 pages reads "4
        // of the 5".
        most = std::max(most, common[t]);
      }
      if (miss.empty()) continue;
      std::string e = "lacks ";
      for (std::size_t i = 0; i < miss.size(); ++i) e += (i ? ", " : "") + miss[i];
      e += ", which " + std::to_string(most) + " of the " + std::to_string(us.size()) +
           " pages of its template carry";
      out.findings.push_back({*m.url, e, std::nullopt});
    }
  }
  std::sort(out.findings.begin(), out.findings.end(), [](const Finding& a, const Finding& b) {
    return std::tie(a.url, a.evidence) < std::tie(b.url, b.evidence);
  });
  out.judged = static_cast<std::int64_t>(judged);
  // Needs judged to be at most pages, or the result goes negative.
  out.not_checkable = static_cast<std::int64_t>(pages) - out.judged;
  out.needs = "raw HTML";
  return out;
}

}  // namespace zelto::checks::schema_markup
