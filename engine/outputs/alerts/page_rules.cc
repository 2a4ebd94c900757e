// The per-page change rules and the text forms of alert values.
#include <cmath>

#include "alerts.h"
#include "core/numbers.h"
#include "core/page_noindex.h"
#include "core/sqlite_json.h"
#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::alerts {

namespace {

// Text values compare exactly, absent read as empty.
std::string text_or_empty(const Json& v) {
  // A null and an empty string therefore compare equal, and a value going from one to the other
  // raises no change.
  return v.is_string() ? v.get<std::string>() : std::string();
}

bool html_type(const Json& ctype) {
  // A prefix test, so that "text/html; charset=utf-8" passes too.
  return text_or_empty(ctype).starts_with("text/html");
}

bool is_200(const Json& status) {
  return status.is_number_integer() && status.get<std::int64_t>() == 200;
}

// The size rule; absent later sizes never fire (the ratio has no value).
void size_rule(const PageRecord& p, const PageRecord& c, std::vector<PageChange>& out) {
  if (!p.size.is_number() || !c.size.is_number()) return;
  double before = p.size.get<double>();
  // An earlier size of zero would make the ratio a division by zero.
  if (before == 0) return;
  double ratio = (c.size.get<double>() - before) / before;
  // Growth and shrinkage count alike, and a ratio exactly at the limit does not fire. From 1000 to
  // 1500 the ratio is 0.5, reported as "+50%".
  if (std::fabs(ratio) > SIZE_CHANGE) {
    out.push_back({"size", p.size, c.size, "HTML size changed by " + signed_percent(ratio)});
  }
}

// Where the noindex that came or went stands: the robots meta, a header or
// a passed unavailable_after date, as the noindex reason of the record
// that has it says.
PageChange noindex_change(const PageRecord& p, const PageRecord& c, bool gained) {
  const std::string rule = gained ? "noindex_gained" : "noindex_lost";
  // Only the side that has the noindex can say where it stands: the later record when it was
  // gained, the earlier one when it was lost.
  const std::string reason = text_or_empty((gained ? c : p).noindex);
  if (reason.starts_with(NOINDEX_HEADER)) {
    return {rule, p.noindex, c.noindex, "X-Robots-Tag changed"};
  }
  if (reason.starts_with("unavailable_after")) {
    return {rule, p.noindex, c.noindex, "unavailable_after date passed"};
  }
  return {rule, p.robots, c.robots, "meta robots changed"};
}

const ChangeRules kRules{&page_changes};

}  // namespace

// Takes a fraction, not a percentage: 0.25 gives "+25%" and -0.4 gives "-40%".
std::string signed_percent(double ratio) {
  std::string n = format_fixed(ratio * 100, 0);
  if (!n.starts_with("-")) n = "+" + n;
  return n + "%";
}

// Strings come out without JSON quotes. Messages, ticket files and alerts rows all use this form,
// so a change here shows in each of them.
std::string text_form(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "None";
  if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
  if (value.is_number_float()) return float_repr(value.get<double>());
  return value.dump();
}

bool noindex(const PageRecord& r) {
  // A stored reason decides alone, and an empty one means indexable. The robots text is read only
  // when no reason string was recorded.
  if (r.noindex.is_string()) return !r.noindex.get_ref<const std::string&>().empty();
  auto set = checks::robots_directives(text_or_empty(r.robots));
  return set.count("noindex") > 0 || set.count("none") > 0;
}

PageRecord record_of(const sql::Row& row, std::size_t first) {
  PageRecord r;
  // The order of this list is the column order the row must have, starting at first.
  Json* fields[] = {&r.status, &r.redirect_to, &r.ctype, &r.title,  &r.canonical,
                    &r.robots, &r.h1,          &r.size,  &r.noindex};
  // A shorter row leaves the remaining fields at their defaults: with eight columns and first = 1,
  // size and noindex are not filled.
  for (std::size_t i = 0; i < 9 && first + i < row.size(); ++i) {
    *fields[i] = sql::json_of(row.at(first + i));
  }
  return r;
}

std::vector<PageChange> page_changes(const std::string& url, const PageRecord& p,
                                     const PageRecord& c) {
  std::vector<PageChange> out;
  if (p.status != c.status) out.push_back({"status", p.status, c.status, "HTTP status changed"});
  if (text_or_empty(p.redirect_to) != text_or_empty(c.redirect_to)) {
    out.push_back({"redirect_target", p.redirect_to, c.redirect_to, "redirect target changed"});
  }
  // Content is compared only between two 200 answers, so a page going from 200 to 404 reports its
  // status and any redirect change, but not a lost title or H1.
  if (!is_200(p.status) || !is_200(c.status) || !html_type(c.ctype)) return out;
  if (text_or_empty(p.title) != text_or_empty(c.title)) {
    out.push_back({"title", p.title, c.title, "title changed"});
  }
  std::string pc = text_or_empty(p.canonical), cc = text_or_empty(c.canonical);
  if (pc != cc) {
    // A canonical that is now empty or names the page itself has not moved away, so it gets the
    // milder rule. The comparison with url is exact.
    if (!cc.empty() && cc != url) {
      out.push_back({"canonical_away", pc, cc, "canonical changed away from this URL"});
    } else {
      out.push_back({"canonical", pc, cc, "canonical changed"});
    }
  }
  bool was = noindex(p), is = noindex(c);
  if (was != is) out.push_back(noindex_change(p, c, is));
  if (text_or_empty(p.h1) != text_or_empty(c.h1)) out.push_back({"h1", p.h1, c.h1, "H1 changed"});
  size_rule(p, c, out);
  return out;
}

}  // namespace zelto::alerts

// C linkage gives the function an unmangled name. The pointer refers to a static object, so the
// caller must not free it.
extern "C" const zelto::alerts::ChangeRules* zelto_alerts_rules() {
  return &zelto::alerts::kRules;
}
