// The group's tables, its run and the TE-017B page sizes.
#include <cstdio>

#include "core/text.h"
#include "frame.h"

namespace zelto::checks::lighthouse_group {

const Table EXPECT = {{"HT-038", "Issues panel"},
                      {"OR-013", "Mobile usability"},
                      {"PE-002", "enormous network payloads"},
                      {"PE-004", "DOM size"},
                      {"PE-006", "multiple page redirects"},
                      {"PE-007", "Legacy JavaScript"},
                      {"PE-010", "Lazy-load"},
                      {"PE-011", "Efficiently encode"},
                      {"PE-012", "render blocking"},
                      {"PE-017", "Main-Thread"},
                      {"PE-018", "Preconnect"},
                      {"PE-019", "LCP image"},
                      {"PE-020", "Properly size"},
                      {"PE-021", "JavaScript Execution"},
                      {"PE-022", "server response"},
                      {"PE-023", "unused CSS"},
                      {"PE-024", "unused JavaScript"},
                      {"PE-025", "next gen formats"},
                      {"PE-027", "HTTP/2"},
                      {"PE-067", "Layout Shift"},
                      {"PE-068", "Duplicated JavaScript"},
                      {"PE-069", "Forced Reflow"},
                      {"PE-071", "First Contentful Paint"},
                      {"PE-072", "Speed Index"},
                      {"PE-075", "Performance score"},
                      {"PE-076", "critical network requests"},
                      {"PE-077", "Non-composited"},
                      {"PE-078", "back/forward cache"},
                      {"PE-080", "Third-party code"},
                      {"TE-001B", "Server response time for crawlers"},
                      {"TE-017B", "crawler fetch limits"},
                      {"TE-037", "WebMCP tools"},
                      {"TE-043", "WebMCP tool schemas"},
                      {"TE-050", "deprecated browser APIs"}};

const Table SEVERITY = {{"PE-068", "review"},   {"PE-069", "review"}, {"PE-076", "review"},
                        {"PE-077", "review"},   {"PE-078", "review"}, {"PE-080", "review"},
                        {"TE-037", "optional"}, {"PE-018", "review"}, {"PE-004", "review"},
                        {"PE-067", "review"}};

namespace {

constexpr std::int64_t kFetchLimit = 2 * 1024 * 1024;  // Googlebot reads the first 2 MB
const std::string kNotRun =
    "Lighthouse (not run on this crawl: turn it on in Settings, Expert, Lighthouse)";
const std::string kCruxSuffix = " and CrUX field data";
const std::string kInpNote =
    " (INP needs CrUX field data: a Chrome UX Report API key: Settings, Connections, Google)";

// Why no check could judge a page: the job's own reason when it skipped.
std::string why_not_run(Crawl& c) {
  const std::string setting = c.setting("lighthouse");
  if (setting.rfind("skipped", 0) != 0) return kNotRun;
  const std::string reason = setting.size() > 9 ? setting.substr(9) : "";
  return "Lighthouse (" + first_code_points(reason, 151) + ")";
}

// The large HTML pages in URL order, with their size texts.
std::vector<Finding> large_pages(Crawl& c) {
  std::vector<Finding> out;
  const auto& resp = c.resp();
  for (const std::string& u : c.html()) {
    auto it = resp.find(u);
    if (auto text = size_text(it == resp.end() ? 0 : it->second.size)) out.push_back({u, *text});
  }
  return out;
}

Results not_run(Crawl& c) {
  const std::string why = why_not_run(c);
  Results out;
  for (const auto& [id, phrase] : EXPECT) store(out, id, Final{{}, 0, 1, why});
  const auto html = static_cast<std::int64_t>(c.html().size());
  store(out, "TE-017B",
        Final{large_pages(c), html, html,
              "the crawl's page sizes (every page); Core Web Vitals not checked on any page: they "
              "need " +
                  why});
  return out;
}

// The 32 checks judged page by page, in the order they are filled.
std::vector<Frame::Check> wire(Crawl& c, Frame& f) {
  const bool asked = !f.field().empty() || !f.field_unread().empty();
  const std::string crux = asked ? kCruxSuffix : "";
  const std::string inp = asked ? kCruxSuffix : kInpNote;
  auto on_field = [&f](PageRule rule) {
    return field_unknown_on(std::move(rule), f.field_unread());
  };
  const std::vector<std::string> images = {"image-delivery-insight"};
  const std::vector<std::string> lcp = {"lcp-discovery-insight"};
  const std::vector<std::string> tree = {"network-dependency-tree-insight"};
  return {
      {"HT-038", audit("inspector-issues", issues_panel)},
      {"OR-013", mobile(), MOBILE_AUDITS, "", true},
      {"PE-002", audit("total-byte-weight", page_weight)},
      {"PE-004", on_audits(dom_size), {"dom-size-insight"}},
      {"PE-006", redirects(c, f.families())},
      {"PE-007", audit("legacy-javascript-insight", legacy_js)},
      {"PE-010", on_audits(lcp_lazy), lcp},
      {"PE-011", image_reason("compression", "PE-011"), images},
      {"PE-020", image_reason("displayed dimensions", "PE-020"), images},
      {"PE-025", image_reason("modern image format", "PE-025"), images},
      {"PE-012", audit("render-blocking-insight", blocking)},
      {"PE-017", audit("mainthread-work-breakdown", main_thread)},
      {"PE-018", on_audits(preconnect), tree},
      {"PE-019", on_audits(lcp_found), lcp},
      {"PE-021", audit("bootup-time", bootup)},
      {"PE-022", on_field(ttfb(f.field())), {}, crux, false, true},
      {"TE-001B", audit("server-response-time", server_response)},
      {"PE-023", unused("unused-css-rules", 10 * KIB)},
      {"PE-024", unused("unused-javascript", 20 * KIB)},
      {"PE-027", audit("modern-http-insight", old_http)},
      {"PE-067", on_field(cls(f.field())), {}, crux, false, true},
      {"PE-068", audit("duplicated-javascript-insight", duplicated_js)},
      {"PE-069", audit("forced-reflow-insight", forced_reflow)},
      {"PE-071", on_field(fcp(f.field())), {}, crux, false, true},
      {"PE-072", si(), {"speed-index"}},
      {"PE-075", perf()},
      {"PE-076", on_audits(chain), tree},
      {"PE-077", audit("non-composited-animations", animations)},
      {"PE-078", on_audits(bfcache), {"bf-cache"}},
      {"PE-080", on_audits(third_party), {"third-parties-insight"}},
      {"TE-017B", on_field(weight(f.field())), {}, inp, false, true},
      {"TE-050", audit("deprecations", deprecations)},
  };
}

// TE-017B: the crawl's page sizes over every HTML page, each over-size
// note put before that page's Core Web Vitals evidence.
Final with_page_sizes(Crawl& c, Final vitals) {
  std::map<std::string, std::string> notes;
  for (const Finding& x : large_pages(c)) notes[x.url] = x.evidence;
  Final out;
  for (const Finding& x : vitals.findings) {
    auto it = notes.find(x.url);
    if (it == notes.end()) {
      out.findings.push_back(x);
      continue;
    }
    out.findings.push_back({x.url, it->second + "; " + x.evidence});
    notes.erase(it);
  }
  for (const auto& [url, note] : notes) out.findings.push_back({url, note});
  out.judged = static_cast<std::int64_t>(c.html().size());
  out.not_checkable = vitals.not_checkable;
  out.unread = std::move(vitals.unread);
  out.needs = "the crawl's page sizes (every page), and Core Web Vitals from " + vitals.needs +
              " (each sampled page stands for its page family)";
  return out;
}

}  // namespace

std::optional<std::string> size_text(std::int64_t bytes) {
  if (bytes <= kFetchLimit) return std::nullopt;
  char buf[64];
  std::snprintf(buf, sizeof buf, "HTML %.1f MB (Googlebot reads the first 2 MB)",
                static_cast<double>(bytes) / 1024 / 1024);
  return std::string(buf);
}

Results run(Crawl& c) {
  std::vector<LighthouseRow> rows = lighthouse_rows(c);
  if (rows.empty()) return not_run(c);
  Frame f(c, std::move(rows));
  Results out;
  for (auto& [id, got] : f.judge(wire(c, f)))
    store(out, id, id == "TE-017B" ? with_page_sizes(c, std::move(got)) : std::move(got));
  webmcp_checks(f, out);
  return out;
}

namespace {
const Group kGroup{EXPECT, SEVERITY, run};
}  // namespace

}  // namespace zelto::checks::lighthouse_group

ZELTO_CHECK_GROUP(zelto::checks::lighthouse_group::kGroup)
