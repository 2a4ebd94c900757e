#include "merge.h"

#include <algorithm>
#include <map>

namespace zelto::library {
namespace {

Results::iterator find_id(Results& out, const std::string& cid) {
  return std::find_if(out.begin(), out.end(), [&](const auto& item) { return item.first == cid; });
}

Finding pair_of(const Finding& f) {
  return Finding{f.url, f.evidence, std::nullopt};
}

// The findings of an alias that another check of the library raises under
// its own id: the accessibility group's title test also names an empty
// title and several title elements, which ON-035 and ON-027 raise, while
// its primary ON-036 means a page with no title element. Folded, the
// same fact would be raised twice, once under a title that says otherwise.
bool raised_elsewhere(const std::string& alias_id, const Finding& f) {
  if (alias_id != "PE-035") return false;
  return f.evidence == "empty title element" || f.evidence.ends_with(" title elements");
}

Outcome merged(const Outcome& main, const std::string& alias_id, const Outcome& alias) {
  Outcome out;
  out.findings = main.findings;
  std::map<std::string, std::size_t> main_at;
  for (std::size_t i = 0; i < main.findings.size(); ++i) main_at.emplace(main.findings[i].url, i);
  for (const Finding& f : alias.findings) {
    if (raised_elsewhere(alias_id, f)) continue;
    auto at = main_at.find(f.url);
    if (at == main_at.end()) {
      out.findings.push_back(pair_of(f));
    } else {
      std::string& kept = out.findings[at->second].evidence;
      kept = merged_evidence(kept, f.evidence);
    }
  }
  out.judged = std::max(main.judged, alias.judged);
  bool judged_any = main.judged != 0 || alias.judged != 0;
  out.not_checkable = judged_any ? std::min(main.not_checkable, alias.not_checkable)
                                 : std::max(main.not_checkable, alias.not_checkable);
  out.needs = main.judged == 0 && alias.judged != 0 ? alias.needs : main.needs;
  return out;
}

}  // namespace

const std::string& merged_evidence(const std::string& kept, const std::string& alias) {
  return alias.size() > kept.size() && alias.starts_with(kept) ? alias : kept;
}

Results merge_results(Results R, const Library& lib) {
  Results out = std::move(R);
  for (const auto& [alias_id, target] : lib.aliases().items()) {
    auto alias_it = find_id(out, alias_id);
    if (alias_it == out.end()) continue;
    Outcome alias = std::move(alias_it->second);
    out.erase(alias_it);
    std::string main_id = target.is_string() ? target.get<std::string>() : dumps(target);
    auto main_it = find_id(out, main_id);
    if (main_it == out.end()) {
      Outcome moved = alias;
      moved.findings.clear();
      for (const Finding& f : alias.findings)
        if (!raised_elsewhere(alias_id, f)) moved.findings.push_back(pair_of(f));
      out.emplace_back(main_id, std::move(moved));
      continue;
    }
    main_it->second = merged(main_it->second, alias_id, alias);
  }
  return out;
}

}  // namespace zelto::library
