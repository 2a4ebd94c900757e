// The page as a browser sees it: the Issues panel (HT-038), mobile
// usability (OR-013), the back/forward cache (PE-078) and deprecated APIs
// (TE-050).
#include "core/text.h"
#include "lighthouse.h"

namespace zelto::checks::lighthouse_group {

namespace {

constexpr std::size_t kIssues = 200;
constexpr std::size_t kReason = 100;
constexpr std::size_t kValue = 160;
constexpr std::size_t kReasonsNamed = 2;

}  // namespace

const std::vector<std::string> MOBILE_AUDITS = {"viewport-insight", "target-size"};

Answer issues_panel(const Json& a) {
  const auto score = number(field(a, "s"));
  if (!score || !(*score < 1)) return Verdict{};
  const Rows rows = items(a);
  if (rows.empty()) return Verdict{};
  std::vector<std::string> types;
  for (const Json& row : rows) {
    const std::string t = as_text(field(row, "issueType"));
    if (std::find(types.begin(), types.end(), t) == types.end()) types.push_back(t);
  }
  std::string joined;
  for (const std::string& t : types) joined += (joined.empty() ? "" : ", ") + t;
  return Verdict{"DevTools Issues: " + first_code_points(joined, kIssues)};
}

PageRule mobile() {
  auto judge = [](const std::string&, const Json& A, const Json&) -> Answer {
    const Json& viewport = field(A, "viewport-insight");
    const Json& targets = field(A, "target-size");
    if (viewport.is_null() && targets.is_null()) return std::nullopt;
    std::vector<std::string> problems;
    const auto vs = number(field(viewport, "s"));
    if (!viewport.is_null() && vs && *vs < 1)
      problems.push_back(
          "viewport not set up for phones (Lighthouse's viewport insight: Chrome needs a meta "
          "viewport with a width and an initial-scale of 1 or more at the first render)");
    const Json& ts = field(targets, "s");
    if (!targets.is_null() && ts.is_number() && ts.get<double>() == 0)
      problems.push_back(std::to_string(count(targets)) + " touch targets too small or too close");
    std::string out;
    for (const std::string& p : problems) out += (out.empty() ? "" : "; ") + p;
    return Verdict{out};
  };
  return {judge, MOBILE_AUDITS};
}

Answer bfcache(const Json& A) {
  std::vector<std::string> reasons;
  for (const Json& row : items(field(A, "bf-cache"))) {
    const std::string type = as_text(field(row, "failureType"));
    if (type != "Actionable" && type != "actionable") continue;
    if (reasons.size() < kReasonsNamed)
      reasons.push_back(first_code_points(as_text(field(row, "reason")), kReason));
  }
  if (reasons.empty()) return Verdict{};
  std::string joined;
  for (const std::string& r : reasons) joined += (joined.empty() ? "" : "; ") + r;
  return Verdict{"back/forward cache blocked: " + joined};
}

Answer deprecations(const Json& a) {
  const Rows rows = items(a);
  if (rows.empty()) return Verdict{};
  const std::int64_t k = count(a);
  return Verdict{std::to_string(k) + " deprecated API" + (k > 1 ? "s" : "") + ": " +
                 first_code_points(as_text(field(rows.front(), "value")), kValue)};
}

}  // namespace zelto::checks::lighthouse_group
