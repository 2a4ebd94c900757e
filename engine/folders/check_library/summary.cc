/*
 * Counts checks and their findings in a single pass over the findings, whichever of the two
 * summary forms supplies them. summary_of splits the checks into main and guess checks, groups the
 * main ones by category, builds FlagTallies from that grouping and lets the source feed it; the
 * counts become JSON through tally only after that. Guess checks stay out of the overall and
 * category figures and get their own block, ai. The tallies share one table of url numbers, so
 * each holds bits instead of address texts.
 */
#include "summary.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "categories.h"
#include "core/errors.h"
#include "core/name_hash.h"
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

std::string id_of(const Json& record, const char* what) {
  const Json& id = required(record, "check_id", what);
  return id.is_string() ? id.get<std::string>() : dumps(id);
}

bool flagged(const Json& check) {
  return check.contains("findings") && is_set(check["findings"]);
}

// A count that is missing or not a number is 0, and a fraction is cut off: 3.7 gives 3.
std::int64_t findings_count(const Json& check) {
  if (!check.contains("findings")) return 0;
  const Json& n = check["findings"];
  if (n.is_number_integer() || n.is_number_unsigned()) return n.get<std::int64_t>();
  if (n.is_number_float()) return static_cast<std::int64_t>(n.get<double>());
  return 0;
}

// What a tally counts of the findings of its checks: how many, and their
// distinct addresses (all, and those with a Must Fix flag), as ids of one
// address table shared by every tally of a summary.
struct FlagCount {
  std::int64_t flags = 0;
  std::vector<bool> url, must_fix;
  std::int64_t urls = 0, must_fix_urls = 0;

  void add(std::size_t url_id, bool fail) {
    ++flags;
    mark(url, url_id, urls);
    if (fail) mark(must_fix, url_id, must_fix_urls);
  }

 private:
  // Ids are handed out from 0 upwards, so a bit per id serves as the set: id 5 on an empty vector
  // grows it to six bits, sets the last and raises n by 1; the same id again changes nothing.
  static void mark(std::vector<bool>& seen, std::size_t id, std::int64_t& n) {
    if (seen.size() <= id) seen.resize(id + 1);
    if (!seen[id]) {
      seen[id] = true;
      ++n;
    }
  }
};

// The flag counts of a summary, filled one finding at a time: overall
// (the checks that are not guesses) and per category of the summary.
class FlagTallies {
 public:
  // A slot is an index into categories, so the caller has to use the same order when it later asks
  // for category(i).
  FlagTallies(const Records& main_checks, const std::vector<std::string>& categories) {
    by_category_.resize(categories.size());
    for (const Json* c : main_checks) {
      int slot = -1;
      if (c->contains("category") && (*c)["category"].is_string()) {
        auto at =
            std::find(categories.begin(), categories.end(), (*c)["category"].get<std::string>());
        if (at != categories.end()) slot = static_cast<int>(at - categories.begin());
      }
      // A second record with the same id does not replace the first one's slot.
      slot_.emplace(id_of(*c, "check"), slot);
    }
  }

  // A finding record: counted when its check is one of the main checks.
  void add(const std::string& check_id, const Json& url_value, const Json& finding) {
    // Findings of guess checks and of unknown ids stop here, before the url is asked for, so a
    // missing url there raises no error.
    auto check = slot_.find(check_id);
    if (check == slot_.end()) return;
    // A discarded value stands for a url the record does not have; required then throws the error
    // that names the key.
    if (url_value.is_discarded()) required(finding, "url", "finding");
    std::string u = url_value.is_string() ? url_value.get<std::string>() : dumps(url_value);
    // The size is taken before the insertion, so a new url gets the next number (first 0, then 1)
    // and a known one keeps its own.
    auto [at, fresh] = url_ids_.try_emplace(std::move(u), url_ids_.size());
    // This reads the finding's own severity, whereas must_fix in tally reads the check's.
    bool fail = text_of(finding, "severity") == "fail";
    overall_.add(at->second, fail);
    if (check->second >= 0)
      by_category_[static_cast<std::size_t>(check->second)].add(at->second, fail);
  }

  const FlagCount& overall() const { return overall_; }
  const FlagCount& category(std::size_t i) const { return by_category_[i]; }

 private:
  NameMap<int> slot_;  // main check id -> category slot, -1 for none
  NameMap<std::size_t> url_ids_;
  FlagCount overall_;
  std::vector<FlagCount> by_category_;
};

Json tally(const Records& checks, const FlagCount& found) {
  std::int64_t with_flags = 0, must_fix = 0, review = 0, passed = 0, na = 0, cant = 0, partial = 0;
  for (const Json* c : checks) {
    // Called just for its test: it throws when the record has no id.
    id_of(*c, "check");
    if (flagged(*c)) {
      ++with_flags;
      // A flagged check with a severity other than "fail", or with none, counts as review, so
      // with_flags equals must_fix plus review.
      ++(text_of(*c, "severity") == "fail" ? must_fix : review);
    }
    std::string state = text_of(*c, "state");
    passed += state == "clean";
    na += state == "na";
    cant += state == "cant";
    partial += state == "partial";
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
  out["flags"] = found.flags;
  out["flagged_urls"] = found.urls;
  out["must_fix_urls"] = found.must_fix_urls;
  return out;
}

// The summary from the checks and a source that hands every finding to add.
Json summary_of(const Json& checks, const std::function<void(FlagTallies&)>& findings,
                const Library& lib) {
  // Guesses are gathered by id first, so one guess record moves every record with that id to the
  // guess side.
  std::set<std::string> guesses;
  for (const Json& c : checks)
    if (c.is_object() && c.contains("guess") && is_set(c["guess"]))
      guesses.insert(id_of(c, "check"));
  Records main_checks, guess_checks;
  for (const Json& c : checks)
    (guesses.count(id_of(c, "check")) ? guess_checks : main_checks).push_back(&c);
  std::vector<std::string> names;
  std::vector<Records> in_category;
  for (const std::string& name : category_order(lib)) {
    Records in;
    for (const Json* c : main_checks)
      if (c->contains("category") && (*c)["category"].is_string() &&
          (*c)["category"].get<std::string>() == name)
        in.push_back(c);
    // Skipping here keeps names and in_category matched index for index. A check whose category is
    // missing or not in the library's order still counts overall.
    if (in.empty()) continue;
    names.push_back(name);
    in_category.push_back(std::move(in));
  }
  FlagTallies found(main_checks, names);
  findings(found);

  Json out = tally(main_checks, found.overall());
  out["ran"] = !main_checks.empty();
  Json by_category = Json::object();
  for (std::size_t i = 0; i < names.size(); ++i)
    by_category[names[i]] = tally(in_category[i], found.category(i));
  out["by_category"] = std::move(by_category);

  std::int64_t with_flags = 0, flags = 0, cant = 0;
  for (const Json* c : guess_checks) {
    with_flags += flagged(*c);
    // FlagTallies drops guess findings, so the number comes from the check record's own findings
    // field.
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

}  // namespace

Json summary(const Json& checks, const Json& findings, const Library& lib) {
  return summary_of(
      checks,
      [&](FlagTallies& found) {
        for (const Json& f : findings) {
          std::string id = id_of(f, "finding");
          auto url = f.find("url");
          found.add(id, url == f.end() ? Json(Json::value_t::discarded) : *url, f);
        }
      },
      lib);
}

Json summary(const Json& checks, const FlagSource& findings, const Library& lib) {
  return summary_of(
      checks,
      [&](FlagTallies& found) {
        findings([&](const Json& check_id, const Json& url, const Json& severity) {
          Json f = Json{{"severity", severity}};
          found.add(check_id.is_string() ? check_id.get<std::string>() : dumps(check_id), url, f);
        });
      },
      lib);
}

}  // namespace zelto::library
