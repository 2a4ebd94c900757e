// Tickets and By Page Group: the run's open tickets of flagged checks as a
// work list, inserted right after the Summary.
#include <map>

#include "all_flags.h"
#include "core/name_hash.h"
#include "core/numbers.h"
#include "crawl/templates/templates.h"
#include "folders/runs/runs.h"

namespace zelto::xlsx {

namespace {

using workbook::Rule;

struct Column {
  std::string_view title;
  double width;
};
constexpr Column TICKET_COLUMNS[] = {{"#", 5},
                                     {"Priority", 9},
                                     {"Type", 13},
                                     {"Ticket", 72},
                                     {"Category", 20},
                                     {"Page group", 30},
                                     {"URLs", 9},
                                     {"Share of the group", 10},
                                     {"Where to fix", 28},
                                     {"Example URL", 56},
                                     {"Details", 11},
                                     {"All URLs", 11},
                                     {"Check", 9}};
constexpr Column GROUP_COLUMNS[] = {{"Category", 22},
                                    {"Flag", 52},
                                    {"Page group", 34},
                                    {"URLs flagged", 11},
                                    {"Pages in the group", 11},
                                    {"Share", 9},
                                    {"Type", 14},
                                    {"Example URL", 60},
                                    {"Ticket", 22},
                                    {"Check", 9}};
constexpr std::pair<std::string_view, std::string_view> PRIORITY[] = {
    {"fail", "High"}, {"review", "Medium"}, {"advisory", "Low"}, {"optional", "Low"}};

std::string priority_of(const Json& severity) {
  for (const auto& [word, p] : PRIORITY) {
    if (severity.is_string() && severity.get<std::string>() == word) return std::string(p);
  }
  return "Medium";
}

std::int64_t count_or_zero(const Json& v) {
  Json n = to_int(v);
  return n.is_number_integer() ? n.get<std::int64_t>() : 0;
}

Sheet& start(Book& book, std::size_t index, const std::string& name, std::uint32_t tab,
             const Column* cols, std::size_t n) {
  Sheet& ws = book.insert_sheet(index, name);
  ws.tab_color(tab);
  std::vector<std::string> titles;
  std::vector<double> widths;
  for (std::size_t i = 0; i < n; ++i) {
    titles.emplace_back(cols[i].title);
    widths.push_back(cols[i].width);
  }
  header(book, ws, titles, widths);
  return ws;
}

void bar_and_filter(Sheet& ws, int last_col, int bar_col) {
  std::int64_t last = ws.last_row();
  if (last <= 1) return;
  ws.autofilter({1, 1, last, last_col});
  Rule bar{.kind = Rule::Kind::data_bar, .bar_min = 0.0, .bar_max = 1.0, .bar_color = 0x7C6CF2};
  ws.rule({2, bar_col, last, bar_col}, bar);
}

}  // namespace

void ticket_sheets(Book& book, const FlagRun& fr, const std::string& pack) {
  NameMap<const Flagged*> by_id;
  for (const auto& f : fr.flagged) by_id[f.check->at("check_id").get<std::string>()] = &f;
  std::vector<const Json*> open;
  const Json& all = member(fr.d, "tickets");
  if (all.is_array()) {
    for (const auto& t : all) {
      const Json& id = member(t, "check_id");
      if (text_of(member(t, "state")) != "open" || !id.is_string()) continue;
      if (by_id.contains(id.get<std::string>())) open.push_back(&t);
    }
  }
  if (open.empty()) return;

  // By template key: its pages and the readable name its group is shown by,
  // a group of URLs that are no pages too (the run's templates.json names
  // it, as the terminal and the ticket files do).
  NameMap<std::int64_t> sizes;
  NameMap<std::string> names;
  for (auto& [key, label] : runs::template_labels(fr.run)) names[key] = std::move(label);
  const Json& templates = member(fr.d, "templates");
  if (templates.is_array()) {
    for (const auto& g : templates) {
      const std::string key = text_of(member(g, "name"));
      sizes[key] = count_or_zero(member(g, "pages"));
      if (const std::string label = text_of(member(g, "label")); !label.empty()) names[key] = label;
    }
  }
  const auto& ex = fr.examples;
  sort_tickets(open, by_id);

  const Looks looks(book);
  workbook::Style whole, tenth;
  whole.num_format = "0%";
  tenth.num_format = "0.0%";
  const StyleId whole_id = book.style(whole), tenth_id = book.style(tenth);
  Sheet& tk = start(book, 1, "Tickets", 0xB42318, TICKET_COLUMNS, std::size(TICKET_COLUMNS));
  Sheet& pg = start(book, 2, "By Page Group", 0x4C8DFF, GROUP_COLUMNS, std::size(GROUP_COLUMNS));
  std::int64_t number = 0;
  for (const Json* tp : open) {
    const Json& t = *tp;
    std::string id = t.at("check_id").get<std::string>();
    const Flagged& fl = *by_id.at(id);
    const Json& check = *fl.check;
    const std::string tpl = text_of(t.at("template"));
    auto name_it = names.find(tpl);
    const std::string group = name_it == names.end() ? tpl : name_it->second;
    std::string key = t.at("key").get<std::string>();
    auto size_it = sizes.find(tpl);
    std::int64_t size = size_it == sizes.end() ? 0 : size_it->second;
    std::int64_t urls = count_or_zero(member(t, "urls"));
    Value share;
    std::string where;
    if (size && urls) {
      double s = static_cast<double>(urls) / static_cast<double>(size);
      share = s;
      where =
          s >= 0.9 ? "The page group's template, once" : "Page by page, or a part of the template";
    }
    std::string base = templates::ticket_base(key);
    std::string example_url = example(t, group, ex, fr.run);
    std::string title = text_of(member(t, "summary"));
    if (title.empty()) {
      title = "[" + id + "] " + text_of(check.at("title")) + " on " + group;
    }
    std::string to_sheet = "#'" + fr.sheet_names.at(id) + "'!A1";
    std::string topic = category(check);
    StyleId type = type_look(book, fl.type->fill, fl.type->font);
    bool copies = !pack.empty();

    std::int64_t r =
        tk.append({Value(++number), Value(priority_of(member(t, "severity"))),
                   Value(fl.type->label), Value(title), Value(topic), Value(group), Value(urls),
                   share, Value(where), Value(example_url), Value(copies ? "Open" : base + ".md"),
                   Value(copies ? "Open" : base + ".urls.txt"), Value(id)});
    tk.style(r, 8, whole_id);
    tk.style(r, 3, type);
    tk.link(r, 4, to_sheet, looks.link);
    if (!example_url.empty()) tk.link(r, 10, example_url, looks.link);
    if (copies) {
      tk.link(r, 11, pack + "/" + base + ".md", looks.link);
      tk.link(r, 12, pack + "/" + base + ".urls.txt", looks.link);
    }
    std::int64_t g = pg.append({Value(topic), Value(text_of(check.at("title"))), Value(group),
                                Value(urls), size ? Value(size) : Value(), share,
                                Value(fl.type->label), Value(example_url), Value(base), Value(id)});
    pg.link(g, 2, to_sheet, looks.link);
    pg.style(g, 6, tenth_id);
    if (!example_url.empty()) pg.link(g, 8, example_url, looks.link);
    pg.style(g, 7, type);
  }
  bar_and_filter(tk, 13, 8);
  bar_and_filter(pg, 10, 6);
  tk.append({});
  std::string middle = pack.empty() ? " (their names), in the crawl's tickets folder."
                                    : " in the folder " + pack + " beside this workbook.";
  note(book, tk, tk.last_row() + 1,
       "Ticket opens the flag's sheet; Details and All URLs open the ticket's files" + middle +
           " Where to fix: a flag on 90% of a page group or more is most likely in the group's "
           "template.");
  pg.append({});
  note(book, pg, pg.last_row() + 1,
       "One row per flag and page group, as the tickets are split (" +
           format_thousands(static_cast<std::int64_t>(open.size())) + " tickets).");
}

}  // namespace zelto::xlsx
