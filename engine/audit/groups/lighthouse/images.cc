// The image checks over Lighthouse's image delivery insight: compression
// (PE-011), displayed dimensions (PE-020) and a modern format (PE-025),
// each summing the savings its reason word names.
#include "core/text.h"
#include "lighthouse.h"

namespace zelto::checks::lighthouse_group {

namespace {

constexpr double kSelected = 4.0 * KIB;  // an image saving at least this is named
const char* const MODERN = "modern image format";
const char* const SAME_BYTES =
    " (Lighthouse names a modern format or more compression as one saving: it is the same bytes "
    "as PE-025's, do not add them)";

// The wasted bytes of an image's sub-items whose reason holds the word.
double saving(const Json& row, const std::string& word) {
  double sum = 0;
  const Json& subs = field(field(row, "subItems"), "items");
  if (!subs.is_array()) return 0;
  for (const Json& sub : subs)
    if (as_text(field(sub, "reason")).find(word) != std::string::npos)
      sum += number(field(sub, "wastedBytes")).value_or(0);
  return sum;
}

bool names_modern_format(const Rows& rows) {
  for (const Json& row : rows)
    for (const std::string& reason : subreasons(row))
      if (reason.find(MODERN) != std::string::npos) return true;
  return false;
}

}  // namespace

PageRule image_reason(const std::string& word, const std::string& cid) {
  auto judge = [word, cid](const std::string&, const Json& A, const Json&) -> Answer {
    const Rows rows = items(field(A, "image-delivery-insight"));
    std::size_t k = 0;
    double total = 0;
    std::string first;
    for (const Json& row : rows) {
      const double s = saving(row, word);
      if (s < kSelected) continue;
      if (k++ == 0) first = first_code_points(as_text(field(row, "url")), 100);
      total += s;
    }
    const bool same_bytes = cid == "PE-011" && names_modern_format(rows);
    if (k == 0) return Verdict{};
    return Verdict{std::to_string(k) + " image" + (k > 1 ? "s" : "") + " could save " + kib(total) +
                   ", first " + first + (same_bytes ? SAME_BYTES : "")};
  };
  return {judge, {}};
}

}  // namespace zelto::checks::lighthouse_group
