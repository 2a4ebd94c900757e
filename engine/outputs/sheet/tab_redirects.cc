// The Redirects & Errors tab: every URL whose answer was no status below
// 300, those with the most inlinks first, within the URL cap.
#include <algorithm>

#include "tabs.h"

namespace zelto::sheet {

const Cols REDIRECT_COLS = {
    {"URL", 58, ""},
    {"Status", 9,
     "The server's answer: 3xx a redirect, 4xx a client error, 5xx a server error, or no "
     "response at all."},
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
  std::vector<const Json*> bad;
  for (const Json* p : x.pages) {
    const Json& s = member(*p, "status");
    if (!is_int(s) || s.get<std::int64_t>() == 0 || s.get<std::int64_t>() >= 300) bad.push_back(p);
  }
  std::stable_sort(bad.begin(), bad.end(), [](const Json* a, const Json* c) {
    return std::make_pair(-int_or(*a, "inlinks"), a->at("url").get<std::string>()) <
           std::make_pair(-int_or(*c, "inlinks"), c->at("url").get<std::string>());
  });
  std::size_t n = b.caps.url_cap < 0
                      ? bad.size()
                      : std::min(bad.size(), static_cast<std::size_t>(b.caps.url_cap));
  std::int64_t rl = 1;
  for (std::size_t i = 0; i < n; ++i) {
    const Json& p = *bad[i];
    std::string url = p.at("url").get<std::string>();
    const Json& s = member(p, "status");
    std::string target = text(p, "redirect_to");
    Row row;
    row.text(url);
    if (s.is_null() || (s.is_number() && s.get<double>() == 0)) {
      row.text("No response");
    } else {
      row.json(s);
    }
    row.text(target).json(member(p, "inlinks")).text(x.G(p));
    std::int64_t r = ws.append(row.values());
    k.row_font(ws, r, 5);
    k.link(ws, r, 1, url, url);
    k.link(ws, r, 3, target);
    rl = r;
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
