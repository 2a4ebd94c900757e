// The group's entry: one collector in the page pass, and one memoised site
// stage that builds every id's outcome, each id's deferred outcome taking
// its own entry.
#include "facts.h"
#include "tables.h"
#include "view.h"

namespace zelto::checks::hreflang {

std::map<std::string, Final> after(Crawl& c, const FactsMap& F, EntryTexts& texts) {
  View v(c, F, texts);
  std::map<std::string, Final> R;
  target_checks(v, R);
  page_checks(v, R);
  return_checks(v, R);
  return R;
}

namespace {

// The outcomes of one audit, built once on first demand; each id's outcome
// is handed over to the one who asks for it (asked again, it is built anew),
// so the findings are never held twice.
struct Memo {
  Crawl& c;
  std::shared_ptr<FactsMap> F;
  std::shared_ptr<TextBlocks> langs;  // the texts of F's html langs
  std::shared_ptr<EntryTexts> texts;  // the texts of F's annotations
  std::map<std::string, Final> results;
  std::set<std::string> taken;  // the ids handed over
  bool made = false;
  Final take(const std::string& id) {
    if (!made) {
      results = after(c, *F, *texts);
      made = true;
    }
    if (taken.count(id)) return after(c, *F, *texts).at(id);
    auto it = results.find(id);
    if (it == results.end()) return results.at(id);  // no such id: out_of_range
    Final f = std::move(it->second);
    results.erase(it);
    taken.insert(id);
    return f;
  }
};

Results run(Crawl& c) {
  // Most pages share one of a few html langs, each kept once.
  auto langs = std::make_shared<TextBlocks>();
  auto texts = std::make_shared<EntryTexts>();
  auto F =
      c.collect<Facts>([&c, langs, texts](const std::string& u,
                                          const Doc* d) { return facts(c, u, d, *langs, *texts); },
                       c.html(), true);
  auto memo = std::make_shared<Memo>(Memo{c, F, langs, texts, {}});
  Results out;
  for (const auto& [id, phrase] : EXPECT) {
    out.emplace_back(id, c.later([memo, id = id]() -> Outcome { return memo->take(id); }));
  }
  return out;
}

}  // namespace

const Group& group() {
  static const Group g{EXPECT, SEVERITY, run};
  return g;
}

}  // namespace zelto::checks::hreflang

ZELTO_CHECK_GROUP(zelto::checks::hreflang::group())
