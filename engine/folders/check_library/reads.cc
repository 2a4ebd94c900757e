/*
 * Loads an audit's reading records into maps keyed by primary check id and answers questions from
 * them without going back to the database. reads_of fills a Reads in one pass over the unread
 * table and one over the basis groups; lookups go through the same primary-id mapping, so an alias
 * finds its primary's entry. A crawl without the table gets just the set of unanswered pages, and
 * read then says true for all others.
 */
#include "reads.h"

namespace zelto::library {

std::string source_part(std::string_view source, std::string_view part) {
  return std::string(source) + "." + std::string(part);
}

std::pair<std::string, std::string> words_of_part(std::string_view part) {
  // Splits at the first dot: "gsc.inspection" gives "gsc" and "inspection", while ".x", "x." and a
  // text with no dot give two empty words.
  const std::size_t dot = part.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == part.size()) return {};
  return {std::string(part.substr(0, dot)), std::string(part.substr(dot + 1))};
}

std::set<std::string> pages_unanswered(sql::Db& db) {
  std::set<std::string> out;
  auto add = [&](const sql::Row& row) {
    out.insert(row[0].as_text());
    return true;
  };
  if (db.has_table("urls")) db.each("SELECT url FROM urls WHERE state = 'failed'", {}, add);
  if (db.has_table("responses")) db.each("SELECT url FROM responses WHERE status >= 400", {}, add);
  return out;
}

// The tests run from the widest record to the narrowest: pages no check read, then the check as a
// whole, then the single page. A check marked only gives true just for pages in was.
bool Reads::read(const std::string& id, const std::string& url) const {
  if (all_.count(url)) return false;
  if (!kept_) return true;
  auto it = checks_.find(lib_ ? lib_->primary(id) : id);
  if (it == checks_.end()) return true;
  const Check& c = it->second;
  if (!c.every.empty()) return false;
  if (c.unread.count(url)) return false;
  return !c.only || c.was.count(url) > 0;
}

const Reads::Check* Reads::check(const std::string& id) const {
  auto it = checks_.find(lib_ ? lib_->primary(id) : id);
  return it == checks_.end() ? nullptr : &it->second;
}

bool Reads::named(const std::string& id) const {
  auto it = checks_.find(lib_ ? lib_->primary(id) : id);
  return it != checks_.end() && it->second.named;
}

std::set<std::string> Reads::stands_on(const std::string& id, const std::string& url) const {
  std::set<std::string> out;
  auto it = checks_.find(lib_ ? lib_->primary(id) : id);
  if (it == checks_.end()) return out;
  auto in = it->second.in_groups.find(url);
  if (in == it->second.in_groups.end()) return out;
  for (std::int64_t g : in->second) {
    // at finds its group here, because reads_of enters a group number in in_groups and in groups
    // in the same step.
    for (const std::string& page : it->second.groups.at(g))
      if (page != url) out.insert(page);
  }
  return out;
}

bool Reads::read_basis(const std::string& id, const std::string& url, const Reads& other) const {
  if (!other.read(id, url)) return false;
  for (const std::string& page : stands_on(id, url))
    if (!other.read(id, page)) return false;
  return true;
}

std::map<std::string, std::set<std::string>> Reads::source_parts() const {
  std::map<std::string, std::set<std::string>> out;
  for (const auto& [id, c] : checks_)
    if (!c.parts.empty()) out[id] = c.parts;
  return out;
}

std::map<std::string, std::set<std::string>> Reads::in_part() const {
  std::map<std::string, std::set<std::string>> out;
  for (const auto& [id, c] : checks_) {
    std::set<std::string> why;
    if (!c.every.empty()) why.insert(c.every);
    why.insert(c.parts.begin(), c.parts.end());
    for (const auto& [url, reason] : c.unread) why.insert(reason);
    if (!why.empty()) out[id] = std::move(why);
  }
  return out;
}

Reads reads_of(sql::Db& db, const Library& lib) {
  Reads r;
  // Keeps a pointer, so the library has to outlive the Reads.
  r.lib_ = &lib;
  if (!db.has_table(UNREAD_TABLE)) {
    r.all_ = pages_unanswered(db);
    return r;
  }
  r.kept_ = true;
  db.each("SELECT check_id, url, reason, part FROM checks_unread", {}, [&](const sql::Row& row) {
    const std::string id = row[0].as_text(), url = row[1].as_text(), kind = row[2].as_text();
    const std::string part = row[3].is_null() ? "" : row[3].as_text();
    // A source's failure is told by its part.
    const std::string reason = part.empty() ? kind : part;
    if (id == EVERY_CHECK) {
      r.all_.insert(url);
      return true;
    }
    Reads::Check& c = r.checks_[lib.primary(id)];
    if (!part.empty()) c.parts.insert(part);
    // Only and named on the empty url are modes of the check, so they are tested before the branch
    // that takes any other reason there as why the whole check went unread.
    if (kind == unread::READ) {
      c.was.insert(url);
    } else if (url == EVERY_PAGE && kind == unread::ONLY) {
      c.only = true;
    } else if (url == EVERY_PAGE && kind == unread::NAMED) {
      c.named = true;
    } else if (url == EVERY_PAGE) {
      c.every = reason;
    } else {
      // emplace keeps the first reason when rows of an alias and its primary name the same url.
      c.unread.emplace(url, reason);
    }
    return true;
  });
  each_basis_group(db, [&](const std::string& id, std::int64_t g, std::vector<std::string>& pages) {
    Reads::Check& c = r.checks_[lib.primary(id)];
    std::vector<std::string>& group = c.groups[g];
    for (std::string& url : pages) {
      // The url is copied as a key before the next line moves it away.
      c.in_groups[url].push_back(g);
      group.push_back(std::move(url));
    }
  });
  return r;
}

}  // namespace zelto::library
