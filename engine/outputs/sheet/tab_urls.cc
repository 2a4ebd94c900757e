// The URLs tab: one row per page record, those with the most Must Fix
// flags first, within the row cap; a note under the table when it cut rows.
// The rows are written as the pages are read again from the store, each at
// its place in that order, and linked once all are written.
#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/text.h"
#include "tabs.h"

namespace zelto::sheet {

// Settles the order of the pages first, from their facts and flag counts, then reads each page
// record once and puts it straight at its final row. The column order is kept by hand in several
// places: the heads listed here, the order of the calls on Row in urls(), the column letters of
// the colour rules and the count 17. A column added, moved or dropped has to change in all of
// them. The helpers in between turn one field of a page record into the text or the blank its cell
// shows.
const Cols URL_COLS = {
    {"URL", 58, "The URL Zelto fetched."},
    {"Status", 8, "The server's answer: 2xx green, 3xx amber, 4xx and 5xx red."},
    {"Indexable", 12, "Whether search engines may index it as it is."},
    {"Why Not", 15,
     // clang-format off
     "Noindex, Canonicalized (its canonical names another URL), a redirect, an error, not HTML, or no response."},
    // clang-format on
    {"Page Group", 22, ""},
    {"Title", 40, ""},
    {"Title Length", 8, "Characters. Amber under 30 or over 60: often cut or too thin in results."},
    {"Description Length", 10, "Characters of the meta description. Amber under 70 or over 160."},
    {"H1", 32, ""},
    {"Canonical", 10, "Self: it names itself. Other: it names another URL. None: no canonical."},
    {"Depth", 7, "Clicks from the start URL on the shortest path."},
    {"Inlinks", 8, "Internal links pointing to it."},
    {"Response (ms)", 10, "Milliseconds to the full answer, from this computer."},
    {"Size (KB)", 9, "Kilobytes of the answer."},
    {"Rendering", 15,
     // clang-format off
     "In the HTML: its content is in the HTML the server sends. Needs JavaScript: only once JavaScript runs."},
    // clang-format on
    {"Flags", 7, "Flags on this URL."},
    {"Must Fix", 8, "Must Fix flags on this URL."},
};

namespace {

// An absent or unknown need gives empty text, which no colour rule below matches.
std::string render_text(const std::string& need) {
  if (need == "server") return "In the HTML";
  if (need == "partial") return "Partly in the HTML";
  if (need == "javascript") return "Needs JavaScript";
  return "";
}

std::string trimmed(const std::string& s) {
  auto a = s.find_first_not_of(" \t\r\n\f\v");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r\n\f\v") - a + 1);
}

// Trailing slashes are dropped on both sides before the comparison, so a canonical ending in
// /shoes/ is Self for a URL ending in /shoes. The rest is compared byte by byte: another scheme or
// letter case gives Other.
std::string canonical_kind(const Json& p) {
  std::string c = trimmed(text(p, "canonical"));
  if (c.empty()) return "None";
  std::string u = p.at("url").get<std::string>();
  while (!c.empty() && c.back() == '/') c.pop_back();
  while (!u.empty() && u.back() == '/') u.pop_back();
  return c == u ? "Self" : "Other";
}

// A member that shows as nothing when absent or 0 (and, for `zero_too`
// false, shows 0).
void json_or_blank(Row& row, const Json& v, bool blank_zero) {
  // Status passes true, so a page stored with status 0 gets an empty cell; depth passes false,
  // because 0 clicks is the start URL's real depth and has to show.
  if (v.is_null() || (blank_zero && v.is_number() && v.get<double>() == 0)) {
    row.blank();
  } else {
    row.json(v);
  }
}

}  // namespace

void urls(Build& b) {
  Data& x = b.x;
  Kit& k = b.kit;
  Sheet& us = b.wb.add_sheet("URLs");
  us.tab_color(0x2FA66A);
  k.head(us, 1, URL_COLS);
  // Those with the most Must Fix flags first, then the most flags, then
  // the most inlinks; equal ones in address order.
  std::vector<std::uint32_t> shown = shown_pages(
      x, nullptr,
      [&](std::uint32_t at) {
        const std::string& url = x.url_of(at);
        // Smaller keys come first, so the counts are negated: 3 Must Fix flags give -3 and come
        // before 1 flag at -1.
        return PageKey{-x.mf(url), -x.per(url), -x.facts[at].inlinks, {}};
      },
      b.caps.url_cap);
  std::vector<std::uint32_t> row_of = rows_of(x, shown);
  x.each_page([&](std::uint32_t at, const Json& page) {
    const std::int64_t r = row_of[at];
    // Row 1 is the header, which leaves 0 free to mean a page the cap cut.
    if (r == 0) return;
    std::string url = page.at("url").get<std::string>();
    auto [verdict, reason] = indexability(page);
    std::string title = text(page, "title"), description = text(page, "description");
    Row row;
    row.text(url);
    json_or_blank(row, member(page, "status"), true);
    row.text(verdict).text(reason).text(x.G(page)).text(title);
    if (title.empty()) {
      row.blank();
    } else {
      // Counted in code points, not bytes: "Café" is 4, although it takes 5 bytes in UTF-8.
      row.num(static_cast<double>(code_points(title)));
    }
    if (description.empty()) {
      row.blank();
    } else {
      row.num(static_cast<double>(code_points(description)));
    }
    row.text(text(page, "h1")).text(canonical_kind(page));
    json_or_blank(row, member(page, "depth"), false);
    row.json(member(page, "inlinks"));
    json_or_blank(row, member(page, "ms"), false);
    const Json& size = member(page, "size");
    if (is_number(size) && size.get<double>() != 0) {
      // Bytes to kilobytes with one decimal, halves going to the even digit: 1280 bytes is 1.25
      // and shows as 1.2.
      row.num(round_half_even(size.get<double>() / 1024, 1));
    } else {
      row.blank();
    }
    row.text(render_text(text(page, "render_need")));
    std::int64_t per = x.per(url), mf = x.mf(url);
    if (per) {
      row.num(static_cast<double>(per));
    } else {
      row.blank();
    }
    if (mf) {
      row.num(static_cast<double>(mf));
    } else {
      row.blank();
    }
    // Pages arrive in the store's order, so the row number is given instead of appending. The Row
    // must still be alive here, as it holds the texts its values point to.
    us.put_row(r, row.values());
    k.row_font(us, r, 17);
  });
  // The last table row: 500 pages end at row 501. With no pages it is 1, and the colour rules
  // below are skipped.
  std::int64_t ul = 1 + static_cast<std::int64_t>(shown.size());
  link_column(k, us, 2, ul, 1);
  b.used += ul * 17;
  b.shown = static_cast<std::int64_t>(shown.size());
  if (ul > 1) {
    using Op = workbook::Rule::Op;
    // Letters follow URL_COLS: G is Title Length, M Response (ms), Q the 17th and last column.
    k.status_colors(us, 'B', 2, ul);
    // The bounds themselves pass: 30 and 60 stay plain, 29 and 61 turn amber.
    k.font_rule(us, 'G', 2, ul, Op::not_between, "30", "60", AMBER);
    k.font_rule(us, 'H', 2, ul, Op::not_between, "70", "160", AMBER);
    k.chips(us, 'C', 2, ul, {{"Indexable", GREEN, 0xE3F4EA}, {"Not Indexable", GREY, 0xF1F2F6}});
    k.scale(us, 'M', 2, ul, 200, 2000, 0xFFFFFF, 0xF6C7C9);
    // These texts have to match the wording render_text returns.
    k.chips(us, 'O', 2, ul,
            {{"Needs JavaScript", RED, 0xFDE8E8}, {"Partly in the HTML", AMBER, 0xFEF3C7}});
    k.font_rule(us, 'Q', 2, ul, Op::greater, "0", "", RED);
  }
  if (shown.size() < x.pages.size()) {
    us.append({});
    std::int64_t r = us.append({Value(thousands(static_cast<std::int64_t>(shown.size())) + " of " +
                                      thousands(static_cast<std::int64_t>(x.pages.size())) +
                                      " URLs, those with the most Must Fix flags first. Every "
                                      "URL: the CSV tables or the All flags workbook.")});
    k.font(us, r, 1, F(10, false, MUTED, true));
  }
  // Given ul rather than the note's row, so the note stays outside the table.
  k.finish(us, 1, ul, 17);
}

}  // namespace zelto::sheet
