// The site stage: shared values, the per-node rule, and the fourteen checks
// in their order.
#include "stage.h"

#include <algorithm>

#include "core/text.h"

namespace zelto::checks::local {

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? "; " : "") + texts[i];
  return code_points(out) > 240 ? first_code_points(out, 240) : out;
}

Stage::Stage(Crawl& c_, const FactsMap& F_, const Pages& pages_) : c(c_), F(F_), pages(pages_) {
  for (const auto& u : pages) {
    if (F.count(u)) read.push_back(u);
  }
  nc = static_cast<std::int64_t>(pages.size() - read.size());
  for (const auto& u : read) {
    const PageView p = F.at(u);
    if (p.lb.empty()) continue;
    lb_pages.push_back(u);
    for (const auto& f : p.lb) nodes.emplace_back(u, &f);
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
      if (!t.empty() && std::find(said.begin(), said.end(), t) == said.end()) said.push_back(t);
    }
    if (!said.empty()) out.findings.push_back({std::string(u), joined(said)});
  }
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
  for (const auto& [id, check] : order) R[id] = check(s);
  return R;
}

}  // namespace zelto::checks::local
