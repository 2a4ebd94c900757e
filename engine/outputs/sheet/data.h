// What the audit workbook reads of a crawl run, prepared once before the
// first tab: the run pack, the check library, the pages by URL, the site's
// host and property code, the page groups, what the findings add up to by
// check and by URL, each check's priority, the HTML and indexable pages and
// the open tickets in the order to fix them. The findings and the pages'
// columns stay in the store: the pack's page entries hold a page's address
// and group, a few numbers a page hold what the tabs count and sort by, and
// the tabs that list findings or pages read them again, one at a time. The
// tabs read these and change nothing but the running cell count.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/name_hash.h"
#include "outputs/pack/pack.h"

namespace zelto::sheet {

// ---- Reading the pack's loosely typed records ------------------------

// A member of a record, or null when the record is no object or lacks it.
const Json& member(const Json& rec, std::string_view key);
// Python's truth of a value: null, false, 0, "" and empty lists or maps are false.
bool truthy(const Json& v);
// A text member, or "" when absent or not text.
std::string text(const Json& rec, std::string_view key);
// An integer value (not a flag, not a fraction).
bool is_int(const Json& v);
// A number value, integer or fraction (not a flag).
bool is_number(const Json& v);
// An integer member's value, or `fallback` when absent, empty or no integer.
std::int64_t int_or(const Json& rec, std::string_view key, std::int64_t fallback = 0);
// The SEV rank of a severity value: unknown words and non-texts read as "review".
int rank_of(const Json& severity);

// ---- Facts of pages and templates ------------------------------------

// (verdict, reason): "Indexable" with "", or "Not Indexable" with why.
std::pair<std::string, std::string> indexability(const Json& page);
// The code of the property `host` in the property crawl settings, or "".
std::string prop_code(const std::string& host);
// A page group's label for a template record (null for none).
std::string group_label(const Json& t);
// The check library's "checks" member: check id -> entry; {} when unreadable.
Json library();

// ---- The prepared run ------------------------------------------------

// What the tabs count and sort a page by, read once from its columns.
struct PageFacts {
  std::int64_t status = 0;   // the status when it is a whole number, else 0
  std::int64_t inlinks = 0;  // 0 when not a whole number
  double depth = 0, ms = 0;  // where has_depth (a whole number) and has_ms (a number)
  bool whole_status = false, has_depth = false, has_ms = false;
  bool html = false;  // an HTML page answering 200
  bool indexable = false, js = false;
};
// One page with its columns, as the pack lists it, and its place.
using PageVisitor = std::function<void(std::uint32_t at, const Json& page)>;

struct Data {
  Json d;                          // the run pack record
  Json L;                          // check id -> library entry
  std::vector<const Json*> pages;  // the pack's page entries, in address order
  std::vector<PageFacts> facts;    // by page place
  NameMap<const Json*> by_url;
  std::string site, host, code;
  // Templates by name in first-seen order, the later record of a name kept.
  std::vector<std::string> t_names;
  NameMap<const Json*> T;
  NameMap<std::string> gname;
  NameMap<const Json*> checks;
  std::filesystem::path run;
  std::int64_t n_findings = 0;
  std::vector<std::string> fby_order;  // checks in the order of their first finding
  NameMap<std::int64_t> urls_of;       // check -> the URLs it flagged
  // (check id, page group name) -> the first URL of the group the check flagged.
  std::map<std::pair<std::string, std::string>, std::string> examples;
  NameMap<std::int64_t> per_url, mf_url;
  NameMap<int> worst;
  NameMap<std::string> sev_of;
  std::vector<std::uint32_t> html;  // the places of the HTML pages answering 200
  std::size_t indexable = 0;        // how many of those are indexable
  std::vector<const Json*> tk;

  // The page-group label of a page ("Other Pages" for none or unknown).
  std::string G(const Json& page) const;
  std::string cat(const std::string& id) const;
  std::string title_of(const std::string& id) const;
  // The label of a group name: gname's, else the name, else "Other Pages".
  std::string group_of_name(const std::string& name) const;
  const Json& entry(const std::string& id) const;      // library entry or {}
  const Json& check_rec(const std::string& id) const;  // check-run record or {}
  const std::string& url_of(std::uint32_t at) const;   // a page's address
  std::int64_t per(const std::string& url) const;
  std::int64_t mf(const std::string& url) const;
  // Visits the run's findings in the pack's order, one at a time.
  void each_finding(const pack::FindingVisitor& fn) const;
  // Visits the run's pages with their columns in the pack's order, one at a time.
  void each_page(const PageVisitor& fn) const;
};

// Reads the run and prepares every table. Errors pass to the caller. The
// tables point into the pack record they hold, so the record never moves.
std::unique_ptr<Data> prepare(const std::filesystem::path& run);

}  // namespace zelto::sheet
