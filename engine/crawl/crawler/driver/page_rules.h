// The per-page change rules: what two crawls recorded for one page, turned
// into the changes that matter for search visibility, in a fixed rule order.
//
//   PageRecord p = ..., c = ...;           // values as stored, null when absent
//   for (auto& ch : page_changes(url, p, c)) ch.rule, ch.before, ch.after, ch.text
//
// Both the change alerts and the crawl's comparison with an earlier crawl
// use these rules. The crawl declares them here and binds them by name from
// libzelto_alerts.so (zelto_alerts_rules), which defines them, so this
// header holds nothing the crawl would have to link.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace zelto::alerts {

// The relative body-size change above which the size rule fires.
inline constexpr double SIZE_CHANGE = 0.3;

// One page as one crawl saw it. Every value is JSON null when absent:
// status and size integers, the rest texts. noindex is the page's noindex
// reason (core/page_noindex.h: its robots meta and X-Robots-Tag headers
// both), null where it is not known and the robots meta alone decides.
struct PageRecord {
  Json status, redirect_to, ctype, title, canonical, robots, h1, size, noindex;
};

// One fired rule: its name, the two values and a short text for people.
struct PageChange {
  std::string rule;
  Json before, after;
  std::string text;
};

// The column list that fills a PageRecord from the `responses` table, after
// the URL, in PageRecord order; the noindex reason (noindex_sql) may follow.
inline constexpr std::string_view RECORD_COLUMNS =
    "status, redirect_to, content_type, title, canonical, robots, h1, size";

// The function table the crawl looks up with dlsym.
struct ChangeRules {
  std::vector<PageChange> (*page_changes)(const std::string& url, const PageRecord& p,
                                          const PageRecord& c);
};

}  // namespace zelto::alerts

// The change rules of this module, for callers that load it by name.
extern "C" const zelto::alerts::ChangeRules* zelto_alerts_rules();
