// The indexation group's entry: the run frame, every check wired in its
// family's file, the late rewrites for crawls without response headers or
// robots.txt, and the ids in their decision order.
#include "frame.h"
#include "tables.h"

namespace zelto::checks::indexation {

namespace {

// Checks whose rules also read response headers.
const std::vector<std::string> kHeaderChecks = {
    "IN-009", "IN-010", "IN-025", "IN-028", "IN-036", "IN-060", "IN-061", "IN-062",
    "IN-064", "IN-076", "IN-082", "IN-084", "IN-095", "IN-096", "IN-097", "IN-100",
    "IN-101", "IN-102", "IN-106", "IN-111", "IN-119", "IN-029B"};
// Checks whose rules read robots.txt.
const std::vector<std::string> kRobotsChecks = {"IN-017", "IN-030", "IN-031", "IN-032", "IN-040"};

void late_rewrites(Crawl& c, const Frame& frame, Results& R) {
  if (!c.has_headers()) {
    for (const auto& id : kHeaderChecks) {
      const Outcome* o = find(R, id);
      if (!o) continue;
      store(R, id, after(c, *o, [](Final f) {
              f.not_checkable += f.judged;
              return f;
            }));
    }
  }
  if (frame.robots_not_kept()) {
    for (const auto& id : kRobotsChecks) {
      const Outcome* o = find(R, id);
      if (!o) continue;
      store(R, id, after(c, *o, [&c](Final f) {
              std::string kind = c.setting("mode") == "import" ? "import" : "crawl";
              return Final{{},
                           0,
                           f.judged + f.not_checkable,
                           f.needs + " (robots.txt not kept by this " + kind + ")"};
            }));
    }
  }
}

Results in_order(Results R) {
  Results out;
  for (const auto& id : ORDER) {
    if (const Outcome* o = find(R, id)) out.emplace_back(id, *o);
  }
  return out;
}

}  // namespace

Results run(Crawl& c) {
  auto r = std::make_shared<Frame>(c);
  r->F = collect_facts(r);
  Results R;
  head_checks(r, R);
  declaration_checks(r, R);
  language_checks(r, R);
  base_checks(r, R);
  canonical_checks(r, R);
  canonical_target_checks(r, R);
  directive_checks(r, R);
  robots_file_checks(r, R);
  resource_checks(r, R);
  target_checks(r, R);
  r->failed_states = UrlStates();  // read no more
  reach_checks(r, R);
  pagination_checks(r, R);
  url_checks(r, R);
  href_checks(r, R);
  content_checks(r, R);
  size_checks(r, R);
  staging_checks(r, R);
  bookmark_checks(r, R);
  analytics_checks(r, R);
  form_checks(r, R);
  late_rewrites(c, *r, R);
  r->release();
  // The ledger, headers and links were read in whole passes the page pass
  // does not repeat: the database pages they cached need not stay.
  c.db.script("PRAGMA shrink_memory");
  return in_order(std::move(R));
}

// Built on first use, after the tables of the other files exist.
const Group& group() {
  static const Group g{EXPECT, SEVERITY, run};
  return g;
}

}  // namespace zelto::checks::indexation

ZELTO_CHECK_GROUP(zelto::checks::indexation::group())
