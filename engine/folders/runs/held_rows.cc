// How many of a crawl's stored source rows its data's reader hands out with
// the pages, and how many it only holds to look them up: the window's
// memory check counts the two at their own cost.
#include <string>

#include "connected.h"

namespace zelto::runs {
namespace {

// Each row read, as (its address, its rows, the rows of it a page takes):
// a page's searches are one entry of all its searches, of which it takes
// its top ones.
std::string rows_read_sql(std::size_t kinds) {
  std::string sql =
      "WITH rows_read(a, n, taken) AS ("
      "SELECT CASE WHEN source = 'bing' AND instr(key, '#') > 0 "
      "THEN substr(key, 1, instr(key, '#') - 1) ELSE key END, 1, 1 "
      "FROM source_rows WHERE (source, kind) IN (VALUES ";
  for (std::size_t i = 0; i < kinds; ++i) sql += i ? ", (?, ?)" : "(?, ?)";
  sql +=
      ") UNION ALL "
      "SELECT substr(key, instr(key, '|') + 1), count(*), min(count(*), ?) FROM source_rows "
      "WHERE source = 'gsc' AND kind = 'query_page' AND instr(key, '|') > 0 GROUP BY 1 "
      "UNION ALL SELECT key, 1, 1 FROM source_rows WHERE source = 'backlinks') ";
  return sql;
}

// Whether address `a` is one a page of the crawl looks up (its own, the
// same without or with a trailing "/", or that of a page that adds a query
// to it) or a flagged address.
std::string taken_sql(bool flags) {
  std::string sql =
      "EXISTS (SELECT 1 FROM responses WHERE url IN (a, a || '/', rtrim(a, '/'))) "
      "OR EXISTS (SELECT 1 FROM responses WHERE url >= a || '?' AND url < a || '@')";
  if (flags) sql += " OR a IN (SELECT url FROM findings)";
  return sql;
}

}  // namespace

HeldRows held_rows(sql::Db& db) {
  if (!db.has_table("source_rows") || !db.has_table("responses")) return {};
  sql::Params params;
  std::size_t kinds = 0;
  for (const RowKind& k : READ_KINDS) {
    if (k.kind == "query_page") continue;
    params.emplace_back(std::string(k.source));
    params.emplace_back(std::string(k.kind));
    ++kinds;
  }
  params.emplace_back(static_cast<long long>(TOP_QUERIES));
  const std::string sql = rows_read_sql(kinds) + "SELECT coalesce(sum(CASE WHEN " +
                          taken_sql(db.has_table("findings")) +
                          " THEN taken ELSE 0 END), 0), coalesce(sum(n), 0) FROM rows_read";
  const auto row = db.query_one(sql, params);
  if (!row) return {};
  const long long taken = (*row)[0].as_int();
  return {taken, (*row)[1].as_int() - taken};
}

}  // namespace zelto::runs
