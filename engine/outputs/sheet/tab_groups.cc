// The Page Groups tab: one row per page template of the run, largest first,
// with where the work lies in it.
#include <algorithm>
#include <optional>

#include "tabs.h"

namespace zelto::sheet {

const Cols GROUP_COLS = {
    {"Page Group", 26, "The pages that share one template and URL pattern."},
    {"Example URL", 48, ""},
    {"HTML Pages", 10, ""},
    {"Indexable", 10, ""},
    {"Must Fix Tickets", 10, ""},
    {"Review Tickets", 10, ""},
    {"Pages With a Must Fix Flag", 12, ""},
    {"Median Depth", 9, ""},
    {"Median Response (ms)", 11, ""},
    {"Need JavaScript", 10, ""},
};

namespace {

// The element at floor(n / 2) of the sorted values: the upper middle.
std::optional<double> median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

void page_groups(Build& b) {
  Data& x = b.x;
  Kit& k = b.kit;
  Sheet& ws = b.wb.add_sheet("Page Groups");
  ws.tab_color(0x4C8DFF);
  k.head(ws, 1, GROUP_COLS);
  std::vector<std::string> names = x.t_names;
  std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& c) {
    return int_or(*x.T.at(a), "pages") > int_or(*x.T.at(c), "pages");
  });
  std::int64_t gl = 1;
  for (const std::string& g : names) {
    const Json& t = *x.T.at(g);
    std::int64_t pages = 0, indexable = 0, js = 0, fix = 0, rev = 0;
    std::vector<double> depths, times;
    for (std::uint32_t at : x.html) {
      if (text(*x.pages[at], "group") != g) continue;
      const PageFacts& f = x.facts[at];
      ++pages;
      if (f.indexable) ++indexable;
      if (f.has_depth) depths.push_back(f.depth);
      if (f.has_ms) times.push_back(f.ms);
      if (f.js) ++js;
    }
    for (const Json* tk : x.tk) {
      if (text(*tk, "template") != g) continue;
      std::string s = text(*tk, "severity");
      if (s == "fail") ++fix;
      if (s == "review") ++rev;
    }
    std::string example = text(t, "example");
    Row row;
    row.text(x.gname.at(g))
        .text(example)
        .num(static_cast<double>(pages))
        .num(static_cast<double>(indexable))
        .num(static_cast<double>(fix))
        .num(static_cast<double>(rev))
        .num(static_cast<double>(int_or(t, "fail")));
    for (const std::optional<double>& m : {median(depths), median(times)}) {
      if (m) {
        row.num(*m);
      } else {
        row.blank();
      }
    }
    if (js) {
      row.num(static_cast<double>(js));
    } else {
      row.blank();
    }
    std::int64_t r = ws.append(row.values());
    k.row_font(ws, r, 10);
    k.font(ws, r, 1, F(10, true, INK));
    k.link(ws, r, 2, example);
    gl = r;
  }
  if (gl > 1) {
    k.font_rule(ws, 'E', 2, gl, workbook::Rule::Op::greater, "0", "", RED);
    k.font_rule(ws, 'F', 2, gl, workbook::Rule::Op::greater, "0", "", AMBER);
  }
  k.finish(ws, 1, gl, 10);
}

}  // namespace zelto::sheet
