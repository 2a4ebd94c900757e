// The All flags workbook run: flag collection, the sheets in their order,
// the brief trim, the file and the result record.
#include "all_flags.h"

#include <algorithm>
#include <optional>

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

// What both runs' checks read, as their audits kept them (check_library
// reads.h), while this run is compared with the other.
struct BothReads {
  library::Reads now, before;
};

sql::Db read_db(const fs::path& folder) {
  return sql::Db(folder / "crawl.sqlite", {.read_only = true, .create = false});
}

// The run the changes compare this run with, when it stands for its whole
// site and that run's store is there; else empty, with why it is not
// compared when the run does not stand for its site.
fs::path compared_folder(FlagRun& fr) {
  const Json& changes = member(fr.d, "changes");
  std::string name = changes.is_object() ? text_of(member(changes, "compared_with")) : "";
  fr.compared_with.clear();
  if (name.empty()) return {};
  const Json& cut = member(fr.d, "partial");
  if (cut.is_object()) {
    fr.not_compared = "Not compared with " + name + ": this crawl " + text_of(member(cut, "said")) +
                      ", so its coverage would differ from that crawl's for that alone.";
    return {};
  }
  fs::path folder = fr.run.parent_path() / name;
  std::error_code ec;
  return fs::exists(folder / "crawl.sqlite", ec) ? folder : fs::path();
}

// Both runs' readings, or none when either store cannot be read (the
// comparison then measures the Change on the whole of each run).
std::optional<BothReads> both_reads(const fs::path& run, const fs::path& compared) {
  if (compared.empty()) return std::nullopt;
  try {
    sql::Db now = read_db(run), before = read_db(compared);
    return BothReads{library::reads_of(now), library::reads_of(before)};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Marks the shown rows the compared run did not flag on a page its check
// could not read, as its audit kept them (check_library reads.h).
void mark_unread_before(const library::Reads& reads,
                        const NameMap<NameMap<std::vector<FlagRow*>>>& shown) {
  if (!reads.kept()) return;
  for (const auto& [id, rows] : shown)
    for (const auto& [url, list] : rows)
      for (FlagRow* row : list) row->unread_before = !row->seen_before && !reads.read(id, url);
}

std::int64_t size_of(const NameMap<NameSet>& sets, const std::string& id) {
  auto it = sets.find(id);
  return it == sets.end() ? 0 : static_cast<std::int64_t>(it->second.size());
}

bool holds(const NameMap<NameSet>& sets, const std::string& id, const std::string& url) {
  auto it = sets.find(id);
  return it != sets.end() && it->second.contains(url);
}

// Each flagged check's coverage of both runs on the pages both runs'
// checks read; prev_off counts the compared run's flagged addresses this
// run's check did not read.
void measure_ground(FlagRun& fr, const BothReads& reads, const fs::path& compared,
                    const NameMap<std::int64_t>& prev_off) {
  sql::Db now_db = read_db(fr.run), before_db = read_db(compared);
  for (const auto& fl : fr.flagged) {
    const std::string id = fl.check->at("check_id").get<std::string>();
    LikeGround g;
    const std::int64_t judged = whole_or_zero(member(*fl.check, "pages_judged"));
    auto pq = fr.prev_judged.find(id);
    const std::int64_t prev_judged = pq == fr.prev_judged.end() ? 0 : pq->second;
    auto pu = fr.prev_urls.find(id);
    const std::int64_t prev_urls = pu == fr.prev_urls.end() ? 0 : pu->second;
    auto off = prev_off.find(id);
    g.urls = fl.urls - size_of(fr.unread_before, id);
    g.judged = judged - judged_not_read(reads.now, reads.before, id, judged, now_db);
    g.prev_urls = prev_urls - (off == prev_off.end() ? 0 : off->second);
    g.prev_judged =
        prev_judged - judged_not_read(reads.before, reads.now, id, prev_judged, before_db);
    g.narrowed = g.urls != fl.urls || g.judged != judged || g.prev_urls != prev_urls ||
                 g.prev_judged != prev_judged;
    fr.ground[id] = g;
  }
}

// The compared run's distinct flagged addresses and pages judged per
// check, and which shown rows it flagged too; any failure switches the
// comparison off. Only the findings' pages and the checks' counts are read
// of it, one finding at a time.
void read_compared(FlagRun& fr, const fs::path& folder, const std::optional<BothReads>& reads) {
  if (folder.empty()) return;
  const std::string name = folder.filename().string();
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
    NameMap<std::int64_t> urls, off;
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
      if (reads) {
        // It flagged the address, so its check read it; this run's check
        // read it by flagging it, or as its audit kept.
        if (auto at = fr.unread_before.find(id); at != fr.unread_before.end())
          at->second.erase(url);
        if (!reads->now.read(id, url) && !holds(fr.flagged_unanswered, id, url)) ++off[id];
      }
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
    fr.prev_urls = std::move(urls);
    fr.prev_judged = std::move(judged);
    if (reads) {
      mark_unread_before(reads->before, shown);
      measure_ground(fr, *reads, folder, off);
    }
    fr.compared_with = name;
  } catch (const std::exception&) {
    fr.prev_urls.clear();
    fr.ground.clear();
    for (auto& fl : fr.flagged) {
      for (auto& row : fl.rows) row.seen_before = false;
    }
  }
  fr.unread_before.clear();
  fr.flagged_unanswered.clear();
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

void gather(FlagRun& fr, const std::optional<BothReads>& reads) {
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
    bool fresh = false;
    if (entry) {
      fresh = !page_urls[page];
      pages_flagged += fresh ? 1 : 0;
      page_urls[page] = true;
    } else {
      fresh = other_urls.insert(url).second;
    }
    // An address the compared run's check did not read, and one no check
    // of this run read otherwise, for the coverage on like ground (a check
    // the compared run read no page of has none: its Change is not known).
    if (fresh && reads) {
      const library::Reads::Check* before = reads->before.check(id);
      if ((!before || before->every.empty()) && !reads->before.read(id, url))
        fr.unread_before[id].insert(url);
      if (reads->now.unread_by_all().count(url)) fr.flagged_unanswered[id].insert(url);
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
  const fs::path compared = compared_folder(fr);
  const std::optional<BothReads> reads = both_reads(run, compared);
  gather(fr, reads);
  read_compared(fr, compared, reads);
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
