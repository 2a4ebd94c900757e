// The duplicate content group: its tables and `run`, which registers the
// page facts visitor and one deferred outcome per check, and works out
// the parameter order check (DU-012) from the addresses at once.
#include <algorithm>
#include <array>

#include "crawl/stored_crawl/import_facts.h"
#include "facts_table.h"
#include "pages.h"

namespace zelto::checks::duplicates {

namespace {

const Table EXPECT = {
    {"DU-001", "H2"},
    {"DU-002", "technical duplicates"},
    {"DU-003", "duplicate content"},
    {"DU-004", "h1s"},
    {"DU-005", "meta descriptions"},
    {"DU-006", "duplicate page titles"},
    {"DU-007", "title and meta"},
    {"DU-009", "similar content"},
    {"DU-012", "different order"},
};

const Table SEVERITY = {{"DU-001", "review"}, {"DU-009", "review"}};

using Part = FactsTable::Part;
constexpr std::size_t kParts = 5;

// The checks that read each part of the facts, which is let go when the
// last of them is done: the page fields (DU-004 to DU-007), the headings
// (DU-001), the technical prints (DU-002), the text prints (DU-003,
// DU-009) and the shingles (DU-009).
constexpr std::array<int, kParts> READERS = {4, 1, 1, 2, 1};

std::string title_of(const FactsTable& F, std::size_t p) {
  return F.title(p);
}
std::string description_of(const FactsTable& F, std::size_t p) {
  return F.description(p);
}
std::string h1_of(const FactsTable& F, std::size_t p) {
  return F.h1(p);
}
std::string title_and_description(const FactsTable& F, std::size_t p) {
  const std::string t = F.title(p), d = F.description(p);
  if (t.empty() || d.empty()) return "";
  return t + " | " + d;
}

// What the checks after the page pass read: the pages, their facts and
// which are page 2 onwards of a paginated series.
struct Held {
  explicit Held(Crawl& c)
      : pages(std::make_shared<const PageList>(c.linked_indexable())),
        F(&pages, [&c](const std::string& url) -> const PageTexts& { return c.page_texts(url); }) {
    F.spill_to(c.run());
    later_page.resize(pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) later_page[p] = page_number(pages.url(p)) > 1;
  }
  // A check that read parts is done with them.
  void done(std::initializer_list<Part> parts) {
    for (Part part : parts) {
      if (--readers[static_cast<std::size_t>(part)] == 0) F.release(part);
    }
  }
  Pages pages;
  FactsTable F;
  std::vector<bool> later_page;
  std::array<int, kParts> readers = READERS;
};

// Reads each page's facts into the table in the page pass, the pages met
// in the order of their list. A page whose facts cannot be read keeps none
// (every check over the pages then fails with it); the audit goes on.
class FactsVisitor : public PageVisitor {
 public:
  explicit FactsVisitor(std::shared_ptr<Held> held) : held_(std::move(held)) {
    set.share(held_->pages.list());
    at_ = held_->pages.list()->begin();
  }
  void page(Crawl& c, const std::string& url) override {
    const PageList& list = *held_->pages.list();
    while (at_ != list.end() && *at_ != url) ++at_, ++p_;
    if (at_ == list.end()) return;
    try {
      auto d = c.doc(url);
      held_->F.put(p_, facts(c, url, d.get()));
    } catch (const std::exception&) {
    }
    ++at_, ++p_;
  }

 private:
  std::shared_ptr<Held> held_;
  PageList::const_iterator at_;
  std::size_t p_ = 0;
};

Results run(Crawl& c) {
  Results R;
  auto held = std::make_shared<Held>(c);
  c.defer_or_run(std::make_shared<FactsVisitor>(held));
  // An import judges a page field only when its export holds it: an
  // export without H1s gives every page none, which is no repeat.
  auto share = [&](const char* id, KeyText key, const char* label,
                   std::initializer_list<const char*> fields) {
    const bool unheld = is_import(c) && std::any_of(fields.begin(), fields.end(),
                                                    [&](auto f) { return !import_holds(c, f); });
    store(R, id, c.later([held, key, label, unheld]() -> Outcome {
      Final out = shared(held->pages, held->F, held->later_page, key, label);
      held->done({Part::fields});
      if (unheld) out = Final{{}, 0, out.judged, out.needs + " (not in this import)"};
      return out;
    }));
  };
  share("DU-006", title_of, "title", {"title"});
  share("DU-005", description_of, "meta description", {"meta description"});
  share("DU-004", h1_of, "H1", {"H1"});
  share("DU-007", title_and_description, "title and meta description",
        {"title", "meta description"});
  store(R, "DU-001", c.later([held]() -> Outcome {
    Outcome out = du001(held->pages, held->F);
    held->done({Part::headings});
    return out;
  }));
  store(R, "DU-003", c.later([held]() -> Outcome {
    Final out = du003(held->pages, held->F);
    held->done({Part::text});
    return out;
  }));
  store(R, "DU-002", c.later([&c, held]() -> Outcome {
    Final out = du002(c, held->pages, held->F);
    held->done({Part::tech});
    return out;
  }));
  store(R, "DU-012", du012(held->pages));
  store(R, "DU-009", c.later([&c, held]() -> Outcome {
    Final out = du009(held->pages, held->F, nullptr,
                      [&c](const std::string& u) { return all_shingles(c, u); });
    held->done({Part::text, Part::shingles});
    return out;
  }));
  return R;
}

const Group kGroup{EXPECT, SEVERITY, run};

}  // namespace

}  // namespace zelto::checks::duplicates

ZELTO_CHECK_GROUP(zelto::checks::duplicates::kGroup)
