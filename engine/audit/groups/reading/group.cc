// The reading group's entry: one reader per audit, the long-page threshold,
// the key pages, the page collector and one deferred outcome per id.
#include <algorithm>
#include <iostream>

#include "pick.h"
#include "reading.h"
#include "site.h"
#include "sources/ai_reader/ai_reader.h"

namespace zelto::checks::reading {

namespace {

// The page collector as the page pass calls it: one record per page, kept
// by the page's position (a page whose document is missing, or whose
// collector fails, gets none and the audit goes on).
class PageFactsVisitor : public PageVisitor {
 public:
  explicit PageFactsVisitor(std::shared_ptr<State> s) : s_(std::move(s)) {}
  void page(Crawl& c, const std::string& url) override {
    const std::size_t at = s_->index_of(url);
    if (at >= s_->V.size()) return;
    try {
      auto d = c.doc(url);
      if (!d) return;
      s_->V[at] = facts(*s_, url, *d);
      ++s_->collected;
    } catch (const std::exception&) {
    }
  }

 private:
  std::shared_ptr<State> s_;
};

Results run(Crawl& c) {
  auto s = std::make_shared<State>();
  s->c = &c;
  s->rd = std::make_shared<reader::Reader>();
  for (const auto& w : reader::WARNINGS) std::cout << "Warning: " << w << "\n" << std::flush;
  s->who = s->rd->describe().value_or("");
  LONG = long_words(read_decisions(c).map);  // an unreadable file: the default
  forget_queries(c);
  for (const auto& u : c.html()) s->order.push_back(&u);
  s->wc.resize(s->order.size());
  s->body_in.resize(s->order.size());
  std::vector<const std::string*> idx;
  for (const auto& u : c.indexable()) idx.push_back(&u);
  auto more_linked = [&](const std::string* a, const std::string* b) {
    const auto ia = c.inlinks_of(*a), ib = c.inlinks_of(*b);
    return ia != ib ? ia > ib : *a < *b;
  };
  const std::size_t k = std::min(KEYS, idx.size());
  std::partial_sort(idx.begin(), idx.begin() + static_cast<std::ptrdiff_t>(k), idx.end(),
                    more_linked);
  for (std::size_t i = 0; i < k; ++i) s->keys.insert(*idx[i]);
  // The link counts were read in one pass over the links table; the pages
  // that pass cached are not read again, so they need not stay in memory
  // through the page pass.
  c.db.script("PRAGMA shrink_memory");
  for (const auto& spec : SPECS) s->best[spec.cid];
  s->V.resize(s->order.size());
  {
    auto visitor = std::make_shared<PageFactsVisitor>(s);
    visitor->set.share(c.page_set(c.html()));
    c.defer_or_run(visitor);
  }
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
