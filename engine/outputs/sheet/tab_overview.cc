// The Overview: the header and eight KPI cards, the ten tickets to fix
// first, the answer and category tables with their two charts, and a short
// guide. Inserted before the Action Plan, on one grid of columns B to I.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/clock.h"
#include "core/name_hash.h"
#include "core/numbers.h"
#include "tabs.h"

namespace zelto::sheet {

namespace {

using workbook::Chart;
using workbook::HAlign;
using workbook::Range;
using workbook::VAlign;

struct Card {
  std::string label;
  double v;
  std::string sub;
  Rgb color;
};

struct AnswerClass {
  std::string_view label;
  std::int64_t low, high;  // status range; -1: no usable status
  Rgb slice;
};
constexpr AnswerClass CLASSES[] = {{"2xx Success", 200, 299, 0x2FA66A},
                                   {"3xx Redirect", 300, 399, 0xF2A93B},
                                   {"4xx Client Error", 400, 499, 0xE5484D},
                                   {"5xx Server Error", 500, INT64_MAX, 0x9B1C1C},
                                   {"No Response", -1, -1, 0x98A2B3}};

struct Tip {
  std::string_view label, text;
};
constexpr Tip TIPS[] = {
    {"Action Plan",
     // clang-format off
     "One row per ticket, in the order to fix them. Give each an Owner, a Status and a Due date; filter by Page Group or Priority."},
    // clang-format on
    {"Where to Fix",
     // clang-format off
     "Template: the flag holds 90% of a page group or more, so fixing the template fixes every page of it at once."},
    // clang-format on
    {"Issues and URLs",
     // clang-format off
     "Every check that flagged, with its rule, what it means and its source; every URL, with what was found on it."},
    // clang-format on
    {"Column notes",
     // clang-format off
     "Every column head has a note: hover it to read what the column holds. About explains every column of every tab."},
    // clang-format on
};

// 12.5 by 7.5 centimetres.
constexpr std::int64_t CHART_W = 4500000, CHART_H = 2700000;

std::string pct(std::size_t a, std::size_t b) {
  if (b == 0) return "0%";
  return format_fixed(static_cast<double>(a) / static_cast<double>(b) * 100, 0) + "%";
}

std::string today_long() {
  return export_day(now());
}

std::string text_form(const Json& v) {
  if (v.is_null()) return "";
  if (v.is_string()) return v.get<std::string>();
  return dumps(v);
}

void header_and_cards(Build& b, Sheet& ov) {
  Data& x = b.x;
  Kit& k = b.kit;
  ov.tab_color(ACCENT);
  ov.hide_gridlines();
  ov.column_width(1, 2.5);
  for (int c = 2; c <= 9; ++c) ov.column_width(c, 15.5);
  ov.column_width(10, 2.5);
  ov.row_height(1, 10);
  ov.row_height(2, 34);
  ov.set(2, 2, "SEO Audit");
  k.font(ov, 2, 2, F(22, true, INK));
  ov.set(2, 4, x.host);
  k.font(ov, 2, 4, F(22, false, ACCENT));
  std::string sub = "Crawl of " + text_form(member(x.d, "fetched_on")) + "  \xc2\xb7  " +
                    thousands(static_cast<std::int64_t>(x.pages.size())) +
                    " URLs  \xc2\xb7  Zelto SEO Platform" +
                    (b.version.empty() ? "" : " " + b.version) + ", " + today_long();
  ov.set(3, 2, sub);
  k.font(ov, 3, 2, F(10, false, MUTED));

  std::int64_t s3 = 0, s45 = 0, js = 0, n_fix = 0, n_rev = 0;
  for (const PageFacts& f : x.facts) {
    if (!f.whole_status) continue;
    if (f.status >= 300 && f.status < 400) ++s3;
    if (f.status >= 400) ++s45;
  }
  std::vector<double> ms;
  for (std::uint32_t at : x.html) {
    const PageFacts& f = x.facts[at];
    if (f.has_ms) ms.push_back(f.ms);
    if (f.js) ++js;
  }
  for (const Json* t : x.tk) {
    std::string s = text(*t, "severity");
    if (s == "fail") ++n_fix;
    if (s == "review") ++n_rev;
  }
  double median = 0;
  if (!ms.empty()) {
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    median = sorted[sorted.size() / 2];
  }
  bool good_idx = !x.html.empty() &&
                  static_cast<double>(x.indexable) / static_cast<double>(x.html.size()) >= 0.8;
  std::vector<Card> kpis = {
      {"HTML PAGES", static_cast<double>(x.html.size()),
       "of " + thousands(static_cast<std::int64_t>(x.pages.size())) + " URLs, answering 200", INK},
      {"INDEXABLE", static_cast<double>(x.indexable),
       pct(x.indexable, x.html.size()) + " of the HTML pages", good_idx ? GREEN : AMBER},
      {"MUST FIX TICKETS", static_cast<double>(n_fix), "fix these first", n_fix > 0 ? RED : GREEN},
      {"REVIEW TICKETS", static_cast<double>(n_rev), "worth a look", n_rev > 0 ? AMBER : GREEN},
      {"4XX AND 5XX", static_cast<double>(s45), "URLs answering an error", s45 > 0 ? RED : GREEN},
      {"REDIRECTS", static_cast<double>(s3), "URLs answering 3xx", s3 > 0 ? AMBER : GREEN},
      {"MEDIAN RESPONSE", median, "milliseconds, HTML pages", INK},
      {"NEED JAVASCRIPT", static_cast<double>(js), "HTML pages without their content in the HTML",
       js > 0 ? RED : GREEN},
  };
  for (std::size_t i = 0; i < kpis.size(); ++i) {
    const Card& card = kpis[i];
    std::int64_t top = i < 4 ? 5 : 9;
    int c0 = 2 + 2 * static_cast<int>(i % 4);
    // Values and looks first; each of the three strips is merged after.
    ov.set(top, c0, card.label);
    k.font(ov, top, c0, F(8, true, MUTED));
    k.align(ov, top, c0, {.v = VAlign::bottom, .indent = 1});
    ov.set(top + 1, c0, card.v);
    k.font(ov, top + 1, c0, F(24, true, card.color));
    k.number_format(ov, top + 1, c0, "#,##0");
    k.align(ov, top + 1, c0, {.h = HAlign::left, .v = VAlign::center, .indent = 1});
    ov.set(top + 2, c0, card.sub);
    k.font(ov, top + 2, c0, F(9, false, MUTED));
    k.align(ov, top + 2, c0, {.v = VAlign::top, .indent = 1});
    for (std::int64_t rr = top; rr < top + 3; ++rr) {
      for (int c = c0; c <= c0 + 1; ++c) {
        k.fill(ov, rr, c, CARDFILL);
        if (rr == top) k.top(ov, rr, c, {workbook::Side::Line::medium, card.color});
      }
      ov.merge({rr, c0, rr, c0 + 1}, ov.value_at(rr, c0), ov.style_at(rr, c0));
    }
  }
  const double heights[] = {20, 36, 20, 8, 20, 36, 20};
  for (int i = 0; i < 7; ++i) ov.row_height(5 + i, heights[i]);
}

// The Fix First block from row 13; gives its last row.
std::int64_t fix_first(Build& b, Sheet& ov) {
  Data& x = b.x;
  Kit& k = b.kit;
  ov.set(13, 2, "Fix First");
  k.font(ov, 13, 2, F(14, true, INK));
  ov.set(13, 4,
         // clang-format off
         "The 10 tickets that matter most. Every ticket, with its owner and status, is in the Action Plan.");
  // clang-format on
  k.font(ov, 13, 4, F(9, false, MUTED));
  ov.row_height(13, 24);
  k.head(ov, 14,
         {{"#", 0, "The order to fix them: Must Fix first, then the most URLs."},
          {"Priority", 0, ""},
          {"Issue", 0, ""},
          {"", 0, ""},
          {"", 0, ""},
          {"Page Group", 0, ""},
          {"URLs", 0, ""},
          {"Ticket", 0, "Opens the ticket's row in the Action Plan."}},
         2);
  ov.merge({14, 4, 14, 6}, ov.value_at(14, 4), ov.style_at(14, 4));
  std::size_t n = std::min<std::size_t>(10, x.tk.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Json& t = *x.tk[i];
    std::int64_t rr = 15 + static_cast<std::int64_t>(i);
    std::string id = t.at("check_id").get<std::string>();
    ov.set(rr, 2, static_cast<std::int64_t>(i + 1));
    k.align(ov, rr, 2, {.h = HAlign::center});
    ov.set(rr, 3, std::string(sev(text(t, "severity")).label));
    k.align(ov, rr, 3, {.h = HAlign::center});
    ov.set(rr, 4, x.title_of(id));
    k.font(ov, rr, 4, F(10, true, INK));
    ov.set(rr, 7, x.group_of_name(text(t, "template")));
    ov.set(rr, 8, int_or(t, "urls"));
    k.number_format(ov, rr, 8, "#,##0");
    k.link(ov, rr, 9,
           "#'Action Plan'!A" + std::to_string(b.rows_of.at(t.at("key").get<std::string>())),
           "Open \xe2\x86\x92");
    for (int c = 2; c <= 9; ++c) {
      if (!k.has_face(ov, rr, c)) k.font(ov, rr, c, F());
      k.bottom(ov, rr, c, HAIR);
    }
    ov.merge({rr, 4, rr, 6}, ov.value_at(rr, 4), ov.style_at(rr, 4));
    ov.row_height(rr, 22);
  }
  std::int64_t nlast = 14 + static_cast<std::int64_t>(n);
  if (n > 0) {
    k.sev_chips(ov, 'C', 15, nlast);
  } else {
    ov.set(15, 4, "No open ticket on this crawl.");
    k.font(ov, 15, 4, F(10, false, MUTED, true));
    nlast = 15;
  }
  return nlast;
}

// The Status Codes and Flags by Category tables and their charts; gives
// the charts' row.
std::int64_t tables_and_charts(Build& b, Sheet& ov, std::int64_t nlast) {
  Data& x = b.x;
  Kit& k = b.kit;
  std::int64_t R = nlast + 3;
  ov.set(R, 2, "Status Codes");
  k.font(ov, R, 2, F(14, true, INK));
  ov.set(R, 6, "Flags by Category");
  k.font(ov, R, 6, F(14, true, INK));
  ov.row_height(R, 24);
  k.head(ov, R + 1,
         {{"Answer", 0, "The class of answer the server gave."},
          {"", 0, ""},
          {"URLs", 0, ""},
          {"Share", 0, ""}},
         2);
  k.head(ov, R + 1,
         {{"Category", 0, ""},
          {"", 0, ""},
          {"Must Fix", 0, "Checks of the category with at least one Must Fix flag."},
          {"Review", 0, "Checks whose flags are all Review or lower."}},
         6);
  ov.merge({R + 1, 2, R + 1, 3}, ov.value_at(R + 1, 2), ov.style_at(R + 1, 2));
  ov.merge({R + 1, 6, R + 1, 7}, ov.value_at(R + 1, 6), ov.style_at(R + 1, 6));

  double n_all = x.pages.empty() ? 1 : static_cast<double>(x.pages.size());
  std::int64_t s_first = R + 2, s_last = s_first + 4;
  for (std::size_t i = 0; i < std::size(CLASSES); ++i) {
    const AnswerClass& cl = CLASSES[i];
    std::int64_t count = 0;
    for (const PageFacts& f : x.facts) {
      bool usable = f.whole_status && f.status != 0;
      if (cl.low < 0 ? !usable : usable && f.status >= cl.low && f.status <= cl.high) ++count;
    }
    std::int64_t rr = s_first + static_cast<std::int64_t>(i);
    ov.set(rr, 2, std::string(cl.label));
    k.font(ov, rr, 2, F());
    ov.set(rr, 4, count);
    k.number_format(ov, rr, 4, "#,##0");
    k.font(ov, rr, 4, F(10, true, INK));
    ov.set(rr, 5, static_cast<double>(count) / n_all);
    k.number_format(ov, rr, 5, "0.0%");
    k.font(ov, rr, 5, F(10, false, MUTED));
    for (int c = 2; c <= 5; ++c) k.bottom(ov, rr, c, HAIR);
    ov.merge({rr, 2, rr, 3}, ov.value_at(rr, 2), ov.style_at(rr, 2));
  }

  std::vector<std::string> order;
  NameMap<std::pair<std::int64_t, std::int64_t>> cats;
  for (const std::string& id : x.fby_order) {
    auto w = x.sev_of.find(id);
    if (w == x.sev_of.end() || w->second.empty()) continue;
    std::string c = x.cat(id);
    if (!cats.contains(c)) order.push_back(c);
    auto& pair = cats[c];
    if (w->second == "fail") {
      ++pair.first;
    } else {
      ++pair.second;
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& c) {
    return std::make_pair(-cats[a].first, -cats[a].second) <
           std::make_pair(-cats[c].first, -cats[c].second);
  });
  std::int64_t c_first = R + 2, c_last = R + 1;
  for (const std::string& c : order) {
    std::int64_t rr = ++c_last;
    auto [fix, rev] = cats[c];
    ov.set(rr, 6, c);
    k.font(ov, rr, 6, F());
    ov.set(rr, 8, fix);
    k.font(ov, rr, 8, F(10, true, fix > 0 ? RED : MUTED));
    ov.set(rr, 9, rev);
    k.font(ov, rr, 9, F(10, true, rev > 0 ? AMBER : MUTED));
    for (int col = 6; col <= 9; ++col) k.bottom(ov, rr, col, HAIR);
    ov.merge({rr, 6, rr, 7}, ov.value_at(rr, 6), ov.style_at(rr, 6));
  }
  std::int64_t chart_row = std::max(s_last, c_last) + 2;

  Chart pie;
  pie.kind = Chart::Kind::pie;
  pie.title = "URLs by Answer";
  Chart::Series s;
  s.values = Range{s_first, 4, s_last, 4};
  s.categories = Range{s_first, 2, s_last, 2};
  for (const AnswerClass& cl : CLASSES) s.points.push_back(cl.slice);
  pie.series.push_back(s);
  pie.width_emu = CHART_W;
  pie.height_emu = CHART_H;
  pie.row = chart_row;
  pie.col = 2;
  ov.chart(pie);
  if (c_last >= c_first) {
    Chart bar;
    bar.kind = Chart::Kind::bar_stacked;
    bar.title = "Checks With Flags";
    bar.overlap = 100;
    bar.gap = 60;
    const Rgb colors[] = {0xE5484D, 0xF2A93B};
    for (int i = 0; i < 2; ++i) {
      Chart::Series bs;
      bs.values = Range{c_first, 8 + i, c_last, 8 + i};
      bs.categories = Range{c_first, 6, c_last, 6};
      bs.name_cell = {R + 1, 8 + i};
      bs.color = colors[i];
      bar.series.push_back(bs);
    }
    bar.legend = Chart::Legend::bottom;
    bar.width_emu = CHART_W;
    bar.height_emu = CHART_H;
    bar.row = chart_row;
    bar.col = 6;
    ov.chart(bar);
  }
  return chart_row;
}

void how_to_use(Build& b, Sheet& ov, std::int64_t chart_row) {
  Kit& k = b.kit;
  std::int64_t r = chart_row + 17;
  ov.set(r, 2, "How to Use This Sheet");
  k.font(ov, r, 2, F(14, true, INK));
  ov.row_height(r, 24);
  for (const Tip& tip : TIPS) {
    ++r;
    ov.set(r, 2, std::string(tip.label));
    k.font(ov, r, 2, F(10, true, INK));
    ov.set(r, 4, std::string(tip.text));
    k.font(ov, r, 4, F(10, false, BODY));
    ov.row_height(r, 20);
  }
}

}  // namespace

void overview(Build& b) {
  Sheet& ov = b.wb.insert_sheet(0, "Overview");
  header_and_cards(b, ov);
  std::int64_t nlast = fix_first(b, ov);
  std::int64_t chart_row = tables_and_charts(b, ov, nlast);
  how_to_use(b, ov, chart_row);
}

}  // namespace zelto::sheet
