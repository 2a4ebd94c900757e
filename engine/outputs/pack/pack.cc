// pack: one run folder read into the run pack, step by step in a fixed
// order on one read-only connection. Each step changes the one record in
// place, so the order of its top-level keys is the order of the steps:
// crawl facts and pages, Search Console page figures, the search and AI
// joins, imported-crawl facts, checks and findings, rendering, tickets,
// templates and the check-library fold, then access, stop record, AI
// review, side files and the byte forms.
#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/clock.h"
#include "core/files.h"
#include "core/heap.h"
#include "core/name_hash.h"
#include "core/page_noindex.h"
#include "core/regex.h"
#include "core/sqlite_json.h"
#include "core/text.h"
#include "crawl/access/access.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "folders/check_library/check_library.h"
#include "folders/runs/runs.h"
#include "pack.h"
#include "pack_steps.h"

namespace zelto::pack {

namespace {

namespace fs = std::filesystem;

// The selected columns of a page row, in order, as the page entry's keys.
constexpr std::string_view PAGE_KEYS[] = {"url",       "status",      "content_type", "size",
                                          "ms",        "redirect_to", "title",        "description",
                                          "canonical", "robots",      "h1",           "inlinks",
                                          "depth",     "render_need", "render_why",   "noindex"};

// The side files kept whole, in the order they join the record.
constexpr std::pair<std::string_view, std::string_view> SIDE_FILES[] = {
    {"bot_view", "bot_view.json"}, {"changes", "changes.json"}, {"logs", "logs.json"}};

// Sets a key of a page entry, growing its member list by one place rather
// than doubling it: every page of a large crawl gets the key at once.
void put(Json& page, const char* key, Json value) {
  auto& members = page.get_ref<Json::object_t&>();
  if (!page.contains(key) && members.size() == members.capacity())
    members.reserve(members.size() + 1);
  page[key] = std::move(value);
}

TextSet sitemap_urls(sql::Db& db) {
  TextSet out;
  try {
    db.each("SELECT DISTINCT url FROM sitemap_entries", {}, [&](const sql::Row& r) {
      out.add(r[0].as_text());
      return true;
    });
  } catch (const sql::DbError& e) {
    if (!operational(e)) throw;
    out = TextSet();
  }
  out.seal();
  return out;
}

// The page columns a reader that takes no page details still reads.
bool brief_page_key(std::string_view key) {
  return key == "url" || key == "status" || key == "content_type" || key == "title" ||
         key == "render_need" || key == "render_why";
}

// The query of the page columns in address order, with the page details
// or with NULL in their place.
std::string page_query(sql::Db& db, bool details) {
  auto cols = db.columns("responses");
  bool render = std::find(cols.begin(), cols.end(), "render_need") != cols.end();
  return details ? "SELECT url,status,content_type,size,ms,redirect_to,title,description,canonical,"
                   "robots,h1,(SELECT count(*) FROM links l WHERE l.dst=r.url AND l.rel=''), "
                   "(SELECT depth FROM urls u WHERE u.url=r.url), " +
                       std::string(render ? "render_need, render_why" : "NULL, NULL") + ", " +
                       noindex_sql(db, "r") + " FROM responses r ORDER BY url"
                 : "SELECT url,status,content_type,NULL,NULL,NULL,title,NULL,NULL,NULL,NULL,NULL,"
                   "NULL, " +
                       std::string(render ? "render_need, render_why" : "NULL, NULL") +
                       ", NULL FROM responses r ORDER BY url";
}

// A page entry's columns from a row of page_query, with room for `more`
// members after them: a list that doubles as keys join holds twice its
// places on every page.
Json column_entry(const sql::Row& r, bool details, std::size_t more) {
  Json p = Json::object();
  p.get_ref<Json::object_t&>().reserve((details ? std::size(PAGE_KEYS) : 6) + more);
  for (std::size_t i = 0; i < std::size(PAGE_KEYS); ++i) {
    if (details || brief_page_key(PAGE_KEYS[i])) p[std::string(PAGE_KEYS[i])] = sql::json_of(r[i]);
  }
  if (!truthy(p["render_need"])) {
    p.erase("render_need");
    p.erase("render_why");
  }
  return p;
}

// The page entries in address order; html[i] says whether page i is an
// HTML page. Without columns an entry holds its url and sitemap mark only,
// and with marks its url alone, the marks taking the sitemap mark.
Json page_rows(sql::Db& db, const TextSet& sitemap, bool details, bool columns,
               std::vector<bool>& html, PageMarks* marks = nullptr) {
  std::string sql = columns ? page_query(db, details)
                            : "SELECT url, status, content_type FROM responses ORDER BY url";
  Json pages = Json::array();
  html.clear();
  db.each(sql, {}, [&](const sql::Row& r) {
    Json p;
    if (!columns) {
      html.push_back(
          html_page(Json{{"status", sql::json_of(r[1])}, {"content_type", sql::json_of(r[2])}}));
      p = Json::object();
      p.get_ref<Json::object_t&>().reserve(sitemap.empty() || marks ? 1 : 2);
      p["url"] = sql::json_of(r[0]);
    } else {
      // Room for the sitemap mark and the page group at once.
      p = column_entry(r, details, 2);
      html.push_back(html_page(p));
    }
    if (marks) {
      marks->sitemap.push_back(sitemap.empty()                              ? 0
                               : sitemap.count(p["url"].get<std::string>()) ? 1
                                                                            : 2);
    } else if (!sitemap.empty()) {
      p["in_sitemap"] = sitemap.count(p["url"].get<std::string>()) ? "Yes" : "No";
    }
    pages.push_back(std::move(p));
    return true;
  });
  return pages;
}

std::string crawl_id_of(const fs::path& run) {
  fs::path p = run.lexically_normal();
  if (p.filename().empty()) p = p.parent_path();
  return p.filename().string();
}

void import_facts(Json& d, const Settings& s) {
  if (s.text("mode") != "import") return;
  std::string when = s.text("export_date");
  if (when.empty()) when = "not in the export";
  d["fetched_on"] = export_date_text(when).value_or(when);
  auto word = [&](std::string_view k) { return s.present(k) ? s.text(k) : std::string("None"); };
  d["source"] = word("source") + " (" + word("source_export") + ")";
  std::string grade = s.text("grade");
  try {
    d["grade"] = loads(grade.empty() ? "[]" : grade);
  } catch (const std::exception&) {
    d["grade"] = Json::array();
  }
}

void checks_and_findings(sql::Db& db, Json& d, const Members& take) {
  d["checks"] = read_checks(db);
  if (!take.findings) {
    d["findings"] = nullptr;  // read by each_finding
    return;
  }
  Json findings = Json::array();
  each_stored_finding(db, take.evidence, "", [&](library::FoldRow& f) {
    findings.push_back(Json{{"check_id", std::move(f.check_id)},
                            {"url", std::move(f.url)},
                            {"evidence", std::move(f.evidence)},
                            {"severity", std::move(f.severity)}});
  });
  d["findings"] = std::move(findings);
}

Json tickets_of(sql::Db& db, const fs::path& run) {
  NameMap<Json> lookup;
  fs::path file = run / "tickets" / "tickets.json";
  if (fs::exists(file)) {
    Json list = read_run_file(file);
    if (!list.is_array())
      throw Error("The run's file " + file.string() + " is not a list of tickets.");
    for (auto& t : list) {
      if (!t.is_object() || !t.contains("key")) {
        throw Error("The run's file " + file.string() + " holds a ticket without a key.");
      }
      std::string key = t["key"].is_string() ? t["key"].get<std::string>() : dumps(t["key"]);
      lookup[key] = std::move(t);
    }
  }
  // Each ticket's page group by the readable name the ticket build gave it
  // ("group"), as its files and the window name it.
  const auto labels = runs::template_labels(run);
  Json tickets = Json::array();
  for (const auto& r :
       db.query("SELECT key, check_id, template, severity, urls, state FROM tickets "
                "ORDER BY state, severity, urls DESC")) {
    std::string key = r[0].as_text();
    auto it = lookup.find(key);
    // Each key names one ticket: its texts are moved out of the file's entry.
    auto from_file = [&](std::string_view k) {
      return it != lookup.end() && it->second.contains(k) ? std::move(it->second[std::string(k)])
                                                          : Json(nullptr);
    };
    tickets.push_back(
        Json{{"key", sql::json_of(r[0])},
             {"check_id", sql::json_of(r[1])},
             {"template", sql::json_of(r[2])},
             {"group", r[2].is_text() ? Json(runs::template_label(labels, r[2].as_text()))
                                      : sql::json_of(r[2])},
             {"severity", sql::json_of(r[3])},
             {"urls", sql::json_of(r[4])},
             {"state", sql::json_of(r[5])},
             {"summary", from_file("summary")},
             {"description", from_file("description")}});
  }
  return tickets;
}

// The page templates, each keyed by its skeleton ("t-…") with the readable
// name the ticket builder gave it ("label", from the run's templates.json),
// so the outputs name a group as the ticket files and the window do.
Json templates_of(sql::Db& db, const fs::path& run) {
  const fs::path file = run / "tickets" / "templates.json";
  const Json named = fs::exists(file) ? read_run_file(file) : Json::object();
  Json out = Json::array();
  for (const auto& r :
       db.query("SELECT name, skeleton_hash, pages, example FROM templates ORDER BY pages DESC")) {
    out.push_back(Json{{"name", sql::json_of(r[0])},
                       {"skeleton_hash", sql::json_of(r[1])},
                       {"pages", sql::json_of(r[2])},
                       {"example", sql::json_of(r[3])}});
  }
  runs::name_templates(out, named);
  return out;
}

// The name a template's group is shown by: its readable name, else its key.
std::string group_name(const Json& t) {
  if (t.contains("label") && t["label"].is_string()) return t["label"].get<std::string>();
  return t.contains("name") && t["name"].is_string() ? t["name"].get<std::string>() : "";
}

// The place of a page in the page list (in address order), the last of
// equal addresses; -1 when no page has the address.
std::ptrdiff_t page_at(const Json& pages, const std::string& url) {
  const auto& list = pages.get_ref<const Json::array_t&>();
  auto url_of = [](const Json& p) -> const std::string& {
    return p.find("url")->get_ref<const std::string&>();
  };
  auto after = std::upper_bound(list.begin(), list.end(), url,
                                [&](const std::string& u, const Json& p) { return u < url_of(p); });
  if (after == list.begin() || url_of(*(after - 1)) != url) return -1;
  return (after - 1) - list.begin();
}

// Per template: its packed pages, how many carry a must-fix or a review
// flag (guess checks left out), and each page tagged with its template.
// Pages are named by their place in the page list, which is in address
// order.
void template_counts(sql::Db& db, Json& pages, Json& d, PageMarks* marks) {
  if (!d.contains("templates") || !d["templates"].is_array() || d["templates"].empty()) return;
  if (!d.contains("findings") || !has(db, "url_templates")) return;
  bool streamed = d["findings"].is_null();
  if (streamed && !has(db, "findings")) return;
  std::vector<std::string> names;  // template ids -> names
  NameMap<int> id_of;
  std::vector<int> template_of(pages.size(), -1);  // by page place
  std::vector<std::size_t> order;                  // page places in table order
  db.each("SELECT url, template FROM url_templates", {}, [&](const sql::Row& r) {
    std::ptrdiff_t at = page_at(pages, r[0].as_text());
    if (at < 0) return true;
    auto [it, fresh] = id_of.try_emplace(r[1].as_text(), static_cast<int>(names.size()));
    if (fresh) names.push_back(it->first);
    if (template_of[static_cast<std::size_t>(at)] < 0)
      order.push_back(static_cast<std::size_t>(at));
    template_of[static_cast<std::size_t>(at)] = it->second;
    return true;
  });
  std::set<std::string> guessed;
  for (const auto& c : d["checks"]) {
    if (truthy(c.contains("guess") ? &c["guess"] : nullptr))
      guessed.insert(c["check_id"].get<std::string>());
  }
  enum : std::uint8_t { NONE, REVIEW, FAIL };
  std::vector<std::uint8_t> worst(pages.size(), NONE);
  auto judge = [&](const Json& check_id, const Json& u, const Json& severity) {
    if (guessed.count(check_id.get<std::string>())) return;
    std::ptrdiff_t at = page_at(pages, u.get<std::string>());
    if (at < 0 || template_of[static_cast<std::size_t>(at)] < 0) return;
    std::uint8_t& w = worst[static_cast<std::size_t>(at)];
    bool fail = (severity.is_string() && severity.get<std::string>() == "fail") || w == FAIL;
    w = fail ? FAIL : REVIEW;
  };
  if (streamed) {
    each_folded(db, false, [&](library::FoldRow& f) { judge(f.check_id, f.url, f.severity); });
  } else {
    for (const auto& f : d["findings"]) judge(f["check_id"], f["url"], f["severity"]);
  }
  for (auto& t : d["templates"]) {
    std::string name = t["name"].is_string() ? t["name"].get<std::string>() : "";
    auto id = id_of.find(name);
    std::uint32_t mark = 0;  // the name's place in marks
    if (marks) {
      const std::string shown = group_name(t);
      auto known = std::find(marks->groups.begin() + 1, marks->groups.end(), shown);
      if (known == marks->groups.end()) known = marks->groups.insert(known, shown);
      mark = static_cast<std::uint32_t>(known - marks->groups.begin());
    }
    std::int64_t n = 0, fail = 0, review = 0;
    for (std::size_t at : order) {
      if (id == id_of.end() || template_of[at] != id->second) continue;
      ++n;
      if (marks) {
        marks->group[at] = mark;
      } else {
        put(pages[at], "group", group_name(t));
      }
      fail += worst[at] == FAIL ? 1 : 0;
      review += worst[at] == REVIEW ? 1 : 0;
    }
    t["pages"] = n;
    t["fail"] = fail;
    t["review"] = review;
    t["no_flag"] = n - fail - review;
  }
}

Json parsed_setting(const Settings& s, std::string_view k) {
  std::string text = s.text(k);
  if (text.empty()) return nullptr;
  try {
    return loads(text);
  } catch (const std::exception&) {
    return nullptr;
  }
}

void empty_results(Json& d) {
  d["checks"] = Json::array();
  d["findings"] = Json::array();
  d["tickets"] = Json::array();
  d["summary"] = library::summary(Json::array(), Json::array());
}

// full_pages gives the page entries with their columns, for the diagnosis
// of a crawl without HTML pages.
void access_and_stop(const Json& pages, const std::vector<bool>& is_html, Json& d,
                     const Settings& s, const std::function<const Json&()>& full_pages) {
  Json diagnosis = parsed_setting(s, "access");
  auto html = std::count(is_html.begin(), is_html.end(), true);
  if (html == 0 && !truthy(diagnosis)) diagnosis = access::from_responses(full_pages());
  bool import = s.text("mode") == "import";
  if (truthy(diagnosis) && html == 0 && !import) {
    d["blocked"] = access::describe(diagnosis, s.text("start"));
    if (d.contains("checks")) empty_results(d);
  }
  if (pages.empty() && !import && d.contains("checks")) empty_results(d);
  add_stopped(d, s);
  d["ai_review"] = parsed_setting(s, "ai_review");
}

void side_files(const fs::path& run, Json& d) {
  for (const auto& [key, name] : SIDE_FILES) {
    fs::path p = run / name;
    if (fs::exists(p)) d[std::string(key)] = read_run_file(p);
  }
  fs::path events = run / "alerts" / "events.json";
  if (!fs::exists(events)) return;
  Json list = read_run_file(events);
  if (!list.is_array())
    throw Error("The run's file " + events.string() + " is not a list of alerts.");
  Json kept = Json::array();
  for (auto& e : list) {
    if (!e.is_object())
      throw Error("The run's file " + events.string() + " holds an alert that is not a record.");
    std::string url = e.contains("url") && e["url"].is_string()  ? e["url"].get<std::string>()
                      : e.contains("url") && !e["url"].is_null() ? dumps(e["url"])
                                                                 : "";
    if (url.rfind("check:", 0) == 0) url = url.substr(6);
    if (library::shared().retired(url)) continue;
    kept.push_back(std::move(e));
  }
  d["alerts"] = std::move(kept);
}

}  // namespace

Json record_of(const fs::path& run, const Members& take, PageMarks* marks);

Json record(const fs::path& run, const Members& take) {
  return record_of(run, take, nullptr);
}

Json record(const fs::path& run, const Members& take, PageMarks& marks) {
  marks = PageMarks();
  return record_of(run, take, &marks);
}

Json record_of(const fs::path& run, const Members& take, PageMarks* marks) {
  sql::OpenOptions o;
  o.read_only = true;
  o.create = false;
  fs::path file = run / "crawl.sqlite";
  if (!fs::exists(file)) {
    throw Error("The run folder " + run.string() +
                " holds no crawl database (crawl.sqlite): choose the folder of a finished crawl.");
  }
  sql::Db db(file, o);
  library::hide_retired(db);

  Settings s = read_settings(db);
  Json ledger = read_ledger(run);
  auto sitemap = sitemap_urls(db);
  std::vector<bool> html;  // by page place
  Json pages = page_rows(db, sitemap, take.page_details, take.page_columns, html, marks);
  if (marks) marks->group.assign(pages.size(), 0);
  // The share of the sitemaps' URLs fetched, as the Overview reads it.
  if (Json cover = runs::sitemap_cover(db, ledger); !cover.is_null())
    ledger["sitemap_cover"] = std::move(cover);

  // The page list lives apart while the steps change it (it joins the record
  // at its own place when the record is complete).
  Json d = Json::object();
  d["format"] = FORMAT;
  d["crawl_id"] = crawl_id_of(run);
  d["site"] = s.present("start") ? Json(s.text("start")) : Json(nullptr);
  d["mode"] = s.text("mode", "full");
  d["fetched_on"] = date_text(stored_number(s.text("started_at"), "start time"));
  d["packed_on"] = date_text(now());
  d["ledger"] = std::move(ledger);
  d["pages"] = nullptr;

  join_search(db, pages, d);
  join_ai(db, pages, d, html);
  import_facts(d, s);
  std::int64_t rendered = rendered_count(db);
  if (has(db, "findings")) {
    checks_and_findings(db, d, take);
    d["blocked_by_rendering"] = mark_render_blocked(d["checks"], rendered);
  }
  d["rendering"] = rendering_state(db, s, rendered);
  d["counts"] = library::crawl_counts(db);
  if (has(db, "checks_run")) d["counted"] = library::counted_checks(db);
  if (has(db, "tickets")) d["tickets"] = tickets_of(db, run);
  if (has(db, "templates")) d["templates"] = templates_of(db, run);
  if (d.contains("findings") && d["findings"].is_null()) {
    library::fold_pack_apart(
        d, [&](const library::FoldVisitor& visit) { each_folded(db, false, visit); });
  } else {
    library::fold_pack(d);
  }
  template_counts(db, pages, d, marks);
  Json full;  // read only for a crawl without HTML pages
  access_and_stop(pages, html, d, s, [&]() -> const Json& {
    if (take.page_columns) return pages;
    std::vector<bool> again;
    full = page_rows(db, sitemap, take.page_details, true, again);
    return full;
  });
  full = nullptr;
  side_files(run, d);
  db.close();
  add_partial(d, run);

  d["pages"] = std::move(pages);
  // What the steps held while they read (lookups by address, the folded
  // findings' tallies) lies freed among the pages: give it back.
  give_back_memory();
  return d;
}

void each_finding(const Json& d, const fs::path& run, bool evidence, const FindingVisitor& fn) {
  auto list = d.find("findings");
  if (list == d.end()) return;
  if (list->is_array()) {
    for (const auto& f : *list) {
      static const Json none;
      auto at = [&](const char* k) -> const Json& {
        auto it = f.find(k);
        return it == f.end() ? none : *it;
      };
      fn(FindingRow{at("check_id"), at("url"), at("evidence"), at("severity")});
    }
    return;
  }
  if (!list->is_null()) return;
  sql::OpenOptions o;
  o.read_only = true;
  o.create = false;
  sql::Db db(run / "crawl.sqlite", o);
  library::hide_retired(db);
  if (!has(db, "findings")) return;
  each_folded(db, evidence, [&](library::FoldRow& f) {
    fn(FindingRow{f.check_id, f.url, f.evidence, f.severity});
  });
}

void each_page(const Json& d, const fs::path& run, bool details, const PageVisitor& fn) {
  auto list = d.find("pages");
  if (list == d.end() || !list->is_array() || list->empty()) return;
  const auto& entries = list->get_ref<const Json::array_t&>();
  auto url_of = [](const Json& e) -> std::string_view {
    auto u = e.find("url");
    return u != e.end() && u->is_string() ? std::string_view(u->get_ref<const std::string&>())
                                          : std::string_view();
  };
  sql::OpenOptions o;
  o.read_only = true;
  o.create = false;
  sql::Db db(run / "crawl.sqlite", o);
  std::size_t at = 0;
  db.each(page_query(db, details), {}, [&](const sql::Row& r) {
    if (!r[0].is_text()) return true;
    std::string_view url = std::get<std::string>(r[0].raw());
    // Both lists are in address order: an entry whose page left the store
    // goes out as it is; a page stored after the record was read is not
    // the record's.
    while (at < entries.size() && url_of(entries[at]) < url) fn(entries[at++]);
    if (at == entries.size() || url_of(entries[at]) != url) return true;
    const Json& entry = entries[at++];
    Json page = column_entry(r, details, entry.size());
    for (const auto& [key, value] : entry.items()) {
      if (key != "url") page[key] = value;
    }
    fn(page);
    return true;
  });
  while (at < entries.size()) fn(entries[at++]);
}

Packed pack(const fs::path& run) {
  Packed out;
  out.record = record(run);
  out.json = serialise(out.record);
  out.gz = gzip9(out.json);
  return out;
}

}  // namespace zelto::pack
