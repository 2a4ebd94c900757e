#include <algorithm>
#include <set>

#include "clarity.h"
#include "core/text.h"

namespace zelto::dataimport::clarity {

namespace {

const std::vector<std::string> kPageNames = {"url",  "visitedurl",   "pageurl",
                                             "page", "popularpages", "address"};
// Each metric by the names that give it.
const std::vector<std::vector<std::string>> kFlatMetrics = {
    {"deadclicks", "totaldeadclicks", "deadclickcount"},
    {"rageclicks", "totalrageclicks", "rageclickcount"},
    {"quickbacks", "totalquickbacks", "quickbackclick", "quickbackclicks"},
    {"excessivescroll", "excessivescrolls", "totalexcessivescrolls"},
    {"scripterrors", "totalscripterrors", "scripterrorcount"},
    {"scrolldepth", "avgscrolldepth", "avgscrolldepthpercent", "averagescrolldepth"},
};
const std::vector<std::string> kCitedPages = {"pageurl", "citedpage", "citedpages"};
const std::vector<std::string> kCitedCounts = {"totalcitationcount", "citationcount", "citations"};

std::set<std::string> letters_of(const std::vector<std::string>& headers) {
  std::set<std::string> out;
  for (const std::string& h : headers) {
    std::string reduced;
    for (char c : lower(h)) {
      if (c >= 'a' && c <= 'z') reduced.push_back(c);
    }
    out.insert(reduced);
  }
  return out;
}

bool any_of(const std::set<std::string>& reduced, const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return reduced.contains(n); });
}

}  // namespace

bool is_flat(const std::vector<std::string>& headers) {
  std::set<std::string> reduced = letters_of(headers);
  if (!any_of(reduced, kPageNames)) return false;
  auto named = std::count_if(kFlatMetrics.begin(), kFlatMetrics.end(),
                             [&](const auto& names) { return any_of(reduced, names); });
  return named >= 2;
}

bool is_cited(const std::vector<std::string>& headers) {
  std::set<std::string> reduced = letters_of(headers);
  return any_of(reduced, kCitedPages) && any_of(reduced, kCitedCounts);
}

}  // namespace zelto::dataimport::clarity
