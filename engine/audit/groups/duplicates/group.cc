// The duplicate content group: its tables and `run`, which registers the
// page facts collector and one deferred outcome per check, and works out
// the parameter order check (DU-012) from the addresses at once.
#include "duplicates.h"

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

std::string title_of(const Facts& f) {
  return f.title;
}
std::string description_of(const Facts& f) {
  return f.description;
}
std::string h1_of(const Facts& f) {
  return f.h1;
}
std::string title_and_description(const Facts& f) {
  if (f.title.empty() || f.description.empty()) return "";
  return f.title + " | " + f.description;
}

Results run(Crawl& c) {
  Results R;
  auto idx =
      std::make_shared<const std::vector<std::string>>(c.indexable().begin(), c.indexable().end());
  auto F = c.collect<Facts>([&c](const std::string& u, const Doc* d) { return facts(c, u, d); },
                            *idx, true);
  auto later_page = std::make_shared<std::set<std::string>>();
  for (const auto& u : *idx) {
    if (page_number(u) > 1) later_page->insert(u);
  }
  auto share = [&](const char* id, std::string (*key)(const Facts&), const char* label) {
    store(R, id, c.later([F, idx, later_page, key, label]() -> Outcome {
      return shared(*F, *idx, *later_page, key, label);
    }));
  };
  share("DU-006", title_of, "title");
  share("DU-005", description_of, "meta description");
  share("DU-004", h1_of, "H1");
  share("DU-007", title_and_description, "title and meta description");
  store(R, "DU-001", c.later([F, idx]() -> Outcome { return du001(*F, *idx); }));
  store(R, "DU-003", c.later([F, idx]() -> Outcome { return du003(*F, *idx); }));
  store(R, "DU-002", c.later([&c, F, idx]() -> Outcome { return du002(c, *F, *idx); }));
  store(R, "DU-012", du012(*idx));
  store(R, "DU-009", c.later([&c, F, idx]() -> Outcome {
    return du009(*F, *idx, nullptr, [&c](const std::string& u) { return all_shingles(c, u); });
  }));
  return R;
}

const Group kGroup{EXPECT, SEVERITY, run};

}  // namespace

}  // namespace zelto::checks::duplicates

ZELTO_CHECK_GROUP(zelto::checks::duplicates::kGroup)
