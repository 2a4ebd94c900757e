/*
 * Keeps two marks as small JSON values in the settings table and compares them to tell how far the
 * stored findings reach. mark_audit_began() returns the mark that the caller later hands to
 * mark_audit_ended(), so both keys hold the same time once an audit is done. audit_cover() reads
 * them back, and audit_ran_on() applies the result to one URL.
 */
#include "audit_cover.h"

#include "core/clock.h"
#include "core/json.h"
#include "core/json_parse.h"

namespace zelto::library {
namespace {

constexpr const char* FETCHED = "SELECT count(*) FROM urls WHERE state IN ('fetched', 'failed')";

long long fetched(sql::Db& db) {
  return db.has_table("urls") ? db.scalar(FETCHED).as_int() : 0;
}

// A mark as kept, or nullopt for none (or a value that is none).
std::optional<AuditMark> mark_of(sql::Db& db, std::string_view key) {
  auto row = db.query_one("SELECT value FROM settings WHERE key = ?", {std::string(key)});
  if (!row || row->at(0).is_null()) return std::nullopt;
  const Json kept = try_parse_json(row->at(0).as_text());
  if (!kept.is_object() || !kept.value("at", Json()).is_number() ||
      !kept.value("urls", Json()).is_number_integer())
    return std::nullopt;
  return AuditMark{kept["at"].get<double>(), kept["urls"].get<long long>()};
}

// Does not commit: mark_audit_began() does so itself, while mark_audit_ended() leaves it to the
// caller's transaction.
void keep(sql::Db& db, std::string_view key, const AuditMark& mark) {
  db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)",
             {std::string(key), dumps(Json{{"at", mark.at}, {"urls", mark.urls}})});
}

}  // namespace

AuditCover audit_cover(sql::Db& db) {
  AuditCover cover;
  if (!db.has_table("settings")) return cover;
  const std::optional<AuditMark> began = mark_of(db, AUDIT_BEGAN);
  const std::optional<AuditMark> ended = mark_of(db, AUDIT_ENDED);
  cover.kept = began.has_value() || ended.has_value();
  if (!cover.kept) return cover;
  cover.urls = fetched(db);
  cover.ended = ended.has_value();
  if (ended) cover.read = *ended;
  // Began at 200 with an ended mark of 100 is unfinished; after that audit ends both are 200 and
  // it is not.
  cover.unfinished = began && (!ended || began->at > ended->at);
  return cover;
}

AuditMark mark_audit_began(sql::Db& db) {
  const AuditMark mark{now(), fetched(db)};
  keep(db, AUDIT_BEGAN, mark);
  db.commit();
  return mark;
}

void mark_audit_ended(sql::Db& db, const AuditMark& began) {
  keep(db, AUDIT_ENDED, began);
}

bool audit_ran_on(sql::Db& db, const AuditCover& cover, const std::string& url) {
  if (!cover.earlier()) return true;
  if (!cover.ended) return false;
  auto row = db.query_one("SELECT fetched_at FROM responses WHERE url = ?", {url});
  // A fetch at the very moment the audit began counts as read.
  return row && !row->at(0).is_null() && row->at(0).as_real() <= cover.read.at;
}

}  // namespace zelto::library
