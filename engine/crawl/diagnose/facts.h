// The facts of one diagnosis, computed once before any test, and the
// operation that appends a problem to the answer.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "core/json.h"
#include "core/sqlite.h"

namespace zelto::diagnose {

struct Facts {
  std::string run;
  std::int64_t sample = 200;
  sql::Db* db = nullptr;
  std::map<std::string, sql::Value> st;  // setting key -> stored value
  std::optional<Json> led;               // ledger.json, when present
  std::map<std::pair<std::string, std::string>, std::int64_t> states;
  std::int64_t total = 0;
  std::int64_t fetched = 0;
  std::map<std::optional<std::int64_t>, std::int64_t> status;
  std::int64_t html200 = 0;
  double rps = 3.0;
  std::string agent;
  bool rendered = false;
  Json opts;
  // The crawl as the run list reads it (its state, whether it is whole,
  // the sources that failed), read once; null when it cannot be read,
  // which the diagnosis's own reads then say.
  Json entry;
  Json out;

  bool has(const std::string& name) const;
  void add(std::string kind, std::string what, Json evidence, Json change,
           std::string where_in_the_window);
  // A setting as text: nullopt when the key has no row or a null value.
  std::optional<std::string> setting(const std::string& key) const;
  // A setting as text, the empty text when absent.
  std::string setting_or_empty(const std::string& key) const;
  std::int64_t status_count(std::int64_t code) const;
  std::int64_t state_count(const std::string& state, const std::string& reason) const;
};

// A setting value as JSON: text as text, numbers as numbers, null as null.
Json setting_json(const std::optional<std::string>& value);

// Whether a JSON value counts as present: not null, empty, zero or false.
bool present(const Json& value);

// The member of a record, or null when absent; throws when `record` is not a
// record.
Json member(const Json& record, const std::string& key);

void add_access_problems(Facts& facts);
void add_javascript_problem(Facts& facts);
// A crawl the run list does not count as whole (cut off, stopped, ended by
// its URL limit, fetched nothing, its checks not run): the problem
// "cut_short", so its verdict is never "nothing went wrong".
void add_cut_short_problem(Facts& facts);
// A step that ran to its end but gave up on part of its work: rendering
// that gave pages up ("gave_up"), a rendering Zelto ended as stuck or the
// person skipped ("rendering_left"), a failed Chrome UX Report read in the
// Lighthouse step ("field_data").
void add_gave_up_problem(Facts& facts);
// An outside source whose read failed (Search Console, Analytics 4, Bing,
// DataForSEO, ...): one "source_failed" a source, with its sentence and
// the checks it left not checkable.
void add_failed_source_problems(Facts& facts);
// HTML pages whose fetch failed or timed out: no check read them.
void add_unread_pages_problem(Facts& facts);
void add_scope_problem_and_verdict(Facts& facts);

}  // namespace zelto::diagnose
