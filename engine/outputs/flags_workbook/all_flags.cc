// The All flags workbook run: flag collection, the sheets in their order,
// the brief trim, the file and the result record.
#include "all_flags.h"

#include <algorithm>

#include "core/clock.h"
#include "core/heap.h"
#include "core/name_hash.h"
#include "core/sqlite.h"
#include "folders/check_library/check_library.h"
#include "folders/paths/paths.h"
#include "folders/runs/connected.h"
#include "outputs/pack/pack.h"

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

// Marks the shown rows the compared run did not flag on a page its check
// could not read, as its audit kept them (check_library reads.h).
void mark_unread_before(const fs::path& folder,
                        const NameMap<NameMap<std::vector<FlagRow*>>>& shown) {
  sql::Db db(folder / "crawl.sqlite", {.read_only = true, .create = false});
  const library::Reads reads = library::reads_of(db);
  if (!reads.kept()) return;
  for (const auto& [id, rows] : shown)
    for (const auto& [url, list] : rows)
      for (FlagRow* row : list) row->unread_before = !row->seen_before && !reads.read(id, url);
}

// The compared run's distinct flagged addresses and pages judged per
// check, and which shown rows it flagged too; any failure switches the
// comparison off. Only the findings' pages and the checks' counts are read
// of it, one finding at a time.
void read_compared(FlagRun& fr) {
  const Json& changes = member(fr.d, "changes");
  std::string name = changes.is_object() ? text_of(member(changes, "compared_with")) : "";
  fr.compared_with.clear();
  if (name.empty()) return;
  const Json& cut = member(fr.d, "partial");
  if (cut.is_object()) {
    fr.not_compared = "Not compared with " + name + ": this crawl " + text_of(member(cut, "said")) +
                      ", so its coverage would differ from that crawl's for that alone.";
    return;
  }
  fs::path folder = fr.run.parent_path() / name;
  std::error_code ec;
  if (!fs::exists(folder / "crawl.sqlite", ec)) return;
  // The shown rows of each check, by address.
  NameMap<NameMap<std::vector<FlagRow*>>> shown;
  for (auto& fl : fr.flagged) {
    auto& rows = shown[fl.check->at("check_id").get<std::string>()];
    for (auto& row : fl.rows) rows[row.url].push_back(&row);
  }
  try {
    Json prev = pack::record(
        folder,
        {.evidence = false, .page_details = false, .findings = false, .page_columns = false});
    NameMap<std::int64_t> urls;
    std::string check;
    NameSet seen;  // the current check's addresses
    pack::each_finding(prev, folder, false, [&](const pack::FindingRow& f) {
      const std::string& id = f.check_id.get_ref<const std::string&>();
      const std::string& url = f.url.get_ref<const std::string&>();
      if (id != check) {
        check = id;
        seen.clear();
        if (urls.contains(id)) {
          throw Error("The compared run's findings are not in check order.");
        }
      }
      if (!seen.insert(url).second) return;
      ++urls[id];
      auto rows = shown.find(id);
      if (rows == shown.end()) return;
      auto at = rows->second.find(url);
      if (at == rows->second.end()) return;
      for (FlagRow* row : at->second) row->seen_before = true;
    });
    NameMap<std::int64_t> judged;
    for (const auto& c : list_of(prev, "checks")) {
      judged[c.at("check_id").get<std::string>()] = whole_or_zero(member(c, "pages_judged"));
    }
    mark_unread_before(folder, shown);
    fr.prev_urls = std::move(urls);
    fr.prev_judged = std::move(judged);
    fr.compared_with = name;
  } catch (const std::exception&) {
    fr.prev_urls.clear();
    for (auto& fl : fr.flagged) {
      for (auto& row : fl.rows) row.seen_before = false;
    }
  }
}

// Reads this run's findings one at a time, check by check: each check's
// counts, its most severe type and the rows its sheet shows; per address
// the flag counts; the first flagged address of a check in a page group.
// The Search Console clicks of the flagged addresses that are no pages of
// the run, from the connected sources' own reading of them.
NameMap<std::int64_t> outside_clicks(const fs::path& run) {
  NameMap<std::int64_t> out;
  const fs::path file = run / "crawl.sqlite";
  if (!fs::exists(file)) return out;
  sql::Db db(file, sql::OpenOptions{.read_only = true, .create = false});
  const runs::Connected connected(db);
  const Json outside = runs::outside_figures(db, connected);
  for (auto it = outside.begin(); it != outside.end(); ++it) {
    const Json& clicks = member(*it, "clicks");
    if (clicks.is_number_integer()) out[it.key()] = clicks.get<std::int64_t>();
  }
  return out;
}

void gather(FlagRun& fr) {
  NameMap<const Json*> checks;
  for (const auto& c : list_of(fr.d, "checks")) checks[c.at("check_id").get<std::string>()] = &c;
  NameMap<Flagged> found;
  std::string current;
  const Reach reach = reach_of(fr.pages, fr.outside_clicks);
  TopRows rows(reach, cap());
  // The current check's addresses: pages by their place, others by text.
  std::vector<bool> page_urls(fr.pages.size(), false);
  std::int64_t pages_flagged = 0;
  NameSet other_urls;
  auto finish = [&] {
    if (current.empty()) return;
    Flagged& fl = found[current];
    fl.urls = pages_flagged + static_cast<std::int64_t>(other_urls.size());
    fl.rows = rows.take();
    page_urls.assign(page_urls.size(), false);
    pages_flagged = 0;
    other_urls = {};
  };
  pack::each_finding(fr.d, fr.run, true, [&](const pack::FindingRow& f) {
    if (f.url.is_null())
      throw Error("A finding has no address, so the flag counts cannot be made.");
    const std::string& id = f.check_id.get_ref<const std::string&>();
    std::string url = f.url.get<std::string>();
    std::string severity = text_of(f.severity);
    std::uint32_t page = fr.pages.find(url);
    bool entry = page != PageTable::npos;
    if (entry) {
      fr.pages.count_flag(page, f.severity == "fail");
      const std::string& group = fr.pages.group(page);
      if (!group.empty()) fr.examples.try_emplace({id, group}, url);
    }
    if (id != current) {
      finish();
      if (found.contains(id)) throw Error("The run's findings are not in check order.");
      current = id;
      found[id] = Flagged{nullptr, 0, 0, nullptr, {}};
    }
    Flagged& fl = found[id];
    ++fl.findings;
    ++fr.found[id];
    const TypeEntry& t = type_of(severity);
    if (!fl.type || t.rank < fl.type->rank) fl.type = &t;
    if (entry) {
      pages_flagged += page_urls[page] ? 0 : 1;
      page_urls[page] = true;
    } else {
      other_urls.insert(url);
    }
    rows.offer(FlagRow{std::move(url), f.evidence, std::move(severity)});
  });
  finish();
  for (const auto& c : list_of(fr.d, "checks")) {
    auto it = found.find(c.at("check_id").get<std::string>());
    if (it == found.end()) continue;
    it->second.check = &c;
    const Json& guess = member(c, "guess");
    if (guess.is_boolean() && guess.get<bool>()) it->second.type = &GUESS_TYPE;
    fr.flagged.push_back(std::move(it->second));
    found.erase(it);
  }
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
  pack::PageMarks marks;
  fr.d = pack::record(run, {.findings = false, .page_columns = false}, marks);
  fr.pages = PageTable::take(fr.d, std::move(marks), run);
  fr.outside_clicks = outside_clicks(run);
  fr.clicks = fr.pages.any_clicks() || !fr.outside_clicks.empty();
  gather(fr);
  read_compared(fr);
  sort_checks(fr.flagged);
  // Reading the pack let go of as much as it holds (its lookups by address,
  // the findings of each check): the pages freed among what stays go back
  // to the system before the sheets are laid out.
  give_back_memory();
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
  std::size_t html_at = book.names().size();
  aivis_sheet(book, fr.d, &fr.found, &fr.pages);
  flag_sheets(book, fr);
  // The HTML Pages tab comes before the AI visibility tab but is written
  // last, so its rows are not held while the other tabs are laid out.
  std::int64_t html_pages = html_sheet(book, fr.pages, html_at, !fr.found.empty());
  fr.pages = PageTable();
  if (o.brief) trim_to_brief(book);

  fs::path folder = o.out.empty() ? fs::path(paths::downloads_dir()) : fs::path(o.out);
  fs::create_directories(folder);
  fs::path file =
      folder /
      (o.name.empty() ? "All flags - " + fname(fr.site) + " - " + export_date() + ".xlsx" : o.name);
  // Every flag is written; the AI reader's guesses among them are counted
  // apart as well, since the crawl's counts (the Overview's, the Export
  // sheet's) hold them apart.
  std::int64_t rows = 0, guesses = 0, guess_rows = 0;
  for (const auto& f : fr.flagged) {
    rows += f.findings;
    const Json& guess = member(*f.check, "guess");
    if (guess.is_boolean() && guess.get<bool>()) {
      ++guesses;
      guess_rows += f.findings;
    }
  }
  Json result{{"file", file.string()},    {"flags", fr.flagged.size()},        {"rows", rows},
              {"guesses", guesses},       {"guess_rows", guess_rows},          {"site", fr.site},
              {"html_pages", html_pages}, {"compared_with", fr.compared_with}, {"links", fr.links}};
  // The sheets hold all that is written: the run pack goes before the
  // writer takes the cells.
  fr = FlagRun();
  book.save_and_empty(file);
  return result;
}

}  // namespace zelto::xlsx
