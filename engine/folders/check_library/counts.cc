/*
 * Counts the findings, checks and tickets of one crawl database, with aliases folded into their
 * primary through lib.primary. counts, flagged_checks and ticket_counts query the tables directly
 * and drop the guess ids. crawl_counts and counted_flags go through counted_checks, which first
 * settles one outcome for each primary; only findings of those primaries are then counted.
 * Wherever findings are summed, a check's own count by row, while its aliases add only distinct
 * URLs its own findings do not name. No state is kept between calls.
 */
#include "counts.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "presentation.h"

namespace zelto::library {
namespace {

using UrlSets = std::map<std::string, std::set<std::string>>;

// The checks some alias stands for. An alias's flag counts on a page its
// primary did not flag, so only these checks' pages are ever held.
std::set<std::string> aliased_primaries(const Library& lib) {
  std::set<std::string> out;
  // Takes the id from primary() rather than from the map's value, since callers compare this set
  // with what primary() returns for stored ids.
  for (const auto& [alias, primary] : lib.aliases().items()) out.insert(lib.primary(alias));
  return out;
}

// The stored check ids of each primary some alias stands for, the
// aliases' apart from the primary's own, from the findings' check index:
// only these checks' pages are ever read, and a crawl's millions of other
// findings are counted by the database.
struct AliasIds {
  std::map<std::string, std::vector<std::string>> own, borrowed;
};

// The AliasIds of the primaries `take` accepts.
AliasIds alias_ids(sql::Db& db, const Library& lib,
                   const std::function<bool(const std::string&)>& take) {
  const Json& aliases = lib.aliases();
  const std::set<std::string> aliased = aliased_primaries(lib);
  AliasIds ids;
  for (const sql::Row& row : db.query("SELECT DISTINCT check_id FROM findings")) {
    const std::string cid = row[0].as_text();
    const std::string p = lib.primary(cid);
    // An id that is itself an alias goes to borrowed, any other to own. Both lists are keyed by
    // the primary, so added_urls can set one against the other.
    if (!aliased.count(p) || !take(p)) continue;
    (aliases.contains(cid) ? ids.borrowed : ids.own)[p].push_back(cid);
  }
  return ids;
}

// The distinct URLs the findings of stored checks `ids` flag.
std::set<std::string> flagged_urls(sql::Db& db, const std::vector<std::string>& ids) {
  std::set<std::string> out;
  for (const std::string& id : ids) {
    db.each("SELECT url FROM findings WHERE check_id = ?", {id}, [&](const sql::Row& row) {
      out.insert(row[0].as_text());
      return true;
    });
  }
  return out;
}

// The URLs `borrowed` flags that `own` does not.
std::int64_t added_urls(sql::Db& db, const std::vector<std::string>& own,
                        const std::vector<std::string>& borrowed) {
  // Both sides are sets, so a URL the aliases flag several times adds one at most. With own
  // findings on /a and /b and alias findings on /b, /c and /c, the result is 1, for /c.
  const std::set<std::string> mine = flagged_urls(db, own);
  const std::set<std::string> theirs = flagged_urls(db, borrowed);
  return std::count_if(theirs.begin(), theirs.end(),
                       [&](const std::string& u) { return !mine.count(u); });
}

// Gives only what the aliases add on top; counts has already summed the primaries' own rows.
std::int64_t alias_findings(sql::Db& db, const Library& lib, const std::set<std::string>& guesses) {
  const AliasIds ids = alias_ids(db, lib, [&](const std::string& p) { return !guesses.count(p); });
  std::int64_t added = 0;
  for (const auto& [p, borrowed] : ids.borrowed) {
    auto mine = ids.own.find(p);
    if (mine == ids.own.end()) continue;
    added += added_urls(db, mine->second, borrowed);
  }
  return added;
}

// Reads the column list first, so a checks_run table that lacks some columns can still be counted.
// A table that is not there has no columns and gives 0.
std::int64_t check_count(sql::Db& db, const Library& lib, const std::set<std::string>& guesses) {
  std::vector<std::string> columns;
  for (const sql::Row& row : db.query("PRAGMA table_info(checks_run)"))
    columns.push_back(row[1].as_text());
  auto has = [&](const char* name) {
    return std::find(columns.begin(), columns.end(), name) != columns.end();
  };
  if (!has("check_id")) return 0;
  // A missing column is replaced by the literal '', which keeps state at index 1 and needs at
  // index 2. Without a needs column the query reads: SELECT check_id, state, '' FROM checks_run.
  std::string sql = std::string("SELECT check_id, ") + (has("state") ? "state" : "''") + ", " +
                    (has("needs") ? "needs" : "''") + " FROM checks_run";
  std::set<std::string> primaries;
  for (const sql::Row& row : db.query(sql)) {
    // Waiting rows are skipped before ids are folded, so a primary still counts when another of
    // its ids is not waiting.
    if (awaits_input(row[1].as_text(), row[2].as_text())) continue;
    primaries.insert(lib.primary(row[0].as_text()));
  }
  // Guesses are tested on the primary, so an alias of a guess is left out too.
  return std::count_if(primaries.begin(), primaries.end(),
                       [&](const std::string& p) { return !guesses.count(p); });
}

// How a counted check ended: ran beats not run, which beats not applicable.
int ending_rank(const std::string& state) {
  // Any state other than "na" and "cant", an empty one included, ranks as ran.
  return state == "na" ? 0 : state == "cant" ? 1 : 2;
}

// The counted checks of checks_run by primary id, each with its best ending.
std::map<std::string, std::string> check_endings(sql::Db& db, const Library& lib) {
  // Needs a checks_run table with all three columns; counted_checks tests for the table before
  // calling.
  std::map<std::string, std::string> endings;
  for (const sql::Row& row : db.query("SELECT check_id, state, needs FROM checks_run")) {
    const std::string cid = row[0].as_text(), state = row[1].as_text();
    if (!counted_id(cid, lib) || awaits_input(state, row[2].as_text())) continue;
    const std::string p = lib.primary(cid);
    // emplace leaves an entry that is already there untouched, and the next line replaces it only
    // for a strictly higher rank. A primary stored as "na" whose alias is "cant" ends as "cant",
    // whichever row comes first.
    auto [at, added] = endings.emplace(p, state);
    if (!added && ending_rank(state) > ending_rank(at->second)) at->second = state;
  }
  return endings;
}

// Must Fix and Review: the counted checks with flags, each true when one
// of its flags is Must Fix.
std::map<std::string, bool> flagged_by_severity(sql::Db& db, const Library& lib,
                                                const std::map<std::string, std::string>& counted) {
  std::map<std::string, bool> fix;
  if (!db.has_table("findings")) return fix;
  for (const sql::Row& row : db.query("SELECT DISTINCT check_id, severity FROM findings")) {
    const std::string p = lib.primary(row[0].as_text());
    if (!counted.count(p)) continue;
    // Reading fix[p] creates the entry as false, so being in the map means flagged and the value
    // means Must Fix. The or keeps a true once set, so the order of the severities does not
    // matter.
    fix[p] = fix[p] || row[1].as_text() == "fail";
  }
  return fix;
}

// The count a check ended under, from its ending and its flags.
std::string count_of(const std::string& state, std::optional<bool> must_fix) {
  // Flags outrank the ending: a check stored as "cant" that still has a finding comes out as
  // "must_fix" or "review", not "not_run".
  if (must_fix) return *must_fix ? "must_fix" : "review";
  return state == "cant" ? "not_run" : state == "na" ? "not_applicable" : "ran";
}

// counted_flags over every finding: each stored check's findings counted
// by the database, the URLs read only of a primary an alias flagged.
std::map<std::string, std::int64_t> counted_by_check(sql::Db& db, const Library& lib,
                                                     const Json& counted) {
  const Json& aliases = lib.aliases();
  std::map<std::string, std::int64_t> flags;
  for (const sql::Row& row :
       db.query("SELECT check_id, count(*) FROM findings GROUP BY check_id")) {
    const std::string cid = row[0].as_text();
    const std::string p = lib.primary(cid);
    // Alias rows are left for the loop below, since adding them by row would count a page twice
    // when the primary flagged it too.
    if (counted.contains(p) && !aliases.contains(cid)) flags[p] += row[1].as_int();
  }
  AliasIds ids = alias_ids(db, lib, [&](const std::string& p) { return counted.contains(p); });
  // ids.own[p] yields an empty list when the primary has no findings of its own, and then every
  // distinct alias URL counts. So each primary in the result has at least one flag.
  for (const auto& [p, borrowed] : ids.borrowed) flags[p] += added_urls(db, ids.own[p], borrowed);
  return flags;
}

// counted_flags with the counted checks read already.
std::map<std::string, std::int64_t> counted_flags_of(sql::Db& db, const Library& lib,
                                                     const Json& counted,
                                                     const FindingFilter& keep) {
  std::map<std::string, std::int64_t> flags;
  // An empty filter lets the database do the counting. A filter has to see each finding's URL, so
  // the code below streams the whole table instead.
  if (!keep) return counted_by_check(db, lib, counted);
  const Json& aliases = lib.aliases();
  const std::set<std::string> aliased = aliased_primaries(lib);
  UrlSets own, borrowed;
  db.each("SELECT check_id, url FROM findings", {}, [&](const sql::Row& row) {
    const std::string cid = row[0].as_text();
    const std::string p = lib.primary(cid);
    // The filter is given the primary's id, not the stored one, so an alias's finding is judged as
    // its primary's.
    if (!counted.contains(p) || !keep(p, row[1].as_text())) return true;
    if (aliases.contains(cid)) {
      borrowed[p].insert(row[1].as_text());
    } else {
      ++flags[p];
      if (aliased.count(p)) own[p].insert(row[1].as_text());
    }
    return true;
  });
  // Runs after the whole table is read, because an alias's finding may come before the primary's
  // own finding on the same URL.
  for (const auto& [p, urls] : borrowed) {
    const std::set<std::string>& mine = own[p];
    flags[p] += std::count_if(urls.begin(), urls.end(),
                              [&](const std::string& u) { return !mine.count(u); });
  }
  return flags;
}

}  // namespace

bool counted_id(std::string_view id, const Library& lib) {
  // Retirement is tested on the id as given and guessing on its primary, so a retired alias is
  // turned away even where its primary counts.
  return !lib.retired(id) && !lib.is_guess(lib.primary(std::string(id)));
}

Json counted_checks(sql::Db& db, const Library& lib) {
  Json out = Json::object();
  if (!db.has_table("checks_run")) return out;
  const auto counted = check_endings(db, lib);
  const auto flagged = flagged_by_severity(db, lib, counted);
  for (const auto& [id, state] : counted) {
    // No entry becomes nullopt, which count_of reads as "no flags"; an entry of false means
    // flagged, but not Must Fix.
    auto f = flagged.find(id);
    out[id] = count_of(state, f == flagged.end() ? std::nullopt : std::optional<bool>(f->second));
  }
  return out;
}

std::map<std::string, std::int64_t> counted_flags(sql::Db& db, const Library& lib) {
  return counted_flags(db, lib, {});
}

std::map<std::string, std::int64_t> counted_flags(sql::Db& db, const Library& lib,
                                                  const FindingFilter& keep) {
  if (!db.has_table("findings") || !db.has_table("checks_run")) return {};
  return counted_flags_of(db, lib, counted_checks(db, lib), keep);
}

Json crawl_counts(sql::Db& db, const Library& lib) {
  // Every key starts at 0, so callers find them all even when tables are missing. The names of the
  // outcomes must match the strings count_of returns, because the loop below uses those strings as
  // keys.
  Json c{{"urls", 0},   {"html_pages", 0}, {"flags", 0},   {"must_fix", 0},      {"review", 0},
         {"checks", 0}, {"ran", 0},        {"not_run", 0}, {"not_applicable", 0}};
  if (db.has_table("responses")) {
    c["urls"] = db.scalar("SELECT count(*) FROM responses").as_int();
    // The trailing % also takes types with parameters, such as "text/html; charset=utf-8".
    c["html_pages"] = db.scalar(
                            "SELECT count(*) FROM responses WHERE status = 200 AND "
                            "content_type LIKE 'text/html%'")
                          .as_int();
  }
  if (!db.has_table("checks_run")) return c;
  const Json each = counted_checks(db, lib);
  c["checks"] = each.size();
  for (const auto& [id, count] : each.items()) {
    const std::string key = count.get<std::string>();
    // Flagged checks ran; "ran" holds them too.
    c[key] = c[key].get<std::int64_t>() + 1;
    // With 1 must_fix, 2 review, 3 ran and 1 not_run, ran ends at 6 and checks at 7. Thus ran,
    // not_run and not_applicable together add up to checks.
    if (key == "must_fix" || key == "review") c["ran"] = c["ran"].get<std::int64_t>() + 1;
  }
  std::int64_t flags = 0;
  if (db.has_table("findings")) {
    // Passes on the checks already read, so checks_run is not read and folded a second time.
    for (const auto& [id, n] : counted_flags_of(db, lib, each, {})) flags += n;
  }
  c["flags"] = flags;
  return c;
}

std::pair<Count, Count> counts(sql::Db& db, Count findings, Count checks, const Library& lib) {
  if (!findings) return {std::nullopt, checks};
  const Json& aliases = lib.aliases();
  const std::set<std::string> guesses = lib.guess_ids();
  std::int64_t total = 0;
  bool any_alias = false;
  for (const sql::Row& row :
       db.query("SELECT check_id, count(*) FROM findings GROUP BY check_id")) {
    std::string cid = row[0].as_text();
    // Alias rows are only noted here, since they count by URL and not by row. The costlier URL
    // comparison then runs only if an alias flagged something.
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
    // Folding before the guess test makes a primary and its aliases count once, and drops the
    // aliases of a guess.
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
    // Counts every ticket kept, whatever its state, so the second number is never above the first.
    ++all;
    if (row[1].as_text() == "open") ++open;
  }
  return {all, open};
}

}  // namespace zelto::library
