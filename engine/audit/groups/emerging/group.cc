// The group's tables, its run, the probe lists the checks share and TE-032
// (llms.txt, after the llmstxt.org proposal: a Markdown file whose first
// line is a "# " title).
#include <algorithm>

#include "audit/base/group.h"
#include "core/regex.h"
#include "core/text.h"
#include "crawl/robots/robots.h"
#include "emerging.h"

namespace zelto::checks::emerging_group {

const Table EXPECT = {
    {"TE-032", "llms.txt"}, {"TE-015B", "Markdown"}, {"TE-041", "Agent discovery"}};
const Table SEVERITY = {{"TE-032", "review"}, {"TE-015B", "review"}, {"TE-041", "review"}};

namespace {

constexpr std::size_t kReasonCut = 80;

// Built on the first call and kept for later ones.
const Regex& web_page_pattern() {
  static const Regex rx(R"(\s*<(!doctype|html))", Regex::IGNORECASE);
  return rx;
}

// A mark left in front would hide the title from the "# " test.
std::string without_bom(std::string text) {
  while (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return text;
}

}  // namespace

// Matches by prefix, so a failed probe whose purpose carries a reason after a colon is found too.
std::vector<Probe> Frame::by(std::string_view purpose) const {
  std::vector<Probe> out;
  for (const Probe& p : probes)
    if (p.purpose.starts_with(purpose)) out.push_back(p);
  return out;
}

// Nothing judged, one not judged, no finding.
Final Frame::none() const {
  return {{}, 0, 1, "probes (not made by this crawl)"};
}

Final Frame::nofetch() const {
  return {{},
          0,
          1,
          std::string("probes (not asked: disallowed by robots.txt") +
              (disallow_all ? ", which could not be fetched, so everything is" : "") + ")"};
}

bool blocked(const std::vector<Probe>& rows) {
  // all_of is true of an empty list, so without this test no probes would read as refused ones.
  return !rows.empty() &&
         std::all_of(rows.begin(), rows.end(), [](const Probe& p) { return p.status == -1; });
}

// The reason a failed probe stored: its purpose after the first colon.
std::string failure_reason(const Probe& p) {
  // Only the first colon splits: "llms.txt: read: timed out" gives "read: timed out".
  std::size_t colon = p.purpose.find(':');
  std::string r = colon == std::string::npos ? "" : strip(p.purpose.substr(colon + 1));
  if (r.empty()) r = "no answer";
  std::u32string u = to_u32(r);
  // Cut by code points, not bytes, so no character is split.
  if (u.size() > kReasonCut) u.resize(kReasonCut);
  return from_u32(u);
}

Outcome llms_txt(const Frame& f) {
  const std::vector<Probe> llms = f.by("llms.txt");
  if (llms.empty()) return f.none();
  if (blocked(llms)) return f.nofetch();
  const Probe& p = llms.front();
  const std::string text = without_bom(repair_utf8(p.body.value_or("")));
  // A probe without a status counts as 0 and ends in the failed-request branch below.
  const std::int64_t status = p.status.value_or(0);
  const Final pass{{}, 1, 0, "llms.txt"};
  // Having no llms.txt is no finding: the site counts as judged and passes.
  if (status == 404 || status == 410) return pass;
  if (status == 200) {
    // A web page served at this address is treated like a missing file. This comes before the
    // "text/" test, which text/html would also meet.
    if (p.ctype.starts_with("text/html") || p.ctype.starts_with("application/xhtml") ||
        web_page_pattern().match(text)) {
      return pass;
    }
    Final out = pass;
    if (p.ctype.starts_with("text/")) {
      // Leading blanks are allowed. "# Name" passes, while "## Name" and "#Name" are findings.
      if (!lstrip(text).starts_with("# ")) {
        out.findings.push_back({p.url, "llms.txt does not start with a # title line"});
      }
    } else {
      out.findings.push_back(
          {p.url, "llms.txt is not text: " + (p.ctype.empty() ? "no Content-Type" : p.ctype)});
    }
    return out;
  }
  // The failure was on the asking side, so the site counts as not judged instead of passing.
  if (status == 0) {
    return Final{{}, 0, 1, "llms.txt (Zelto's request failed: " + failure_reason(p) + ")"};
  }
  if (status >= 500) {
    Final out = pass;
    out.findings.push_back({p.url, "llms.txt answers " + std::to_string(status)});
    return out;
  }
  // Other answers, such as 403, are judged without a finding.
  return pass;
}

Results run(Crawl& c) {
  Frame f;
  f.probes = c.probes();
  // An empty start stays "", which the checks read as no home address.
  f.home = c.start().empty() ? "" : normalize(c.start());
  f.disallow_all = c.robots().disallow_all;
  Results out;
  store(out, "TE-032", llms_txt(f));
  store(out, "TE-015B", markdown_version(c, f));
  store(out, "TE-041", agent_manifests(c, f));
  return out;
}

namespace {
const Group kGroup{EXPECT, SEVERITY, run};
}  // namespace

}  // namespace zelto::checks::emerging_group

ZELTO_CHECK_GROUP(zelto::checks::emerging_group::kGroup)
