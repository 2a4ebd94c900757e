// The rule factories: one Lighthouse audit judged by a predicate, and the
// unused-bytes rules built on it.
#include "core/text.h"
#include "lighthouse.h"

namespace zelto::checks::lighthouse_group {

namespace {

// Display modes in which Lighthouse judged nothing: the page passes.
const std::vector<std::string> kNothingToJudge = {"notApplicable", "manual"};

std::string mode_of(const Json& record) {
  if (!record.is_object()) return "";
  auto it = record.find("m");
  return it != record.end() && it->is_string() ? it->get<std::string>() : "";
}

double wasted(const Json& row) {
  if (!row.is_object() || !row.contains("wastedBytes")) return 0;
  return number(row["wastedBytes"]).value_or(0);
}

std::string url_of(const Json& row) {
  if (!row.is_object() || !row.contains("url") || !row["url"].is_string()) return "";
  return row["url"].get<std::string>();
}

}  // namespace

PageRule audit(const std::string& aid, std::function<Answer(const Json&)> fn) {
  auto judge = [aid, fn](const std::string&, const Json& A, const Json&) -> Answer {
    if (!A.is_object() || !A.contains(aid)) return std::nullopt;
    const std::string mode = mode_of(A[aid]);
    if (mode == "error") return std::nullopt;
    for (const std::string& m : kNothingToJudge)
      if (mode == m) return Verdict{};
    return fn(A[aid]);
  };
  return {judge, {aid}};
}

PageRule on_audits(std::function<Answer(const Json&)> fn) {
  return {[fn](const std::string&, const Json& A, const Json&) { return fn(A); }, {}};
}

PageRule unused(const std::string& aid, std::int64_t line) {
  return audit(aid, [line](const Json& record) -> Answer {
    const Rows rows = items(record);
    std::vector<const Json*> over;
    for (const Json& row : rows)
      if (wasted(row) > static_cast<double>(line)) over.push_back(&row);
    if (over.empty()) return Verdict{};
    const std::int64_t n =
        over.size() == rows.size() ? count(record) : static_cast<std::int64_t>(over.size());
    return Verdict{std::to_string(n) + " file" + (n > 1 ? "s" : "") + " over " +
                   std::to_string(line / KIB) + " KiB unused, first " +
                   first_code_points(url_of(*over.front()), 100) + " (" +
                   kib(wasted(*over.front())) + " unused)"};
  });
}

Answer blocking(const Json& a) {
  const auto score = number(field(a, "s"));
  if (!score || *score >= 1) return Verdict{};
  const Rows rows = items(a);
  if (rows.empty()) return Verdict{};
  const std::int64_t n = count(a);
  const std::string shown = as_text(field(a, "d"));
  return Verdict{std::to_string(n) + " render-blocking request" + (n > 1 ? "s" : "") + ", first " +
                 first_code_points(url_of(rows.front()), 100) +
                 (shown.empty() ? "" : " (" + shown + ")")};
}

}  // namespace zelto::checks::lighthouse_group
