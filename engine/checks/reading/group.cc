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
    store(out, id, c.later([s, key]() -> Outcome { return outcome_of(*s, key); }));
  }
  return out;
}

}  // namespace

// Made on first use: the tables it copies live in another file, whose
// initialisation need not come first.
const Group& group_record() {
  static const Group g{EXPECT, SEVERITY, run};
  return g;
}

}  // namespace zelto::checks::reading

extern "C" const zelto::checks::Group* zelto_check_group() {
  return &zelto::checks::reading::group_record();
}
