// All flags and the check sheets: every kept finding, capped per check,
// with New marks against the compared run and a link back to the Summary.
#include <unordered_map>

#include "all_flags.h"
#include "core/numbers.h"

namespace zelto::xlsx {

namespace {

// The New mark of a flag on a page the compared run's check could not read.
constexpr const char* NOT_READ_BEFORE = "Not read before";

using workbook::Rule;
using workbook::Style;

constexpr std::uint32_t ALL_TAB = 0x7C6CF2;
constexpr std::uint32_t NEW_FILL = 0xFFF7E0;
constexpr std::string_view BACK = "\xe2\x86\x90 Back to Summary";
constexpr std::string_view DOT = " \xc2\xb7 ";

// Titles and widths run in parallel, and add keeps them the same length. The count is also the
// last column's number, which the filters and rules rely on.
struct Layout {
  std::vector<std::string> titles;
  std::vector<double> widths;
  void add(std::string_view t, double w) {
    titles.emplace_back(t);
    widths.push_back(w);
  }
  int count() const { return static_cast<int>(titles.size()); }
};

// The nine fixed columns keep their numbers whatever the run has, so Type is always 4 and Status
// 6. Check closes the row, which puts New one before the last: with clicks and a compared run
// there are 12 columns and New is the 11th. flag_sheets fills its rows in this same order, so a
// change here needs one there.
Layout all_flags_layout(bool clicks, bool compared) {
  Layout l;
  for (auto [t, w] : {std::pair<std::string_view, double>{"URL", 60},
                      {"Category", 20},
                      {"Flag", 46},
                      {"Type", 13},
                      {"Evidence", 60},
                      {"Status", 8},
                      {"Title", 40},
                      {"Depth", 7},
                      {"Inlinks", 8}}) {
    l.add(t, w);
  }
  if (clicks) l.add("Clicks", 8);
  if (compared) l.add("New", 7);
  l.add("Check", 9);
  return l;
}

// Status is always column 4 and Clicks, when present, column 8. New comes last: column 9 with
// clicks, 8 without.
Layout check_layout(bool clicks, bool compared) {
  Layout l;
  for (auto [t, w] : {std::pair<std::string_view, double>{"URL", 70},
                      {"Evidence", 70},
                      {"Type", 13},
                      {"Status", 8},
                      {"Title", 46},
                      {"Depth", 7},
                      {"Inlinks", 8}}) {
    l.add(t, w);
  }
  if (clicks) l.add("Clicks", 8);
  if (compared) l.add("New", 7);
  return l;
}

void new_rows_rule(Sheet& ws, int last_col, int new_col, std::int64_t last) {
  // The column is fixed by the dollar sign and the row is left relative, so the formula written
  // for row 2 moves down with each row of the range. With New in column 9 it reads $I2="Yes". A
  // flag marked as not read before does not match and stays untinted.
  Rule r{.kind = Rule::Kind::formula,
         .value = "$" + workbook::column_letters(new_col) + "2=\"Yes\""};
  r.style.fill = NEW_FILL;
  ws.rule({2, 1, last, last_col}, r);
}

// What the check sheets show of a page besides its reach, read from the
// store for the pages of the shown rows alone.
struct Shown {
  Json status, title, depth;
};

// Works in two passes: the first collects the table positions of the shown addresses, the second
// fills them while walking the pages. An address that is no page gets no entry. Each position
// found has one even if the walk never fills it, so the later lookup with at() cannot throw.
std::unordered_map<std::uint32_t, Shown> shown_pages(const FlagRun& fr) {
  std::unordered_map<std::uint32_t, Shown> out;
  for (const auto& fl : fr.flagged) {
    for (const FlagRow& f : fl.rows) {
      std::uint32_t at = fr.pages.find(f.url);
      if (at != PageTable::npos) out.try_emplace(at);
    }
  }
  if (out.empty()) return out;
  fr.pages.each_page(
      [&](std::uint32_t at, const Json& p) {
        out[at] = Shown{member(p, "status"), member(p, "title"), member(p, "depth")};
      },
      [&](std::uint32_t at) { return out.contains(at); });
  return out;
}

// Where every URL of a check is listed when a sheet holds only the first
// of them.
constexpr std::string_view EVERY_URL =
    "Every URL: the ticket's URL list (the crawl's tickets folder) or Export, Crawl Tables (CSV).";

// The note of the All flags sheet when some checks flag more URLs than a
// sheet keeps of one check: how many flags it holds of how many, and why.
std::string all_flags_note(std::int64_t shown, std::int64_t total, std::int64_t cut,
                           std::int64_t keep) {
  // The wording follows the number of checks cut. With a cap of 1,000, one check of 2,500 findings
  // and another of 40, it begins "1,040 of 2,540 flags: 1 check flags more than 1,000 URLs and
  // keeps its first 1,000 here, as on its own sheet".
  const bool one = cut == 1;
  return format_thousands(shown) + " of " + format_thousands(total) +
         " flags: " + format_thousands(cut) + (one ? " check flags" : " checks flag") +
         " more than " + format_thousands(keep) + (keep == 1 ? " URL and " : " URLs and ") +
         (one ? "keeps its" : "keep their") + " first " + format_thousands(keep) + " here, as on " +
         (one ? "its own sheet" : "their own sheets") +
         ", the most clicked then the most linked first. " + std::string(EVERY_URL);
}

}  // namespace

// Each shown finding is written twice in one pass, to its check's sheet and to All flags, so both
// list the same rows in the same order. The Summary must have run before, since it settles the tab
// names looked up here.
void flag_sheets(Book& book, FlagRun& fr) {
  const Looks looks(book);
  bool compared = !fr.compared_with.empty();
  Layout all_l = all_flags_layout(fr.clicks, compared);
  Layout chk_l = check_layout(fr.clicks, compared);
  // Added before the loop so that its tab stands ahead of the check tabs. The reference is used
  // while the loop adds more sheets, so the book must not move the sheets it already holds.
  Sheet& all = book.add_sheet("All flags");
  all.tab_color(ALL_TAB);
  header(book, all, all_l.titles, all_l.widths);
  Style bold;
  bold.bold = true;
  const StyleId bold_id = book.style(bold);
  Style cap_look;
  cap_look.italic = true;
  cap_look.color = 0x8A5A00;
  const StyleId cap_id = book.style(cap_look);
  const std::int64_t keep = cap();
  const auto shown = shown_pages(fr);
  std::int64_t all_total = 0, all_shown = 0, checks_cut = 0;

  for (const auto& fl : fr.flagged) {
    const Json& c = *fl.check;
    std::string id = c.at("check_id").get<std::string>();
    std::string title = text_of(c.at("title"));
    std::string topic = category(c);
    const std::string& tab = fr.sheet_names.at(id);
    Sheet& ws = book.add_sheet(tab);
    // The tab takes the colour of the check's most severe type, while each row below is coloured
    // by its own finding's severity.
    ws.tab_color(hex_rgb(fl.type->fill));
    header(book, ws, chk_l.titles, chk_l.widths);
    for (const FlagRow& f : fl.rows) {
      const std::string& url = f.url;
      const TypeEntry& type = type_of(f.severity);
      StyleId type_id = type_look(book, type.fill, type.font, false, false);
      std::uint32_t at = fr.pages.find(url);
      const Shown* p = at == PageTable::npos ? nullptr : &shown.at(at);
      auto field = [&](std::string_view k) -> Value {
        // An address outside the crawl can still have clicks, so this case comes before the
        // general answer of an empty cell for no page.
        if (!p && k == "clicks") {
          auto out = fr.outside_clicks.find(url);
          return out == fr.outside_clicks.end() ? Value() : Value(out->second);
        }
        if (!p) return {};
        if (k == "status") return cell_of(p->status);
        if (k == "title") return cell_of(p->title);
        if (k == "depth") return cell_of(p->depth);
        if (k == "inlinks") return Value(fr.pages.inlinks(at));
        // Reached for clicks, the one key not tested above. A page without a clicks value gives an
        // empty cell, not a zero.
        auto clicks = fr.pages.clicks(at);
        return clicks ? Value(*clicks) : Value();
      };
      std::string evidence = text_of(f.evidence);
      std::string mark;
      // Seen before wins over unread before, and only a flag with neither is called new.
      if (compared) mark = f.seen_before ? "" : f.unread_before ? NOT_READ_BEFORE : "Yes";
      std::vector<Value> cr = {Value(url),     Value(evidence), Value(type.label), field("status"),
                               field("title"), field("depth"),  field("inlinks")};
      if (fr.clicks) cr.push_back(field("clicks"));
      if (compared) cr.push_back(Value(mark));
      std::int64_t r = ws.append(cr);
      ws.link(r, 1, url, looks.link);
      ws.style(r, 3, type_id);

      std::vector<Value> ar = {Value(url),        Value(topic),    Value(title),
                               Value(type.label), Value(evidence), field("status"),
                               field("title"),    field("depth"),  field("inlinks")};
      if (fr.clicks) ar.push_back(field("clicks"));
      if (compared) ar.push_back(Value(mark));
      ar.push_back(Value(id));
      std::int64_t a = all.append(ar);
      all.style(a, 4, type_id);
    }
    // Taken before the notes are appended, so the filter, the status colours and the rules end at
    // the last finding.
    std::int64_t last = ws.last_row();
    ws.autofilter({1, 1, last, chk_l.count()});
    status_colors(ws, 4, last);
    if (compared) new_rows_rule(ws, chk_l.count(), chk_l.count(), last);
    if (fr.clicks) {
      Rule bar{.kind = Rule::Kind::data_bar, .bar_color = 0x2FA66A};
      ws.rule({2, 8, last, 8}, bar);
    }
    ws.append({});
    std::int64_t total = fl.findings;
    all_total += total;
    all_shown += std::ssize(fl.rows);
    // The total counts all findings and the rows only those kept, so the note appears only when
    // something was left out.
    if (total > keep) {
      ++checks_cut;
      std::int64_t r = ws.append({});
      ws.set(r, 1,
             format_thousands(keep) + " of " + format_thousands(total) +
                 " URLs, the most clicked then the most linked first. " + std::string(EVERY_URL),
             cap_id);
    }
    std::int64_t back = ws.append({Value(BACK)});
    ws.link(back, 1, "#'Summary'!A1", looks.link);
    // Records the row of the back link, which depends on the rows above it. With 40 findings and
    // no cap note the header is row 1, the findings end at 41, 42 is blank and the link is on 43;
    // a cap note moves it one down.
    fr.links["back"][tab] = back;
    std::int64_t rule_row = ws.append({});
    ws.set(rule_row, 1, id + std::string(DOT) + title, bold_id);
    std::string acceptance = text_of(member(c, "acceptance"));
    if (!acceptance.empty()) ws.append({Value(acceptance)});
    std::string source = text_of(member(c, "source"));
    if (!source.empty()) {
      std::int64_t s = ws.append({});
      ws.set(s, 1, source, looks.link);
      if (source.starts_with("http")) ws.link(s, 1, source, looks.link);
    }
  }
  std::int64_t last = all.last_row();
  // Without a flagged check only the header row exists, and ranges that start at row 2 would end
  // before they begin.
  if (last >= 2) {
    all.autofilter({1, 1, last, all_l.count()});
    status_colors(all, 6, last);
    // Check follows New on this sheet, so New is the column before the last, unlike on the check
    // sheets.
    if (compared) new_rows_rule(all, all_l.count(), all_l.count() - 1, last);
  }
  if (checks_cut > 0) {
    all.append({});
    std::int64_t r = all.append({});
    all.set(r, 1, all_flags_note(all_shown, all_total, checks_cut, keep), cap_id);
  }
}

}  // namespace zelto::xlsx
