#include "counts.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "presentation.h"

namespace zelto::library {
namespace {

using UrlSets = std::map<std::string, std::set<std::string>>;

std::int64_t alias_findings(sql::Db& db, const Library& lib, const std::set<std::string>& guesses) {
  const Json& aliases = lib.aliases();
  UrlSets own, borrowed;
  for (const sql::Row& row : db.query("SELECT check_id, url FROM findings")) {
    std::string cid = row[0].as_text();
    bool is_alias = aliases.contains(cid);
    std::string p = lib.primary(cid);
    if (guesses.count(p)) continue;
    (is_alias ? borrowed : own)[p].insert(row[1].as_text());
  }
  std::int64_t added = 0;
  for (const auto& [p, urls] : borrowed) {
    auto mine = own.find(p);
    if (mine == own.end()) continue;
    added += std::count_if(urls.begin(), urls.end(),
                           [&](const std::string& u) { return !mine->second.count(u); });
  }
  return added;
}

std::int64_t check_count(sql::Db& db, const Library& lib, const std::set<std::string>& guesses) {
  std::vector<std::string> columns;
  for (const sql::Row& row : db.query("PRAGMA table_info(checks_run)"))
    columns.push_back(row[1].as_text());
  auto has = [&](const char* name) {
    return std::find(columns.begin(), columns.end(), name) != columns.end();
  };
  if (!has("check_id")) return 0;
  std::string sql = std::string("SELECT check_id, ") + (has("state") ? "state" : "''") + ", " +
                    (has("needs") ? "needs" : "''") + " FROM checks_run";
  std::set<std::string> primaries;
  for (const sql::Row& row : db.query(sql)) {
    if (awaits_input(row[1].as_text(), row[2].as_text())) continue;
    primaries.insert(lib.primary(row[0].as_text()));
  }
  return std::count_if(primaries.begin(), primaries.end(),
                       [&](const std::string& p) { return !guesses.count(p); });
}

}  // namespace

std::pair<Count, Count> counts(sql::Db& db, Count findings, Count checks, const Library& lib) {
  if (!findings) return {std::nullopt, checks};
  const Json& aliases = lib.aliases();
  const std::set<std::string> guesses = lib.guess_ids();
  std::int64_t total = 0;
  bool any_alias = false;
  for (const sql::Row& row :
       db.query("SELECT check_id, count(*) FROM findings GROUP BY check_id")) {
    std::string cid = row[0].as_text();
    if (aliases.contains(cid)) {
      any_alias = true;
    } else if (!guesses.count(cid)) {
      total += row[1].as_int();
    }
  }
  if (any_alias) total += alias_findings(db, lib, guesses);
  if (!checks) return {total, std::nullopt};
  return {total, check_count(db, lib, guesses)};
}

std::int64_t flagged_checks(sql::Db& db, const Library& lib) {
  const std::set<std::string> guesses = lib.guess_ids();
  std::set<std::string> primaries;
  for (const sql::Row& row : db.query("SELECT DISTINCT check_id FROM findings")) {
    std::string p = lib.primary(row[0].as_text());
    if (!guesses.count(p)) primaries.insert(p);
  }
  return static_cast<std::int64_t>(primaries.size());
}

std::pair<std::int64_t, std::int64_t> ticket_counts(sql::Db& db, const Library& lib) {
  const std::set<std::string> guesses = lib.guess_ids();
  std::int64_t all = 0, open = 0;
  for (const sql::Row& row : db.query("SELECT check_id, state FROM tickets")) {
    if (guesses.count(row[0].as_text())) continue;
    ++all;
    if (row[1].as_text() == "open") ++open;
  }
  return {all, open};
}

}  // namespace zelto::library
