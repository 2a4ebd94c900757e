// The links of every HTML page judged one href at a time: tracking and
// analytics campaign parameters, whitespace inside the href, the AJAX
// crawling "#!" marker (unless the fragment names an element of its
// target), and characters outside ASCII. A page's offending hrefs make one
// finding on that page.
#include <algorithm>
#include <map>
#include <memory>

#include "core/text.h"
#include "facts.h"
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

// An href with the AJAX crawling scheme's "#!" and a view named after it.
bool hash_bang(const std::string& h) {
  auto at = h.find("#!");
  return at != std::string::npos && !strip(h.substr(at + 2)).empty();
}

// Whether the fragment of h (after its first "#", as written or decoded,
// as a browser scrolls) names an id or a@name of the page target: a
// bookmark, whatever its first characters, not a hash-bang view.
bool names_element(const Frame& r, const std::string& h, const std::string& target) {
  if (target.empty() || !r.tree(target)) return false;
  const std::string t = strip(h);
  const std::string written = t.substr(t.find('#') + 1);
  const std::string decoded = pct_decode(written);
  if (r.has_id(target, name_hash(written)) || r.has_id(target, name_hash(decoded))) return true;
  const auto past = names_past_limit(r.c, target);
  return has_id(past, name_hash(written)) || has_id(past, name_hash(decoded));
}

// One finding's evidence: how many hrefs and the first.
std::string evidence_of(std::size_t count, const std::string& first) {
  return std::to_string(count) + " link" + (count == 1 ? "" : "s") + ", first " + cut(first, 100);
}

// An internal "#!" href and the page it leads to.
struct HashBang {
  std::string href;
  std::string target;
};

// IN-075B: the internal links whose href holds "#!" with a view named
// after it. Whether the target page holds an element of that name is known
// once the page pass has read every page, so the page pass keeps each
// page's such links and the site stage drops those that name an element.
Outcome hash_bangs(const Run& r) {
  auto kept = std::make_shared<std::map<std::string, std::vector<HashBang>>>();
  Outcome raw =
      check_pages(r->c, r->allhtml, [r, kept](const std::string& u, const Doc* d) -> Answer {
        const auto& hs = r->link_hrefs(u, *d);
        std::vector<HashBang> found;
        for (std::size_t i = 0; i < hs.size(); ++i) {
          if (hash_bang(hs[i]) && r->href_inside(u, *d, i))
            found.push_back({hs[i], r->link_targets(u, *d)[i]});
        }
        if (found.empty()) return {};
        std::string e = evidence_of(found.size(), found.front().href);
        (*kept)[u] = std::move(found);
        return e;
      });
  return after(r->c, raw, [r, kept](Final f) {
    std::vector<Finding> out;
    for (auto& x : f.findings) {
      auto it = kept->find(x.url);
      if (it == kept->end()) {
        out.push_back(std::move(x));
        continue;
      }
      std::vector<const HashBang*> views;
      for (const auto& h : it->second) {
        if (!names_element(*r, h.href, h.target)) views.push_back(&h);
      }
      if (views.empty()) continue;
      x.evidence = evidence_of(views.size(), views.front()->href);
      out.push_back(std::move(x));
    }
    f.findings = std::move(out);
    return f;
  });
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
    return evidence_of(bad.size(), *bad.front());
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
  store(R, "IN-075B", hash_bangs(r));
}

}  // namespace zelto::checks::indexation
