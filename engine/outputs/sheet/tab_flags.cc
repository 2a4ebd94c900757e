// The Flags tab: one row per finding, Must Fix first, cut to what is left
// of the cell budget after the tabs before it.
#include <algorithm>

#include "core/text.h"
#include "tabs.h"

namespace zelto::sheet {

const Cols FLAG_COLS = {
    {"URL", 58, ""},
    {"Issue", 40, ""},
    {"ID", 9, "The check's ID in Zelto's check library."},
    {"Priority", 11, "Must Fix, Review or Advisory: this flag's own priority."},
    {"Page Group", 22, ""},
    {"Evidence", 64,
     "What the check saw on the URL: the value, the length or the line that made it flag."},
};

namespace {

constexpr std::int64_t HELD_BACK = 20000;
constexpr std::size_t EVIDENCE_CHARS = 500;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

std::int64_t flag_room(const Caps& caps, std::int64_t used) {
  std::int64_t per = floor_div(caps.budget - used - HELD_BACK, 6);
  return std::min(caps.flag_cap, std::max<std::int64_t>(1000, per));
}

void flags(Build& b) {
  Data& x = b.x;
  Kit& k = b.kit;
  Sheet& ws = b.wb.add_sheet("Flags");
  ws.tab_color(0x7C6CF2);
  k.head(ws, 1, FLAG_COLS);
  b.room = flag_room(b.caps, b.used);
  std::vector<const Json*> order = x.Fs;
  auto worst_of = [&](const std::string& id) {
    auto it = x.worst.find(id);
    return it == x.worst.end() ? 9 : it->second;
  };
  std::stable_sort(order.begin(), order.end(), [&](const Json* a, const Json* c) {
    int ra = rank_of(a->at("severity")), rc = rank_of(c->at("severity"));
    if (ra != rc) return ra < rc;
    const std::string& ia = a->at("check_id").get_ref<const std::string&>();
    const std::string& ic = c->at("check_id").get_ref<const std::string&>();
    int wa = worst_of(ia), wc = worst_of(ic);
    if (wa != wc) return wa < wc;
    if (ia != ic) return ia < ic;
    return a->at("url").get_ref<const std::string&>() < c->at("url").get_ref<const std::string&>();
  });
  std::size_t n = std::min<std::size_t>(
      order.size(), static_cast<std::size_t>(std::max<std::int64_t>(b.room, 0)));
  std::int64_t flast = 1;
  for (std::size_t i = 0; i < n; ++i) {
    const Json& f = *order[i];
    std::string url = f.at("url").get<std::string>();
    std::string id = f.at("check_id").get<std::string>();
    auto page = x.by_url.find(url);
    Row row;
    row.text(url)
        .text(x.title_of(id))
        .text(id)
        .text(std::string(
            sev(f.at("severity").is_string() ? f.at("severity").get<std::string>() : "review")
                .label))
        .text(page == x.by_url.end() ? "Other Pages" : x.G(*page->second))
        .text(first_code_points(text(f, "evidence"), EVIDENCE_CHARS));
    std::int64_t r = ws.append(row.values());
    k.row_font(ws, r, 6);
    k.link(ws, r, 1, url, url);
    flast = r;
  }
  b.used += flast * 6;
  k.sev_chips(ws, 'D', 2, flast);
  if (x.Fs.size() > static_cast<std::size_t>(std::max<std::int64_t>(b.room, 0))) {
    ws.append({});
    std::int64_t r = ws.append(
        {Value(thousands(b.room) + " of " + thousands(static_cast<std::int64_t>(x.Fs.size())) +
               " flags, Must Fix first: a Google Sheet holds 10 million cells. Every flag: the "
               "tickets' URL files, the CSV tables or the All flags workbook.")});
    k.font(ws, r, 1, F(10, false, MUTED, true));
  }
  k.finish(ws, 1, flast, 6);
}

}  // namespace zelto::sheet
