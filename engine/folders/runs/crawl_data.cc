// One crawl's data for the window: its entry, page rows with their link
// counts and page groups, findings, the checks that ran (with the library's meaning and fix), the
// tickets (with the summaries and descriptions of the run's tickets.json), the page templates and
// alert events, changes, the counts (crawl_counts) with the count each check falls under
// (counted_checks) and the checks whose flags are guesses, the ledger and what was rendered in
// Chrome.
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "connected.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/name_hash.h"
#include "core/page_noindex.h"
#include "core/sqlite_json.h"
#include "crawl_parts.h"
#include "folders/check_library/check_library.h"
#include "link_counts.h"
#include "row_json.h"
#include "run_files.h"
#include "runs.h"

namespace zelto::runs {

const std::vector<std::string_view> FINDING_KEYS = {"check_id", "url", "evidence", "severity"};
const std::vector<std::string_view> CHECK_KEYS = {
    "check_id", "title", "acceptance", "source", "pages_judged", "not_checkable",
    "findings", "needs", "state",      "group",  "ran_at"};

namespace {

// The page rows in SQL alone: what crawl_data writes, computed the slow
// way (the link counts come from LinkCounts instead). Kept for measuring
// and for checking that both give the same rows.
constexpr const char* PAGE_ROWS = R"sql(
WITH inl AS (
  SELECT dst, count(*) AS n, count(DISTINCT src) AS u,
         sum(pos = 'body') AS body, sum(pos IN ('menu', 'footer', 'header', 'nav', 'aside')) AS nav
  FROM links GROUP BY dst),
outl AS (
  SELECT l.src, count(DISTINCT l.dst) FILTER (WHERE k.url IS NOT NULL) AS n,
         count(DISTINCT l.dst) FILTER (WHERE k.url IS NULL) AS x
  FROM links l LEFT JOIN urls k ON k.url = l.dst GROUP BY l.src)
SELECT r.url, r.status, r.content_type, r.size, r.ms, u.depth, u.kind,
       coalesce(inl.n, 0), coalesce(inl.u, 0), coalesce(inl.body, 0), coalesce(inl.nav, 0),
       coalesce(outl.n, 0), coalesce(outl.x, 0),
       r.title, r.description, r.h1, r.canonical, r.robots, r.redirect_to, r.render_need
FROM responses r
LEFT JOIN urls u ON u.url = r.url
LEFT JOIN inl ON inl.dst = r.url
LEFT JOIN outl ON outl.src = r.url
ORDER BY r.fetched_at, r.url
)sql";

const std::vector<std::string_view> PAGE_KEYS = {"url",
                                                 "status",
                                                 "content_type",
                                                 "size",
                                                 "ms",
                                                 "depth",
                                                 "kind",
                                                 "inlinks",
                                                 "unique_inlinks",
                                                 "inlinks_body",
                                                 "inlinks_nav",
                                                 "outlinks",
                                                 "external_outlinks",
                                                 "title",
                                                 "description",
                                                 "h1",
                                                 "canonical",
                                                 "robots",
                                                 "redirect_to",
                                                 "render_need",
                                                 "noindex",
                                                 "nofollow"};

// The response columns of a page row, in the order of PAGE_KEYS around the
// link counts (which come between kind and title), then the page's noindex
// and nofollow reasons, the tables they come from and their order.
constexpr const char* RESPONSE_COLUMNS =
    "SELECT r.url, r.status, r.content_type, r.size, r.ms, u.depth, u.kind, r.title, "
    "r.description, r.h1, r.canonical, r.robots, r.redirect_to, r.render_need";
constexpr std::size_t RESPONSE_COUNT = 16;
constexpr const char* RESPONSE_FROM = " FROM responses r LEFT JOIN urls u ON u.url = r.url";
constexpr const char* RESPONSE_ORDER = " ORDER BY r.fetched_at, r.url";

// The backlink values of the pages the backlinks job stored a row for, as
// the members they add to a page row: `, "bl_rating": …` and the others.
std::map<std::string, std::string> backlink_members(sql::Db& db) {
  std::map<std::string, std::string> out;
  if (!db.has_table("source_rows")) return out;
  const std::pair<const char*, const char*> fields[] = {
      {"rating", "bl_rating"}, {"refdomains", "bl_refdomains"}, {"backlinks", "bl_backlinks"}};
  db.each("SELECT key, data FROM source_rows WHERE source='backlinks'", {}, [&](const sql::Row& r) {
    Json data = try_parse_json(r[1].as_text());
    if (!data.is_object()) return true;
    std::string members;
    for (const auto& [from, to] : fields) {
      members += ", ";
      append_string(members, to);
      members += ": " + dumps(data.value(from, Json(nullptr)));
    }
    out[r[0].as_text()] = members;
    return true;
  });
  return out;
}

// How many of the crawl's pages load each file as an image, stylesheet,
// script or other resource (the pages a broken file's flag names), as the
// `loaded_by` member of the file's row: a resource's links are rarely
// `<a href>`, so its inlinks alone would say no page uses it. Read in one
// pass, each (file, page) pair held as the file's number and the page's
// keyed hash, sorted and counted once each: SQL's count(DISTINCT page)
// grouped by file sorted every row and kept each file's pages apart, 6 s
// before a million-page crawl's first row was written.
NameMap<std::int64_t> resource_users(sql::Db& db) {
  NameMap<std::int64_t> out;
  if (!db.has_table("resources")) return out;
  NameMap<std::uint32_t> files;
  std::vector<std::string_view> names;
  std::vector<std::pair<std::uint32_t, std::size_t>> pairs;
  const NameHash hash;
  db.each("SELECT url, page FROM resources", {}, [&](const sql::Row& r) {
    auto [file, added] = files.try_emplace(r[0].as_text(), files.size());
    if (added) names.push_back(file->first);
    const std::pair<std::uint32_t, std::size_t> pair{file->second, hash(r[1].as_text())};
    if (pairs.empty() || pairs.back() != pair) pairs.push_back(pair);
    return true;
  });
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  std::vector<std::int64_t> users(names.size(), 0);
  for (const auto& [file, page] : pairs) ++users[file];
  for (std::size_t i = 0; i < names.size(); ++i) out.emplace(names[i], users[i]);
  return out;
}

// What the rendering step made of each page it opened, as the `render_state`
// member of the page's row: "rendered" for a page Chrome rendered, else how
// it gave up ("render_timeout", "render_error"). A page the step never
// opened (a crawl without rendering, a rendering skipped or ended before
// it) has no member: its checks read its raw HTML. Compare Crawls sets
// apart the flags of a check that reads the rendered page where one crawl
// rendered the page and the other did not.
NameMap<std::string> render_states(sql::Db& db) {
  NameMap<std::string> out;
  if (!db.has_table("rendered")) return out;
  db.each("SELECT url, state FROM rendered", {}, [&](const sql::Row& r) {
    if (r[1].is_null()) return true;
    std::string member = ", \"render_state\": ";
    append_string(member, r[1].as_text());
    out[r[0].as_text()] = std::move(member);
    return true;
  });
  return out;
}

// The page group of each page the ticket builder read a template from, as
// the JSON text of its name.
NameMap<std::string> page_groups(sql::Db& db) {
  NameMap<std::string> out;
  if (!db.has_table("url_templates")) return out;
  db.each("SELECT url, template FROM url_templates", {}, [&](const sql::Row& r) {
    if (r[1].is_null()) return true;
    std::string name;
    append_string(name, r[1].as_text());
    out[r[0].as_text()] = std::move(name);
    return true;
  });
  return out;
}

constexpr const char* FINDING_ROWS =
    "SELECT check_id, url, evidence, severity FROM findings ORDER BY check_id, url";

constexpr const char* CHECK_ROWS =
    "SELECT check_id, title, acceptance, source, pages_judged, pages_not_checkable, findings, "
    "needs, state, grp, ran_at FROM checks_run ORDER BY check_id";

// The ticket builder's order: the most URLs first.
constexpr const char* TICKET_COLUMNS =
    "SELECT key, check_id, template, severity, urls, state, first_seen, last_seen";
constexpr const char* TICKET_FROM = " FROM tickets";
constexpr const char* TICKET_ORDER = " ORDER BY urls DESC, key";
const std::vector<std::string_view> TICKET_KEYS = {"key",  "check_id", "template",   "severity",
                                                   "urls", "state",    "first_seen", "last_seen"};

// The page templates the ticket builder found, the most pages first.
constexpr const char* TEMPLATE_ROWS =
    "SELECT name, skeleton_hash, pages, example FROM templates ORDER BY pages DESC, name";
const std::vector<std::string_view> TEMPLATE_KEYS = {"name", "skeleton_hash", "pages", "example"};

constexpr const char* ALERT_COLUMNS =
    "SELECT crawl_id, rule, url, before, after, evidence, severity, ts";
constexpr const char* ALERT_FROM = " FROM alerts";
constexpr const char* ALERT_ORDER = " ORDER BY ts, rowid";
const std::vector<std::string_view> ALERT_KEYS = {"crawl_id", "rule",     "url",      "before",
                                                  "after",    "evidence", "severity", "ts"};

// The rows of a table the crawl may not have yet ("[]" then).
std::string rows_or_none(sql::Db& db, std::string_view table, std::string_view query,
                         const std::vector<std::string_view>& keys) {
  if (!db.has_table(std::string(table))) return "[]";
  std::string rows;
  append_rows(rows, db, query, keys);
  return rows;
}

// The checks that ran, each with what its flag usually means and what could
// be done about it, as the check library words them (empty texts for a check
// the library does not know), so a check's page can say both, and whether it
// judges a page by the other pages (a comparison with a crawl of part of the
// site says nothing of its flags).
std::string check_rows(sql::Db& db) {
  Json checks = loads(rows_or_none(db, "checks_run", CHECK_ROWS, CHECK_KEYS));
  const library::Library& lib = library::shared();
  for (Json& c : checks) {
    const std::string id = c["check_id"].is_string() ? c["check_id"].get<std::string>() : "";
    const Json& entry = lib.entry(id);
    c["means"] = library::text_of(entry, "means");
    c["fix"] = library::text_of(entry, "fix");
    c["across_pages"] = lib.across_pages(id);
  }
  return dumps(checks);
}

// The answer's text as it is written: with a sink, handed on a piece at a
// time between rows (a crawl of 300,000 pages answers 700 MB, which is then
// never held whole); without one, kept whole.
class AnswerText {
 public:
  static constexpr std::size_t kPiece = 1 << 20;

  explicit AnswerText(const TextSink* sink = nullptr) : sink_(sink) {}
  std::string text = "{";

  // Opens member key of the answer, for its value to be appended.
  void open_member(std::string_view key) {
    text += first_ ? "" : ", ";
    first_ = false;
    append_string(text, key);
    text += ": ";
  }
  void member(std::string_view key, const std::string& json_text) {
    open_member(key);
    text += json_text;
  }
  // Hands the text on once it has passed a piece.
  void spill() {
    if (sink_ && text.size() >= kPiece) hand_on();
  }
  AfterRow after_row() {
    return [this](std::string&) { spill(); };
  }
  void finish() {
    text += '}';
    if (sink_) hand_on();
  }

 private:
  void hand_on() {
    (*sink_)(text);
    text.clear();
  }
  const TextSink* sink_;
  bool first_ = true;
};

// Writes the page rows: the JSON array of each_page_row's rows, each with
// what the connected sources hold for it.
void append_pages(AnswerText& out, sql::Db& db, const fs::path& dir, const fs::path& cache,
                  Connected& connected) {
  out.text += '[';
  bool first = true;
  write_page_rows(db, dir, cache, RowSelect{}, connected, RowForm::object,
                  [&](std::string_view, std::string_view row) {
                    out.text += first ? "" : ", ";
                    first = false;
                    out.text += row;
                    out.spill();
                  });
  out.text += ']';
}

// Whether the crawl rendered in Chrome and how many pages it rendered: the
// render step writes one row of `rendered` for each page it opened.
// The pages it gave up on ("render_timeout", "render_error") are counted
// with the reason most of them share, so the window says why.
// A crawl asked to render whose step opened no page (a skip, a stop or a
// step ended as stuck before the first page) rendered in Chrome all the
// same: its render setting names what the step chose or how it ended, and
// only a step that did not run ("skipped: " and why) leaves rendering off.
bool render_asked(sql::Db& db) {
  if (!db.has_table("settings")) return false;
  auto row = db.query_one("SELECT value FROM settings WHERE key='render'");
  const std::string said = row && !(*row)[0].is_null() ? (*row)[0].as_text() : "";
  return !said.empty() && !said.starts_with("skipped: ");
}

// Whether the crawl is another crawler's export imported: whether it
// rendered its pages is not in the file, so it is not known.
bool imported(sql::Db& db) {
  if (!db.has_table("settings")) return false;
  auto row = db.query_one("SELECT value FROM settings WHERE key='mode'");
  return row && !(*row)[0].is_null() && (*row)[0].as_text() == "import";
}

Json rendering(sql::Db& db) {
  if (imported(db)) return Json{{"on", false}, {"known", false}, {"pages", 0}, {"tried", 0}};
  if (!db.has_table("rendered")) return Json{{"on", false}, {"pages", 0}, {"tried", 0}};
  auto row = db.query_one(
      "SELECT count(*), coalesce(sum(state = 'rendered'), 0), coalesce(sum(state IN "
      "('render_timeout', 'render_error')), 0) FROM rendered");
  long long tried = (*row)[0].as_int();
  Json out = {
      {"on", tried > 0 || render_asked(db)}, {"pages", (*row)[1].as_int()}, {"tried", tried}};
  if (const long long gave_up = (*row)[2].as_int(); gave_up > 0) {
    out["gave_up"] = gave_up;
    auto why = db.query_one(
        "SELECT coalesce(wait_mode, '') FROM rendered WHERE state IN ('render_timeout', "
        "'render_error') GROUP BY 1 ORDER BY count(*) DESC LIMIT 1");
    std::string said = why ? (*why)[0].as_text() : "";
    // "load: TimeoutError: no response …": the reason after the mode and kind.
    if (auto at = said.rfind(": "); at != std::string::npos) said = said.substr(at + 2);
    if (!said.empty()) out["why"] = said;
  }
  return out;
}

// The checks of the crawl whose flags are the AI reader's guesses, which the
// counts leave out and the window shows apart.
Json guess_checks(sql::Db& db) {
  Json out = Json::array();
  if (!db.has_table("checks_run")) return out;
  const library::Library& lib = library::shared();
  for (const sql::Row& row : db.query("SELECT DISTINCT check_id FROM checks_run ORDER BY 1")) {
    const std::string id = row[0].as_text();
    if (lib.is_guess(lib.primary(id))) out.push_back(id);
  }
  return out;
}

// The query of `columns` from `from` with the join and condition of
// `select`, in `order`, at most select.limit rows; `params` are the values
// its ?s take.
std::string selected(std::string query, std::string_view from, const RowSelect& select,
                     std::string_view order, sql::Params& params) {
  query += from;
  if (!select.join.empty()) query += " " + select.join;
  if (!select.where.empty()) query += " WHERE " + select.where;
  query += order;
  params = select.params;
  if (select.limit > 0) {
    query += " LIMIT ?";
    params.emplace_back(static_cast<std::int64_t>(select.limit));
  }
  return query;
}

// The rows of `from` that `select` keeps, whatever its limit.
long long counted_rows(sql::Db& db, std::string_view from, const RowSelect& select) {
  RowSelect all = select;
  all.limit = 0;
  sql::Params params;
  return db.scalar(selected("SELECT count(*)", from, all, "", params), params).as_int();
}

// The texts of a ticket a row carries from the run's tickets.json.
using TicketTexts = std::vector<std::string_view>;
const TicketTexts ROW_TEXTS = {"summary"};
const TicketTexts WINDOW_TEXTS = {"summary", "description"};

// The texts of the run's tickets.json by ticket key, read from the file as
// it is parsed: the other members of each ticket are let go of at once.
std::map<std::string, Json> ticket_texts(const fs::path& dir, const TicketTexts& texts) {
  std::map<std::string, Json> out;
  std::ifstream in(dir / "tickets" / "tickets.json", std::ios::binary);
  if (!in) return out;
  Json files = Json::parse(
      in,
      [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth > kJsonMaxDepth) return false;  // nothing past the bound is kept
        if (depth == 2 && event == Json::parse_event_t::key) {
          const auto& key = parsed.get_ref<const std::string&>();
          return key == "key" || std::find(texts.begin(), texts.end(), key) != texts.end();
        }
        return true;
      },
      false);
  for (const Json& t : files.is_array() ? files : Json::array()) {
    if (t.is_object() && t.contains("key") && t["key"].is_string()) {
      out[t["key"].get<std::string>()] = t;
    }
  }
  return out;
}

// Each ticket row with the texts its tickets.json entry holds (null when
// the file or the entry is missing).
void each_ticket_text_row(sql::Db& db, const fs::path& dir, const RowSelect& select,
                          const TicketTexts& texts, const std::function<void(Json&&)>& fn) {
  if (!db.has_table("tickets")) return;
  const auto stored = ticket_texts(dir, texts);
  sql::Params params;
  const std::string query = selected(TICKET_COLUMNS, TICKET_FROM, select, TICKET_ORDER, params);
  db.each(query, params, [&](const sql::Row& row) {
    Json t = sql::object_of(row, TICKET_KEYS);
    auto it = stored.find(t["key"].get<std::string>());
    for (std::string_view name : texts) {
      const std::string member(name);
      t[member] = it == stored.end() ? Json(nullptr) : it->second.value(member, Json(nullptr));
    }
    fn(std::move(t));
    return true;
  });
}

// The groups of `named` (the run's templates.json) no page has, only URLs
// that are no pages (a site's "not found" pages), after the page templates
// with 0 pages, so the window names a ticket of such a group as its files
// do.
void add_outside_groups(Json& rows, const Json& named) {
  std::set<std::string> listed;
  for (const Json& t : rows)
    if (t.is_object() && t.contains("name") && t["name"].is_string())
      listed.insert(t["name"].get<std::string>());
  for (const auto& [key, t] : named.items()) {
    if (listed.count(key) || !t.is_object() || !t.contains("label") || !t["label"].is_string())
      continue;
    const Json pages = t.value("pages", Json(nullptr));
    if (!pages.is_number_integer() || pages.get<std::int64_t>() != 0) continue;
    rows.push_back(Json{{"name", key},
                        {"skeleton_hash", nullptr},
                        {"pages", 0},
                        {"example", t.value("example", Json(nullptr))},
                        {"label", t["label"]}});
  }
}

// The page templates with the readable name the ticket builder gave each
// template keyed by its skeleton ("label", from the run's templates.json),
// so the window names a group as the ticket files do.
std::string template_rows(sql::Db& db, const fs::path& dir) {
  const std::string rows = rows_or_none(db, "templates", TEMPLATE_ROWS, TEMPLATE_KEYS);
  const fs::path file = dir / "tickets" / "templates.json";
  if (!fs::exists(file)) return rows;
  const Json named = read_json_file(file);
  Json out = loads(rows);
  if (!out.is_array() || !named.is_object()) return rows;
  name_templates(out, named);
  add_outside_groups(out, named);
  return dumps(out);
}

}  // namespace

void name_templates(Json& rows, const Json& named) {
  if (!rows.is_array() || !named.is_object()) return;
  for (Json& t : rows) {
    const Json* key = t.is_object() && t.contains("name") ? &t["name"] : nullptr;
    auto it = key && key->is_string() ? named.find(key->get<std::string>()) : named.end();
    if (it != named.end() && it->is_object() && it->contains("label") && (*it)["label"].is_string())
      t["label"] = (*it)["label"];
  }
}

std::map<std::string, std::string> template_labels(const fs::path& run_dir) {
  std::map<std::string, std::string> out;
  const fs::path file = run_dir / "tickets" / "templates.json";
  if (!fs::exists(file)) return out;
  Json rows = Json::array();
  const Json named = read_json_file(file);
  if (!named.is_object()) return out;
  for (const auto& [key, t] : named.items()) rows.push_back(Json{{"name", key}});
  name_templates(rows, named);
  for (const Json& t : rows)
    if (t.contains("label")) out[t["name"].get<std::string>()] = t["label"].get<std::string>();
  return out;
}

std::string template_label(const std::map<std::string, std::string>& labels,
                           const std::string& key) {
  auto it = labels.find(key);
  return it == labels.end() ? key : it->second;
}

namespace {

// The window's rows carry each ticket's description as well, so its
// inspector shows the rule, the evidence and how to check.
std::string ticket_rows(sql::Db& db, const fs::path& dir) {
  Json tickets = Json::array();
  each_ticket_text_row(db, dir, RowSelect{}, WINDOW_TEXTS,
                       [&](Json&& t) { tickets.push_back(std::move(t)); });
  return dumps(tickets);
}

// What an import's export does not give, which its page rows leave empty
// (null) rather than show as 0: the response time, a size the export did
// not state, and, without an export of links, the link counts besides the
// inlinks the export counted for each page.
struct ImportGaps {
  explicit ImportGaps(sql::Db& db) {
    if (!db.has_table("settings")) return;
    auto mode = db.query_one("SELECT value FROM settings WHERE key = 'mode'");
    on = mode && !(*mode)[0].is_null() && (*mode)[0].as_text() == "import";
    if (!on) return;
    links = db.has_table("links") && db.query_one("SELECT 1 FROM links LIMIT 1").has_value();
    if (links || !db.has_table("import_inlinks")) return;
    db.each("SELECT url, inlinks FROM import_inlinks", {}, [&](const sql::Row& r) {
      counted[r[0].as_text()] = r[1].as_int();
      return true;
    });
  }
  // Whether page row member `key` (of PAGE_KEYS) is a gap for this value.
  bool gap(std::size_t key, const sql::Value& v) const {
    if (!on) return false;
    if (key == kMs) return true;
    return key == kSize && v.is_int() && v.as_int() == 0;
  }
  // The link count of member `key` when the import holds no links: the
  // export's inlinks of url, else none.
  std::optional<std::int64_t> link_count(std::size_t key, const std::string& url,
                                         std::int64_t counted_links) const {
    if (!on || links) return counted_links;
    if (key != kInlinks) return std::nullopt;
    auto it = counted.find(url);
    return it == counted.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
  }
  static constexpr std::size_t kSize = 3, kMs = 4, kInlinks = 7;
  bool on = false, links = false;
  NameMap<std::int64_t> counted;
};

// The members the connected sources add to the page row of url.
void append_connected(std::string& out, Connected& connected, const std::string& url) {
  if (!connected.holds_rows()) return;
  Json figures = {{"url", url}};
  connected.add_to(figures);
  for (const auto& [key, value] : figures.items()) {
    if (key == "url") continue;
    out += ", ";
    append_string(out, key);
    out += ": " + dumps(value);
  }
}

}  // namespace

void write_page_rows(sql::Db& db, const fs::path& dir, const fs::path& cache,
                     const RowSelect& select, Connected& connected, RowForm form,
                     const PageRowFn& fn) {
  std::string columns =
      std::string(RESPONSE_COLUMNS) + ", " + noindex_sql(db, "r") + ", " + nofollow_sql(db, "r");
  for (const auto& [name, expression] : select.more) columns += ", " + expression;
  sql::Params params;
  const std::string query = selected(columns, RESPONSE_FROM, select, RESPONSE_ORDER, params);
  std::vector<std::string_view> names;
  for (const auto& [name, expression] : select.more) names.push_back(name);
  const std::vector<std::string> more = member_heads(names);
  LinkCounts links(db, dir, cache);
  const auto backlinks = backlink_members(db);
  const auto groups = page_groups(db);
  const auto users = resource_users(db);
  const auto render = render_states(db);
  const bool objects = form == RowForm::object;
  // An array row holds the values alone, in the order of page_row_keys().
  const std::vector<std::string> heads =
      objects ? member_heads(PAGE_KEYS) : std::vector<std::string>(PAGE_KEYS.size());
  const std::string group_head = objects ? ", \"group\": " : ", ";
  const ImportGaps gaps(db);
  std::string out, extra;
  db.each(query, params, [&](const sql::Row& row) {
    out = objects ? "{" : "[";
    const std::string url = row[0].as_text();
    const LinkCount& c = links.of(url);
    const std::int64_t counts[] = {c.in, c.unique_in, c.in_body, c.in_nav, c.out, c.out_external};
    std::size_t column = 0;
    for (std::size_t key = 0; key < heads.size(); ++key) {
      if (key) out += ", ";
      out += heads[key];
      if (key >= 7 && key < 13) {
        auto n = gaps.link_count(key, url, counts[key - 7]);
        out += n ? std::to_string(*n) : "null";
      } else if (gaps.gap(key, row[column])) {
        out += "null";
        ++column;
      } else {
        append_value(out, row[column++]);
      }
    }
    auto g = groups.find(url);
    if (g != groups.end()) {
      out += group_head + g->second;
    } else if (!objects) {
      out += ", null";
    }
    // The members only some rows have: an object of their own in an array row.
    extra.clear();
    if (auto b = backlinks.find(url); b != backlinks.end()) extra += b->second;
    if (auto u = users.find(url); u != users.end())
      extra += ", \"loaded_by\": " + std::to_string(u->second);
    if (auto r = render.find(url); r != render.end()) extra += r->second;
    append_connected(extra, connected, url);
    for (std::size_t i = 0; i < more.size(); ++i) {
      extra += ", ";
      extra += more[i];
      append_value(extra, row[RESPONSE_COUNT + i]);
    }
    if (objects) {
      out += extra;
    } else if (!extra.empty()) {
      out += ", {";
      out.append(extra, 2);
      out += '}';
    }
    out += objects ? '}' : ']';
    fn(url, out);
    return true;
  });
}

std::vector<std::string_view> page_row_keys() {
  std::vector<std::string_view> keys = PAGE_KEYS;
  keys.push_back("group");
  return keys;
}

void each_page_row(sql::Db& db, const fs::path& dir, const fs::path& cache,
                   const std::function<void(std::string_view)>& fn) {
  each_page_row(db, dir, cache, RowSelect{}, fn);
}

void each_page_row(sql::Db& db, const fs::path& dir, const fs::path& cache, const RowSelect& select,
                   const std::function<void(std::string_view)>& fn) {
  Connected connected(db);
  write_page_rows(db, dir, cache, select, connected, RowForm::object,
                  [&](std::string_view, std::string_view row) { fn(row); });
}

long long count_page_rows(sql::Db& db, const RowSelect& select) {
  return counted_rows(db, RESPONSE_FROM, select);
}

void each_ticket_row(sql::Db& db, const fs::path& dir, const std::function<void(Json&&)>& fn) {
  each_ticket_row(db, dir, RowSelect{}, fn);
}

void each_ticket_row(sql::Db& db, const fs::path& dir, const RowSelect& select,
                     const std::function<void(Json&&)>& fn) {
  each_ticket_text_row(db, dir, select, ROW_TEXTS, fn);
}

long long count_ticket_rows(sql::Db& db, const RowSelect& select) {
  return db.has_table("tickets") ? counted_rows(db, TICKET_FROM, select) : 0;
}

void each_alert_row(sql::Db& db, const RowSelect& select,
                    const std::function<void(std::string_view)>& fn) {
  if (!db.has_table("alerts")) return;
  sql::Params params;
  const std::string query = selected(ALERT_COLUMNS, ALERT_FROM, select, ALERT_ORDER, params);
  const std::vector<std::string> heads = member_heads(ALERT_KEYS);
  std::string out;
  db.each(query, params, [&](const sql::Row& row) {
    out.clear();
    append_object(out, heads, row);
    fn(out);
    return true;
  });
}

long long count_alert_rows(sql::Db& db, const RowSelect& select) {
  return db.has_table("alerts") ? counted_rows(db, ALERT_FROM, select) : 0;
}

std::vector<std::string> crawl_data_queries() {
  return {PAGE_ROWS, FINDING_ROWS, CHECK_ROWS};
}

namespace {

// What the crawl found changed against the crawl it was compared with, as
// it stored them (changes.json): that crawl's run folder name, the URLs new
// since and the changes of each URL; the same members, empty, for a crawl
// compared with none.
Json stored_changes(const fs::path& dir) {
  Json out = {{"compared_with", nullptr}, {"new", Json::array()}, {"changed", Json::object()}};
  const Json stored = read_json_file(dir / "changes.json");
  if (!stored.is_object()) return out;
  auto base = stored.find("compared_with");
  if (base == stored.end() || !base->is_string() || base->get<std::string>().empty()) return out;
  out["compared_with"] = *base;
  if (auto added = stored.find("new"); added != stored.end() && added->is_array())
    out["new"] = *added;
  if (auto changed = stored.find("changed"); changed != stored.end() && changed->is_object())
    out["changed"] = *changed;
  return out;
}

}  // namespace

namespace {

// What each check of the audit could not read (check_library reads.h), for
// Compare Crawls: {"kept": true, "rows": [[check id, url, reason], ...],
// "basis": {check id: [[url, ...], ...]}}, a source's failure given as its
// part and the pages a check's findings stand on as its groups; for a
// crawl audited before it was kept, {"kept": false, "rows"} with a row of
// check "*" for each page whose fetch failed or that answered an error.
Json unread_pages(sql::Db& db) {
  Json rows = Json::array();
  if (!db.has_table(library::UNREAD_TABLE)) {
    for (const std::string& url : library::pages_unanswered(db))
      rows.push_back(Json::array(
          {std::string(library::EVERY_CHECK), url, std::string(library::unread::FETCH)}));
    return Json{{"kept", false}, {"rows", rows}};
  }
  db.each("SELECT check_id, url, coalesce(part, reason) FROM checks_unread", {},
          [&](const sql::Row& row) {
            rows.push_back(Json::array({row[0].as_text(), row[1].as_text(), row[2].as_text()}));
            return true;
          });
  Json basis = Json::object();
  library::each_basis_group(
      db, [&](const std::string& id, std::int64_t, std::vector<std::string>& pages) {
        Json& list = basis[id];
        if (list.is_null()) list = Json::array();
        Json& group = list.emplace_back(Json::array());
        for (std::string& url : pages) group.push_back(std::move(url));
      });
  return Json{{"kept", true}, {"rows", rows}, {"basis", basis}};
}

}  // namespace

void write_head_members(const fs::path& dir, const std::string& run, const MemberFn& member) {
  CrawlFacts facts = read_facts(dir);
  member("run", dumps(Json(run)));
  member("site", dumps(Json(facts.host)));
  Json entry = entry_of(facts);
  member("crawl", dumps(entry));
  member("fetched_on", dumps(entry["fetched_on"]));
}

void write_other_members(sql::Db& db, const fs::path& dir, Connected& connected,
                         const MemberFn& member) {
  member("checks", check_rows(db));
  member("tickets", ticket_rows(db, dir));
  member("templates", template_rows(db, dir));
  member("alerts", rows_or_none(db, "alerts", std::string(ALERT_COLUMNS) + ALERT_FROM + ALERT_ORDER,
                                ALERT_KEYS));
  member("changes", dumps(stored_changes(dir)));
  member("summary", dumps(library::crawl_counts(db)));
  member("counted", dumps(library::counted_checks(db)));
  member("guesses", dumps(guess_checks(db)));
  Json ledger = read_json_file(dir / "ledger.json");
  if (!ledger.is_object()) ledger = Json::object();
  // The share of the sitemaps' URLs fetched, as the run pack holds it.
  if (Json cover = sitemap_cover(db, ledger); !cover.is_null())
    ledger["sitemap_cover"] = std::move(cover);
  member("ledger", dumps(ledger));
  member("rendering", dumps(rendering(db)));
  member("unread", dumps(unread_pages(db)));
  // The backlinks job's run record, for crawls that have one.
  if (db.has_table("settings")) {
    auto record = db.query_one("SELECT value FROM settings WHERE key='backlinks'");
    if (record) {
      Json r = try_parse_json((*record)[0].as_text());
      if (r.is_object()) member("backlinks", dumps(r));
    }
  }
  // The AI bot view's document and the saved prompts' answers, when the
  // run has them (the window's AI bots tab and prompt columns).
  member("bot_view",
         fs::exists(dir / "bot_view.json") ? dumps(read_json_file(dir / "bot_view.json")) : "null");
  if (fs::exists(dir / "prompts.json")) {
    Json answers = read_json_file(dir / "prompts.json");
    if (answers.is_object()) member("prompts", dumps(answers));
  }
  // The saved extractions' values, for their All URLs columns.
  member("extractions", dumps(stored_extractions(dir)));
  // The last server log analysis of the run (the window's Logs tab).
  member("logs", fs::exists(dir / "logs.json") ? dumps(read_json_file(dir / "logs.json")) : "null");
  // What the connected sources hold, summed over the pages written before,
  // and what each source said of this crawl.
  member("gsc", dumps(connected.gsc()));
  member("ga4", dumps(connected.ga4()));
  member("clarity", dumps(connected.clarity()));
  member("gsc_inspected", dumps(connected.gsc_inspected()));
  member("bing_ai", dumps(connected.bing_ai()));
  member("connected_sums", dumps(connected.sums()));
  member("outside_figures", dumps(outside_figures(db, connected)));
  Json words = Json::object();
  for (std::string_view source : SAID_SOURCES) {
    words[std::string(source)] = connected.word(source);
  }
  member("connected", dumps(words));
}

namespace {

void write_answer(AnswerText& out, const fs::path& runs, const std::string& run,
                  const fs::path& cache) {
  fs::path dir = crawl_folder(runs, run);
  sql::Db db = open_crawl_db(dir);
  const MemberFn member = [&](std::string_view key, const std::string& text) {
    out.member(key, text);
  };
  write_head_members(dir, run, member);
  // The two long lists are written into the answer itself, row by row.
  Connected connected(db);
  out.open_member("pages");
  append_pages(out, db, dir, cache, connected);
  out.open_member("findings");
  if (db.has_table("findings")) {
    append_rows(out.text, db, FINDING_ROWS, FINDING_KEYS, {}, out.after_row());
  } else {
    out.text += "[]";
  }
  write_other_members(db, dir, connected, member);
  out.finish();
}

}  // namespace

std::string crawl_data(const fs::path& runs, const std::string& run, const fs::path& cache) {
  AnswerText out;
  write_answer(out, runs, run, cache);
  return std::move(out.text);
}

void write_crawl_data(const fs::path& runs, const std::string& run, const TextSink& sink,
                      const fs::path& cache) {
  AnswerText out(&sink);
  write_answer(out, runs, run, cache);
}

}  // namespace zelto::runs
