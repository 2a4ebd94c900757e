#include "page_templates.h"

#include <algorithm>
#include <set>

#include "core/files.h"
#include "core/json.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "crawl/templates/templates.h"
#include "tickets.h"

namespace zelto::tickets {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view FINDING_URLS = "SELECT url FROM findings";
constexpr std::string_view URL_TEMPLATE_ROW =
    "INSERT OR REPLACE INTO url_templates(url, template, skeleton_hash) VALUES(?,?,?)";
constexpr std::string_view URL_TEMPLATE_ROWS =
    "SELECT url, template, skeleton_hash FROM url_templates ORDER BY rowid";
constexpr std::size_t WRITE_ROWS = 512;
// The template of an address answered without a stored body.
constexpr std::string_view NO_BODY = "no-body";
// What the key of a group of URLs that are no pages ends with where the
// key they would take is a page group's: a site's 404 answer built on its
// index pages' frame has their skeleton, and is still no page of theirs.
constexpr std::string_view NOT_A_PAGE = "-not-a-page";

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
    if (const std::string label = p.label_of(name); !label.empty()) out[name]["label"] = label;
  }
  for (const auto& [name, g] : p.outside) {
    out[name] = Json{{"pages", 0}, {"urls", g.urls}, {"example", g.example}};
    if (const std::string label = p.label_of(name); !label.empty()) out[name]["label"] = label;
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
  std::map<std::string, std::vector<std::string>> pages;
  crawl.db.each(URL_TEMPLATE_ROWS, {}, [&](const sql::Row& r) {
    std::string url = r[0].as_text(), name = r[1].as_text();
    pages[name].push_back(url);
    TemplateRecord fresh;
    fresh.example = url;
    p.templates.get(name, fresh).count(r[2].as_text());
    return true;
  });
  p.labels = templates::group_labels({pages.begin(), pages.end()});
}

}  // namespace

PageTemplates page_templates(checks::Crawl& crawl) {
  PageTemplates p;
  p.table = crawl.html().table();
  if (!p.table) p.table = std::make_shared<const checks::AddressTable>();
  p.by_position.assign(p.table->size(), PageTemplates::NONE);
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
  return p;
}

void write_templates(const PageTemplates& p, const fs::path& stage) {
  write_atomic(stage / "templates.json", templates_json(p));
}

namespace {

// Names each group keyed by a skeleton that no page has, only finding URLs
// which are no pages (a site's "not found" pages), as the page groups are
// named: by what most of its URLs share, never as a page group.
void name_outside_groups(PageTemplates& p, std::map<std::string, std::vector<std::string>> keyed) {
  if (keyed.empty()) return;
  std::vector<std::string> taken;
  for (const auto& [name, r] : p.templates.items) {
    const std::string label = p.label_of(name);
    taken.push_back(label.empty() ? name : label);
  }
  for (auto& [name, urls] : keyed) {
    std::sort(urls.begin(), urls.end());
    p.outside[name] = {urls.front(), static_cast<std::int64_t>(urls.size())};
  }
  for (auto& [name, label] : templates::group_labels({keyed.begin(), keyed.end()}, taken))
    p.labels[name] = std::move(label);
}

// The key of a group of URLs that are no pages, given the key they would
// take: never a page group's, whose share of flagged pages they would
// break ("Share of the group 1082 %"). A key no page group holds stays.
std::string outside_key(const PageTemplates& p, const std::string& name) {
  if (!p.templates.find(name)) return name;
  // Keyed by a skeleton, so that the group is named by its URLs.
  return (name.starts_with("t-") ? name : "t-" + name) + std::string(NOT_A_PAGE);
}

}  // namespace

// A finding's URL that is no HTML page takes its address group among the
// other such URLs: each of them with pages grouped by address, else those
// without a stored body (a redirect, every row of an import of another
// crawler's export), while the rest keep the template of their HTML. A
// page group then reads as an address pattern, in the window and in the
// ticket files alike, never as the want of a body. A URL that is no page
// takes no page group: where its key is one's (a 404 answer with the
// index pages' skeleton, a broken link's address pattern that pages have
// too), its group is one of its own, named by what its URLs share.
void group_other_urls(checks::Crawl& crawl, PageTemplates& p) {
  std::set<std::string> outside;
  std::map<std::string, std::vector<std::string>> keyed;
  auto keep = [&](const std::string& url, const std::string& name) {
    const std::string key = outside_key(p, name);
    p.set(url, key);
    if (key.starts_with("t-")) keyed[key].push_back(url);
  };
  crawl.db.each(FINDING_URLS, {}, [&](const sql::Row& r) {
    std::string url = r[0].as_text();
    if (p.find(url)) return true;
    if (p.grouping != "address") {
      std::string name = checks::template_of(crawl, url).first;
      if (name != NO_BODY) {
        keep(url, name);
        return true;
      }
    }
    outside.insert(std::move(url));
    return true;
  });
  for (const auto& [url, group] :
       templates::address_groups(std::vector<std::string>(outside.begin(), outside.end()))) {
    keep(url, group);
  }
  name_outside_groups(p, std::move(keyed));
}

// The template of a finding's URL; a URL that is no page is judged once,
// however many findings name it.
std::uint32_t template_number(checks::Crawl& crawl, PageTemplates& p, const std::string& url) {
  if (auto n = p.find(url)) return *n;
  p.set(url, checks::template_of(crawl, url).first);
  return *p.find(url);
}

}  // namespace zelto::tickets
