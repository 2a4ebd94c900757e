// The links of every HTML page judged one href at a time: tracking and
// analytics campaign parameters, whitespace inside the href, the AJAX
// crawling "#!" marker, and characters outside ASCII. A page's offending
// hrefs make one finding on that page.
#include <algorithm>

#include "core/text.h"
#include "frame.h"
#include "tables.h"
#include "tokens.h"
#include "urls.h"

namespace zelto::checks::indexation {

namespace {

// A link rule: the page, the href as written, and a test of whether the
// href resolves to one of the site's own URLs (asked last: it is dearest).
using Inside = std::function<bool()>;
using LinkRule =
    std::function<bool(const std::string& u, const std::string& h, const Inside& inside)>;

const Regex SPACE(R"(\s)");

// The href's query pairs, as the URL split reads it; nothing when the
// split refuses the href.
Pairs href_q(const std::string& h) {
  std::string t = strip(h);
  if (!urlsplit(t)) return {};
  return qs(t);
}

bool any_name(const Regex& pattern, const std::string& h) {
  if (h.find('?') == std::string::npos) return false;  // no query, no names
  for (const auto& [name, value] : href_q(h)) {
    if (pattern.test(name)) return true;
  }
  return false;
}

bool outside_ascii(std::string_view s) {
  for (char ch : s) {
    if (static_cast<unsigned char>(ch) > 0x7f) return true;
  }
  return false;
}

// White space inside the trimmed href; printable ASCII holds none, so the
// pattern runs only on the rest.
bool inner_space(const std::string& h) {
  bool printable = std::all_of(h.begin(), h.end(), [](char ch) { return ch > 0x20 && ch < 0x7f; });
  return !printable && SPACE.test(strip(h));
}

}  // namespace

bool raw_non_ascii(const std::string& h) {
  if (!outside_ascii(h)) return false;
  std::string t = strip(h);
  std::string l = ascii_lower(t.substr(0, 11));
  for (std::string_view s : {"mailto:", "tel:", "javascript:", "data:"}) {
    if (l.starts_with(s)) return false;
  }
  auto p = urlsplit(t);
  if (!p) return outside_ascii(t);
  return outside_ascii(p->path) || outside_ascii(p->query) || outside_ascii(p->fragment);
}

// The hrefs of a page that fn flags, as one finding on the page.
Outcome hrefs(const Run& r, LinkRule fn) {
  return check_pages(r->c, r->allhtml, [r, fn](const std::string& u, const Doc* d) -> Answer {
    std::vector<const std::string*> bad;
    const auto& hs = r->link_hrefs(u, *d);
    for (std::size_t i = 0; i < hs.size(); ++i) {
      if (fn(u, hs[i], [&] { return r->href_inside(u, *d, i); })) bad.push_back(&hs[i]);
    }
    if (bad.empty()) return {};
    return std::to_string(bad.size()) + " link" + (bad.size() == 1 ? "" : "s") + ", first " +
           cut(*bad.front(), 100);
  });
}

// The rules test the href's own text first and the target last; each is
// a pure test, so the order changes no answer.
void href_checks(const Run& r, Results& R) {
  using S = const std::string&;
  using I = const Inside&;
  store(R, "IN-080", hrefs(r, [](S, S h, I inside) { return any_name(TRACKING, h) && inside(); }));
  store(R, "IN-088", hrefs(r, [](S, S h, I inside) { return any_name(GA_TRACK, h) && inside(); }));
  store(R, "IN-020B", hrefs(r, [](S, S h, I) { return raw_non_ascii(h); }));
  store(R, "IN-025B", hrefs(r, [](S, S h, I inside) { return inner_space(h) && inside(); }));
  store(R, "IN-075B", hrefs(r, [](S, S h, I inside) {
          auto at = h.find("#!");
          return at != std::string::npos && !strip(h.substr(at + 2)).empty() && inside();
        }));
}

}  // namespace zelto::checks::indexation
