// The page weight and script checks: bytes transferred (PE-002), the DOM
// size (PE-004), legacy JavaScript (PE-007), HTTP/1.1 files (PE-027),
// duplicated modules (PE-068), forced reflow (PE-069), non-composited
// animations (PE-077) and third-party main-thread time (PE-080).
#include "core/text.h"
#include "lighthouse.h"

namespace zelto::checks::lighthouse_group {

namespace {

constexpr double kHeavyPage = 2667.0 * KIB;
constexpr double kFailBand = 4000.0 * KIB;
constexpr double kLegacyBytes = 5000;
constexpr double kThirdPartyMs = 250;
constexpr std::size_t kQuoted = 100;
constexpr std::size_t kSnippet = 80;

double num(const Json& v) {
  return number(v).value_or(0);
}

std::string first_url(const Json& record) {
  const Rows rows = items(record);
  return rows.empty() ? "" : first_code_points(as_text(field(rows.front(), "url")), kQuoted);
}

std::string plural(std::int64_t n, const std::string& word) {
  return std::to_string(n) + " " + word + (n > 1 ? "s" : "");
}

}  // namespace

Answer page_weight(const Json& a) {
  const double bytes = num(field(a, "n"));
  if (!(bytes > kHeavyPage)) return Verdict{};
  return Verdict{kib(bytes) + " transferred" +
                 (bytes > kFailBand ? " (fail band, over 4,000 KiB)" : "")};
}

Answer dom_size(const Json& A) {
  const Json& a = field(A, "dom-size-insight");
  if (a.is_null()) return Verdict{};
  const auto score = number(field(a, "s"));
  const bool flagged = as_text(field(a, "m")) == "informative" || (score && *score < 1);
  if (!flagged) return Verdict{};
  return Verdict{"layout or style recalculation over 40 ms on a large DOM (" +
                 grouped(num(field(a, "n"))) + " elements)"};
}

Answer legacy_js(const Json& a) {
  double sum = 0;
  for (const Json& row : items(a)) sum += num(field(row, "wastedBytes"));
  if (!(sum > kLegacyBytes)) return Verdict{};
  return Verdict{kib(sum) +
                 " of polyfills and transforms for features modern browsers have, first " +
                 first_url(a)};
}

Answer old_http(const Json& a) {
  if (items(a).empty()) return Verdict{};
  return Verdict{std::to_string(count(a)) + " static files over HTTP/1.1, first " + first_url(a)};
}

Answer duplicated_js(const Json& a) {
  const Rows rows = items(a);
  if (rows.empty()) return Verdict{};
  std::string name = as_text(field(rows.front(), "source"));
  if (name.empty()) name = as_text(field(rows.front(), "url"));
  return Verdict{plural(count(a), "module") + " shipped more than once, first " +
                 first_code_points(name, kQuoted)};
}

Answer forced_reflow(const Json& a) {
  const auto score = number(field(a, "s"));
  if (!score || !(*score < 1)) return Verdict{};
  const Rows rows = items(a);
  if (rows.empty()) return Verdict{"forced reflow over 30 ms"};
  const Json& source = field(rows.front(), "source");
  const std::string url = source.is_object() ? as_text(field(source, "url")) : "";
  // Lighthouse names no script where the trace had none: no empty name then.
  if (url.empty()) return Verdict{"forced reflow over 30 ms"};
  return Verdict{"forced reflow over 30 ms: " + first_code_points(url, kQuoted)};
}

Answer animations(const Json& a) {
  const Rows rows = items(a);
  if (rows.empty()) return Verdict{};
  std::string out = plural(count(a), "non-composited animation");
  const Json& node = field(rows.front(), "node");
  if (node.is_object())
    out += ", first " + first_code_points(as_text(field(node, "snippet")), kSnippet);
  return Verdict{out};
}

Answer third_party(const Json& A) {
  for (const Json& row : items(field(A, "third-parties-insight"))) {
    const double ms = num(field(row, "mainThreadTime"));
    if (ms < kThirdPartyMs) continue;
    const Json& entity = field(row, "entity");
    return Verdict{(entity.is_null() ? std::string("?") : as_text(entity)) + " code ran " +
                   grouped(ms) + " ms on the main thread"};
  }
  return Verdict{};
}

}  // namespace zelto::checks::lighthouse_group
