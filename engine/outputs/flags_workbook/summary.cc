// The Summary: one row per flagged check with its coverage, the compared
// run's figures, type and rule; each title links to the check's sheet.
#include <optional>

#include "all_flags.h"
#include "core/numbers.h"
#include "core/text.h"
#include "folders/runs/runs.h"

namespace zelto::xlsx {

namespace {

using workbook::Rule;
using workbook::Style;

constexpr std::uint32_t TAB_COLOR = 0x2B2350;
constexpr std::pair<std::string_view, double> COLUMNS[] = {
    {"Category", 22}, {"Flag", 58},          {"Coverage", 12},
    {"URLs", 9},      {"Previous URLs", 10}, {"Previous coverage", 11},
    {"Change", 10},   {"Type", 14},          {"Pages checked", 10},
    {"Rule", 60},     {"Learn more", 40},    {"Check", 9}};
const char* const RESERVED[] = {"summary",       "all flags", "about",
                                "by page group", "tickets",   "html pages"};
constexpr std::string_view DOT = " \xc2\xb7 ";
// The partial-crawl notes' colour, and the word on checks that did not run.
constexpr workbook::Rgb PARTIAL_RGB = 0xB42318;
constexpr std::string_view NOT_CHECKED =
    "Checks not run: the checks did not run to their end on this crawl, so it has no flags to "
    "count. Run its checks again in the Zelto app, or crawl the site again, to have them.";
constexpr std::string_view NOTHING_TO_CHECK =
    "Checks not run: this crawl fetched nothing, so the checks had nothing to judge and it has no "
    "flags to count. Crawl the site again to have them.";

std::int64_t count_or_zero(const Json& v) {
  Json n = to_int(v);
  return n.is_number_integer() ? n.get<std::int64_t>() : 0;
}

std::string clean_site(const Json& site) {
  return site_text(site);
}

Value share(std::int64_t part, std::int64_t whole) {
  if (whole == 0) return {};
  return static_cast<double>(part) / static_cast<double>(whole);
}

// The crawl's counts as every surface shows them (the run pack's "counts"),
// each saying what it counts; "" for a pack without them.
std::string counts_line(const Json& c) {
  auto n = [&](const char* key) { return format_thousands(count_or_zero(member(c, key))); };
  if (!c.is_object() || !c.contains("must_fix")) return "";
  return n("html_pages") + " HTML pages answering 200" + std::string(DOT) + n("must_fix") +
         " Must Fix checks (with a Must Fix flag)" + std::string(DOT) + n("review") +
         " Review checks (flagged, none Must Fix)" + std::string(DOT) + n("ran") + " of " +
         n("checks") + " checks for this crawl ran" + std::string(DOT) + n("flags") +
         " flags of those checks";
}

bool checks_ran(const Json& cut) {
  return !cut.is_object() || text_of(member(cut, "checks")) != "not run";
}

// A crawl that does not stand for its whole site opens its Summary with
// the words that say so, above the table: the row count it took.
std::int64_t partial_notes(Book& book, Sheet& ws, const Json& cut) {
  if (!cut.is_object()) return 0;
  const std::string said = "Partial crawl: this crawl " + text_of(member(cut, "said")) + ". ";
  const std::string urls = format_thousands(count_or_zero(member(cut, "urls")));
  // Stopped in a step after the fetch once every URL was fetched, the
  // pages are whole; an import's URLs were imported.
  std::string missing = text_of(member(cut, "missing"));
  if (missing.empty()) missing = "the server log analysis";
  std::string verb = text_of(member(cut, "missing_verb"));
  if (verb.empty()) verb = "is";
  const std::string pages = text_of(member(cut, "pages"));
  // Findings an earlier audit left cover the URLs that audit read.
  std::string earlier = text_of(member(cut, "audit"));
  if (!earlier.empty()) earlier[0] = 'I';
  const std::string covers =
      text_of(member(cut, "checks")) == "earlier" && !earlier.empty() ? earlier + "."
      : pages == "whole"
          ? "Its pages are whole (all " + urls + " URLs fetched and checked); only " + missing +
                " " + verb + " missing."
      : pages == "fetched"
          ? "All its " + urls + " URLs were fetched, but " + missing + " are missing."
      : member(cut, "imported") == Json(true)
          ? "Its figures cover the " + urls + " URLs imported, not the full site."
          : "Its figures cover the " + urls + " URLs it fetched, not the full site.";
  note(book, ws, 1, said + covers, PARTIAL_RGB);
  if (checks_ran(cut)) return 1;
  note(book, ws, 2, std::string(urls == "0" ? NOTHING_TO_CHECK : NOT_CHECKED), PARTIAL_RGB);
  return 2;
}

// An outside source whose read failed says so above the table, one row a
// source with its sentence and the checks it left not checkable, whose
// flags the table cannot hold: the row count it took.
std::int64_t failed_source_notes(Book& book, Sheet& ws, std::int64_t from, const Json& failed) {
  if (!failed.is_array()) return 0;
  std::int64_t rows = 0;
  for (const Json& s : failed) {
    if (!s.is_object()) continue;
    note(book, ws, from + rows, "Data source failed: " + runs::failed_source_words(s), PARTIAL_RGB);
    ++rows;
  }
  return rows;
}

// A rendering Zelto ended as stuck, or the person skipped, says so above
// the table in the run list's words (the run pack's "rendering" "left"):
// its pages left were judged on their raw HTML. The row count it took.
std::int64_t rendering_note(Book& book, Sheet& ws, std::int64_t at, const Json& rendering) {
  const std::string left = text_of(member(rendering, "left"));
  if (left.empty()) return 0;
  note(book, ws, at, "Rendering left part-way: this crawl " + left + ".", PARTIAL_RGB);
  return 1;
}

// The change of a check's coverage: on the pages both crawls' checks read
// when a crawl's check could not read some of them (narrowed counts those
// checks), else this crawl's coverage less the earlier one's.
Value change_of(const Value& coverage, const Value& prev_coverage,
                const NameMap<LikeGround>& ground, const std::string& id, std::int64_t& narrowed) {
  auto g = ground.find(id);
  if (g != ground.end() && g->second.narrowed) {
    ++narrowed;
    const Value now = share(g->second.urls, g->second.judged);
    const Value before = share(g->second.prev_urls, g->second.prev_judged);
    if (now.kind() != Value::Kind::number || before.kind() != Value::Kind::number) return {};
    return now.number() - before.number();
  }
  if (coverage.kind() != Value::Kind::number || prev_coverage.kind() != Value::Kind::number)
    return {};
  return coverage.number() - prev_coverage.number();
}

std::string ground_words(std::int64_t checks) {
  const std::string which = checks == 1 ? "1 check" : format_thousands(checks) + " checks";
  return "Change is measured on the pages both crawls' checks read: for " + which +
         " one crawl's check could not read some pages (a source did not answer for them, their "
         "fetch failed), so " +
         (checks == 1 ? "its" : "their") +
         " Change leaves those pages out and differs from Coverage less Previous coverage.";
}

}  // namespace

void summary_sheet(Book& book, FlagRun& fr) {
  const Looks looks(book);
  Sheet& ws = book.add_sheet("Summary");
  ws.tab_color(TAB_COLOR);
  fr.site = clean_site(member(fr.d, "site"));
  std::vector<std::string> titles;
  std::vector<double> widths;
  for (const auto& [t, w] : COLUMNS) {
    titles.emplace_back(t);
    widths.push_back(w);
  }
  std::int64_t above = partial_notes(book, ws, member(fr.d, "partial"));
  above += rendering_note(book, ws, above + 1, member(fr.d, "rendering"));
  above += failed_source_notes(book, ws, above + 1, member(fr.d, "sources_failed"));
  const std::int64_t head = above + 1;
  header(book, ws, titles, widths);

  std::set<std::string> used(std::begin(RESERVED), std::end(RESERVED));
  used.insert(lower(AIVIS));
  bool compared = !fr.compared_with.empty();
  Style pct;
  pct.num_format = "0.0%";
  Style change;
  change.num_format = "+0.0%;-0.0%;0.0%";
  Style no_wrap;
  no_wrap.wrap = workbook::Wrap::off;
  const StyleId pct_id = book.style(pct), change_id = book.style(change),
                rule_id = book.style(no_wrap);

  std::int64_t narrowed = 0;  // checks whose Change stands on part of their pages
  for (const auto& fl : fr.flagged) {
    const Json& c = *fl.check;
    std::string id = c.at("check_id").get<std::string>();
    std::string title = text_of(c.at("title"));
    std::string tab = sheet_name(id, title, used);
    fr.sheet_names[id] = tab;
    std::int64_t n = count_or_zero(member(c, "pages_judged"));
    std::int64_t u = fl.urls;
    Value coverage = share(u, n), prev_urls, prev_coverage, delta;
    if (compared) {
      auto pu = fr.prev_urls.find(id);
      std::int64_t p = pu == fr.prev_urls.end() ? 0 : pu->second;
      auto pq = fr.prev_judged.find(id);
      std::int64_t q = pq == fr.prev_judged.end() ? 0 : pq->second;
      prev_urls = p;
      prev_coverage = share(p, q);
      delta = change_of(coverage, prev_coverage, fr.ground, id, narrowed);
    }
    std::string rule = text_of(member(c, "acceptance"));
    std::string source = text_of(member(c, "source"));
    std::int64_t r = ws.append({Value(category(c)), Value(title), coverage, Value(u), prev_urls,
                                prev_coverage, delta, Value(fl.type->label), n ? Value(n) : Value(),
                                Value(rule), Value(source), Value(id)});
    ws.link(r, 2, "#'" + tab + "'!A1", looks.link);
    fr.links["summary"].push_back(Json::array({r, tab, title}));
    ws.style(r, 3, pct_id);
    ws.style(r, 6, pct_id);
    ws.style(r, 7, change_id);
    ws.style(r, 8, type_look(book, fl.type->fill, fl.type->font));
    if (source.starts_with("http")) ws.link(r, 11, source, looks.link);
    ws.style(r, 10, rule_id);
  }
  std::int64_t last = ws.last_row();
  if (last > head) {
    ws.autofilter({head, 1, last, 12});
    Rule bar{.kind = Rule::Kind::data_bar, .bar_min = 0.0, .bar_max = 1.0, .bar_color = 0x7C6CF2};
    ws.rule({head + 1, 3, last, 3}, bar);
    Rule up{.kind = Rule::Kind::cell, .op = Rule::Op::greater, .value = "0.005"};
    up.style.bold = true;
    up.style.color = 0xB42318;
    ws.rule({head + 1, 7, last, 7}, up);
    Rule down{.kind = Rule::Kind::cell, .op = Rule::Op::less, .value = "-0.005"};
    down.style.bold = true;
    down.style.color = 0x1E7B45;
    ws.rule({head + 1, 7, last, 7}, down);
  }
  ws.append({});
  std::string footer = "Zelto SEO Platform" + std::string(DOT) + fr.site + std::string(DOT) +
                       text_of(member(fr.d, "fetched_on"));
  if (compared) footer += std::string(DOT) + "compared with " + fr.compared_with;
  note(book, ws, ws.last_row() + 1, footer);
  if (!fr.not_compared.empty()) note(book, ws, ws.last_row() + 1, fr.not_compared);
  if (narrowed > 0) note(book, ws, ws.last_row() + 1, ground_words(narrowed));
  // A crawl whose checks did not run said so above the table: no counts.
  const std::string counts =
      checks_ran(member(fr.d, "partial")) ? counts_line(member(fr.d, "counts")) : std::string();
  if (!counts.empty()) note(book, ws, ws.last_row() + 1, counts);
}

}  // namespace zelto::xlsx
