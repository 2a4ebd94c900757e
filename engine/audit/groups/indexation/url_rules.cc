// The form of the site's own HTML URLs: question marks, parameter counts
// and names, double slashes, repeated segments, underscores, case variants,
// length, punctuation and stray hyphens. Each rule reads the URL text and
// the stored response records and link counts, never a body.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "core/name_hash.h"
#include "core/text.h"
#include "frame.h"
#include "tables.h"
#include "tokens.h"
#include "urls.h"

namespace zelto::checks::indexation {

namespace {

using UrlRule = std::function<std::string(const std::string&)>;

std::string joined(const std::vector<std::string>& items, std::string_view sep = ", ") {
  std::string out;
  for (const auto& x : items) out += (out.empty() ? "" : std::string(sep)) + x;
  return out;
}

// The names of u's query that match pattern, in query order.
std::vector<std::string> matching(const Regex& pattern, std::string_view u) {
  std::vector<std::string> out;
  for (const auto& [name, value] : qs(u)) {
    if (pattern.test(name)) out.push_back(name);
  }
  return out;
}

}  // namespace

// Runs fn over every page and turns each non-empty answer into a finding with that text as
// evidence; an empty string means the rule has nothing to report. judged counts the passing pages
// too.
Final url_check(const PageList& pages, const UrlRule& fn, std::string needs = "URLs") {
  Final f;
  f.needs = std::move(needs);
  for (const auto& u : pages) {
    ++f.judged;
    std::string e = fn(u);
    if (!e.empty()) f.findings.push_back(Finding{u, e, std::nullopt});
  }
  return f;
}

std::vector<std::string> repeated(std::string_view u) {
  std::map<std::string, int> n;
  for (const auto& s : segs(u)) {
    // Numbers are left out so that dates and ids do not count: /2024/a/2024/a/ gives only "a". The
    // copies need not be adjacent, unlike in rep_path.
    if (!all_digits(s)) ++n[s];
  }
  std::vector<std::string> out;
  for (const auto& [s, k] : n) {
    if (k > 1) out.push_back(s);
  }
  return out;
}

std::string rep_path(std::string_view u) {
  auto s = segs(u);
  const std::size_t L = s.size();
  // Run lengths are tried from the shortest and starts from the left, so the first match is the
  // one to report. For /x/a/b/a/b/ no single segment repeats next to itself; n = 2 and i = 1 then
  // match and give "path repeats /a/b/".
  for (std::size_t n = 1; n <= L / 2; ++n) {
    // Both copies must fit, hence i + 2 * n <= L; this also keeps every iterator below within the
    // segments.
    for (std::size_t i = 0; i + 2 * n <= L; ++i) {
      if (!std::equal(s.begin() + i, s.begin() + i + n, s.begin() + i + n)) continue;
      // Only a run made wholly of numbers is passed over: /5/5/ is skipped, while /a/5/a/5/ is
      // still reported.
      if (std::all_of(s.begin() + i, s.begin() + i + n, [](auto& x) { return all_digits(x); })) {
        continue;
      }
      return "path repeats /" +
             joined(std::vector<std::string>(s.begin() + i, s.begin() + i + n), "/") + "/";
    }
  }
  return "";
}

std::string punctuation(std::string_view u) {
  // Decoded first, so an escaped %2C counts as a comma.
  std::string path = pct_decode(path_of(u));
  // The set names each character once, in character order: /a;b,c;d gives ",;".
  std::set<char> found;
  for (char ch : path) {
    if (std::string_view(",$@*!;'").find(ch) != std::string_view::npos) found.insert(ch);
  }
  if (found.empty()) return "";
  return "punctuation in the path: " + std::string(found.begin(), found.end());
}

std::string stray_hyphen(std::string_view u) {
  for (const auto& s : segs(u)) {
    // Segments are tested as written, without decoding, and the first offending one is returned:
    // "-a", "a-" and "a--b" all match, "a-b" does not.
    if (s.starts_with('-') || s.ends_with('-') || s.find("--") != std::string::npos) {
      return "stray hyphen in /" + s;
    }
  }
  return "";
}

// The site's own URLs answering with an HTML content type, in code-point
// order (that of the address table).
PageList internal_html(Crawl& c) {
  const Responses& all = c.resp();
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto [u, r] = all.value_at(i);
    // A prefix test, because the type may carry parameters such as a charset. The status is not
    // looked at, so error pages and redirects sent as HTML are in the list too, and rules that
    // need a 200 ask for it themselves.
    if (r.ctype.starts_with("text/html") && c.internal(u))
      out.push_back(static_cast<std::uint32_t>(i));
  }
  out.shrink_to_fit();
  return PageList(all.table(), std::move(out));
}

// The pages of a list grouped by their text in lower case: find(l) gives
// every page whose lower case is l. Held as a hash and a position a page.
class ByLowerCase {
 public:
  // Only a reference to pages is kept, so the list must outlive this object.
  explicit ByLowerCase(const PageList& pages) : pages_(pages) {
    keys_.reserve(pages.size());
    for (std::uint32_t i : pages.positions()) keys_.emplace_back(hash_of(lower(table().at(i))), i);
    // Sorting puts equal hashes side by side, ordered by table position, which the binary search
    // in find relies on.
    std::sort(keys_.begin(), keys_.end());
  }
  std::vector<std::string> find(const std::string& l) const {
    std::vector<std::string> out;
    // Position 0 is the smallest possible, so the search lands on the first entry with this hash.
    // l must already be in lower case, or nothing is found.
    auto at = std::lower_bound(keys_.begin(), keys_.end(), std::make_pair(hash_of(l), 0u));
    for (; at != keys_.end() && at->first == hash_of(l); ++at) {
      const std::string& u = table().at(at->second);
      // Different texts can share a hash, so the text itself decides.
      if (lower(u) == l) out.push_back(u);
    }
    return out;
  }

 private:
  static std::uint64_t hash_of(const std::string& s) { return NameHash{}(s); }
  const AddressTable& table() const { return *pages_.table(); }
  const PageList& pages_;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> keys_;
};

// Runs each URL rule over the same list of internal HTML pages and stores one result per rule id.
// The lambdas hold references to locals and to the crawl, which is fine because url_check calls
// them before it returns.
void url_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  const PageList internal = internal_html(c);
  auto is200 = [r](const std::string& u) { return r->status(u) == 200; };
  auto url = [&](const std::string& id, const UrlRule& fn) {
    store(R, id, url_check(internal, fn));
  };

  url("IN-007", [](const std::string& u) -> std::string {
    auto n = std::count(u.begin(), u.end(), '?');
    return n < 2 ? "" : std::to_string(n) + " question marks";
  });
  url("IN-008", [](const std::string& u) -> std::string {
    // Repeated names count each time and empty pieces do not: "?a=1&a=2&b&&c" has 4 parameters and
    // is reported, while 3 pass.
    auto n = qs(u).size();
    return n <= 3 ? "" : std::to_string(n) + " parameters";
  });
  url("IN-009B", [](const std::string& u) -> std::string {
    return PAGE_PARAM.test(u) ? "paginated parameter URL" : "";
  });
  url("IN-010B", [](const std::string& u) -> std::string {
    std::vector<std::string> order;
    std::map<std::string, int> n;
    for (const auto& [name, value] : qs(u)) {
      // The old count is 1 only at the second occurrence, so a name is listed once however often
      // it returns. "?a&b&b&a&a" gives "b, a", the order in which the names first repeat.
      if (n[name]++ == 1) order.push_back(name);
    }
    return order.empty() ? "" : "repeated parameters: " + joined(order);
  });
  url("IN-011B", [&c](const std::string& u) -> std::string {
    auto names = matching(SEARCH, u);
    // A matching name alone is no finding; the page must also be indexable.
    if (names.empty() || !c.indexable().count(u)) return "";
    return "indexable search or filter URL: " + joined(names);
  });
  url("IN-012B", [&c](const std::string& u) -> std::string {
    auto names = matching(SORT, u);
    if (names.empty() || !c.indexable().count(u)) return "";
    return "indexable sort URL: " + joined(names);
  });
  url("IN-079", [&c](const std::string& u) -> std::string {
    auto names = matching(SESSION, u);
    // A session URL that no link points to is not reported.
    if (names.empty() || c.inlinks_of(u) == 0) return "";
    return "session ID parameter: " + joined(names);
  });
  url("IN-015B", [](const std::string& u) -> std::string {
    return path_of(u).find("//") == std::string::npos ? "" : "double slash in the path";
  });
  url("IN-021B", [is200](const std::string& u) -> std::string {
    if (!is200(u)) return "";
    // Looks for repeats anywhere in the path and needs no inlinks, whereas the next rule wants
    // adjacent runs on a linked page.
    auto rep = repeated(u);
    return rep.empty() ? "" : "path segment repeated: " + joined(rep);
  });
  url("IN-022B", [is200, &c](const std::string& u) -> std::string {
    // The link count last: the crawl's inlinks are read only when a URL
    // could be reported.
    if (!is200(u)) return "";
    std::string rep = rep_path(u);
    return rep.empty() || c.inlinks_of(u) == 0 ? "" : rep;
  });
  url("IN-023B", [](const std::string& u) -> std::string {
    return path_of(u).find('_') == std::string::npos ? "" : "underscore in the path";
  });
  // Built once for all pages, so each lookup is a binary search and not a pass over the whole
  // list.
  const ByLowerCase lowered(internal);
  Final in024 = url_check(internal, [&lowered, is200](const std::string& u) -> std::string {
    std::string l = lower(u);
    // A URL already in lower case is never reported itself. With /About and /about both answering
    // 200, only /About gets the finding, and it names /about.
    if (l == u || !is200(u)) return "";
    std::vector<std::string> others;
    for (const auto& o : lowered.find(l)) {
      if (o != u) others.push_back(o);
    }
    // At least one twin must answer 200; with no twins at all none_of is true, so the page passes
    // here too.
    if (std::none_of(others.begin(), others.end(), is200)) return "";
    // Sorted so that the evidence does not depend on table order, then cut to 120 code points
    // because the list may be long.
    std::sort(others.begin(), others.end());
    return "also answers in another case: " + cut(joined(others), 120);
  });
  // A finding stands on the page and its twins in another case.
  name_basis(c, in024, [&lowered](const std::string& u) { return lowered.find(lower(u)); });
  // Moved away last, since name_basis above still works on in024.
  store(R, "IN-024B", std::move(in024));
  url("IN-028B", [](const std::string& u) -> std::string {
    // Length is in code points, not bytes: 115 passes and 116 is reported.
    auto n = code_points(u);
    return n <= 115 ? "" : "URL " + std::to_string(n) + " characters";
  });
  url("IN-114", [](const std::string& u) { return punctuation(u); });
  url("IN-115", [](const std::string& u) { return stray_hyphen(u); });
}

}  // namespace zelto::checks::indexation
