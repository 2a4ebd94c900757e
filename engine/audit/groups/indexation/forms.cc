// GET search forms whose result URLs a search engine may crawl and index:
// the form submits to an address of the site that robots.txt does not
// close, and no crawled page at that address says noindex.
#include <map>
#include <set>

#include "frame.h"

namespace zelto::checks::indexation {

namespace {

std::string before_query(const std::string& u) {
  return u.substr(0, u.find('?'));
}

// The HTML pages that say noindex, by position in allhtml, as their
// addresses before any query.
std::set<std::string> noindexed_paths(const Frame& r, const std::vector<bool>& noindex) {
  std::set<std::string> out;
  std::size_t i = 0;
  for (const auto& u : r.allhtml) {
    if (noindex[i++]) out.insert(before_query(u));
  }
  return out;
}

}  // namespace

Final in072(Frame& r, const std::vector<bool>& noindex) {
  Crawl& c = r.c;
  const std::set<std::string> noindexed = noindexed_paths(r, noindex);
  std::map<std::string, std::vector<std::string>> forms;
  std::int64_t judged = 0;
  for (const auto& u : r.allhtml) {
    auto f = r.facts_of(u, kForms);
    if (!f || !f->tree) continue;
    ++judged;
    for (const auto& [action, name] : f->forms) {
      if (!c.internal(action) || !r.robots_applies(action)) continue;
      std::string probe =
          action + (action.find('?') != std::string::npos ? "&" : "?") + name + "=x";
      if (c.disallowed(probe)) continue;
      if (noindexed.count(before_query(action))) continue;
      forms[action].push_back(u);
    }
  }
  Final out{{},
            judged,
            static_cast<std::int64_t>(r.allhtml.size()) - judged,
            "raw HTML + robots.txt + responses"};
  for (const auto& [action, pages] : forms) {
    std::size_t n = std::set<std::string>(pages.begin(), pages.end()).size();
    out.findings.push_back({pages.front(),
                            "GET form to " + action +
                                " makes crawlable result URLs (not disallowed, and no crawled "
                                "result says noindex), on " +
                                std::to_string(n) + " HTML page" + (n == 1 ? "" : "s"),
                            {}});
  }
  return out;
}

void form_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  // One bit a page until the site stage, not a copy of each address.
  auto noindex = std::make_shared<std::vector<bool>>(r->allhtml.size(), false);
  if (!r->meta_not_imported) {
    std::size_t i = 0;
    for (const auto& u : r->allhtml) (*noindex)[i++] = r->noindex(u);
  }
  store(R, "IN-072B", c.later([r, noindex]() -> Outcome { return in072(*r, *noindex); }));
}

}  // namespace zelto::checks::indexation
