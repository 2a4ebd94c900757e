// Where a page's stored canonical points: another internal URL that is not
// just the page's own clean form, a target robots.txt disallows, the home
// page.
#include "core/regex.h"
#include "core/text.h"
#include "frame.h"
#include "urls.h"

namespace zelto::checks::indexation {

namespace {

const Regex HOME_FILE(R"(^/(index|default|home)\.(html?|php|aspx?|jsp)$)", Regex::IGNORECASE);

// Removes the whole run of slashes: "/tea//" becomes "/tea" and "/" becomes empty, so the root
// equals an empty path.
std::string without_trailing_slashes(std::string p) {
  while (p.ends_with('/')) p.pop_back();
  return p;
}

// Narrower than home_page: a query such as "/?p=1" or a URL that cannot be split is no root, and
// index files do not count.
bool root_url(const std::string& x) {
  std::string p = path_of(x);
  auto parts = urlsplit(x);
  return (p.empty() || p == "/") && parts && parts->query.empty();
}

bool home_page(const std::string& x) {
  std::string p = path_of(x);
  return p.empty() || p == "/" || HOME_FILE.test(p);
}

}  // namespace

// Whether t is u tidied up: same scheme, same host in any letter case, same path apart from
// trailing slashes, and no query on t. u may have a query: "/tea/?x=1" to "/tea" passes.
bool clean_form(const std::string& u, const std::string& t) {
  auto a = urlsplit(u), b = urlsplit(t);
  if (!a || !b) return false;  // a URL that cannot be split is no clean form
  if (!b->query.empty() || a->scheme != b->scheme) return false;
  if (ascii_lower(a->netloc) != ascii_lower(b->netloc)) return false;
  if (without_trailing_slashes(a->path) != without_trailing_slashes(b->path)) return false;
  // Dropping the page mark is no tidying from page 2 on: such a u needs a t that PAGINATED matches
  // too.
  if (!PAGINATED.test(u) || page_number(u) < 2) return true;
  return PAGINATED.test(t);
}

void canonical_target_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  // The judged counts start at 0 and are filled in after the loop, once the canonicals to other
  // hosts are counted.
  Final other{{}, 0, 0, "responses"}, blocked{{}, 0, 0, "responses + robots.txt"},
      home{{}, 0, 0, "responses"};
  std::int64_t elsewhere = 0;
  for (const auto& u : r->allhtml) {
    const std::string t = r->canon_of(u);
    const bool inside = !t.empty() && c.internal(t);
    if (inside && t != u && !clean_form(u, t))
      other.findings.push_back({u, "canonical to " + t, {}});
    // An internal target that the robots rules at hand do not cover is counted as not checkable,
    // neither blocked nor allowed.
    if (inside && !r->robots_applies(t)) {
      ++elsewhere;
    } else if (inside) {
      auto agents = r->blocked(t, {"Googlebot", "Bingbot"});
      if (!agents.empty()) {
        std::string names = agents.size() == 2 ? "Googlebot and Bingbot" : agents.front();
        blocked.findings.push_back(
            {u, "canonical target " + t + " is disallowed for " + names, {}});
      }
    }
    // Tested apart from the checks above, so one page can have a finding in both IN-016 and
    // IN-024. The home page itself, index files included, is exempt.
    if (!home_page(u) && !t.empty() && root_url(t) && c.internal(t)) {
      home.findings.push_back({u, "canonical to the home page " + t, {}});
    }
  }
  const auto pages = static_cast<std::int64_t>(r->allhtml.size());
  other.judged = home.judged = pages;
  // The two counts add up to all pages: with 100 pages and 7 canonicals elsewhere, 93 are judged.
  blocked.judged = pages - elsewhere;
  blocked.not_checkable = elsewhere;
  if (elsewhere > 0) blocked.needs += " (canonicals to another host: its robots.txt was not read)";
  store(R, "IN-016", other);
  store(R, "IN-017", blocked);
  store(R, "IN-024", home);
}

}  // namespace zelto::checks::indexation
