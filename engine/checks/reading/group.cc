// The reading group's entry: one reader per audit, the long-page threshold,
// the key pages, the page collector and one deferred outcome per id.
#include <algorithm>
#include <iostream>

#include "checks/reading/reading.h"
#include "zelto_reader.h"

namespace zelto::checks::reading {

namespace {

Results run(Crawl& c) {
  auto s = std::make_shared<State>();
  s->c = &c;
  s->rd = std::make_shared<reader::Reader>();
  for (const auto& w : reader::WARNINGS) std::cout << "Warning: " << w << "\n" << std::flush;
  s->who = s->rd->describe().value_or("");
  LONG = long_words(decisions(c));
  s->pages.assign(c.html().begin(), c.html().end());
  for (const auto& u : s->pages) s->rank[u] = {-c.inlinks_of(u), u};
  std::vector<std::string> idx(c.indexable().begin(), c.indexable().end());
  std::sort(idx.begin(), idx.end(),
            [&](const std::string& a, const std::string& b) { return s->rank[a] < s->rank[b]; });
  if (idx.size() > KEYS) idx.resize(KEYS);
  s->keys.insert(idx.begin(), idx.end());
  for (const auto& spec : SPECS) s->best[spec.cid];
  s->V = c.collect<PageRecord>(
      [s](const std::string& u, const Doc* d) {
        if (!d) throw std::runtime_error("no document");
        return facts(*s, u, *d);
      },
      s->pages);
  Results out;
  for (const auto& [id, phrase] : EXPECT) {
    const std::string key = id;
    store(out, id, c.later([s, key]() -> Outcome { return results(*s).at(key); }));
  }
  return out;
}

const Group kGroup{EXPECT, SEVERITY, run};

}  // namespace

}  // namespace zelto::checks::reading

ZELTO_CHECK_GROUP(zelto::checks::reading::kGroup)
