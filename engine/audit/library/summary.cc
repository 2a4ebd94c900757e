/*
 * Counts a run's checks and findings into one JSON summary: totals, the same counts per category,
 * and a separate "ai" block. The ids of guess checks are collected first, then checks and findings
 * are split by them, so guesses stay out of the main totals. One tally function serves the whole
 * run and each category. A record without a needed key raises Error, so no partial summary comes
 * back.
 */
#include "summary.h"

#include <set>
#include <string>
#include <vector>

#include "categories.h"
#include "core/errors.h"
#include "presentation.h"

namespace zelto::library {
namespace {

using Records = std::vector<const Json*>;

const Json& required(const Json& record, const char* key, const char* what) {
  if (!record.is_object() || !record.contains(key))
    throw Error(std::string("A ") + what + " record has no \"" + key +
                "\"; the run's check data is damaged, so no summary can be made.");
  return record[key];
}

// A non-string id becomes its JSON text, so the number 7 and the string "7" count as one check.
std::string id_of(const Json& record, const char* what) {
  const Json& id = required(record, "check_id", what);
  return id.is_string() ? id.get<std::string>() : dumps(id);
}

bool flagged(const Json& check) {
  return check.contains("findings") && is_set(check["findings"]);
}

// A fraction is cut towards zero (2.9 gives 2); a missing or non-numeric count gives 0.
std::int64_t findings_count(const Json& check) {
  if (!check.contains("findings")) return 0;
  const Json& n = check["findings"];
  if (n.is_number_integer() || n.is_number_unsigned()) return n.get<std::int64_t>();
  if (n.is_number_float()) return static_cast<std::int64_t>(n.get<double>());
  return 0;
}

Json tally(const Records& checks, const Records& findings) {
  std::set<std::string> ids;
  std::int64_t with_flags = 0, must_fix = 0, review = 0, passed = 0, na = 0, cant = 0, partial = 0;
  for (const Json* c : checks) {
    ids.insert(id_of(*c, "check"));
    if (flagged(*c)) {
      ++with_flags;
      // Any severity but "fail" falls to review, so must_fix and review add up to with_flags.
      ++(text_of(*c, "severity") == "fail" ? must_fix : review);
    }
    std::string state = text_of(*c, "state");
    passed += state == "clean";
    na += state == "na";
    cant += state == "cant";
    partial += state == "partial";
  }
  std::int64_t flags = 0;
  std::set<std::string> urls, must_fix_urls;
  for (const Json* f : findings) {
    // Findings of checks outside this set are passed over, which lets each category be tallied
    // against the full list.
    if (!ids.count(id_of(*f, "finding"))) continue;
    ++flags;
    const Json& url = required(*f, "url", "finding");
    std::string u = url.is_string() ? url.get<std::string>() : dumps(url);
    // Three findings, two on /a and one on /b, give flags 3 and flagged_urls 2.
    urls.insert(u);
    if (text_of(*f, "severity") == "fail") must_fix_urls.insert(u);
  }
  Json out = Json::object();
  out["checks"] = static_cast<std::int64_t>(checks.size());
  out["with_flags"] = with_flags;
  out["must_fix"] = must_fix;
  out["review"] = review;
  out["passed"] = passed;
  out["not_applicable"] = na;
  out["not_run"] = cant;
  out["partial"] = partial;
  out["flags"] = flags;
  out["flagged_urls"] = static_cast<std::int64_t>(urls.size());
  out["must_fix_urls"] = static_cast<std::int64_t>(must_fix_urls.size());
  return out;
}

}  // namespace

Json summary(const Json& checks, const Json& findings, const Library& lib) {
  // Needs a pass of its own: one guess record marks its id, and every check or finding with that
  // id leaves the main totals.
  std::set<std::string> guesses;
  for (const Json& c : checks)
    if (c.is_object() && c.contains("guess") && is_set(c["guess"]))
      guesses.insert(id_of(c, "check"));
  Records main_checks, guess_checks, main_findings;
  for (const Json& c : checks)
    (guesses.count(id_of(c, "check")) ? guess_checks : main_checks).push_back(&c);
  for (const Json& f : findings)
    if (!guesses.count(id_of(f, "finding"))) main_findings.push_back(&f);

  Json out = tally(main_checks, main_findings);
  out["ran"] = !main_checks.empty();
  Json by_category = Json::object();
  // A check whose category is not in this order still counts in the totals but gets no category
  // entry.
  for (const std::string& name : category_order(lib)) {
    Records in;
    for (const Json* c : main_checks)
      if (c->contains("category") && (*c)["category"].is_string() &&
          (*c)["category"].get<std::string>() == name)
        in.push_back(c);
    if (!in.empty()) by_category[name] = tally(in, main_findings);
  }
  out["by_category"] = std::move(by_category);

  std::int64_t with_flags = 0, flags = 0, cant = 0;
  for (const Json* c : guess_checks) {
    with_flags += flagged(*c);
    // Taken from the check's own number, as the findings of guess checks were dropped above.
    flags += findings_count(*c);
    cant += text_of(*c, "state") == "cant";
  }
  Json ai = Json::object();
  ai["checks"] = static_cast<std::int64_t>(guess_checks.size());
  ai["with_flags"] = with_flags;
  ai["flags"] = flags;
  ai["not_run"] = cant;
  out["ai"] = std::move(ai);
  return out;
}

}  // namespace zelto::library
