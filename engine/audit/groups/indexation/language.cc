// The languages a page declares: its lang against its xml:lang, its own
// hreflang and its Content-Language; a translation canonicalised to a page
// in another language; and #fragment links to ids the target lacks.
#include <unicode/uchar.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "core/name_hash.h"
#include "core/text.h"
#include "facts.h"
#include "frame.h"
#include "tables.h"
#include "tokens.h"
#include "urls.h"

namespace zelto::checks::indexation {

namespace {

const std::string LANGS_BASIS =
    "raw HTML + headers (lang against xml:lang: fail; lang against the page's own hreflang or "
    "its Content-Language: review, a tool convention)";

bool two_letters_or_three_digits(const std::u32string& s) {
  if (s.size() == 2)
    return std::all_of(s.begin(), s.end(), [](char32_t ch) { return u_isalpha(ch); });
  if (s.size() == 3)
    return std::all_of(s.begin(), s.end(), [](char32_t ch) { return u_isdigit(ch); });
  return false;
}

}  // namespace

std::string region(std::string_view tag) {
  std::string t = lower(tag);
  std::size_t start = t.find('-');
  while (start != std::string::npos) {
    std::size_t end = t.find('-', start + 1);
    std::string part = t.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    if (two_letters_or_three_digits(to_u32(part))) return part;
    start = end;
  }
  return "";
}

bool differ(std::string_view a, std::string_view b) {
  auto primary = [](std::string_view t) { return lower(t.substr(0, t.find('-'))); };
  if (primary(a) != primary(b)) return true;
  std::string ra = region(a), rb = region(b);
  return !ra.empty() && !rb.empty() && ra != rb;
}

// The IN-029B rule; review holds the pages whose finding is a review one.
Answer langs(Frame& r, const std::string& u, const Doc& d, PageMarks& review) {
  Crawl& c = r.c;
  std::string lang = strip(c.html_attr(u, "lang").value_or(""));
  std::string xml = strip(c.html_attr(u, "xml:lang").value_or(""));
  if (!lang.empty() && !xml.empty() && lower(lang) != lower(xml)) {
    return "lang=" + lang + ", xml:lang=" + xml;
  }
  if (lang.empty()) return {};
  const Resolver& resolve = r.resolver(u, d);
  std::vector<std::string> own;
  for (const auto& l : r.marks(u, d).hreflangs) {
    auto rel = split_whitespace(lower(l.rel));
    if (std::find(rel.begin(), rel.end(), "alternate") == rel.end()) continue;
    if (resolve(l.href) == u) own.push_back(strip(l.hreflang));
  }
  for (const auto& [target, params] : c.link_header(u, "alternate")) {
    auto it = params.find("hreflang");
    if (target == u && it != params.end()) own.push_back(strip(it->second));
  }
  std::erase_if(own, [](const std::string& v) { return v.empty() || lower(v) == "x-default"; });
  std::string found;
  if (!own.empty() &&
      std::all_of(own.begin(), own.end(), [&](const std::string& v) { return differ(lang, v); })) {
    found = "lang=" + lang + ", its own hreflang=" + own.front();
  } else {
    auto cl = c.header(u, "content-language");
    if (cl.size() == 1) {
      std::string v = strip(cl.front());
      if (!v.empty() && v.find(',') == std::string::npos && differ(lang, v)) {
        found = "lang=" + lang + ", Content-Language: " + v;
      }
    }
  }
  if (!found.empty()) review.insert(u);
  return found;
}

void language_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  auto review = std::make_shared<PageMarks>(*r);
  Outcome raw = check_pages(
      c, r->allhtml,
      [r, review](const std::string& u, const Doc* d) { return langs(*r, u, *d, *review); },
      r->hdr(LANGS_BASIS));
  store(R, "IN-029B", after(c, raw, [r, review](Final f) {
          for (auto& x : f.findings) {
            if (review->count(x.url)) x.severity = "review";
          }
          return f;
        }));

  std::int64_t untested = 0;
  for (const auto& u : r->allhtml) {
    std::string t = r->canon_of(u);
    if (!t.empty() && t != u && !r->resp.count(t)) ++untested;
  }
  store(R, "IN-039", c.later([r, untested]() -> Outcome {
    Final f;
    f.needs = "raw HTML";
    f.judged = static_cast<std::int64_t>(r->allhtml.size()) - untested;
    f.not_checkable = untested;
    for (const auto& u : r->allhtml) {
      std::string t = r->canon_of(u);
      if (t.empty() || t == u || !r->c.html().count(t)) continue;
      std::string a = r->lang_of(u), b = r->lang_of(t);
      if (a.empty() || b.empty() || a == b) continue;
      f.findings.push_back({u, "lang " + a + ", canonical " + t + " is lang " + b, {}});
    }
    name_basis(r->c, f, r->canonical_target());
    return f;
  }));
}

namespace {

constexpr std::size_t kFragmentShown = 100;

// One #fragment link of a page whose target lacks the id: the fragment
// (decoded), the target page, and whether the link was a bare "#…".
struct Broken {
  std::string fragment;
  std::string target;
  bool bare = false;
};

// Where the first broken link of page u leads, as its evidence names it.
std::string first_target(const std::string& u, const Broken& b) {
  const std::string fragment = "#" + cut(b.fragment, kFragmentShown);
  if (!b.bare) return b.target + fragment;
  if (b.target == u) return fragment + " on this page";
  return fragment + ", which resolves against the page's <base> to " + b.target;
}

// Links to a #fragment that the target page holds no id or a@name for: a
// finding on each page with such links, where the link is to be mended,
// counting them and naming the first and the page it leads to.
Final bookmarks(const Frame& r) {
  Final out;
  out.needs = "raw HTML";
  // A finding stands on its page and the pages its broken links lead to.
  out.named = true;
  NameMap<std::vector<std::uint32_t>> past;
  for (const auto& u : r.allhtml) {
    if (!r.tree(u)) {
      ++out.not_checkable;
      continue;
    }
    ++out.judged;
    const auto mine = r.facts_of(u, kFrags);
    // The names past the reading limit of each target, read once for all
    // the links to it.
    auto named_past = [&](const std::string& target) -> const std::vector<std::uint32_t>& {
      auto at = past.find(target);
      if (at == past.end()) at = past.emplace(target, names_past_limit(r.c, target)).first;
      return at->second;
    };
    std::size_t count = 0;
    Broken first;
    std::set<std::string> targets;
    for (const auto& f : mine->frags) {
      if (f.target.empty() || !r.c.html().count(f.target) || !r.tree(f.target)) continue;
      // As a browser scrolls: the fragment as written first, then decoded.
      std::string decoded = pct_decode(f.fragment);
      if (r.has_id(f.target, name_hash(f.fragment)) || r.has_id(f.target, name_hash(decoded))) {
        continue;
      }
      const auto& past_limit = named_past(f.target);
      if (has_id(past_limit, name_hash(f.fragment)) || has_id(past_limit, name_hash(decoded))) {
        continue;
      }
      if (count++ == 0) first = Broken{decoded, f.target, f.bare};
      if (f.target != u) targets.insert(f.target);
    }
    if (count == 0) continue;
    std::vector<std::string>& group = out.groups.emplace_back(1, u);
    group.insert(group.end(), targets.begin(), targets.end());
    out.findings.push_back({u,
                            std::to_string(count) +
                                " links to a #fragment with no matching id in the target's raw "
                                "HTML, first " +
                                first_target(u, first),
                            std::nullopt});
  }
  return out;
}

}  // namespace

void bookmark_checks(const Run& r, Results& R) {
  store(R, "IN-027B", r->c.later([r]() -> Outcome { return bookmarks(*r); }));
}

}  // namespace zelto::checks::indexation
