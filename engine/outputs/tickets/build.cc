// One ticket build of a run folder, in its order of steps: page templates,
// finding groups, tickets kept in the crawl database, files, self-check.
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "audit/base/crawl.h"
#include "audit/base/template_of.h"
#include "audit/library/zelto_library.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/url_split.h"
#include "crawl/templates/zelto_templates.h"
#include "folders/paths/zelto_paths.h"
#include "zelto_tickets.h"

namespace zelto::tickets {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view OUTPUT_SUFFIXES[] = {".md", ".urls.txt", ".csv", ".json"};
constexpr std::size_t PRINT_SUMMARY_CHARS = 120;
constexpr std::string_view FINDING_URLS = "SELECT url FROM findings";
// Each check's findings in the order they were written, read through the
// index on check_id, so one check at a time is held.
constexpr std::string_view FINDINGS_INDEX_SQL =
    "CREATE INDEX IF NOT EXISTS findings_check ON findings(check_id)";
constexpr std::string_view FINDINGS_BY_CHECK =
    "SELECT check_id, url, evidence, severity FROM findings ORDER BY check_id, rowid";
constexpr std::string_view URL_TEMPLATE_ROW =
    "INSERT OR REPLACE INTO url_templates(url, template, skeleton_hash) VALUES(?,?,?)";
constexpr std::string_view URL_TEMPLATE_ROWS =
    "SELECT url, template, skeleton_hash FROM url_templates ORDER BY rowid";
constexpr std::size_t WRITE_ROWS = 512;
constexpr std::uint32_t NONE = 0;  // in a by-position table: no template judged yet

struct TemplateRecord {
  std::vector<std::pair<std::string, std::int64_t>> hashes;  // in counting order
  std::int64_t pages = 0;
  std::string example;
  void count(const std::string& hash) {
    ++pages;
    for (auto& [h, n] : hashes) {
      if (h == hash) {
        ++n;
        return;
      }
    }
    hashes.emplace_back(hash, 1);
  }
  std::string common_hash() const {
    const std::pair<std::string, std::int64_t>* best = nullptr;
    for (const auto& h : hashes) {
      if (!best || h.second > best->second) best = &h;
    }
    return best ? best->first : "";
  }
};

// Keeps insertion order with lookup by name. Each name is held once: the
// lookup refers to the item's own copy, which the deque never moves.
template <typename T>
struct Ordered {
  std::deque<std::pair<std::string, T>> items;
  std::unordered_map<std::string_view, std::size_t> at;
  T& get(const std::string& k, const T& fresh) {
    auto it = at.find(k);
    if (it != at.end()) return items[it->second].second;
    items.emplace_back(k, fresh);
    at.emplace(items.back().first, items.size() - 1);
    return items.back().second;
  }
  const T* find(const std::string& k) const {
    auto it = at.find(k);
    return it == at.end() ? nullptr : &items[it->second].second;
  }
};

// Texts each held once and named by a number in the order first kept.
class Names {
 public:
  std::uint32_t id(std::string_view text) {
    auto it = ids_.find(text);
    if (it != ids_.end()) return it->second;
    texts_.emplace_back(text);
    auto n = static_cast<std::uint32_t>(texts_.size() - 1);
    ids_.emplace(texts_.back(), n);
    return n;
  }
  const std::string& text(std::uint32_t n) const { return texts_[n]; }
  void clear() {
    ids_.clear();
    texts_.clear();
  }

 private:
  std::deque<std::string> texts_;
  std::unordered_map<std::string_view, std::uint32_t> ids_;
};

// The template of every page judged so far: by position in the crawl's
// address table (template number + 1, NONE when not judged), with a small
// map for addresses off the table.
struct PageTemplates {
  std::shared_ptr<const checks::AddressTable> table;
  Names names;
  std::vector<std::uint32_t> by_position;
  std::unordered_map<std::string, std::uint32_t> off_table;
  std::string grouping = "skeleton";
  Ordered<TemplateRecord> templates;

  // The template number of url, nullopt when none is set.
  std::optional<std::uint32_t> find(const std::string& url) const {
    std::size_t at = table->find(url);
    if (at != checks::AddressTable::npos) {
      if (by_position[at] == NONE) return std::nullopt;
      return by_position[at] - 1;
    }
    auto it = off_table.find(url);
    if (it == off_table.end()) return std::nullopt;
    return it->second;
  }
  void set(const std::string& url, std::string_view name) {
    std::uint32_t n = names.id(name);
    std::size_t at = table->find(url);
    if (at != checks::AddressTable::npos) {
      by_position[at] = n + 1;
    } else {
      off_table[url] = n;
    }
  }
};

bool ends_with(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool is_output(const std::string& name) {
  return std::any_of(std::begin(OUTPUT_SUFFIXES), std::end(OUTPUT_SUFFIXES),
                     [&](std::string_view s) { return ends_with(name, s); });
}

std::string crawl_date(sql::Db& db) {
  try {
    auto row = db.query_one("SELECT value FROM settings WHERE key='started_at'");
    if (!row) return std::string(NO_DATE);
    std::string text = strip((*row)[0].as_text());
    std::size_t used = 0;
    double t = std::stod(text, &used);
    if (used != text.size()) return std::string(NO_DATE);
    return paths::fmt_time(t, "%B %-d, %Y");
  } catch (const std::exception&) {
    return std::string(NO_DATE);
  }
}

std::optional<std::string> host_of(const std::string& start) {
  try {
    std::string net = url_split(start).netloc;
    net = net.substr(net.rfind('@') == std::string::npos ? 0 : net.rfind('@') + 1);
    if (!net.empty() && net[0] == '[') {
      net = net.substr(1, net.find(']') - 1);
    } else {
      net = net.substr(0, net.find(':'));
    }
    if (net.empty()) return std::nullopt;
    return ascii_lower(net);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string templates_json(const PageTemplates& p) {
  std::vector<std::size_t> order(p.templates.items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return p.templates.items[a].second.pages > p.templates.items[b].second.pages;
  });
  Json out = Json::object();
  for (std::size_t i : order) {
    const auto& [name, r] = p.templates.items[i];
    out[name] = Json{{"pages", r.pages}, {"skeletons", r.hashes.size()}, {"example", r.example}};
  }
  return dumps(out, {.indent = 1});
}

// Writes url_templates rows a batch at a time.
class UrlTemplateRows {
 public:
  explicit UrlTemplateRows(sql::Db& db) : db_(db) {}
  void add(const std::string& url, const std::string& name, const std::string& hash) {
    rows_.push_back({url, name, hash});
    if (rows_.size() >= WRITE_ROWS) flush();
  }
  void flush() {
    if (!rows_.empty()) db_.execute_many(URL_TEMPLATE_ROW, rows_);
    rows_.clear();
  }

 private:
  sql::Db& db_;
  std::vector<sql::Params> rows_;
};

// Pages are grouped by address when their skeletons make too many
// templates: each such page's template is its address group.
void group_by_address(checks::Crawl& crawl, PageTemplates& p) {
  std::vector<std::string> urls;
  for (const auto& url : crawl.html()) {
    auto n = p.find(url);
    if (n && p.names.text(*n).rfind("t-", 0) == 0) urls.push_back(url);
  }
  for (const auto& [url, group] : templates::address_groups(urls)) {
    p.set(url, group);
    crawl.db.execute("UPDATE url_templates SET template=? WHERE url=?", {group, url});
  }
}

// The templates' records, counted over the stored rows in page order.
void count_templates(checks::Crawl& crawl, PageTemplates& p) {
  crawl.db.each(URL_TEMPLATE_ROWS, {}, [&](const sql::Row& r) {
    std::string url = r[0].as_text(), name = r[1].as_text();
    TemplateRecord fresh;
    fresh.example = url;
    p.templates.get(name, fresh).count(r[2].as_text());
    return true;
  });
}

PageTemplates page_templates(checks::Crawl& crawl, const fs::path& stage) {
  PageTemplates p;
  p.table = crawl.html().table();
  if (!p.table) p.table = std::make_shared<const checks::AddressTable>();
  p.by_position.assign(p.table->size(), NONE);
  crawl.db.execute("DELETE FROM url_templates");
  crawl.db.execute("DELETE FROM templates");
  UrlTemplateRows rows(crawl.db);
  std::set<std::string> skeletons;
  checks::each_html_template(crawl, [&](const std::string& url, const checks::TemplatePair& t) {
    p.set(url, t.first);
    if (t.first.rfind("t-", 0) == 0) skeletons.insert(t.first);
    rows.add(url, t.first, t.second);
  });
  rows.flush();
  if (skeletons.size() > MAX_SKELETON_TEMPLATES) {
    p.grouping = "address";
    group_by_address(crawl, p);
  }
  count_templates(crawl, p);
  for (const auto& [name, r] : p.templates.items) {
    crawl.db.execute(
        "INSERT OR REPLACE INTO templates(name, skeleton_hash, pages, example) VALUES(?,?,?,?)",
        {name, r.common_hash(), r.pages, r.example});
  }
  write_atomic(stage / "templates.json", templates_json(p));
  return p;
}

// With pages grouped by address, a finding's URL that is no HTML page
// takes its address group among the other such URLs.
void group_other_urls(checks::Crawl& crawl, PageTemplates& p) {
  std::set<std::string> outside;
  crawl.db.each(FINDING_URLS, {}, [&](const sql::Row& r) {
    std::string url = r[0].as_text();
    if (!p.find(url)) outside.insert(std::move(url));
    return true;
  });
  for (const auto& [url, group] :
       templates::address_groups(std::vector<std::string>(outside.begin(), outside.end()))) {
    p.set(url, group);
  }
}

// The template of a finding's URL; a URL that is no page is judged once,
// however many findings name it.
std::uint32_t template_number(checks::Crawl& crawl, PageTemplates& p, const std::string& url) {
  if (auto n = p.find(url)) return *n;
  p.set(url, checks::template_of(crawl, url).first);
  return *p.find(url);
}

// One ticket as made, with what its row in the tickets table needs.
struct Made {
  Ticket ticket;
  std::string severity;
};

// The findings of one check while they are read: each URL a position in
// the address table (or past it, a text of this check's own), each
// evidence text held once, each group a list of number pairs.
class CheckFindings : public Finds {
 public:
  struct Group {
    std::string severity;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> finds;  // (URL, evidence)
  };

  explicit CheckFindings(const checks::AddressTable& table) : table_(table) {}

  void start(std::string check) {
    check_ = std::move(check);
    groups_.clear();
    others_.clear();
    evidence_.clear();
  }
  const std::string& check() const { return check_; }
  void add(std::uint32_t tpl, const std::string& url, const std::string& evidence,
           const std::string& severity) {
    auto [it, fresh] = groups_.try_emplace(tpl);
    if (fresh) it->second.severity = severity;
    it->second.finds.emplace_back(url_number(url), evidence_.id(evidence));
  }
  std::map<std::uint32_t, Group>& groups() { return groups_; }

  // Puts a group's findings in (URL, evidence) order and reads them as Finds.
  void open(Group& g) {
    std::sort(g.finds.begin(), g.finds.end(), [&](const auto& a, const auto& b) {
      if (a.first != b.first) {
        if (a.first < table_.size() && b.first < table_.size()) return a.first < b.first;
        int c = text_of(a.first).compare(text_of(b.first));
        if (c != 0) return c < 0;
      }
      return a.second != b.second && evidence_.text(a.second) < evidence_.text(b.second);
    });
    open_ = &g;
  }
  std::size_t size() const override { return open_->finds.size(); }
  const std::string& url(std::size_t i) const override { return text_of(open_->finds[i].first); }
  const std::string& evidence(std::size_t i) const override {
    return evidence_.text(open_->finds[i].second);
  }

 private:
  std::uint32_t url_number(const std::string& url) {
    std::size_t at = table_.find(url);
    if (at != checks::AddressTable::npos) return static_cast<std::uint32_t>(at);
    return static_cast<std::uint32_t>(table_.size()) + others_.id(url);
  }
  const std::string& text_of(std::uint32_t n) const {
    return n < table_.size() ? table_.at(n) : others_.text(n - table_.size());
  }

  const checks::AddressTable& table_;
  std::string check_;
  std::map<std::uint32_t, Group> groups_;
  Names others_, evidence_;
  const Group* open_ = nullptr;
};

struct TicketRun {
  std::map<std::string, Definition> defs;
  RunValues values;
  Visitors visitors;
  fs::path stage;
  std::vector<Made> made;
};

// Makes the tickets of the check just read, writing each one's URL list
// and letting its findings go.
void make_check_tickets(CheckFindings& found, const PageTemplates& p, TicketRun& run) {
  const std::string& check = found.check();
  auto def = run.defs.find(check);
  Definition d = def != run.defs.end() ? def->second : Definition{check, "", ""};
  Json entry = library::shared().entry(check);
  for (auto& [tpl, g] : found.groups()) {
    Head head{check, p.names.text(tpl), g.severity};
    found.open(g);
    Ticket t = make_ticket(check + "|" + head.tpl, head, found, d, entry, run.values, run.visitors);
    write_url_list(run.stage, t, found);
    std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(g.finds);
    run.made.push_back({std::move(t), g.severity});
  }
}

// Reads the findings check by check and makes their tickets, in the order
// of their keys.
void finding_tickets(checks::Crawl& crawl, PageTemplates& p, TicketRun& run) {
  for (const auto& r :
       crawl.db.query("SELECT check_id, title, acceptance, source FROM checks_run")) {
    run.defs[r[0].as_text()] = Definition{r[1].as_text(), r[2].as_text(), r[3].as_text()};
  }
  if (p.grouping == "address") group_other_urls(crawl, p);
  crawl.db.execute(FINDINGS_INDEX_SQL);
  const library::Library& lib = library::shared();
  CheckFindings found(*p.table);
  bool any = false, skipped = false;
  crawl.db.each(FINDINGS_BY_CHECK, {}, [&](const sql::Row& r) {
    std::string check = r[0].as_text();
    if (!any || check != found.check()) {
      if (any) make_check_tickets(found, p, run);
      skipped = lib.is_guess(check) || lib.retired(check);
      found.start(std::move(check));
      any = true;
    }
    if (skipped) return true;
    std::string url = r[1].as_text();
    found.add(template_number(crawl, p, url), url, r[2].as_text(), r[3].as_text());
    return true;
  });
  if (any) make_check_tickets(found, p, run);
  std::stable_sort(run.made.begin(), run.made.end(),
                   [](const Made& a, const Made& b) { return a.ticket.key < b.ticket.key; });
}

// Python's repr of a text, for the templates line.
std::string repr(const std::string& s) {
  char q = s.find('\'') != std::string::npos && s.find('"') == std::string::npos ? '"' : '\'';
  std::string out(1, q);
  for (unsigned char c : s) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == static_cast<unsigned char>(q)) {
      out += std::string("\\") + q;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      static const char* HEX = "0123456789abcdef";
      out += std::string("\\x") + HEX[c >> 4] + HEX[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + q;
}

std::string padded(const std::string& s, std::size_t width, bool right) {
  std::size_t n = code_points(s);
  if (n >= width) return s;
  std::string pad(width - n, ' ');
  return right ? pad + s : s + pad;
}

std::string first_chars(const std::string& s, std::size_t n) {
  std::u32string u = to_u32(s);
  return u.size() <= n ? s : from_u32(u.substr(0, n));
}

Json self_check(const std::vector<Ticket>& tickets, std::int64_t finds, const PageTemplates& p,
                std::size_t html_pages) {
  std::int64_t in_tickets = 0;
  std::size_t longest = 0;
  Json no_source = Json::array(), no_urls = Json::array();
  std::map<std::string, std::int64_t> kinds = {{"Fix", 0}, {"Review", 0}, {"Optional", 0}};
  for (const Ticket& t : tickets) {
    in_tickets += t.urls;
    longest = std::max(longest, code_points(t.description));
    if (t.source.empty()) no_source.push_back(t.key);
    if (t.urls == 0) no_urls.push_back(t.key);
    ++kinds[t.kind];
  }
  Json c = Json::object();
  c["tickets"] = tickets.size();
  c["findings"] = finds;
  c["findings_in_tickets"] = in_tickets;
  c["every_finding_in_one_ticket"] = in_tickets == finds;
  c["tickets_without_source"] = no_source;
  c["tickets_with_zero_urls"] = no_urls;
  c["jira_files"] = (tickets.size() + JIRA_ROWS - 1) / JIRA_ROWS;
  c["max_cell_chars"] = longest;
  c["readable_under_80"] = tickets.size() < 80;
  c["by_kind"] =
      Json{{"Fix", kinds["Fix"]}, {"Review", kinds["Review"]}, {"Optional", kinds["Optional"]}};
  c["templates"] = p.templates.items.size();
  c["grouping"] = p.grouping;
  c["html_pages"] = html_pages;
  return c;
}

std::string printout(const std::string& checks_text, const std::vector<Ticket>& tickets,
                     const PageTemplates& p) {
  std::string out = checks_text + "\n";
  std::vector<std::pair<std::string, std::int64_t>> counts;
  for (const auto& [name, r] : p.templates.items) counts.emplace_back(name, r.pages);
  std::stable_sort(counts.begin(), counts.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  out += "templates: {";
  for (std::size_t i = 0; i < counts.size(); ++i) {
    out += (i ? ", " : "") + repr(counts[i].first) + ": " + std::to_string(counts[i].second);
  }
  out += "}\n";
  for (const Ticket& t : tickets) {
    out += "  " + padded(t.kind, 6, false) + " " + padded(format_thousands(t.urls), 5, true) +
           "  " + first_chars(t.summary, PRINT_SUMMARY_CHARS) + "\n";
  }
  return out;
}

// Moves the staged files in place of the earlier build's outputs.
void publish(const fs::path& stage, const fs::path& out) {
  for (const auto& e : fs::directory_iterator(out)) {
    if (!e.is_directory() && is_output(e.path().filename().string())) fs::remove(e.path());
  }
  for (const auto& e : fs::directory_iterator(stage)) {
    fs::rename(e.path(), out / e.path().filename());
  }
  fs::remove(stage);
}

// The staging folder, removed again unless the build published it.
struct Stage {
  fs::path dir;
  explicit Stage(const fs::path& out) : dir(out / (".build-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Stage() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

}  // namespace

Build build_tickets(const fs::path& run) {
  fs::path out = run / "tickets";
  fs::create_directories(out);
  Stage stage(out);
  checks::Crawl crawl(run);
  RunValues values;
  values.crawled = crawl_date(crawl.db);
  crawl.db.script(TABLES_SQL);
  auto start = crawl.db.query_one("SELECT value FROM settings WHERE key='start'");
  if (!start) {
    throw Error("The crawl in " + run.string() +
                " records no start address, so its tickets cannot be made; crawl the site again.");
  }
  std::optional<std::string> site = host_of((*start)[0].as_text());
  values.site = site.value_or("");
  values.code = property_code(site, paths::data_dir());
  PageTemplates pages = page_templates(crawl, stage.dir);
  if (!crawl.db.has_table("checks_run") || !crawl.db.has_table("findings")) {
    throw Error("The checks have not run on the crawl in " + run.string() +
                ", so it has no findings to make tickets of; run the checks first.");
  }
  TicketRun made;
  made.values = std::move(values);
  made.visitors.load(crawl.db);
  made.values.rendered = !crawl.rendered().empty();
  made.stage = stage.dir;
  finding_tickets(crawl, pages, made);

  double now_s = now();
  std::vector<Ticket> tickets;
  tickets.reserve(made.made.size());
  std::vector<sql::Params> keys;
  for (auto& [t, severity] : made.made) {
    crawl.db.execute(
        "INSERT INTO tickets(key, check_id, template, severity, urls, state, first_seen, "
        "last_seen) VALUES(?,?,?,?,?,?,?,?) ON CONFLICT(key) DO UPDATE SET urls=excluded.urls, "
        "last_seen=excluded.last_seen, state='open'",
        {t.key, t.check, t.tpl, severity, t.urls, "open", now_s, now_s});
    keys.push_back({t.key});
    tickets.push_back(std::move(t));
  }
  std::vector<Made>().swap(made.made);
  crawl.db.execute("CREATE TEMP TABLE seen_keys(key TEXT PRIMARY KEY)");
  if (!keys.empty()) crawl.db.execute_many("INSERT INTO seen_keys VALUES(?)", keys);
  crawl.db.execute(
      "UPDATE tickets SET state='closed' WHERE state='open' AND key NOT LIKE 'ALERT-%' AND key "
      "NOT IN (SELECT key FROM seen_keys)");
  crawl.db.commit();

  const std::string& code = made.values.code;
  write_ticket_files(stage.dir, tickets, code);
  std::int64_t finds = crawl.db.scalar("SELECT count(*) FROM findings").as_int();
  Build b;
  b.checks = self_check(tickets, finds, pages, crawl.html().size());
  std::string text = dumps(b.checks, {.indent = 1});
  write_atomic(stage.dir / "t8.json", text);
  publish(stage.dir, out);
  b.printout = printout(text, tickets, pages);
  return b;
}

}  // namespace zelto::tickets
