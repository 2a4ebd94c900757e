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
const std::string kNotJudged = "; this version does not judge this check from Lighthouse reports";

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

// The checks judged from the reports, in the order they are filled; an id
// without a rule here is answered as not judged by this version.
struct Wired {
  PageRule rule;
  bool crux_suffix = false;
  std::vector<std::string> reads;
};

std::map<std::string, Wired> wire(const Frame& f) {
  return {
      {"PE-017", {audit("mainthread-work-breakdown", main_thread)}},
      {"PE-021", {audit("bootup-time", bootup)}},
      {"PE-022", {ttfb(f.field()), true}},
      {"TE-001B", {audit("server-response-time", server_response)}},
      {"PE-023", {unused("unused-css-rules", 10 * KIB)}},
      {"PE-024", {unused("unused-javascript", 20 * KIB)}},
      {"PE-067", {cls(f.field()), true}},
      {"PE-071", {fcp(f.field()), true}},
      {"PE-072", {si(), false, {"speed-index"}}},
      {"PE-075", {perf()}},
  };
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
  const std::map<std::string, Wired> rules = wire(f);
  const std::string suffix = f.field().empty() ? "" : kCruxSuffix;
  Results out;
  for (const auto& [id, phrase] : EXPECT) {
    auto it = rules.find(id);
    if (it != rules.end()) {
      const Wired& w = it->second;
      store(out, id, f.each(id, w.rule, w.crux_suffix ? suffix : "", w.reads));
    } else if (id == "TE-017B") {
      const auto html = static_cast<std::int64_t>(c.html().size());
      store(out, id,
            Final{large_pages(c), html, f.rows(),
                  "the crawl's page sizes (every page)" + kNotJudged +
                      " for Core Web Vitals yet (each sampled page stands for its page family)"});
    } else {
      store(out, id, Final{{}, 0, f.rows(), f.needs() + kNotJudged + " yet"});
    }
  }
  return out;
}

namespace {
const Group kGroup{EXPECT, SEVERITY, run};
}  // namespace

}  // namespace zelto::checks::lighthouse_group

ZELTO_CHECK_GROUP(zelto::checks::lighthouse_group::kGroup)
