// Images, scripts and style sheets of indexable pages that robots.txt keeps
// from the agent that fetches them. The page facts already hold, per kind,
// the internal resources that are disallowed for that kind's agent.
#include "frame.h"

namespace zelto::checks::indexation {

Final blocked_res(const Frame& r, std::size_t kind) {
  Final out;
  out.needs = "raw HTML + robots.txt";
  const ResKind& k = RES[kind];
  for (const auto& u : r.idx) {
    auto f = r.facts_of(u, kRes);
    if (!f || !f->tree) continue;
    ++out.judged;
    const auto& bad = f->res[kind];
    if (bad.empty()) continue;
    out.findings.push_back({u,
                            std::to_string(bad.size()) + " " + std::string(k.kind) +
                                " files disallowed for " + std::string(k.agent) + ", first " +
                                bad.front(),
                            {}});
  }
  out.not_checkable = static_cast<std::int64_t>(r.idx.size()) - out.judged;
  return out;
}

void resource_checks(const Run& r, Results& R) {
  const char* ids[] = {"IN-030", "IN-031", "IN-032"};
  for (std::size_t i = 0; i < RES.size(); ++i) {
    store(R, ids[i], r->c.later([r, i]() -> Outcome { return blocked_res(*r, i); }));
  }
}

}  // namespace zelto::checks::indexation
