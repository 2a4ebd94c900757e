// The Redirects & Errors tab: every URL whose answer was no status below
// 300, those with the most inlinks first, within the URL cap, each row
// written at its place as the pages are read again from the store.
#include "tabs.h"

namespace zelto::sheet {

const Cols REDIRECT_COLS = {
    {"URL", 58, ""},
    {"Status", 9,
     // clang-format off
     "The server's answer: 3xx a redirect, 4xx a client error, 5xx a server error, or no response at all."},
    // clang-format on
    {"Redirects To", 58, "Where a 3xx sends the visitor."},
    {"Inlinks", 9, "Internal links pointing to it: the links to update first."},
    {"Page Group", 22, ""},
};

void redirects(Build& b) {
  Data& x = b.x;
  Kit& k = b.kit;
  Sheet& ws = b.wb.add_sheet("Redirects & Errors");
  ws.tab_color(0xE5484D);
  k.head(ws, 1, REDIRECT_COLS);
  std::vector<std::uint32_t> bad = shown_pages(
      x,
      [&](std::uint32_t at) {
        const PageFacts& f = x.facts[at];
        return !f.whole_status || f.status == 0 || f.status >= 300;
      },
      [&](std::uint32_t at) {
        return PageKey{-x.facts[at].inlinks, 0, 0, x.url_of(at)};
      },
      b.caps.url_cap);
  std::vector<std::uint32_t> row_of = rows_of(x, bad);
  if (!bad.empty()) {
    x.each_page([&](std::uint32_t at, const Json& p) {
      const std::int64_t r = row_of[at];
      if (r == 0) return;
      const Json& s = member(p, "status");
      Row row;
      row.text(p.at("url").get<std::string>());
      if (s.is_null() || (s.is_number() && s.get<double>() == 0)) {
        row.text("No response");
      } else {
        row.json(s);
      }
      row.text(text(p, "redirect_to")).json(member(p, "inlinks")).text(x.G(p));
      ws.put_row(r, row.values());
      k.row_font(ws, r, 5);
    });
  }
  std::int64_t rl = 1 + static_cast<std::int64_t>(bad.size());
  // Linked in row order, each row's URL before its target, so the links a
  // sheet holds go to the first rows.
  for (std::int64_t r = 2; r <= rl; ++r) {
    link_column(k, ws, r, r, 1);
    link_column(k, ws, r, r, 3);
  }
  b.used += rl * 5;
  k.status_colors(ws, 'B', 2, rl);
  if (rl == 1) {
    ws.set(2, 1, "No redirect and no error on this crawl.");
    k.font(ws, 2, 1, F(10, false, MUTED, true));
  }
  k.finish(ws, 1, rl, 5);
}

}  // namespace zelto::sheet
