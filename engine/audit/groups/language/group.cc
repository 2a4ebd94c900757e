// The language group: its tables and `run`, which picks the most linked
// pages as the sample, registers the page facts collector and hands back
// three deferred outcomes that share one computation.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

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

// The n pages of pages with the most internal links to them, a tie going to
// the page listed first. Each page's count is looked up once.
std::set<std::string> most_linked(Crawl& c, const PageList& pages, std::size_t n) {
  struct Ranked {
    std::int64_t links;
    std::size_t at;
    const std::string* url;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(pages.size());
  for (const auto& u : pages) ranked.push_back({c.inlinks_of(u), ranked.size(), &u});
  const auto cut = ranked.begin() + static_cast<std::ptrdiff_t>(std::min(n, ranked.size()));
  std::partial_sort(ranked.begin(), cut, ranked.end(), [](const Ranked& a, const Ranked& b) {
    return a.links != b.links ? a.links > b.links : a.at < b.at;
  });
  std::set<std::string> most;
  for (auto it = ranked.begin(); it != cut; ++it) most.insert(*it->url);
  return most;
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
  s->most = most_linked(c, *s->idx, SAMPLE.first);
  s->V = c.collect<std::unique_ptr<const Facts>>(
      [s](const std::string& u, const Doc* d) { return kept(facts(*s, u, d)); }, *s->idx, true);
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
