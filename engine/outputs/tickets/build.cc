// One ticket build of a run folder, in its order of steps: page templates,
// finding groups, tickets kept in the crawl database, files, self-check.
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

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
constexpr std::string_view FINDING_ROWS = "SELECT check_id, url, evidence, severity FROM findings";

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

struct PageTemplates {
  Ordered<std::string> tpl_of;
  std::map<std::string, std::string> hash_of;
  std::string grouping = "skeleton";
  Ordered<TemplateRecord> templates;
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

PageTemplates page_templates(checks::Crawl& crawl, const fs::path& stage) {
  PageTemplates p;
  checks::each_html_template(crawl, [&](const std::string& url, const checks::TemplatePair& t) {
    p.tpl_of.get(url, "") = t.first;
    p.hash_of[url] = t.second;
  });
  std::set<std::string> skeletons;
  for (const auto& [url, name] : p.tpl_of.items) {
    if (name.rfind("t-", 0) == 0) skeletons.insert(name);
  }
  if (skeletons.size() > MAX_SKELETON_TEMPLATES) {
    p.grouping = "address";
    std::vector<std::string> urls;
    for (const auto& [url, name] : p.tpl_of.items) {
      if (name.rfind("t-", 0) == 0) urls.push_back(url);
    }
    for (const auto& [url, group] : templates::address_groups(urls)) p.tpl_of.get(url, "") = group;
  }
  crawl.db.execute("DELETE FROM url_templates");
  crawl.db.execute("DELETE FROM templates");
  for (const auto& [url, name] : p.tpl_of.items) {
    const std::string& hash = p.hash_of[url];
    crawl.db.execute(
        "INSERT OR REPLACE INTO url_templates(url, template, skeleton_hash) VALUES(?,?,?)",
        {url, name, hash});
    TemplateRecord fresh;
    fresh.example = url;
    p.templates.get(name, fresh).count(hash);
  }
  for (const auto& [name, r] : p.templates.items) {
    crawl.db.execute(
        "INSERT OR REPLACE INTO templates(name, skeleton_hash, pages, example) VALUES(?,?,?,?)",
        {name, r.common_hash(), r.pages, r.example});
  }
  write_atomic(stage / "templates.json", templates_json(p));
  // The pages' skeleton hashes are stored now: the tickets read none of them.
  std::map<std::string, std::string>().swap(p.hash_of);
  return p;
}

// Each distinct text once, however many findings name it.
class TextPool {
 public:
  const std::string* keep(std::string s) { return &*texts_.insert(std::move(s)).first; }

 private:
  std::unordered_set<std::string> texts_;
};

// A group as held until its ticket is made: its findings' URL and evidence
// point into the pool.
struct HeldGroup {
  std::string check, tpl, severity;
  std::vector<std::pair<const std::string*, const std::string*>> finds;
  Group expanded() const {
    Group g{check, tpl, severity, {}};
    g.urls.reserve(finds.size());
    for (const auto& [url, evidence] : finds) g.urls.emplace_back(*url, *evidence);
    return g;
  }
};

struct Findings {
  std::map<std::string, Definition> defs;
  TextPool texts;
  Ordered<HeldGroup> groups;
  std::int64_t rows = 0;
};

Findings finding_groups(checks::Crawl& crawl, const PageTemplates& p) {
  Findings f;
  for (const auto& r :
       crawl.db.query("SELECT check_id, title, acceptance, source FROM checks_run")) {
    f.defs[r[0].as_text()] = Definition{r[1].as_text(), r[2].as_text(), r[3].as_text()};
  }
  // The findings are read row by row, twice when pages are grouped by
  // address, never held all at once.
  std::map<std::string, std::string> other;
  if (p.grouping == "address") {
    std::set<std::string> outside;
    crawl.db.each(FINDING_ROWS, {}, [&](const sql::Row& r) {
      std::string url = r[1].as_text();
      if (!p.tpl_of.find(url)) outside.insert(url);
      return true;
    });
    for (const auto& [url, group] :
         templates::address_groups(std::vector<std::string>(outside.begin(), outside.end()))) {
      other[url] = group;
    }
  }
  const library::Library& lib = library::shared();
  // A URL that is no page is judged once, however many findings name it.
  std::map<std::string, std::string> judged;
  crawl.db.each(FINDING_ROWS, {}, [&](const sql::Row& r) {
    ++f.rows;
    std::string check = r[0].as_text(), url = r[1].as_text();
    if (lib.is_guess(check) || lib.retired(check)) return true;
    std::string tpl;
    if (const std::string* t = p.tpl_of.find(url)) {
      tpl = *t;
    } else if (auto it = other.find(url); it != other.end()) {
      tpl = it->second;
    } else if (auto it = judged.find(url); it != judged.end()) {
      tpl = it->second;
    } else {
      tpl = judged[url] = checks::template_of(crawl, url).first;
    }
    HeldGroup& g = f.groups.get(check + "|" + tpl, HeldGroup{check, tpl, r[3].as_text(), {}});
    g.finds.emplace_back(f.texts.keep(std::move(url)), f.texts.keep(r[2].as_text()));
    return true;
  });
  return f;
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
  Findings found = finding_groups(crawl, pages);
  Visitors visitors;
  visitors.load(crawl.db);
  values.rendered = !crawl.rendered().empty();

  double now_s = now();
  std::vector<std::size_t> order(found.groups.items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return found.groups.items[a].first < found.groups.items[b].first;
  });
  const library::Library& lib = library::shared();
  std::vector<Ticket> tickets;
  for (std::size_t i : order) {
    auto& [key, g] = found.groups.items[i];
    auto def = found.defs.find(g.check);
    Definition d = def != found.defs.end() ? def->second : Definition{g.check, "", ""};
    tickets.push_back(make_ticket(key, g.expanded(), d, lib.entry(g.check), values, visitors));
    // The ticket's URL list is written now and let go, and its group's
    // findings with it, so no ticket holds its URLs past its own turn.
    write_url_list(stage.dir, tickets.back());
    std::vector<std::string>().swap(tickets.back().url_list);
    std::vector<std::pair<const std::string*, const std::string*>>().swap(g.finds);
    crawl.db.execute(
        "INSERT INTO tickets(key, check_id, template, severity, urls, state, first_seen, "
        "last_seen) VALUES(?,?,?,?,?,?,?,?) ON CONFLICT(key) DO UPDATE SET urls=excluded.urls, "
        "last_seen=excluded.last_seen, state='open'",
        {key, g.check, g.tpl, g.severity, tickets.back().urls, "open", now_s, now_s});
  }
  crawl.db.execute("CREATE TEMP TABLE seen_keys(key TEXT PRIMARY KEY)");
  std::vector<sql::Params> keys;
  for (const auto& [key, g] : found.groups.items) keys.push_back({key});
  if (!keys.empty()) crawl.db.execute_many("INSERT INTO seen_keys VALUES(?)", keys);
  crawl.db.execute(
      "UPDATE tickets SET state='closed' WHERE state='open' AND key NOT LIKE 'ALERT-%' AND key "
      "NOT IN (SELECT key FROM seen_keys)");
  crawl.db.commit();

  write_ticket_files(stage.dir, tickets, values.code);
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
