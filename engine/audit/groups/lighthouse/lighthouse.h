// The performance check group: 34 checks judged from the Lighthouse reports
// of the crawl's sampled pages (one page per page family) and from the
// Chrome UX Report field data of those pages.
//
// The checks judge the audited pages in one walk (Frame::judge): a per-page
// function answers absent (not checkable there), "" (passes) or evidence (a
// finding, optionally with a severity of its own). TE-037 and TE-043 walk
// the WebMCP audits the walk kept. When Lighthouse did not run on
// the crawl every id is not checkable with the reason, and TE-017B still
// judges the HTML page sizes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audit/base/checks_base.h"
#include "core/json.h"
#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::checks::lighthouse_group {

extern const Table EXPECT;
extern const Table SEVERITY;
inline constexpr std::int64_t KIB = 1024;

// What a per-page function gives for a judged page: no finding when the
// evidence is empty; severity, when set, overrides the check's default.
struct Verdict {
  std::string evidence;
  std::optional<std::string> severity;
};
using Answer = std::optional<Verdict>;  // nullopt: the page cannot be judged

// A rule for one page: (URL, audits map, whole report) -> answer; aids are
// the audits it reads, named when it cannot judge a page.
struct PageRule {
  std::function<Answer(const std::string&, const Json&, const Json&)> fn;
  std::vector<std::string> aids;
};

// Readers of the stored report.
const Json& field(const Json& m, const char* key);  // a member, null when absent
std::string as_text(const Json& v);                 // text as it is, else its JSON; null: ""
bool typed(const Json& details, const char* type);
// The details rows, as stored (references into the report).
using Rows = std::vector<std::reference_wrapper<const Json>>;
Rows items(const Json& audit);
const Json& checklist(const Json& audit);  // checklist key -> entry; {} when none
std::vector<std::string> subreasons(const Json& row);
std::int64_t count(const Json& audit);
std::string kib(double bytes);
std::string sec(double ms);
// A whole number (half to even) with commas between groups of three.
std::string grouped(double value);
// A value that is present and not null, as a number; numeric text reads as
// the number it writes.
std::optional<double> number(const Json& value);

// The rule factories: one audit judged by a predicate, and the unused-bytes
// rule over one audit with a byte threshold.
PageRule audit(const std::string& aid, std::function<Answer(const Json&)> fn);
PageRule unused(const std::string& aid, std::int64_t line);

// The metric rules; fcp, ttfb and cls also read the page's field values.
using Field = std::map<std::string, Json>;
PageRule fcp(const Field& field);
PageRule si();
PageRule ttfb(const Field& field);
PageRule cls(const Field& field);
PageRule perf();
// TE-017B's Core Web Vitals: field values decide, lab values only raise a
// review.
PageRule weight(const Field& field);
// A field rule over pages whose field data could not be read: there a
// finding from the lab stands, and anything else leaves the page not
// checkable (its field values are unknown, not clean).
PageRule field_unknown_on(PageRule rule, const std::set<std::string>& unread);
Answer blocking(const Json& a);
Answer main_thread(const Json& a);
Answer bootup(const Json& a);
Answer server_response(const Json& a);

// The loading path rules.
PageRule redirects(Crawl& c, const std::map<std::string, std::string>& fam);
Answer lcp_lazy(const Json& A);
Answer lcp_found(const Json& A);
Answer preconnect(const Json& A);
Answer chain(const Json& A);

// The page weight and script rules; dom_size and third_party read the
// audits map, the others one audit record.
Answer page_weight(const Json& a);
Answer dom_size(const Json& A);
Answer legacy_js(const Json& a);
Answer old_http(const Json& a);
Answer duplicated_js(const Json& a);
Answer forced_reflow(const Json& a);
Answer animations(const Json& a);
Answer third_party(const Json& A);

// The image rules: the savings whose reasons hold `word`.
PageRule image_reason(const std::string& word, const std::string& cid);

// The browser rules.
extern const std::vector<std::string> MOBILE_AUDITS;
Answer issues_panel(const Json& a);
PageRule mobile();
Answer bfcache(const Json& A);
Answer deprecations(const Json& a);

// True when the audit is in the audits map and Lighthouse computed it.
bool usable(const Json& A, const std::string& aid);

// A rule over the whole audits map.
PageRule on_audits(std::function<Answer(const Json&)> fn);

// TE-017B's size text of an HTML page over 2 MiB; nullopt for others.
std::optional<std::string> size_text(std::int64_t bytes);

Results run(Crawl& c);

}  // namespace zelto::checks::lighthouse_group
