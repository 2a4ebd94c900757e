/*
 * Folds outcomes found under alias check ids into those of their main ids, working on a copy of
 * the results. An alias without a main outcome is moved to the main id; otherwise the two are
 * combined, with the main one leading.
 */
#include "merge.h"

#include <algorithm>
#include <set>

namespace zelto::library {
namespace {

Results::iterator find_id(Results& out, const std::string& cid) {
  return std::find_if(out.begin(), out.end(), [&](const auto& item) { return item.first == cid; });
}

Finding pair_of(const Finding& f) {
  return Finding{f.url, f.evidence, std::nullopt};
}

Outcome merged(const Outcome& main, const Outcome& alias) {
  Outcome out;
  out.findings = main.findings;
  std::set<std::string> main_urls;
  for (const Finding& f : main.findings) main_urls.insert(f.url);
  // main_urls is not extended here, so two alias findings on one new URL both stay.
  for (const Finding& f : alias.findings)
    if (!main_urls.count(f.url)) out.findings.push_back(pair_of(f));
  out.judged = std::max(main.judged, alias.judged);
  bool judged_any = main.judged != 0 || alias.judged != 0;
  // Once either side judged something, the smaller count holds: main judging 10 with 2 not
  // checkable and alias judging 0 with 12 gives 2, not 12.
  out.not_checkable = judged_any ? std::min(main.not_checkable, alias.not_checkable)
                                 : std::max(main.not_checkable, alias.not_checkable);
  out.needs = main.judged == 0 && alias.judged != 0 ? alias.needs : main.needs;
  return out;
}

}  // namespace

Results merge_results(const Results& R, const Library& lib) {
  Results out = R;
  for (const auto& [alias_id, target] : lib.aliases().items()) {
    auto alias_it = find_id(out, alias_id);
    if (alias_it == out.end()) continue;
    // Moved out before the erase, which may invalidate iterators; the main entry is looked up only
    // afterwards.
    Outcome alias = std::move(alias_it->second);
    out.erase(alias_it);
    std::string main_id = target.is_string() ? target.get<std::string>() : dumps(target);
    auto main_it = find_id(out, main_id);
    if (main_it == out.end()) {
      Outcome moved = alias;
      moved.findings.clear();
      for (const Finding& f : alias.findings) moved.findings.push_back(pair_of(f));
      out.emplace_back(main_id, std::move(moved));
      continue;
    }
    main_it->second = merged(main_it->second, alias);
  }
  return out;
}

}  // namespace zelto::library
