// The Rendering and AI Visibility tab: the crawl's AI visibility summary
// laid out in four sections, one below the other: Rendering, AI Crawlers,
// AI Search Checks, and the pages whose content is not all in the HTML.
#include "outputs/aivis/aivis.h"
#include "all_flags.h"
#include "core/numbers.h"
#include "outputs/pack/pack.h"

namespace zelto::xlsx {

namespace {

constexpr std::uint32_t TAB_COLOR = 0x0E9F9A;
constexpr double WIDTHS[] = {62, 24, 16, 16, 18, 40};
constexpr std::string_view OLD_CRAWL =
    "This crawl was made before Zelto judged how pages are rendered: a new crawl says it.";
constexpr std::string_view NOT_CHECKED =
    // clang-format off
    "Not checked for this crawl: Run AI bot test, on the AI Search screen, fetches a sample of pages as each AI crawler.";
// clang-format on

std::int64_t num(const Json& v) {
  // Anything that is no number counts as 0, so a null count is shown as 0 instead of throwing; a
  // fraction loses its decimals.
  return v.is_number() ? v.get<std::int64_t>() : 0;
}
std::string grouped(const Json& v) {
  return format_thousands(num(v));
}
std::string plain(const Json& v) {
  return std::to_string(num(v));
}
// A missing key and a value that is no string both give empty text.
std::string text(const Json& m, const char* k) {
  auto it = m.find(k);
  return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The tab's section writers over its sheet.
struct Tab {
  // Both are references, so a Tab must not outlive the book and the sheet it writes to.
  Book& book;
  Sheet& ws;
  StyleId head_look, title_look, note_look, sentence_look, total_look;

  Tab(Book& b, Sheet& s) : book(b), ws(s) {
    head_look = Looks(book).head;
    workbook::Style t;
    t.bold = true;
    t.size = 13;
    title_look = book.style(t);
    workbook::Style n;
    n.italic = true;
    n.color = 0x777777;
    n.wrap = workbook::Wrap::off;
    note_look = book.style(n);
    workbook::Style r;
    r.italic = true;
    r.color = 0x555555;
    sentence_look = book.style(r);
    workbook::Style b2;
    b2.bold = true;
    total_look = book.style(b2);
  }
  void title(const std::string& t, const std::string& note = "") {
    // Leaves an empty row between two sections; a sheet with at most one row gets none.
    if (ws.max_row() > 1) ws.append({});
    std::int64_t r = ws.append({Value(t)});
    ws.style(r, 1, title_look);
    if (!note.empty()) {
      std::int64_t n = ws.append({Value(note)});
      ws.style(n, 1, note_look);
    }
  }
  void head(const std::vector<std::string>& cols) {
    std::vector<Value> cells(cols.begin(), cols.end());
    std::int64_t r = ws.append(cells);
    // Sheet columns count from 1, the names in cols from 0.
    for (std::size_t c = 0; c < cols.size(); ++c) ws.style(r, static_cast<int>(c + 1), head_look);
  }
};

// Has to run first, as it writes its title without the empty row that title puts before a section.
// A summary with no judged page gets the OLD_CRAWL sentence and no table.
void rendering(Tab& t, const Json& r) {
  std::int64_t r1 = t.ws.append({Value("Rendering")});
  t.ws.style(r1, 1, t.title_look);
  if (num(r.at("judged")) == 0) {
    t.ws.append({Value(OLD_CRAWL)});
    return;
  }
  // With 50 judged, 45 from the server, 4 partial and 1 needing JavaScript, the sentence ends "45
  // of 50 HTML pages carry their content in the HTML the server sends; 4 only part of it; 1 needs
  // JavaScript to show it." A partial count of 0 drops its clause, and a JavaScript count of 0
  // closes with a sentence of its own.
  std::string s = grouped(r.at("server")) + " of " + grouped(r.at("judged")) +
                  " HTML pages carry their content in the HTML the server sends";
  if (num(r.at("partial")) != 0) s += "; " + grouped(r.at("partial")) + " only part of it";
  std::int64_t js = num(r.at("javascript"));
  s += js != 0 ? "; " + grouped(r.at("javascript")) + " need" + (js == 1 ? "s" : "") +
                     " JavaScript to show it."
               : ". No page needs JavaScript to show its content.";
  std::int64_t row = t.ws.append({Value(s)});
  t.ws.style(row, 1, t.sentence_look);
  if (auto gave = r.find("gave_up"); gave != r.end() && gave->is_string())
    t.ws.style(t.ws.append({Value(gave->get<std::string>())}), 1, t.sentence_look);
  t.head({"Page Group", "HTML Pages", "In the HTML", "Partly in the HTML", "Needs JavaScript"});
  const Json& groups = r.at("groups");
  // With fewer than two groups there is nothing to compare, so the header is followed by the All
  // pages row alone.
  if (groups.size() >= 2) {
    for (const auto& g : groups)
      t.ws.append({cell_of(g[0]), cell_of(g[1]), cell_of(g[2]), cell_of(g[3]), cell_of(g[4])});
  }
  std::int64_t all =
      t.ws.append({Value("All pages"), cell_of(r.at("judged")), cell_of(r.at("server")),
                   cell_of(r.at("partial")), cell_of(r.at("javascript"))});
  for (int c = 1; c <= 5; ++c) t.ws.style(all, c, t.total_look);
}

// Joins two lists in one table: agents, whose pages were fetched as each crawler, and robots_only,
// for which only robots.txt was judged. When agents is empty the note says so, yet the table still
// follows if robots_only has entries; with both empty the title and note stand alone.
void crawlers(Tab& t, const Json& s) {
  const Json& agents = s.at("agents");
  const Json& only = s.at("robots_only");
  std::string note =
      agents.empty()
          ? std::string(NOT_CHECKED)
          : "robots.txt judged for every HTML page; the server's answer on " +
                plain(s.at("sampled")) + " pages fetched as each crawler on " +
                text(s, "checked_on") +
                ", from this computer with its published user agent: a host may treat the real "
                "crawlers differently, only its server logs settle that.";
  t.title("AI Crawlers", note);
  if (agents.empty() && only.empty()) return;
  t.head({"Crawler", "For", "robots.txt", "Pages Allowed", "Served", "Pages With the Full Page"});
  for (const auto& a : agents) {
    t.ws.append({cell_of(a.at("name")), Value(text(a, "assistant")), Value(aivis::robots_word(a)),
                 Value(grouped(a.at("robots_allowed")) + " of " + grouped(a.at("robots_of"))),
                 Value(aivis::served_word(a)),
                 Value(plain(a.at("gets_page")) + " of " + plain(a.at("sampled")))});
  }
  for (const auto& o : only) {
    // These entries may lack a count or a name, which become "0" and an empty value; the agents
    // above are read with at(), which throws on a missing key.
    auto count = [&](const char* k) { return o.contains(k) ? grouped(o.at(k)) : std::string("0"); };
    t.ws.append({cell_of(o.contains("name") ? o.at("name") : Json()), Value(text(o, "what")),
                 Value(aivis::robots_word(o)),
                 Value(count("robots_allowed") + " of " + count("robots_of")),
                 Value("robots.txt only"), Value("")});
  }
}

// With 30 ran, 27 passed and 3 entries in flagged, the note reads "30 ran: 27 flag no URL, 3 flag
// URLs."; words on checks that did not run take the place of the full stop.
void checks(Tab& t, const Json& a) {
  const Json& flagged = a.at("flagged");
  std::string note = plain(a.at("ran")) + " ran: " + plain(a.at("passed")) + " flag no URL, " +
                     std::to_string(flagged.size()) + " flag URLs";
  const std::string more = aivis::not_run_words(a);
  note += more.empty() ? "." : "; " + more;
  t.title("AI Search Checks", note);
  if (flagged.empty()) return;
  t.head({"Check", "ID", "URLs Flagged"});
  // Each entry is an array with the ID at 0 and the name at 1, so the first two cells are swapped
  // to fit the header.
  for (const auto& f : flagged) t.ws.append({cell_of(f[1]), cell_of(f[0]), cell_of(f[2])});
}

// Writes nothing at all, not even a title, when there are no rows. The rows are not sorted here:
// the note's promise that pages needing JavaScript come first rests on the order the summary gives
// them in.
void pages(Tab& t, const Json& rows) {
  if (rows.empty()) return;
  t.title("Pages Whose Content Is Not All in the HTML",
          format_thousands(static_cast<std::int64_t>(rows.size())) + " page" +
              (rows.size() == 1 ? "" : "s") + ", those that need JavaScript first.");
  t.head({"URL", "Page Group", "Rendering", "Why"});
  for (const auto& p : rows)
    t.ws.append({cell_of(p[0]), cell_of(p[1]), cell_of(p[2]), cell_of(p[3])});
}

// The tab of a summary.
void write_aivis(Book& book, const Json& s) {
  Sheet& ws = book.add_sheet(std::string(AIVIS));
  ws.tab_color(TAB_COLOR);
  for (std::size_t i = 0; i < std::size(WIDTHS); ++i) {
    ws.column_width(static_cast<int>(i + 1), WIDTHS[i]);
  }
  Tab t(book, ws);
  rendering(t, s.at("rendering"));
  crawlers(t, s);
  checks(t, s.at("ai_checks"));
  pages(t, s.at("rendering").at("pages"));
  ws.freeze(1, 0);
}

}  // namespace

void aivis_sheet(Book& book, const Json& d, const std::map<std::string, std::int64_t>* found,
                 const PageTable* listed) {
  static const std::map<std::string, std::int64_t> none;
  // Takes the fullest summary the arguments allow. With listed, the pages are handed over one at a
  // time through the callback, and a null found is replaced by the empty map; without listed,
  // found is passed on only if it is there.
  Json s = listed
               ? aivis::summary(d, found ? *found : none,
                                [&](const std::function<void(const Json&)>& fn) {
                                  listed->each_page([&](std::uint32_t, const Json& p) { fn(p); });
                                })
           : found ? aivis::summary(d, *found)
                   : aivis::summary(d);
  write_aivis(book, s);
}

void aivis_sheet(Book& book, const Json& d, const std::filesystem::path& run) {
  // Counts the findings of each check in a first pass, which must be complete before summary is
  // called with the totals. The pages are read in a second pass, when summary calls the callback,
  // so neither has to be held in d.
  std::map<std::string, std::int64_t> found;
  pack::each_finding(d, run, false, [&](const pack::FindingRow& f) {
    if (f.check_id.is_string()) ++found[f.check_id.get<std::string>()];
  });
  write_aivis(book, aivis::summary(d, found, [&](const std::function<void(const Json&)>& fn) {
                pack::each_page(d, run, false, fn);
              }));
}

}  // namespace zelto::xlsx
