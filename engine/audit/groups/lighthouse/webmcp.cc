// The WebMCP checks: forms not exposed as tools and too many tools
// (TE-037), tool schemas (TE-043). Whether the browser that ran Lighthouse
// supports WebMCP at all shows only in the registered-tools audit; pages
// without that support are not judged.
#include "core/text.h"
#include "frame.h"

namespace zelto::checks::lighthouse_group {

namespace {

const char* const REGISTERED = "webmcp-registered-tools";
constexpr std::size_t kReason = 100;
constexpr std::size_t kReasonsNamed = 2;

const std::string NO_SUPPORT =
    " (Chrome on this computer has no WebMCP support, so Lighthouse could not judge it: "
    "Lighthouse's webmcp-registered-tools audit said not applicable)";
const std::string NO_AUDIT =
    " (the Lighthouse reports have no webmcp-registered-tools audit: a Lighthouse before 13.5, or "
    "imported reports)";
const std::string UNKNOWN =
    " (Lighthouse could not run webmcp-registered-tools, or said not applicable, on every sampled "
    "page: WebMCP support is unknown)";

bool present(const Json& record) {
  return record.is_object() && !record.empty();
}

std::string mode(const Json& record) {
  return as_text(field(record, "m"));
}

bool supported(const Json& A) {
  const Json& r = field(A, REGISTERED);
  return present(r) && mode(r) != "notApplicable" && mode(r) != "error";
}

std::string support_text(Frame& f) {
  std::size_t na = 0, none = 0;
  for (const std::string& u : f.ok()) {
    const Json& r = field(f.audits(u), REGISTERED);
    if (!present(r))
      ++none;
    else if (mode(r) == "notApplicable")
      ++na;
  }
  const std::size_t n = f.ok().size();
  if (n > 0 && na == n) return NO_SUPPORT;
  if (n > 0 && none == n) return NO_AUDIT;
  return UNKNOWN;
}

Final webmcp(Frame& f, const char* aid, const std::function<Answer(const Json&)>& fn,
             const std::string& why) {
  Final out;
  for (const std::string& u : f.ok()) {
    const Json& A = f.audits(u);
    const Json& a = field(A, aid);
    if (!present(a) || mode(a) == "error" || !supported(A)) continue;
    ++out.judged;
    const Answer got = mode(a) == "notApplicable" ? Answer{Verdict{}} : fn(a);
    if (!got || got->evidence.empty()) continue;
    out.findings.push_back(
        {u, got->evidence + " (Lighthouse, page family " + f.family(u) + ")", got->severity});
  }
  out.not_checkable = f.rows() - out.judged;
  out.needs = f.needs() + (out.judged > 0 ? "" : why);
  return out;
}

Answer forms(const Json& a) {
  if (items(a).empty()) return Verdict{};
  const std::int64_t k = count(a);
  return Verdict{std::to_string(k) + " form" + (k > 1 ? "s" : "") +
                 " not exposed as WebMCP tools (no toolname or tooldescription)"};
}

Answer schema(const Json& a) {
  const auto score = number(field(a, "s"));
  if (!score || *score >= 1) return Verdict{};
  std::string reasons;
  const Rows rows = items(a);
  for (std::size_t i = 0; i < rows.size() && i < kReasonsNamed; ++i) {
    std::string piece;
    for (const char* key : {"issue", "reason", "description", "value"}) {
      piece = as_text(field(rows[i], key));
      if (!piece.empty()) break;
    }
    reasons += (i ? "; " : "") + first_code_points(piece, kReason);
  }
  if (*score == 0) return Verdict{"invalid WebMCP tool schema: " + reasons};
  return Verdict{"WebMCP schema warning (Lighthouse warns, score 0.5): " + reasons, "review"};
}

// Pages that register more tools than Lighthouse recommends, unless the
// form rule already flagged them.
void too_many_tools(Frame& f, Final& te037) {
  for (const std::string& u : f.ok()) {
    const Json& reg = field(f.audits(u), REGISTERED);
    if (!present(reg)) continue;
    bool over = false;
    if (field(reg, "w").is_array())
      for (const Json& w : field(reg, "w"))
        over = over || lower(as_text(w)).find("more than 40") != std::string::npos;
    if (!over) continue;
    bool flagged = false;
    for (const Finding& x : te037.findings) flagged = flagged || x.url == u;
    if (flagged) continue;
    te037.findings.push_back({u, std::to_string(count(reg)) +
                                     " WebMCP tools registered, over Lighthouse's recommended 40 "
                                     "(page family " +
                                     f.family(u) + ")"});
  }
}

}  // namespace

void webmcp_checks(Frame& f, Results& out) {
  const std::string why = support_text(f);
  Final te037 = webmcp(f, "webmcp-form-coverage", forms, why);
  store(out, "TE-043", webmcp(f, "webmcp-schema-validity", schema, why));
  too_many_tools(f, te037);
  store(out, "TE-037", std::move(te037));
}

}  // namespace zelto::checks::lighthouse_group
