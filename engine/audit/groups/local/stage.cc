// The site stage: shared values, the per-node rule, and the fourteen checks
// in their order.
#include "stage.h"

#include <algorithm>

#include "core/text.h"

namespace zelto::checks::local {

// Prepares the values that the site checks share and runs those checks in a fixed order. The Stage
// constructor sorts the pages into read, marked up and location pages; after then hands that one
// Stage to each check and collects the results by id. Checks that apply a rule to each node go
// through per_node, which merges a page's texts with joined.
std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? "; " : "") + texts[i];
  return code_points(out) > 240 ? first_code_points(out, 240) : out;
}

namespace {

// The pages of `pages` whose facts were read: `pages` itself when all of
// them were (no copy), else the list made in `some`, at its size.
const Pages& pages_read(const Pages& pages, const FactsMap& F, Pages& some) {
  // Counting first lets the usual full list be returned as it is, and otherwise gives the exact
  // size to reserve.
  std::size_t n = 0;
  for (const auto& u : pages) n += F.count(u);
  if (n == pages.size()) return pages;
  some.reserve(n);
  for (const auto& u : pages) {
    if (F.count(u)) some.push_back(u);
  }
  return some;
}

}  // namespace

// Members are initialized in the order the struct declares them, so some_read must stay declared
// before read, whose initializer fills it. As read may refer to this object's own some_read, a
// copied Stage would still point into the original. The caller's pages must outlive the Stage.
Stage::Stage(Crawl& c_, const FactsMap& F_, const Pages& pages_)
    : c(c_), F(F_), pages(pages_), read(pages_read(pages_, F_, some_read)) {
  // With 5 pages given and 3 read, nc is 2.
  nc = static_cast<std::int64_t>(pages.size() - read.size());
  std::size_t n_lb = 0;
  for (const auto& u : read) n_lb += F.node_count(u) > 0 ? 1 : 0;
  lb_pages.reserve(n_lb);
  for (const auto& u : read) {
    if (F.node_count(u) > 0) lb_pages.push_back(u);
    if (F.marked(u)) marked_pages.push_back(u);
  }
  locs = location_pages(c, F, read);
}

Final Stage::none(std::string why) {
  return Final{{}, 0, 0, std::move(why)};
}

std::string Stage::name(const NodeFacts& f) {
  return f.name.empty() ? f.type : f.type + " \"" + f.name + "\"";
}

Final Stage::per_node(const std::function<std::string(const NodeFacts&)>& fn,
                      const std::string& needs, std::optional<std::int64_t> judged) const {
  if (lb_pages.empty()) return none(NO_MARKUP);
  Final out;
  for (const auto& u : lb_pages) {
    std::vector<std::string> said;
    for (const auto& f : F.at(u).lb) {
      std::string t = fn(f);
      // Nodes that say "a", "b" and "a" give "a; b": the first mention sets the place. An empty
      // text from fn means there is nothing to report on that node.
      if (!t.empty() && std::find(said.begin(), said.end(), t) == said.end()) said.push_back(t);
    }
    if (!said.empty()) out.findings.push_back({std::string(u), joined(said)});
  }
  // A caller that judged a different number of pages passes its own count; the default is every
  // page in lb_pages.
  out.judged = judged.value_or(static_cast<std::int64_t>(lb_pages.size()));
  out.not_checkable = nc;
  out.needs = needs;
  return out;
}

Pages Stage::pages_with(const std::function<bool(const NodeFacts&)>& test) const {
  Pages out;
  for (const auto& u : lb_pages) {
    const auto& lb = F.at(u).lb;
    if (std::any_of(lb.begin(), lb.end(), test)) out.push_back(u);
  }
  return out;
}

std::map<std::string, Final> after(Crawl& c, const FactsMap& F, const Pages& pages) {
  Stage s(c, F, pages);
  using Check = Final (*)(const Stage&);
  const std::pair<const char*, Check> order[] = {
      {"LO-900", markup_on_locations}, {"LO-901", name_and_address}, {"LO-902", recommended},
      {"LO-903", coordinates},         {"LO-904", markup_url},       {"LO-905", country_code},
      {"LO-906", opening_hours},       {"LO-907", generic_type},     {"LO-908", shown_on_page},
      {"LO-909", not_indexable},       {"LO-910", store_locator},    {"LO-911", tel_links},
      {"LO-912", across_pages},        {"LO-913", profile}};
  std::map<std::string, Final> R;
  // The checks run in the order of the table, but the map returns them sorted by id.
  for (const auto& [id, check] : order) R[id] = check(s);
  return R;
}

}  // namespace zelto::checks::local
