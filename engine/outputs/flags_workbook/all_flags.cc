// The All flags workbook run: flag collection, the sheets in their order,
// the brief trim, the file and the result record.
#include "all_flags.h"

#include <algorithm>
#include <ctime>

#include "folders/paths/zelto_paths.h"
#include "outputs/pack/zelto_pack.h"

namespace zelto::xlsx {

namespace fs = std::filesystem;

namespace {

// Only these tabs stay in a brief workbook.
const std::set<std::string> OVERVIEW = {"Summary", "Tickets", "By Page Group", "HTML Pages",
                                        std::string(AIVIS)};
// The columns whose links lead to check sheets: (tab, column).
constexpr std::pair<std::string_view, int> LINK_COLUMNS[] = {
    {"Summary", 2}, {"Tickets", 4}, {"By Page Group", 2}};

const Json& list_of(const Json& d, std::string_view key) {
  static const Json empty = Json::array();
  const Json& v = member(d, key);
  return v.is_array() ? v : empty;
}

std::int64_t whole_or_zero(const Json& v) {
  Json n = to_int(v);
  return n.is_number_integer() ? n.get<std::int64_t>() : 0;
}

// The compared run's URL sets and pages judged; any failure switches the
// comparison off. Only the findings' pages and the checks' counts are read
// of it, so its pack is taken without the findings' evidence and the
// pages' details (a second whole pack beside this run's doubled the
// workbook's memory when comparing).
void read_compared(FlagRun& fr) {
  const Json& changes = member(fr.d, "changes");
  std::string name = changes.is_object() ? text_of(member(changes, "compared_with")) : "";
  fr.compared_with.clear();
  if (name.empty()) return;
  fs::path folder = fr.run.parent_path() / name;
  std::error_code ec;
  if (!fs::exists(folder / "crawl.sqlite", ec)) return;
  try {
    Json prev = pack::record(folder, {.evidence = false, .page_details = false});
    for (const auto& f : list_of(prev, "findings")) {
      fr.prev_urls[f.at("check_id").get<std::string>()].insert(f.at("url").get<std::string>());
    }
    std::unordered_map<std::string, std::int64_t> judged;
    for (const auto& c : list_of(prev, "checks")) {
      judged[c.at("check_id").get<std::string>()] = whole_or_zero(member(c, "pages_judged"));
    }
    fr.prev_judged = std::move(judged);
    fr.compared_with = name;
  } catch (const std::exception&) {
    fr.prev_urls.clear();
  }
}

std::string today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return buf;
}

}  // namespace

const Json& member(const Json& m, std::string_view k) {
  static const Json none;
  if (!m.is_object()) return none;
  auto it = m.find(k);
  return it == m.end() ? none : *it;
}

std::string text_of(const Json& v) {
  if (v.is_null()) return "";
  if (v.is_string()) return v.get<std::string>();
  return dumps(v);
}

FlagRun collect_flags(const fs::path& run) {
  FlagRun fr;
  fr.run = run;
  fr.d = pack::record(run);
  read_compared(fr);
  for (const auto& p : list_of(fr.d, "pages")) {
    fr.pages[text_of(member(p, "url"))] = &p;
    if (!fr.clicks && !member(p, "clicks").is_null()) fr.clicks = true;
  }
  std::unordered_map<std::string, std::vector<const Json*>> by_check;
  for (const auto& f : list_of(fr.d, "findings")) {
    by_check[f.at("check_id").get<std::string>()].push_back(&f);
  }
  for (const auto& c : list_of(fr.d, "checks")) {
    auto it = by_check.find(c.at("check_id").get<std::string>());
    if (it == by_check.end()) continue;
    Flagged fl{&c, it->second, {}, nullptr};
    for (const Json* f : fl.findings) {
      const TypeEntry& t = type_of(text_of(member(*f, "severity")));
      if (!fl.type || t.rank < fl.type->rank) fl.type = &t;
      fl.urls.insert(f->at("url").get<std::string>());
    }
    fr.flagged.push_back(std::move(fl));
  }
  sort_checks(fr.flagged);
  return fr;
}

void trim_to_brief(Book& book) {
  for (const auto& name : book.names()) {
    if (!OVERVIEW.contains(name)) book.remove_sheet(name);
  }
  for (const auto& [tab, col] : LINK_COLUMNS) {
    Sheet* ws = book.find(std::string(tab));
    if (!ws) continue;
    for (std::int64_t row = 2; row <= ws->last_row(); ++row) {
      auto target = ws->link_at(row, col);
      if (!target) continue;
      bool inside = target->empty() || (*target)[0] == '#' || (*target)[0] == '\'';
      if (!inside) continue;
      ws->unlink(row, col);
      ws->style(row, col, book.style(book.style_of(ws->style_at(row, col)).without_font()));
    }
  }
}

Json build(const fs::path& run, const BuildOptions& o) {
  FlagRun fr = collect_flags(run);
  Book book;
  summary_sheet(book, fr);
  ticket_sheets(book, fr, o.pack);
  const Json& findings = member(fr.d, "findings");
  std::int64_t html_pages = html_sheet(book, fr.d, findings);
  aivis_sheet(book, fr.d);
  flag_sheets(book, fr);
  if (o.brief) trim_to_brief(book);

  fs::path folder = o.out.empty() ? fs::path(paths::downloads_dir()) : fs::path(o.out);
  fs::create_directories(folder);
  fs::path file =
      folder /
      (o.name.empty() ? "All flags - " + fname(fr.site) + " - " + today() + ".xlsx" : o.name);
  book.save(file);
  std::int64_t rows = 0;
  for (const auto& f : fr.flagged) rows += static_cast<std::int64_t>(f.findings.size());
  return Json{{"file", file.string()},    {"flags", fr.flagged.size()},        {"rows", rows},
              {"html_pages", html_pages}, {"compared_with", fr.compared_with}, {"site", fr.site},
              {"links", fr.links}};
}

}  // namespace zelto::xlsx
