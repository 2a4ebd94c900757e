// The checks on one page's own hreflang set: its codes, its conflicts, its
// methods, its html lang, its locale homes and fallbacks, its x-default.
#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_set>
#include "core/name_hash.h"

#include "hreflang.h"
#include "tables.h"
#include "text.h"
#include "view.h"

namespace zelto::checks::hreflang {

namespace {

template <typename Set>
std::vector<std::string> sorted(const Set& s) {
  return {s.begin(), s.end()};
}

// Does some code stand twice in the list (within one method when
// by_method)? Without such a pair no code can map to two targets. One pass
// over a set keyed by the code in lower case (as same_letters compares),
// so a page of ten thousand annotations costs ten thousand lookups, not
// fifty million comparisons.
bool code_repeats(const std::vector<Entry>& list, bool by_method) {
  NameSet seen;
  seen.reserve(list.size());
  for (const Entry& e : list) {
    std::string key = lower(e.code());
    // The zero byte marks where the code ends and the method begins, so two different pairs do not
    // run together into one key.
    if (by_method) key.append(1, '\0').append(e.method());
    if (!seen.insert(std::move(key)).second) return true;
  }
  return false;
}

// Does some target stand twice in the list? One pass over a set keyed by
// target.
bool target_repeats(const std::vector<Entry>& list) {
  NameViewSet seen;
  seen.reserve(list.size());
  for (const Entry& e : list)
    if (!seen.insert(e.target()).second) return true;
  return false;
}

// The codes mapped to two or more targets within one method.
std::vector<std::string> twice(const std::vector<Entry>& list) {
  // A cheap screen: the ordered map below is built only when some code repeats within a method. A
  // repeat alone is not yet a finding. With en listed twice to /a the set holds one target and
  // nothing is returned; with en to /a and to /b it holds two and "en" is.
  if (!code_repeats(list, true)) return {};
  std::map<std::pair<std::string, std::string>, std::set<std::string>> by;
  for (const auto& e : list) by[{lower(e.code()), std::string(e.method())}].emplace(e.target());
  std::vector<std::string> out;
  for (const auto& [key, set] : by) {
    if (set.size() >= 2) out.push_back(key.first);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool has_scheme(std::string_view href) {
  std::string s;
  std::size_t i = 0;
  while (i < href.size() && static_cast<unsigned char>(href[i]) <= 0x20) ++i;
  for (; i < href.size(); ++i) {
    if (href[i] != '\t' && href[i] != '\n' && href[i] != '\r') s += href[i];
  }
  auto colon = s.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  auto alpha = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); };
  if (!alpha(s[0])) return false;
  for (std::size_t k = 0; k < colon; ++k) {
    char ch = s[k];
    if (!alpha(ch) && !(ch >= '0' && ch <= '9') && ch != '+' && ch != '-' && ch != '.')
      return false;
  }
  return true;
}

// Collects the messages of the entries whose code has a problem, in page order. An empty kind
// takes every problem; otherwise only problems of that kind count. The result is "" when nothing
// matched, which the HR-009 caller tests before it adds its prefix.
std::string invalid(View& v, const std::vector<Entry>& list, const std::string& kind) {
  std::vector<std::string> msgs;
  for (const auto& e : list) {
    const auto& p = v.problem(e.code());
    if (p && (kind.empty() || p->kind == kind)) msgs.push_back(p->message);
  }
  if (msgs.empty()) return "";
  return head(join(msgs, kind.empty() ? ", " : "; "), 160);
}

// Judges the last part of a code, so "at" and "419" are regional and "hant" is not. The test for
// an empty part is needed because all_of is true over an empty range.
bool regional_tail(const std::string& part) {
  if (part.size() == 2) return true;
  return !part.empty() &&
         std::all_of(part.begin(), part.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// Finds languages that have two or more regional codes but no plain one. For de-at, de-ch and
// fr-fr the map holds de with two codes and fr with one; if "de" is not listed itself, the result
// is "regional codes and no de alone", while fr stays silent.
std::string fallback(const std::vector<Entry>& list) {
  std::set<std::string> codes;
  for (const auto& e : list) {
    std::string k = lower(e.code());
    // With one separator, de_AT and de-at fall together in the set and count as one region.
    std::replace(k.begin(), k.end(), '_', '-');
    codes.insert(k);
  }
  std::map<std::string, std::set<std::string>> by;
  for (const auto& k : codes) {
    if (k == "x-default") continue;
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (true) {
      auto dash = k.find('-', at);
      parts.push_back(k.substr(at, dash == std::string::npos ? std::string::npos : dash - at));
      if (dash == std::string::npos) break;
      at = dash + 1;
    }
    // The code is filed under its first part, whatever stands in the middle: zh-hant-tw counts
    // towards zh, and only a plain "zh" satisfies the lookup below.
    if (parts.size() >= 2 && regional_tail(parts.back())) by[parts.front()].insert(k);
  }
  std::vector<std::string> miss;
  for (const auto& [lang, set] : by) {
    if (set.size() >= 2 && !codes.count(lang)) miss.push_back(lang);
  }
  if (miss.empty()) return "";
  return "regional codes and no " + join(miss, ", ") + " alone";
}

}  // namespace

// Stores one Final per id in R, replacing whatever stood there. Each check is a function from a
// page address to an Ev, empty where the page has nothing to report. The checks capture v and
// local helpers by reference, so they must run before this function returns.
void page_checks(View& v, std::map<std::string, Final>& R) {
  auto E = [&v](const std::string& u) -> const std::vector<Entry>& { return v.entries(u); };

  R["HR-002"] = v.per_page("HR-002", [&](const std::string& u) -> Ev {
    std::vector<std::string> parts;
    if (v.canonicalized(u))
      parts.push_back("canonicalizes to " + v.canon(u) + " yet carries hreflang");
    auto t = twice(E(u));
    if (!t.empty()) parts.push_back("code mapped twice: " + join(t, ", "));
    // A canonicalized page is not asked for a self-reference, so this part and the first one never
    // stand together in one finding.
    if (!v.canonicalized(u) && !v.lists(u, u)) parts.push_back("no self-reference");
    return join(parts, "; ");
  });

  R["HR-006"] = v.per_page("HR-006", [&](const std::string& u) -> Ev {
    // Two languages on one URL need two entries with that target, so a page without a repeated
    // target skips the maps.
    if (!target_repeats(E(u))) return "";
    std::vector<std::string> order;
    std::map<std::string, std::set<std::string>, std::less<>> langs;
    for (const auto& e : E(u)) {
      // This test must come before the next line, whose operator[] creates the key. It keeps each
      // target once in order, so the finding names the first affected target in page order rather
      // than the alphabetically first.
      if (!langs.count(e.target())) order.emplace_back(e.target());
      auto& set = langs[std::string(e.target())];
      if (!is_xdefault(e.code())) set.insert(primary(e.code()));
    }
    for (const auto& t : order) {
      if (langs[t].size() >= 2) return "same URL under " + join(sorted(langs[t]), ", ");
    }
    return "";
  });

  R["HR-010"] = v.per_page("HR-010", [&](const std::string& u) -> Ev {
    std::set<std::string> self;
    for (const auto& e : E(u)) {
      // Only entries that point at the page itself count here, so HR-010 covers one case of
      // HR-006: the shared URL is the page's own.
      if (e.target() == u && !is_xdefault(e.code())) self.insert(primary(e.code()));
    }
    if (self.size() < 2) return "";
    return "lists itself as " + join(sorted(self), ", ");
  });

  R["HR-007"] = v.per_page("HR-007", [&](const std::string& u) -> Ev {
    const auto& list = E(u);
    // Most of the work is avoided when one method is used throughout. An empty list leaves here
    // too: all_of is true over it without ever calling front().
    if (std::all_of(list.begin(), list.end(),
                    [&](const Entry& e) { return e.method() == list.front().method(); }))
      return "";
    // Sets of (code, target) pairs make the comparison blind to the order and repetition of
    // entries and to the case of codes. Two methods agree only when both hold exactly the same
    // pairs.
    std::map<std::string, std::set<std::pair<std::string, std::string>>> by;
    for (const auto& e : E(u))
      by[std::string(e.method())].insert({lower(e.code()), std::string(e.target())});
    if (by.size() < 2) return "";
    std::vector<std::string> methods;
    bool agree = true;
    for (const auto& [m, set] : by) {
      methods.push_back(m);
      // Comparing each set with the first is enough, since sets equal to the same set equal each
      // other.
      agree = agree && set == by.begin()->second;
    }
    return agree ? Ev("hreflang in " + join(methods, " and ") + ", the same set", "review")
                 : Ev("hreflang in " + join(methods, " and ") + ", and they disagree", "fail");
  });

  R["HR-009"] = v.per_page("HR-009", [&](const std::string& u) -> Ev {
    std::string msgs = invalid(v, E(u), "");
    return msgs.empty() ? Ev() : Ev("invalid codes: " + msgs);
  });
  R["HR-024"] =
      v.per_page("HR-024", [&](const std::string& u) -> Ev { return invalid(v, E(u), "country"); });
  R["HR-025"] = v.per_page(
      "HR-025", [&](const std::string& u) -> Ev { return invalid(v, E(u), "language"); });

  R["HR-011"] = v.per_page("HR-011", [&](const std::string& u) -> Ev {
    // Methods are ignored here, unlike in HR-002: en to /a by one method and en to /b by another
    // is a finding of this check, though twice() does not report it.
    if (!code_repeats(E(u), false)) return "";
    std::map<std::string, std::set<std::string>> by;
    for (const auto& e : E(u)) by[lower(e.code())].emplace(e.target());
    std::vector<std::string> codes;
    for (const auto& [k, set] : by) {
      if (set.size() >= 2) codes.push_back(k);
    }
    if (codes.empty()) return "";
    return "code mapped to several URLs: " + join(codes, ", ");
  });

  R["HR-017"] = v.per_page("HR-017", [&](const std::string& u) -> Ev {
    for (const auto& e : E(u)) {
      // The test reads the href as the page wrote it and not the target, and looks only at entries
      // from the HTML. An empty href is passed over.
      if (e.method() == IN_HTML && !e.href().empty() && !has_scheme(e.href()))
        return "relative hreflang href: " + std::string(e.href());
    }
    return "";
  });

  R["HR-019"] = v.per_page(
      "HR-019",
      [&](const std::string& u) -> Ev {
        auto f = v.F.find(u);
        return f == v.F.end() ? "" : std::string(f->second.mis);
      },
      &v.allhtml, "raw HTML");

  R["HR-020"] = v.per_page("HR-020", [&](const std::string& u) -> Ev {
    const std::vector<std::string>& xd = v.xd(u);
    std::set<std::string, std::less<>> x(xd.begin(), xd.end());
    std::set<std::string> both;
    for (const auto& e : E(u)) {
      if (!is_xdefault(e.code()) && x.count(e.target())) both.emplace(e.target());
    }
    if (both.empty()) return "";
    // The set is ordered, so the URL reported is the alphabetically first and does not depend on
    // entry order. The second pass then gathers every code for that URL alone: with x-default and
    // en both to /a the text reads "/a is the x-default and an alternate (en)".
    const std::string& first = *both.begin();
    std::set<std::string> codes;
    for (const auto& e : E(u)) {
      if (!is_xdefault(e.code()) && e.target() == first) codes.emplace(e.code());
    }
    return first + " is the x-default and an alternate (" + join(sorted(codes), ", ") + ")";
  });

  R["HR-022"] = v.per_page("HR-022", [&](const std::string& u) -> Ev {
    // A page that is itself a locale root may point to other locale roots; only deeper pages are
    // judged.
    if (LOCALE_ROOT.test(path_of(u))) return "";
    const auto& list = E(u);
    const auto& at = v.infos(u);
    // The two lists run in parallel: at[k] is what is known of the target of list[k]. Filtering or
    // sorting one alone would pair targets with the wrong facts.
    for (std::size_t k = 0; k < list.size(); ++k) {
      const Entry& e = list[k];
      if (e.target().empty() || e.target() == u || is_xdefault(e.code())) continue;
      if (v.locale_root(*at[k], e.target()))
        return "hreflang " + std::string(e.code()) + " points to the locale root " +
               std::string(e.target());
    }
    return "";
  });

  // Gives "" for a page that has no record in F, so the callers treat that like an empty lang.
  auto html_lang = [&v](const std::string& u) -> std::string {
    auto f = v.F.find(u);
    return f == v.F.end() ? "" : f->second.lang.str();
  };
  R["HR-026"] = v.pages_with_tree("HR-026", [&](const std::string& u) -> Ev {
    std::string lang = html_lang(u);
    // An empty lang is left to HR-031, so one page does not get both findings.
    if (strip(lang).empty() || lang_ok(lang)) return "";
    return "<html lang=\"" + lang + "\"> is not a valid language tag";
  });
  R["HR-031"] = v.pages_with_tree("HR-031", [&](const std::string& u) -> Ev {
    return strip(html_lang(u)).empty() ? "<html> has no lang attribute, or an empty one" : "";
  });
  R["HR-028"] = v.per_page("HR-028", [&](const std::string& u) -> Ev {
    std::vector<std::string> self;
    for (const auto& e : E(u)) {
      if (e.target() == u && !is_xdefault(e.code())) self.emplace_back(e.code());
    }
    std::string lang = html_lang(u);
    if (self.empty() || strip(lang).empty()) return "";
    for (const auto& code : self) {
      // One matching self entry settles it: a page that lists itself as en and de passes with html
      // lang "de". Otherwise the message quotes the first self code in page order.
      if (primary(code) == primary(lang)) return "";
    }
    return "html lang " + lang + ", self hreflang " + self.front();
  });

  R["HR-029"] = v.per_page("HR-029", [&](const std::string& u) -> Ev { return fallback(E(u)); });

  // By the path under a locale folder: its locales, and the pages under them.
  std::map<std::string, std::set<std::string>> by_rest;
  std::map<std::string, std::vector<std::string>> pages_by_rest;
  for (const auto& u : v.idx) {
    // For /de/shoes and /fr/shoes the key "/shoes" gets the locales de and fr and both pages. The
    // locale is lowered, the rest is kept as written, so the rest must match in case.
    if (auto m = LOCALE_FOLDER.match(path_of(u))) {
      by_rest[m->group(2)].insert(lower(m->group(1)));
      pages_by_rest[m->group(2)].push_back(u);
    }
  }
  R["HR-030"] = v.per_page(
      "HR-030",
      [&](const std::string& u) -> Ev {
        // A page with entries is not reported itself, yet its locale is in by_rest and still
        // counts as a twin of pages without any. As this check seeks pages without hreflang, it
        // runs over v.idx, the list by_rest was built from.
        if (!E(u).empty()) return "";
        auto m = LOCALE_FOLDER.match(path_of(u));
        if (!m) return "";
        auto rest = by_rest.find(m->group(2));
        if (rest == by_rest.end()) return "";
        std::vector<std::string> others;
        for (const auto& p : rest->second) {
          if (p != lower(m->group(1))) others.push_back(p);
        }
        if (others.empty()) return "";
        return "no hreflang, while the same page exists under /" + join(others, ", /") + "/";
      },
      &v.idx, "raw HTML");
  // A finding stands on the page and its twins under the other locales.
  Final& hr030 = R["HR-030"];
  hr030.named = true;
  for (const Finding& found : hr030.findings) {
    // Each finding gets one group, in the order of the findings, opening with a vector of one
    // address, the page itself. The reference is used only until the next turn adds another group.
    std::vector<std::string>& group = hr030.groups.emplace_back(1, found.url);
    if (auto m = LOCALE_FOLDER.match(path_of(found.url))) {
      for (const std::string& twin : pages_by_rest[m->group(2)])
        if (twin != found.url) group.push_back(twin);
    }
  }

  R["HR-033"] = v.per_page("HR-033", [&](const std::string& u) -> Ev {
    // The same condition as the self-reference part of HR-002, given here as a finding of its own.
    if (v.canonicalized(u) || v.lists(u, u)) return "";
    return "the hreflang set does not include the page itself";
  });

  R["HR-042"] = v.per_page("HR-042", [&](const std::string& u) -> Ev {
    for (const auto& e : E(u)) {
      if (!e.target().empty() && e.target() != u) return "";
    }
    std::size_t pairs = 0;
    std::set<std::string> codes, tgts;
    for (const auto& e : E(u)) {
      if (e.target().empty()) continue;
      ++pairs;
      codes.emplace(e.code());
      tgts.emplace(e.target());
    }
    // The loop above has left only targets that are empty or u. Pairs is zero when all were empty,
    // and such a page is not reported. With en and x-default both to u, pairs is 2 and the text
    // reads "the only hreflang entries are en, x-default to the page itself".
    if (!pairs || v.canonicalized(u) || tgts != std::set<std::string>{u}) return "";
    return std::string("the only hreflang entr") + (pairs == 1 ? "y is" : "ies are") + " " +
           join(sorted(codes), ", ") + " to the page itself";
  });

  R["HR-034"] = v.per_page("HR-034", [&](const std::string& u) -> Ev {
    // An x-default is asked of the home page only; every other page passes at once.
    if (u != v.home) return "";
    for (const auto& e : E(u)) {
      if (is_xdefault(e.code())) return "";
    }
    return "home page hreflang set without x-default";
  });
}

}  // namespace zelto::checks::hreflang
