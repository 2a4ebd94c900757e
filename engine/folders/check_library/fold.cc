/*
 * Reduces a run pack to one record per primary check id and merges the findings that aliases of a
 * check raise on the same page. One path works on the pack's findings in memory, the other takes
 * rows one at a time and holds back alias rows in a map ordered by id until their place in the
 * stream comes. The streamed path relies on rows arriving sorted by check id, while the in-memory
 * path sorts its own result. Counts and states of checks are set from the folded findings, and the
 * summary is made last because it reads both.
 */
#include "fold.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "evidence.h"
#include "merge.h"
#include "presentation.h"
#include "summary.h"

namespace zelto::library {
namespace {

// Returns a reference into record, which must outlive it. Only presence is tested, so a null
// member passes; that is how a finding may carry null evidence.
const Json& required(const Json& record, const char* key, const char* what) {
  if (!record.is_object() || !record.contains(key))
    throw Error(std::string("A ") + what + " record of the run pack has no \"" + key +
                "\"; the run's check data is damaged and cannot be shown.");
  return record[key];
}

// Ids and addresses pass through here before they are compared, so a value that is not a string
// takes part as its JSON text.
std::string text(const Json& value) {
  return value.is_string() ? value.get<std::string>() : dumps(value);
}

// An absent or non-numeric count is 0, and a fraction is cut towards zero: 3.9 gives 3.
std::int64_t number(const Json& record, const char* key) {
  if (!record.contains(key)) return 0;
  const Json& v = record[key];
  if (v.is_number_integer() || v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_float()) return static_cast<std::int64_t>(v.get<double>());
  return 0;
}

std::optional<std::string> optional_text(const Json& record, const char* key) {
  if (!record.contains(key) || record[key].is_null()) return std::nullopt;
  return text(record[key]);
}

// Check records folded by primary id, in the order each id first appears.
std::vector<Json> fold_checks(const Json& checks, const Library& lib) {
  std::vector<Json> folded;
  // Primary id to place in folded; places stay valid when push_back moves the records, pointers
  // would not.
  std::map<std::string, std::size_t> at;
  for (const Json& record : checks) {
    std::string cid = text(required(record, "check_id", "check"));
    // Skipped before grouping, so such a record neither takes a place nor adds its counts to
    // another.
    if (awaits_input(text_of(record, "state"), optional_text(record, "needs"))) continue;
    std::string p = lib.primary(cid);
    auto found = at.find(p);
    if (found == at.end()) {
      at.emplace(p, folded.size());
      folded.push_back(record);
      folded.back()["check_id"] = p;
      continue;
    }
    Json& kept = folded[found->second];
    Json other = record;
    // An alias's record may have come first. The primary's own record then takes over that place,
    // so its state, needs and other members win and only the two counts below are merged.
    if (cid == p) std::swap(kept, other);
    // Both counts are read before either is written back. Records with 40 and 55 pages judged and
    // 10 and 3 not checkable become 55 and 3: the same pages are not added up twice.
    std::int64_t judged = std::max(number(kept, "pages_judged"), number(other, "pages_judged"));
    std::int64_t not_checkable =
        std::min(number(kept, "not_checkable"), number(other, "not_checkable"));
    kept["pages_judged"] = judged;
    kept["not_checkable"] = not_checkable;
  }
  return folded;
}

// The findings folded by primary id; each record kept is moved out of
// findings, which the caller then lets go.
Json fold_findings(Json& findings, const Library& lib) {
  const Json& aliases = lib.aliases();
  // Pointers into findings, which must not grow or shrink until the loop over them ends.
  std::vector<Json*> ordered;
  if (findings.is_array()) {
    // Findings under primary ids go first, so that each alias finding later meets the one it
    // duplicates whatever the stored order. This pass also proves that check_id is there, which
    // the next one relies on.
    for (Json& f : findings)
      if (!aliases.contains(text(required(f, "check_id", "finding")))) ordered.push_back(&f);
    for (Json& f : findings)
      if (aliases.contains(text(f["check_id"]))) ordered.push_back(&f);
  }
  // Only a finding of an id that has aliases can meet another of its page.
  std::set<std::string> aliased;
  for (const auto& [alias, ignored] : aliases.items()) aliased.insert(lib.primary(alias));
  std::map<std::pair<std::string, std::string>, std::size_t> seen;  // (primary, url) -> place
  Json out = Json::array();
  for (Json* f : ordered) {
    std::string cid = text((*f)["check_id"]);
    std::string url = text(required(*f, "url", "finding"));
    const Json& evidence = required(*f, "evidence", "finding");
    std::string p = lib.primary(cid);
    // Cleaned under the primary id, also for an alias, so that the merge below compares texts
    // prepared in the same way.
    std::optional<std::string> cleaned = clean_evidence(
        p, evidence.is_null() ? std::nullopt : std::optional<std::string>(text(evidence)), lib);
    if (aliases.contains(cid)) {
      auto at = seen.find({p, url});
      if (at != seen.end()) {
        Json& first = out[at->second];
        if (cleaned && first["evidence"].is_string()) {
          // The alias text replaces the kept one only when it continues it: "3 links" gives way to
          // "3 links in the footer", but not to "4 links in the footer".
          first["evidence"] = merged_evidence(first["evidence"].get<std::string>(), *cleaned);
        }
        continue;
      }
    }
    Json kept = std::move(*f);
    if (aliases.contains(cid)) {
      kept["check_id"] = p;
      std::string severity = text_of(lib.entry(p), "severity");
      // A folded finding takes the primary's severity; when the entry names none it keeps its own.
      if (!severity.empty()) kept["severity"] = severity;
    }
    // The place is the index the record is about to get in out. emplace keeps the first place of a
    // page, so two findings of the primary on one page both stay and an alias merges into the
    // first. A kept alias finding is entered too, so a second alias merges into it.
    if (aliased.count(p)) seen.emplace(std::make_pair(p, url), out.size());
    kept["evidence"] = cleaned ? Json(*cleaned) : Json(nullptr);
    out.push_back(std::move(kept));
  }
  // Sorting must wait until here, since it makes the places in seen wrong.
  std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
    return std::pair(text(a["check_id"]), text(a["url"])) <
           std::pair(text(b["check_id"]), text(b["url"]));
  });
  return out;
}

// The alias findings of one primary id folded into its own findings, as
// fold_findings above folds them, in address order.
void fold_group(const std::string& primary, std::vector<FoldRow>& own, std::vector<FoldRow>& alias,
                const Library& lib, const FoldVisitor& out) {
  std::map<std::string, std::size_t> seen;  // url -> place
  std::vector<FoldRow> kept;
  auto clean = [&](FoldRow& f) {
    std::optional<std::string> cleaned = clean_evidence(
        primary, f.evidence.is_null() ? std::nullopt : std::optional<std::string>(text(f.evidence)),
        lib);
    f.evidence = cleaned ? Json(*cleaned) : Json(nullptr);
  };
  for (FoldRow& f : own) {
    clean(f);
    // Repeated pages among the primary's own rows all stay; seen points to the first.
    seen.emplace(text(f.url), kept.size());
    kept.push_back(std::move(f));
  }
  std::string severity = text_of(lib.entry(primary), "severity");
  for (FoldRow& f : alias) {
    bool had = !f.evidence.is_null();
    clean(f);
    auto at = seen.find(text(f.url));
    if (at != seen.end()) {
      FoldRow& first = kept[at->second];
      if (had && f.evidence.is_string() && first.evidence.is_string()) {
        // merged_evidence returns a reference to one of its arguments, here temporaries that live
        // only to the end of this statement, so the result must be copied at once.
        first.evidence =
            merged_evidence(first.evidence.get<std::string>(), f.evidence.get<std::string>());
      }
      continue;
    }
    f.check_id = primary;
    if (!severity.empty()) f.severity = severity;
    seen.emplace(text(f.url), kept.size());
    kept.push_back(std::move(f));
  }
  // All rows carry the same check id by now, so the address alone gives the order that
  // fold_findings gets from id and address.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const FoldRow& a, const FoldRow& b) { return text(a.url) < text(b.url); });
  for (FoldRow& f : kept) out(f);
}

// Makes the state agree with the folded count. A "found" check left with 0 findings becomes
// "clean" if it judged pages and "na" if it judged none; other states without findings stay.
void fix_state(Json& c, std::int64_t findings) {
  std::string state = text_of(c, "state");
  if (findings > 0 && state != "found") {
    c["state"] = "found";
  } else if (findings == 0 && state == "found") {
    c["state"] = number(c, "pages_judged") != 0 ? "clean" : "na";
  }
}

}  // namespace

// The pack's checks dressed with their folded finding counts, and its
// tickets without those of checks a guess answers.
void put_checks(Json& pack, std::vector<Json>& folded,
                std::map<std::string, std::int64_t>& per_check, const Library& lib) {
  Json checks = Json::array();
  std::set<std::string> guesses;
  for (Json& c : folded) {
    dress(c, lib);
    // A check without findings has no key yet; operator[] then adds it with 0.
    std::int64_t n = per_check[text(c["check_id"])];
    c["findings"] = n;
    fix_state(c, n);
    // Reads the record after dress, when "guess" must hold a boolean, and before the move below
    // empties it.
    if (c["guess"].get<bool>()) guesses.insert(text(c["check_id"]));
    checks.push_back(std::move(c));
  }
  pack["checks"] = std::move(checks);
  if (pack.contains("tickets") && pack["tickets"].is_array() && !pack["tickets"].empty()) {
    Json kept = Json::array();
    for (Json& t : pack["tickets"])
      if (!guesses.count(text_of(t, "check_id"))) kept.push_back(std::move(t));
    pack["tickets"] = std::move(kept);
  }
}

Json& fold_pack(Json& pack, const Library& lib) {
  if (!pack.is_object() || !pack.contains("checks") || pack["checks"].is_null()) return pack;
  std::vector<Json> folded = fold_checks(pack["checks"], lib);
  Json none;
  // Without findings a null goes in and an empty array comes out, so the pack always ends with a
  // list here.
  Json findings = fold_findings(pack.contains("findings") ? pack["findings"] : none, lib);

  std::map<std::string, std::int64_t> per_check;
  for (const Json& f : findings) ++per_check[text(f["check_id"])];
  put_checks(pack, folded, per_check, lib);
  pack["findings"] = std::move(findings);
  pack["summary"] = summary(pack["checks"], pack["findings"], lib);
  return pack;
}

void fold_findings(const FoldSource& aliased, const FoldSource& rest, const FoldVisitor& out,
                   const Library& lib) {
  const Json& aliases = lib.aliases();
  // The alias findings by primary id, each list in the store's order.
  std::map<std::string, std::vector<FoldRow>> waiting;
  // Rows whose id is no alias are passed over here, and alias rows are passed over in rest, so no
  // row is taken twice.
  aliased([&](FoldRow& f) {
    std::string cid = text(f.check_id);
    if (aliases.contains(cid)) waiting[lib.primary(cid)].push_back(std::move(f));
  });
  std::string group;  // the primary id whose own findings are being held
  std::vector<FoldRow> own;
  auto close_group = [&] {
    if (group.empty()) return;
    // Always found: a group is opened only while its id waits, and flush_before stops short of
    // that id.
    auto w = waiting.find(group);
    fold_group(group, own, w->second, lib, out);
    waiting.erase(w);
    own.clear();
    group.clear();
  };
  // Alias findings of primary ids before `upto` that have none of their own.
  auto flush_before = [&](const std::string* upto) {
    // The comparison is strict, so the alias rows of upto itself stay to be merged with its own. A
    // null upto sets no bound.
    while (!waiting.empty() && (!upto || waiting.begin()->first < *upto)) {
      std::vector<FoldRow> none;
      fold_group(waiting.begin()->first, none, waiting.begin()->second, lib, out);
      waiting.erase(waiting.begin());
    }
  };
  rest([&](FoldRow& f) {
    std::string cid = text(f.check_id);
    if (aliases.contains(cid)) return;
    // The held group goes out before anything later. With aliases waiting for A and C and rest
    // giving B, C, D: B first releases A, C is held, and D closes C before passing itself.
    if (cid != group) close_group();
    flush_before(&cid);
    if (waiting.count(cid)) {
      group = cid;
      own.push_back(std::move(f));
      return;
    }
    std::optional<std::string> cleaned = clean_evidence(
        cid, f.evidence.is_null() ? std::nullopt : std::optional<std::string>(text(f.evidence)),
        lib);
    f.evidence = cleaned ? Json(*cleaned) : Json(nullptr);
    out(f);
  });
  // The last group has no following id to close it; primaries that sort after it come next.
  close_group();
  flush_before(nullptr);
}

Json& fold_checks_apart(Json& pack, const FoldSource& folded, const Library& lib) {
  if (!pack.is_object() || !pack.contains("checks") || pack["checks"].is_null()) return pack;
  std::vector<Json> kept = fold_checks(pack["checks"], lib);
  std::map<std::string, std::int64_t> per_check;
  // These rows are already folded, so their ids are compared as primary ids without another
  // lookup.
  folded([&](FoldRow& f) { ++per_check[text(f.check_id)]; });
  put_checks(pack, kept, per_check, lib);
  pack["findings"] = nullptr;
  return pack;
}

Json& fold_pack_apart(Json& pack, const FoldSource& folded, const Library& lib) {
  // Tested here as well, since otherwise a pack without checks would still be given a summary.
  if (!pack.is_object() || !pack.contains("checks") || pack["checks"].is_null()) return pack;
  fold_checks_apart(pack, folded, lib);
  // Reads folded again after the counting pass, so the source must be able to give its rows more
  // than once.
  pack["summary"] = summary(pack["checks"], FlagSource([&](const FlagVisitor& visit) {
                              folded([&](FoldRow& f) { visit(f.check_id, f.url, f.severity); });
                            }),
                            lib);
  return pack;
}

}  // namespace zelto::library
