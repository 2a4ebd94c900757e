// The Action Plan: one row per open ticket in the order to fix them, with
// Owner, Status, Due and Notes for the team to fill in; drop-down lists,
// a date check and chips coloured by value. Written first, on the sheet the
// workbook starts with.
#include <map>

#include "tabs.h"

namespace zelto::sheet {

using workbook::HAlign;
using workbook::Validation;

const Cols PLAN_COLS = {
    {"Ticket", 15,
     // clang-format off
     "The ticket's code: the property's code and the check's ID, as in Jira, Linear and the Client Pack."},
    // clang-format on
    {"Priority", 11,
     // clang-format off
     "Must Fix: a problem search engines or visitors run into. Review: worth a look, often a choice or good practice."},
    // clang-format on
    {"Issue", 44, "What the check found, in a few words."},
    {"Category", 15, "The part of SEO the check belongs to."},
    {"Page Group", 22,
     "The pages that share one template and URL pattern. A ticket is one check on one page group."},
    {"URLs", 8, "URLs of the page group the check flagged."},
    {"Share of Group", 9, "Flagged URLs against the page group's HTML pages."},
    {"Where to Fix", 16,
     // clang-format off
     "Template: the flag holds 90% of the page group or more, so the fix is in its template, once. Otherwise page by page."},
    // clang-format on
    {"Why It Matters", 50, "What this usually means for search engines and visitors."},
    {"How to Fix", 50,
     "What to change, in general terms; check it against the site before applying it."},
    {"Example URL", 40, "One of the flagged URLs, to see the problem on a real page."},
    {"Owner", 14, "Who takes it: pick from the list or type a name."},
    {"Status", 13, "To Do, In Progress, Done or Won't Fix."},
    {"Due", 11, "The date it should be done by."},
    {"Notes", 36, "Anything the team needs to know."},
};

namespace {

const std::vector<std::string> STATUS_OPTS = {"To Do", "In Progress", "Done", "Won't Fix"};
const std::vector<std::string> OWNER_OPTS = {"Development", "Content", "SEO", "Design", "Client"};
const std::vector<Chip> STATUS_CHIPS = {{"To Do", GREY, 0xF1F2F6},
                                        {"In Progress", BLUE, 0xE0E9FF},
                                        {"Done", GREEN, 0xE3F4EA},
                                        {"Won't Fix", GREY, 0xFFFFFF}};
const std::vector<Chip> WHERE_CHIP = {{"Template", ACCENT, 0xEFEDFA}};

// The share of the ticket's group its URLs are, when the group is known.
std::optional<double> share_of(const Data& x, const Json& t, const std::string& group) {
  if (group.empty()) return std::nullopt;
  auto it = x.T.find(group);
  if (it == x.T.end()) return std::nullopt;
  std::int64_t pages = int_or(*it->second, "pages");
  if (pages == 0) return std::nullopt;
  return static_cast<double>(int_or(t, "urls")) / static_cast<double>(pages);
}

}  // namespace

void action_plan(Build& b) {
  Data& x = b.x;
  Kit& k = b.kit;
  Sheet& ap = b.wb.add_sheet("Action Plan");
  ap.tab_color(RED);
  k.head(ap, 1, PLAN_COLS);
  const auto& ex = x.examples;
  std::int64_t r = 1;
  for (const Json* t : x.tk) {
    std::string id = t->at("check_id").get<std::string>();
    std::string group = text(*t, "template");
    std::optional<double> share = share_of(x, *t, group);
    const Json& lib = x.entry(id);
    auto example = ex.find({id, group});
    std::string ex_url = group.empty() || example == ex.end() ? "" : example->second;
    Row row;
    row.text(x.code.empty() ? id : x.code + " " + id)
        .text(std::string(sev(text(*t, "severity")).label))
        .text(x.title_of(id))
        .text(x.cat(id))
        .text(x.group_of_name(group))
        .num(static_cast<double>(int_or(*t, "urls")));
    if (share) {
      row.num(*share);
    } else {
      row.blank();
    }
    row.text(share && *share >= 0.9 ? "Template" : "Page by page")
        .text(text(lib, "means"))
        .text(text(lib, "fix"))
        .text(ex_url)
        .text("")
        .text("To Do")
        .blank()
        .text("");
    r = ap.append(row.values());
    b.rows_of[t->at("key").get<std::string>()] = r;
    k.row_font(ap, r, 15);
    k.font(ap, r, 3, F(10, true, INK));
    k.font(ap, r, 1, F(9, false, MUTED));
    k.number_format(ap, r, 7, "0%");
    k.number_format(ap, r, 6, "#,##0");
    k.number_format(ap, r, 14, "mmm d, yyyy");
    k.align(ap, r, 2, {.h = HAlign::center});
    k.align(ap, r, 13, {.h = HAlign::center});
    k.link(ap, r, 11, ex_url);
  }
  std::int64_t last = r;
  b.used += last * 15;
  if (last > 1) {
    k.sev_chips(ap, 'B', 2, last);
    k.chips(ap, 'M', 2, last, STATUS_CHIPS);
    k.chips(ap, 'H', 2, last, WHERE_CHIP);
    ap.validate(column_range('M', 2, last), {.kind = Validation::Kind::list, .items = STATUS_OPTS});
    ap.validate(column_range('L', 2, last), {.kind = Validation::Kind::list, .items = OWNER_OPTS});
    ap.validate(column_range('N', 2, last),
                {.kind = Validation::Kind::date_after, .formula = "DATE(2020,1,1)"});
    k.scale(ap, 'G', 2, last, 0, 1, 0xFFFFFF, 0xF6C7C9);
  } else {
    ap.set(2, 1, "No open ticket: the checks found nothing to fix on this crawl.");
    k.font(ap, 2, 1, F(10, false, MUTED, true));
  }
  k.finish(ap, 1, last, 15, 'D');
}

}  // namespace zelto::sheet
