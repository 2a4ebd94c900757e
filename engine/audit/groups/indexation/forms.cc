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

}  // namespace

Final in072(Frame& r, const std::set<std::string>& noindexed) {
  Crawl& c = r.c;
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
  auto noindexed = std::make_shared<std::set<std::string>>();
  if (!r->meta_not_imported) {
    for (const auto& u : c.html()) {
      if (r->noindex(u)) noindexed->insert(before_query(u));
    }
  }
  store(R, "IN-072B", c.later([r, noindexed]() -> Outcome { return in072(*r, *noindexed); }));
}

}  // namespace zelto::checks::indexation
