/*
 * Holds each fetched page against an earlier crawl's responses and keeps a running tally of
 * changed and new URLs. open() loads the change rules and the earlier records, and on a resume
 * also takes back the tally from changes.json. seen() then compares one URL at a time and emits
 * its report lines, and write() saves the tally in the form that a later open() reads. The earlier
 * records stay fixed after open(), so only the tally is guarded by the mutex.
 */
#include "crawl_compare.h"

#include "core/files.h"
#include "core/page_noindex.h"
#include "core/sibling_module.h"
#include "core/sqlite.h"
#include "core/sqlite_json.h"

namespace zelto::crawl {

namespace fs = std::filesystem;

namespace {

using RulesFn = const alerts::ChangeRules* (*)();

// The change rules of the alerts module beside this one, loaded once.
const alerts::ChangeRules* change_rules() {
  // The result is kept for the life of the process, a null one included: after a failed load each
  // later open() fails too, without another try.
  static const alerts::ChangeRules* rules = []() -> const alerts::ChangeRules* {
    auto fn = reinterpret_cast<RulesFn>(sibling_symbol("zelto_alerts", "zelto_alerts_rules"));
    return fn ? fn() : nullptr;
  }();
  return rules;
}

// Tabs part the fields of a report line and a line break ends it, so either inside a value would
// shift or split the line.
std::string field(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

// The changes an earlier session of this resumed crawl found against the
// same earlier crawl.
void keep_found(const fs::path& out, const std::string& name, Json& changed, Json& added) {
  std::string text;
  if (!try_read_file(out / "changes.json", text)) return;
  try {
    Json j = loads(text);
    // A tally made against another crawl says nothing about this one, so it is dropped and
    // counting starts from zero.
    if (j.value("compared_with", std::string()) != name) return;
    if (j.contains("changed") && j["changed"].is_object()) changed = j["changed"];
    if (j.contains("new") && j["new"].is_array()) added = j["new"];
  } catch (const std::exception&) {
  }
}

}  // namespace

std::string diff_value(const Json& v) {
  if (v.is_null()) return "";
  if (v.is_string()) return field(v.get<std::string>());
  return v.dump();
}

std::unique_ptr<EarlierCrawl> EarlierCrawl::open(const fs::path& earlier, const fs::path& out,
                                                 bool resume, std::string& why) {
  const alerts::ChangeRules* rules = change_rules();
  if (!rules) {
    why = "the change alerts module cannot be loaded";
    return nullptr;
  }
  fs::path run = earlier;
  // A relative path is tried from the working directory first, then as a sibling of the output
  // folder.
  if (run.is_relative() && !fs::exists(run)) run = out.parent_path() / earlier;
  std::unique_ptr<EarlierCrawl> c(new EarlierCrawl());
  c->rules_ = rules;
  c->name_ = run.lexically_normal().filename().string();
  // A path ending in a slash has an empty filename: for "runs/a/" the name "a" comes from the
  // parent path.
  if (c->name_.empty()) c->name_ = run.lexically_normal().parent_path().filename().string();
  try {
    if (!fs::is_regular_file(run / "crawl.sqlite")) throw Error("no crawl database");
    sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
    db.each("SELECT r.url, " + std::string(alerts::RECORD_COLUMNS) + ", " + noindex_sql(db, "r") +
                " FROM responses r",
            {}, [&](const sql::Row& r) {
              alerts::PageRecord p;
              // The order must match the SELECT: RECORD_COLUMNS first, noindex last. Column 0 is
              // the URL, hence r[i + 1].
              Json* f[] = {&p.status, &p.redirect_to, &p.ctype, &p.title,  &p.canonical,
                           &p.robots, &p.h1,          &p.size,  &p.noindex};
              for (std::size_t i = 0; i < 9; ++i) *f[i] = sql::json_of(r[i + 1]);
              c->before_.emplace(r[0].as_text(), std::move(p));
              return true;
            });
  } catch (const std::exception&) {
    why = "unreadable";
    return nullptr;
  }
  if (resume) keep_found(out, c->name_, c->changed_, c->new_);
  // URLs already listed as new are marked as counted, so fetching one again in the resumed session
  // does not list it twice.
  for (const auto& u : c->new_) {
    if (u.is_string()) c->counted_new_[u.get<std::string>()] = true;
  }
  return c;
}

// The lookup in before_ needs no lock, as nothing alters it after open(). emit runs with m_ held,
// so it must not call back into seen() or write(), which would deadlock.
std::string EarlierCrawl::seen(const std::string& url, const alerts::PageRecord& now,
                               const Emit& emit) {
  auto it = before_.find(url);
  std::lock_guard<std::mutex> lock(m_);
  if (it == before_.end()) {
    if (counted_new_.emplace(url, true).second) {
      new_.push_back(url);
      emit("@CHG\t" + std::to_string(changed()) + "\t" + std::to_string(added()));
    }
    return "new";
  }
  auto changes = rules_->page_changes(url, it->second, now);
  std::string names;
  Json rules = Json::array();
  for (const auto& ch : changes) {
    names += (names.empty() ? "" : ";") + ch.rule;
    rules.push_back(ch.rule);
    emit("@DIFF\t" + url + "\t" + ch.rule + "\t" + diff_value(ch.before) + "\t" +
         diff_value(ch.after));
  }
  // A URL fetched again (a re-fetch, a resume) keeps its latest changes.
  bool was = changed_.contains(url);
  if (rules.empty()) {
    if (was) changed_.erase(url);
  } else {
    changed_[url] = rules;
  }
  // The count moves only when a URL enters or leaves changed_. One that had "title" and now has
  // "h1" gets new rules but no @CHG line.
  if (was != !rules.empty()) {
    emit("@CHG\t" + std::to_string(changed()) + "\t" + std::to_string(added()));
  }
  return names;
}

void EarlierCrawl::write(const fs::path& out) const {
  std::lock_guard<std::mutex> lock(m_);
  Json doc = {{"compared_with", name_}, {"changed", changed_}, {"new", new_}};
  write_atomic(out / "changes.json", dumps(doc, {.indent = 1}));
}

}  // namespace zelto::crawl
