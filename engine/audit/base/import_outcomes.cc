#include "import_outcomes.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "crawl/stored_crawl/import_facts.h"

namespace zelto::checks {

namespace {

using Fields = std::vector<const char*>;

// The checks an import runs, each with the fields of the export it reads
// (as the setting "source_fields" names them). The addresses and the
// statuses every import holds; the inlinks an export of pages counts stand
// in for its links.
const std::map<std::string_view, Fields> RUN_ON_IMPORT = {
    // The status of each internal URL, and the inlinks that reach it.
    {"IN-001B", {}},
    {"IN-120", {}},
    // The shape of each address.
    {"DU-012", {}},
    {"IN-007", {}},
    {"IN-008", {}},
    {"IN-009B", {}},
    {"IN-010B", {}},
    {"IN-011B", {}},
    {"IN-012B", {}},
    {"IN-015B", {}},
    {"IN-021B", {}},
    {"IN-022B", {}},
    {"IN-023B", {}},
    {"IN-024B", {}},
    {"IN-028B", {}},
    {"IN-079", {}},
    {"IN-114", {}},
    {"IN-115", {}},
    // The titles, descriptions and H1s the export gives.
    {"ON-036", {"title"}},
    {"ON-037", {"title"}},
    {"ON-038", {"title"}},
    {"DU-006", {"title"}},
    {"ON-018", {"meta description"}},
    {"ON-019", {"meta description"}},
    {"ON-020", {"meta description"}},
    {"DU-005", {"meta description"}},
    {"DU-007", {"title", "meta description"}},
    {"ON-001", {"H1"}},
    {"ON-002", {"H1"}},
    {"DU-004", {"H1"}},
    {"TE-018B", {"title", "H1"}},
    // The canonical each page names.
    {"IN-011", {"canonical"}},
    {"IN-016", {"canonical"}},
    {"IN-019", {"canonical"}},
    {"IN-020", {"canonical"}},
    {"IN-021", {"canonical"}},
    {"IN-022", {"canonical"}},
    {"IN-023", {"canonical"}},
    {"IN-024", {"canonical"}},
    // The size the export states.
    {"IN-038", {"size"}},
    // The sitemaps the grade read of the live site (not checkable when the
    // import was not graded).
    {"XM-018", {}},
};

// The groups whose checks read the rows of the site's connected sources
// (Search Console, Analytics, Clarity, a server log), which an import holds
// as a crawl does, not its pages.
const std::set<std::string_view> SOURCE_GROUPS = {"connected", "clarity", "logs"};

bool runs_on(const Crawl& c, std::string_view id, std::string_view group) {
  if (SOURCE_GROUPS.count(group)) return true;
  auto it = RUN_ON_IMPORT.find(id);
  if (it == RUN_ON_IMPORT.end()) return false;
  return std::all_of(it->second.begin(), it->second.end(),
                     [&](const char* field) { return import_holds(c, field); });
}

}  // namespace

bool audits_an_import(Crawl& c) {
  return is_import(c) && c.html_bodies().empty();
}

void import_unheld(const Crawl& c, std::string_view id, std::string_view group, Final& f) {
  const bool judged = f.judged > 0 || !f.findings.empty();
  if (judged && runs_on(c, id, group)) return;
  // A check that already found the import short of what it reads keeps
  // its own words ("meta robots (not in this import)").
  if (!judged && f.not_checkable > 0 && f.needs.find("import") != std::string::npos) return;
  const std::int64_t pages = f.judged + f.not_checkable;
  f = Final{{}, 0, std::max<std::int64_t>(1, pages), f.needs + IMPORT_NOTE};
}

}  // namespace zelto::checks
