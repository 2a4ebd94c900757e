// Robots directives of the pages: the rule each page declares (meta robots
// and X-Robots-Tag), how often and where, noindex that the two disagree
// on, unavailable_after dates, unknown tokens and explicit-content labels.
#include <algorithm>

#include "core/ascii_find.h"
#include "core/page_noindex.h"
#include "core/robots_dates.h"
#include "core/text.h"
#include "frame.h"
#include "tables.h"
#include "tokens.h"

namespace zelto::checks::indexation {

namespace {

// One rule to look for: id is the key its result is stored under, word is the token name to match,
// and label opens the finding. Label differs from word only for none, where the bare word would
// read oddly in front of " in meta robots".
struct DirectiveRow {
  const char* id;
  const char* word;
  const char* label;
};

// Each row is judged alone, so a page that declares both noindex and nofollow is reported under
// IN-097 and under IN-095. The words are compared as they stand with what token_name returns.
constexpr DirectiveRow kDirectives[] = {
    {"IN-095", "nofollow", "nofollow"},   {"IN-096", "noimageindex", "noimageindex"},
    {"IN-097", "noindex", "noindex"},     {"IN-100", "none", "the robots rule none"},
    {"IN-101", "nosnippet", "nosnippet"}, {"IN-102", "notranslate", "notranslate"},
    {"IN-084", "noodp", "noodp"},         {"IN-119", "noydir", "noydir"},
};

constexpr std::string_view kHeaders = "raw HTML + headers";

// Whole token names are compared, not substrings, so a longer token that merely contains the word
// does not count.
bool declares(const std::string& value, std::string_view word) {
  for (const auto& t : tokens({value})) {
    if (token_name(t) == word) return true;
  }
  return false;
}

// Takes the rules of one X-Robots-Tag group, from which the crawler's name is already split off.
bool declares_any(const std::vector<std::string>& rules, std::string_view word) {
  for (const auto& t : tokens(rules)) {
    if (token_name(t) == word) return true;
  }
  return false;
}

// The directive values of a page: its robots metas, then its X-Robots-Tag values.
std::vector<std::string> values_of(const Run& r, const std::string& u, const Doc& d) {
  // The vector is this function's own, so appending the header values leaves the page's stored
  // metas as they were.
  auto vals = r->metas(u, d);
  for (auto& x : r->c.x_robots(u)) vals.push_back(std::move(x));
  return vals;
}

// The rule values of a page as its tokens are judged: its robots metas,
// then its X-Robots-Tag rules with the name of the crawler they are
// written for taken off ("googlebot: noindex" is the rule "noindex").
std::vector<std::string> rule_values(const Run& r, const std::string& u, const Doc& d) {
  auto vals = r->metas(u, d);
  for (const auto& x : r->c.x_robots(u)) {
    for (const auto& group : x_robots_rules(x)) {
      std::string rules;
      // Each group becomes one comma-separated value, so {noindex, nofollow} turns into "noindex,
      // nofollow" and can be split again by bad_tokens.
      for (const auto& rule : group.rules) rules += (rules.empty() ? "" : ", ") + rule;
      if (!rules.empty()) vals.push_back(std::move(rules));
    }
  }
  return vals;
}

// The first match ends the search, metas before headers, so a page that declares the word in both
// places gets one finding, which names the meta. The document pointer is dereferenced untested and
// must not be null.
DocPredicate directive(const Run& r, std::string word, std::string label) {
  return [r, word, label](const std::string& u, const Doc* d) -> Answer {
    for (const auto& v : r->metas(u, *d)) {
      if (declares(v, word)) return label + " in meta robots";
    }
    // A header's rules count for every crawler they are written for
    // ("googlebot: noindex" is the rule noindex, for Googlebot).
    for (const auto& v : r->c.x_robots(u)) {
      for (const auto& group : x_robots_rules(v)) {
        if (!declares_any(group.rules, word)) continue;
        return label + " in X-Robots-Tag" + (group.agent.empty() ? "" : " for " + group.agent);
      }
    }
    return {};
  };
}

// A none adds to the count because it stands for noindex and nofollow together: a meta noindex
// with a header none gives 2 and is reported, while a single declaration is not.
DocPredicate count_dir(const Run& r, std::string word) {
  return [r, word](const std::string& u, const Doc* d) -> Answer {
    const auto& metas = r->metas(u, *d);
    auto xs = r->c.x_robots(u);
    int n = has(metas, word) + has(xs, word) + has(metas, "none") + has(xs, "none");
    if (n > 1) return word + " declared " + std::to_string(n) + " times (meta and X-Robots-Tag)";
    return {};
  };
}

// Needs no parsed document, as the meta value comes from the page's response record. The word
// itself has to be written on both sides; a none is not counted here, unlike in count_dir.
UrlPredicate both_places(const Run& r, std::string word) {
  return [r, word](const std::string& u) -> Answer {
    auto it = r->resp.find(u);
    std::string meta = it == r->resp.end() ? "" : lower(it->second.robots);
    if (meta.find(word) == std::string::npos) return {};
    for (const auto& x : r->c.x_robots(u)) {
      if (lower(x).find(word) != std::string::npos) {
        return word + " in meta robots and in X-Robots-Tag";
      }
    }
    return {};
  };
}

// The union of meta and header rules for the page. Being a set, it does not show where a rule came
// from or how often it was written.
std::set<std::string> dirs(const Run& r, const std::string& u) {
  auto it = r->resp.find(u);
  std::set<std::string> out = robots_directives(it == r->resp.end() ? "" : it->second.robots.str());
  for (const auto& x : r->c.x_robots(u)) {
    auto more = robots_directives(x);
    out.insert(more.begin(), more.end());
  }
  return out;
}

Final noindex_and_nofollow(const Run& r) {
  // Without imported metas an empty list of findings would look like a pass, so the whole check is
  // answered as not imported.
  if (r->meta_not_imported) return r->not_imported(r->allhtml.size());
  Final f;
  for (const auto& u : r->allhtml) {
    auto d = dirs(r, u);
    // The two halves may come from different places, such as noindex in the meta and nofollow in a
    // header. Here none supplies the nofollow half.
    if (r->noindex(u) && (d.count("nofollow") || d.count("none"))) {
      f.findings.push_back({u, "noindex and nofollow", {}});
    }
  }
  f.judged = static_cast<std::int64_t>(r->allhtml.size());
  f.needs = r->hdr("responses + headers");
  return f;
}

Answer rel_next_prev(Frame& r, const std::string& u, const Doc* d) {
  std::vector<std::string> parts;
  const Marks& m = r.marks(u, *d);
  // One link of each direction is normal and adds nothing; two next and three prev links give "2
  // rel=next, 3 rel=prev".
  for (const auto& [rel, list] : {std::pair{"next", &m.next}, std::pair{"prev", &m.prev}}) {
    if (list->size() > 1) parts.push_back(std::to_string(list->size()) + " rel=" + rel);
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

DocPredicate unavailable(const Run& r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    for (const auto& raw : unavailable_dates(values_of(r, u, *d))) {
      auto t = read_date(raw);
      // This test has to come before the comparison below, which dereferences the parsed date. The
      // first date that fails either test ends the search, so a page gets at most one finding.
      if (!t) return "unavailable_after does not parse: " + cut(raw, 60);
      // The first call fetches the clock and the second reads it. A date equal to the present
      // moment has not passed yet.
      if (*t < robots_clock()()) return "unavailable_after date has passed: " + cut(raw, 60);
    }
    return {};
  };
}

// Every age-gate phrase holds "18", "21", "verif", "birth" or "legal"; a
// page whose HTML (in an ASCII-compatible encoding) holds none of them, and
// no numeric character reference that could spell one, cannot show one,
// and its text is not gathered.
bool may_hold_age_gate(Crawl& c, const std::string& u) {
  // True only sends the page on to the test of its text, so a missing body, or one with zero bytes
  // as in UTF-16, is not ruled out here.
  auto raw = c.raw(u);
  if (!raw || raw->find('\0') != std::string::npos) return true;  // not ASCII-compatible
  for (const char* w : {"18", "21", "verif", "birth", "legal", "&#"}) {
    if (find_ascii_folded(*raw, w) != std::string::npos) return true;
  }
  return false;
}

// The same test on the text a reader sees, references already decoded.
bool may_show_age_gate(std::string_view text) {
  std::string l = ascii_lower(text);
  // A phrase added to AGE_GATE that holds none of these words would never reach its search, so
  // this list and the one in may_hold_age_gate have to grow with it.
  for (const char* w : {"18", "21", "verif", "birth", "legal"}) {
    if (l.find(w) != std::string::npos) return true;
  }
  return false;
}

// A declared label settles the answer first. Only a page without one goes on to the age gate,
// through the raw HTML test, then the text test, then the pattern.
DocPredicate explicit_label(const Run& r) {
  return [r, &c = r->c](const std::string& u, const Doc* d) -> Answer {
    std::vector<std::string> labels;
    for (const auto& [name, content] : r->marks(u, *d).metas) {
      if (name != "rating" || !content) continue;
      const std::string& v = *content;
      if (RATING.test(v)) {
        labels.push_back("<meta name=\"rating\" content=\"" + cut(collapse_whitespace(v), 40) +
                         "\">");
      }
    }
    for (const auto& h : c.header(u, "rating")) {
      if (RATING.test(h)) labels.push_back("Rating header: " + cut(strip(h), 40));
    }
    if (!labels.empty()) {
      std::string shown = labels[0] + (labels.size() > 1 ? ", " + labels[1] : "");
      return "labeled explicit (SafeSearch filters it): " + shown;
    }
    if (!may_hold_age_gate(c, u)) return {};
    const std::string& t = r->shown(u, *d);
    if (!may_show_age_gate(t)) return {};
    auto m = AGE_GATE.search(t);
    if (!m) return {};
    auto n = split_whitespace(t).size();
    // The length separates a gate that replaces the page from a gate phrase inside a full one: 399
    // words are reported, 400 are not.
    if (n < 400) {
      return "answers with an age gate in place of the page (\"" + cut(m->group(), 50) + "\", " +
             std::to_string(n) +
             " words of text): Google sees the gate, not the content, and cannot tell the page "
             "from an explicit one";
    }
    return {};
  };
}

// Unknown tokens take precedence: rules separated by spaces are reported only when every token of
// the page is known.
DocPredicate bad_tokens(const Run& r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    std::vector<std::string> bad, spaced_parts;
    for (const auto& v : rule_values(r, u, *d)) {
      for (const auto& p : split_directives(v)) {
        if (spaced(p)) spaced_parts.push_back(p);
      }
      for (const auto& t : tokens({v})) {
        std::string k = token_name(t);
        if (ROBOTS_OK.count(k)) continue;
        // A name that takes a value is known only when the token carries a colon; written bare, it
        // is reported.
        if (ROBOTS_KEYED.count(k) && t.find(':') != std::string::npos) continue;
        bad.push_back(t);
      }
    }
    if (!bad.empty()) {
      std::string shown;
      for (std::size_t i = 0; i < bad.size() && i < 5; ++i) shown += (i ? ", " : "") + bad[i];
      return "unknown robots values: " + shown;
    }
    if (!spaced_parts.empty()) {
      // Marks the page for directive_checks, which gives its finding the severity "review". Pages
      // with unknown tokens have returned above and are not marked by this check.
      r->review111.insert(u);
      const std::string& s = spaced_parts.front();
      std::string words;
      for (const auto& w : split_whitespace(s)) words += (words.empty() ? "" : ", ") + w;
      return "rules separated by spaces, not commas: " + cut(s, 60) + " (read here as " + words +
             "; Google documents comma-separated rules only)";
    }
    return {};
  };
}

bool says_noindex(const std::string& v) {
  auto d = robots_directives(v);
  return d.count("noindex") || d.count("none");
}

UrlPredicate mism(const Run& r) {
  return [r](const std::string& u) -> Answer {
    auto it = r->resp.find(u);
    std::string meta = it == r->resp.end() ? "" : it->second.robots.str();
    auto xs = r->c.x_robots(u);
    bool m = says_noindex(meta);
    bool h = std::any_of(xs.begin(), xs.end(), says_noindex);
    // A disagreement needs both places to say something. A meta noindex beside a header nofollow
    // is reported; a meta noindex with no header at all is not.
    if (m == h || meta.empty() || xs.empty()) return {};
    std::string joined;
    for (const auto& x : xs) joined += (joined.empty() ? "" : "; ") + x;
    if (m) {
      return "noindex in the meta robots (" + cut(meta, 60) + "), not in the X-Robots-Tag (" +
             cut(joined, 60) + ")";
    }
    return "noindex in the X-Robots-Tag (" + cut(joined, 60) + "), not in the meta robots (" +
           cut(meta, 60) + ")";
  };
}

}  // namespace

void directive_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  const PageList& pages = r->allhtml;
  store(R, "IN-036", noindex_and_nofollow(r));
  store(R, "IN-061",
        check_pages(c, pages, count_dir(r, "nofollow"), r->hdr(std::string(kHeaders))));
  store(R, "IN-062", check_pages(c, pages, count_dir(r, "noindex"), r->hdr(std::string(kHeaders))));
  store(R, "IN-094", check_pages(c, pages, [r](const std::string& u, const Doc* d) {
          return rel_next_prev(*r, u, d);
        }));
  store(R, "IN-065", needs_headers(c, pages, both_places(r, "nofollow"), std::string(kHeaders)));
  store(R, "IN-067", needs_headers(c, pages, both_places(r, "noindex"), std::string(kHeaders)));
  for (const auto& row : kDirectives) {
    store(R, row.id,
          check_pages(c, pages, directive(r, row.word, row.label), r->hdr(std::string(kHeaders))));
  }
  store(R, "IN-123", check_pages(c, pages, explicit_label(r), r->hdr(std::string(kHeaders))));
  // The callback below holds its own Run, so it does not depend on the reference passed to this
  // function.
  Run keep = r;
  store(R, "IN-111",
        after(c, check_pages(c, pages, bad_tokens(r), r->hdr(std::string(kHeaders))),
              [keep](Final f) {
                for (auto& x : f.findings) {
                  // review111 is filled by bad_tokens while the pages are checked, so it can be
                  // read only once that check has its result.
                  if (keep->review111.count(x.url)) x.severity = "review";
                }
                return f;
              }));
  store(R, "IN-106", check_pages(c, pages, unavailable(r), r->hdr(std::string(kHeaders))));
  store(R, "IN-049", needs_headers(c, pages, mism(r), std::string(kHeaders)));
}

}  // namespace zelto::checks::indexation
