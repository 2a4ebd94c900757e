// The Flags tab: one row per finding, Must Fix first, cut to what is left
// of the cell budget after the tabs before it.
#include <algorithm>
#include <queue>
#include <tuple>

#include "core/text.h"
#include "tabs.h"

namespace zelto::sheet {

const Cols FLAG_COLS = {
    {"URL", 58, ""},
    {"Issue", 40, ""},
    {"ID", 9, "The check's ID in Zelto's check library."},
    {"Priority", 11, "Must Fix or Review: this flag's own priority."},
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

// One row of the tab, and the order the tab lists them in: Must Fix first,
// then the checks whose worst flag is worst, then by check and URL, equal
// ones as the pack lists them.
struct Flag {
  int rank = 9, worst = 9;
  std::string id, url;
  std::uint64_t seq = 0;
  std::string severity;  // "review" for none
  std::string evidence;  // cut to EVIDENCE_CHARS
  bool operator<(const Flag& o) const {
    return std::tie(rank, worst, id, url, seq) < std::tie(o.rank, o.worst, o.id, o.url, o.seq);
  }
};

// The first n flags in the tab's order, read from the store one at a time:
// only those n are ever held (a heap whose top is the last of them).
std::vector<Flag> first_flags(const Data& x, std::size_t n) {
  std::priority_queue<Flag> kept;
  std::uint64_t seq = 0;
  if (n > 0) {
    x.each_finding([&](const pack::FindingRow& f) {
      const int rank = rank_of(f.severity);
      const std::string& id = f.check_id.get_ref<const std::string&>();
      const std::string& url = f.url.get_ref<const std::string&>();
      auto w = x.worst.find(id);
      const int worst = w == x.worst.end() ? 9 : w->second;
      const std::uint64_t at = seq++;
      // A later flag equal to the last kept one comes after it: only what
      // sorts before the last is taken, and copied.
      if (kept.size() == n) {
        const Flag& last = kept.top();
        if (!(std::tie(rank, worst, id, url) < std::tie(last.rank, last.worst, last.id, last.url)))
          return;
      }
      Flag flag{.rank = rank, .worst = worst, .id = id, .url = url, .seq = at};
      flag.severity = f.severity.is_string() ? f.severity.get<std::string>() : "review";
      flag.evidence = first_code_points(
          f.evidence.is_string() ? f.evidence.get_ref<const std::string&>() : "", EVIDENCE_CHARS);
      kept.push(std::move(flag));
      if (kept.size() > n) kept.pop();
    });
  }
  std::vector<Flag> out;
  out.reserve(kept.size());
  for (; !kept.empty(); kept.pop()) out.push_back(kept.top());
  std::reverse(out.begin(), out.end());
  return out;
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
  const std::vector<Flag> shown = first_flags(
      x, static_cast<std::size_t>(std::max<std::int64_t>(std::min(b.room, x.n_findings), 0)));
  std::int64_t flast = 1;
  for (const Flag& f : shown) {
    const std::string& url = f.url;
    const std::string& id = f.id;
    auto page = x.by_url.find(url);
    Row row;
    row.text(url)
        .text(x.title_of(id))
        .text(id)
        .text(std::string(sev(f.severity).label))
        .text(page == x.by_url.end() ? "Other Pages" : x.G(*page->second))
        .text(f.evidence);
    std::int64_t r = ws.append(row.values());
    k.row_font(ws, r, 6);
    k.link(ws, r, 1, url, url);
    flast = r;
  }
  b.used += flast * 6;
  k.sev_chips(ws, 'D', 2, flast);
  if (x.n_findings > std::max<std::int64_t>(b.room, 0)) {
    ws.append({});
    std::int64_t r = ws.append(
        {Value(thousands(b.room) + " of " + thousands(x.n_findings) +
               " flags, Must Fix first: a Google Sheet holds 10 million cells. Every flag: the "
               "tickets' URL files, the CSV tables or the All flags workbook.")});
    k.font(ws, r, 1, F(10, false, MUTED, true));
  }
  k.finish(ws, 1, flast, 6);
}

}  // namespace zelto::sheet
