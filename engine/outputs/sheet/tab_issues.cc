// The Issues tab: one row per check that flagged, worst first, with its
// rule, what a flag means, how to fix it and its source.
#include <algorithm>
#include <set>

#include "tabs.h"

namespace zelto::sheet {

const Cols ISSUE_COLS = {
    {"ID", 9, "The check's ID in Zelto's check library."},
    {"Issue", 42, ""},
    {"Category", 15, ""},
    {"Priority", 11, "The highest priority among its flags."},
    {"URLs", 8, "URLs the check flagged."},
    {"Pages Checked", 10, "Pages the check could judge on this crawl."},
    {"Coverage", 9, "Flagged URLs against the pages checked."},
    {"Rule", 50, "When the check flags a page."},
    {"What It Usually Means", 50, ""},
    {"How to Fix", 50, ""},
    {"Source", 34, "The official documentation the check stands on."},
};

void issues(Build& b) {
  Data& x = b.x;
  Kit& k = b.kit;
  Sheet& iss = b.wb.add_sheet("Issues");
  iss.tab_color(0xF2A93B);
  k.head(iss, 1, ISSUE_COLS);
  const auto& n_urls = x.urls_of;  // every flagged check has its count
  std::vector<std::string> ids = x.fby_order;
  std::sort(ids.begin(), ids.end(), [&](const std::string& a, const std::string& c) {
    auto wa = x.worst.contains(a) ? x.worst.at(a) : 9, wc = x.worst.contains(c) ? x.worst.at(c) : 9;
    if (wa != wc) return wa < wc;
    if (n_urls.at(a) != n_urls.at(c)) return n_urls.at(a) > n_urls.at(c);
    return a < c;
  });
  std::int64_t il = 1;
  for (const std::string& id : ids) {
    const Json& rec = x.check_rec(id);
    const Json& lib = x.entry(id);
    const std::int64_t n = n_urls.at(id);
    std::int64_t judged = int_or(rec, "pages_judged");
    auto sev_key = x.sev_of.find(id);
    std::string rule = text(rec, "acceptance");
    if (rule.empty()) rule = text(lib, "rule");
    std::string source = text(rec, "source");
    Row row;
    row.text(id).text(x.title_of(id)).text(x.cat(id));
    row.text(std::string(sev(sev_key == x.sev_of.end() ? "review" : sev_key->second).label));
    row.num(static_cast<double>(n));
    if (judged != 0) {
      row.num(static_cast<double>(judged))
          .num(static_cast<double>(n) / static_cast<double>(judged));
    } else {
      row.blank().blank();
    }
    row.text(rule).text(text(lib, "means")).text(text(lib, "fix")).text(source);
    std::int64_t r = iss.append(row.values());
    k.row_font(iss, r, 11);
    k.font(iss, r, 2, F(10, true, INK));
    k.font(iss, r, 1, F(9, false, MUTED));
    k.number_format(iss, r, 7, "0.0%");
    k.align(iss, r, 4, {.h = workbook::HAlign::center});
    k.link(iss, r, 11, source);
    il = r;
  }
  b.used += il * 11;
  k.sev_chips(iss, 'D', 2, il);
  if (il > 1) k.scale(iss, 'G', 2, il, 0, 1, 0xFFFFFF, 0xF6C7C9);
  k.finish(iss, 1, il, 11, 'C');
}

}  // namespace zelto::sheet
