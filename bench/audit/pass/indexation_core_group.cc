// The indexation group's first 55 checks on their own, as a group of the
// bench: robots directives, robots.txt, canonical and base links, link
// targets and link-graph reachability, the check families that read no
// page facts. Their outcomes are the full group's for these ids; the late
// rewrites are left out, as the bench's crawls keep headers and robots.txt.
#include <algorithm>

#include "audit/base/checks_base.h"
#include "audit/groups/indexation/frame.h"
#include "audit/groups/indexation/tables.h"

using namespace zelto::checks;

namespace {

const std::vector<std::string> kIds = {
    "IN-001B", "IN-090",  "IN-009", "IN-010",  "IN-011",  "IN-018",  "IN-019", "IN-020",
    "IN-021",  "IN-022",  "IN-023", "IN-025",  "IN-026",  "IN-026B", "IN-027", "IN-028",
    "IN-036",  "IN-040",  "IN-043", "IN-044B", "IN-045B", "IN-046B", "IN-048", "IN-049",
    "IN-052",  "IN-059",  "IN-060", "IN-061",  "IN-062",  "IN-094",  "IN-063", "IN-064",
    "IN-095",  "IN-065",  "IN-096", "IN-097",  "IN-067",  "IN-100",  "IN-101", "IN-102",
    "IN-106",  "IN-073B", "IN-076", "IN-077",  "IN-081",  "IN-082",  "IN-084", "IN-108",
    "IN-109",  "IN-111",  "RO-001", "TE-036",  "IN-119",  "IN-120",  "IN-123"};

bool kept(const std::string& id) {
  return std::find(kIds.begin(), kIds.end(), id) != kIds.end();
}

Table only_kept(const Table& t) {
  Table out;
  for (const auto& row : t)
    if (kept(row.first)) out.push_back(row);
  return out;
}

Results run(Crawl& c) {
  namespace ix = indexation;
  auto r = std::make_shared<ix::Frame>(c);
  Results R;
  ix::base_checks(r, R);
  ix::canonical_checks(r, R);
  ix::directive_checks(r, R);
  ix::robots_file_checks(r, R);
  ix::target_checks(r, R);
  r->failed_states = UrlStates();
  ix::reach_checks(r, R);
  r->release();
  c.db.script("PRAGMA shrink_memory");
  Results out;
  for (auto& [id, o] : R)
    if (kept(id)) out.emplace_back(id, std::move(o));
  return out;
}

const Group& group() {
  static const Group g{only_kept(indexation::EXPECT), only_kept(indexation::SEVERITY), run};
  return g;
}

}  // namespace

ZELTO_CHECK_GROUP(group())
