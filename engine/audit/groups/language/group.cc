// The language group: its tables and `run`, which picks the most linked
// pages as the sample, registers the page facts collector and hands back
// three deferred outcomes that share one computation.
#include <algorithm>
#include <cstdlib>

#include "language.h"

namespace zelto::checks::language {

namespace {

const Table EXPECT = {
    {"HR-023", "content language"}, {"ON-009", "Grammar"}, {"ON-033", "Spelling"}};
const Table SEVERITY = {{"ON-009", "review"}, {"ON-033", "review"}};

// Read once when the module loads; a bad value is answered in run.
const std::pair<std::size_t, std::string> SAMPLE = sample_size(std::getenv("ZELTO_TEXT_SAMPLE"));

// A page without annotations or a sampled text adds nothing to the outcomes.
std::unique_ptr<const Facts> kept(Facts f) {
  if (f.annotations.empty() && f.text.empty()) return nullptr;
  return std::make_unique<const Facts>(std::move(f));
}

Results run(Crawl& c) {
  Results out;
  auto s = std::make_shared<State>();
  s->c = &c;
  s->idx = &c.indexable();
  if (!SAMPLE.second.empty()) {
    const auto n = static_cast<std::int64_t>(s->idx->size());
    for (const auto& [id, phrase] : EXPECT)
      store(out, id, Final{{}, 0, std::max<std::int64_t>(n, 1), SAMPLE.second});
    return out;
  }
  std::vector<std::string> order(s->idx->begin(), s->idx->end());
  std::stable_sort(order.begin(), order.end(), [&c](const std::string& a, const std::string& b) {
    return c.inlinks_of(a) > c.inlinks_of(b);
  });
  if (order.size() > SAMPLE.first) order.resize(SAMPLE.first);
  s->most.insert(order.begin(), order.end());
  s->V = c.collect<std::unique_ptr<const Facts>>(
      [s](const std::string& u, const Doc* d) { return kept(facts(*s, u, d)); },
      std::vector<std::string>(s->idx->begin(), s->idx->end()), true);
  for (const auto& [id, phrase] : EXPECT) {
    const std::string key = id;
    store(out, id, c.later([s, key]() -> Outcome { return results(*s).at(key); }));
  }
  return out;
}

const Group kGroup{EXPECT, SEVERITY, run};

}  // namespace

}  // namespace zelto::checks::language

ZELTO_CHECK_GROUP(zelto::checks::language::kGroup)
