// Heading checks: H1 presence, names, length and rivals; H2 length, names
// and absence on long pages; image alt texts, missing, long or in the H1.
#include <algorithm>
#include <set>

#include "core/numbers.h"
#include "core/text.h"
#include "page_basics.h"

namespace zelto::checks::page_basics {

namespace {

constexpr std::size_t LONG_PAGE = 1000;

// An element's text with white space collapsed: a heading of blanks has none.
std::string own_text(const Node& el) {
  return collapse(text(el));
}

bool has_name(const Node& h) {
  if (!own_text(h).empty()) return true;
  if (!h.get("aria-labelledby").empty()) return true;
  if (!strip(h.get("aria-label")).empty()) return true;
  if (!strip(h.get("title")).empty()) return true;
  return !h.xpath(
               ".//img[normalize-space(@alt)] | .//*[normalize-space(@aria-label)] | "
               ".//*[@aria-labelledby]")
              .empty();
}

// XPath's normalize-space() of s is empty.
bool xpath_blank(const std::string& s) {
  return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

bool in_noscript(const Node& el) {
  for (Node p = el.parent(); p; p = p.parent()) {
    if (p.tag() == "noscript") return true;
  }
  return false;
}

std::set<std::string> lower_words(std::string_view s) {
  std::set<std::string> out;
  for (const auto& w : words(s)) out.insert(lower(w));
  return out;
}

}  // namespace

DocPredicate no_h1(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    const Doc* x = seen(*r, u, d);
    if (!heads(r->c, u, *x).h1.empty()) return {};
    return std::string("no H1 element") + (x != d ? " after rendering" : "");
  };
}

DocPredicate nameless_h1(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    for (const auto& h : heads(r->c, u, *d).h1) {
      if (!has_name(h)) return "H1 element with no text";
    }
    return {};
  };
}

DocPredicate long_h1(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    auto L = h1s_of(*r, u, d);
    if (L.empty()) return {};
    std::size_t n = length(L.front());
    std::size_t w = split_whitespace(L.front()).size();
    if (n <= 70 && w <= 10) return {};
    return "H1 " + std::to_string(n) + " characters, " + count_of(w, "word");
  };
}

DocPredicate short_h1(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    auto L = h1s_of(*r, u, d);
    if (L.empty() || L.front().empty()) return {};
    std::size_t w = split_whitespace(L.front()).size();
    if (w > 2) return {};
    return "H1 " + count_of(w, "word");
  };
}

DocPredicate first_not_title(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    const Heads& heads_ = heads(r->c, u, *d);
    const auto& hs = heads_.h1;
    if (hs.size() < 2) return {};
    std::string joined;
    for (const auto& t : heads_.titles) joined += (joined.empty() ? "" : " ") + t;
    const std::set<std::string> tw = lower_words(joined);
    auto name = [](const Node& h) {
      std::string t = own_text(h);
      if (!t.empty()) return t;
      std::string alts;
      bool any = false;
      for (const auto& a : h.xpath_strings(".//img/@alt")) {
        if (any) alts += ' ';
        alts += a;
        any = true;
      }
      return alts;
    };
    auto cover = [&](const Node& h) {
      std::size_t k = 0;
      for (const auto& w : lower_words(name(h))) k += tw.count(w);
      return static_cast<double>(k) / static_cast<double>(tw.empty() ? 1 : tw.size());
    };
    const Node& first = hs.front();
    double cf = cover(first);
    bool logo = !first
                     .xpath(
                         "ancestor::header[not(ancestor::article or ancestor::main)] | "
                         "ancestor::nav[not(ancestor::article or ancestor::main)]")
                     .empty();
    double best = 0;
    for (std::size_t i = 1; i < hs.size(); ++i) {
      if (!hs[i].xpath("ancestor::footer | ancestor::aside | ancestor::nav").empty()) continue;
      best = std::max(best, cover(hs[i]));
    }
    bool bad;
    if (tw.empty() && logo && own_text(first).empty()) {
      bad = true;
    } else if (logo) {
      bad = cf < 1 && best > 0 && best >= cf;
    } else {
      bad = cf < 0.5 && best >= 0.5 && best > cf;
    }
    if (!bad) return {};
    return std::to_string(hs.size()) + " H1 elements; the first, \"" + cut(name(first), 60) +
           "\", is not the page title";
  };
}

// The images of "//img[not(@alt) and not(@role='presentation') and
// not(@role='none')]" + named_img, read off the page's image list.
DocPredicate no_alt(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    std::size_t n = 0;
    for (const auto& img : heads(r->c, u, *d).img) {
      if (img.has_attr("alt")) continue;
      auto role = img.attr("role");
      if (role && (*role == "presentation" || *role == "none")) continue;
      if (in_noscript(img) || !xpath_blank(img.get("aria-label")) ||
          img.has_attr("aria-labelledby") || !xpath_blank(img.get("title"))) {
        continue;
      }
      ++n;
    }
    if (n == 0) return {};
    return std::to_string(n) + (n == 1 ? " image" : " images") + " without alt attribute";
  };
}

DocPredicate long_h2(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    // One heading's text at a time: a page of headings never closed nests
    // each inside the one before, so each text holds every later one, and
    // all of them at once were the page's size times its headings.
    for (const auto& el : heads(r->c, u, *d).h2) {
      const std::size_t n = length(own_text(el));
      if (n > 70) return "H2 of " + std::to_string(n) + " characters";
    }
    return {};
  };
}

DocPredicate nameless_h2(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    for (const auto& h : heads(r->c, u, *d).h2) {
      if (!has_name(h)) return "H2 element with no text";
    }
    return {};
  };
}

namespace {

// A page set in sections of H3 to H5 headings (a manual whose chapters
// are h3 and h4), or a reference of documented names each heading its
// entry (entry_term), is sectioned without an H2: it needs two of them.
bool sectioned_below_h2(const Doc& d) {
  std::size_t sections = 0;
  for (const auto& h : d.root().xpath("//h3 | //h4 | //h5 | //dt")) {
    if (h.tag() == "dt" && !entry_term(h.raw())) continue;
    if (++sections == 2) return true;
  }
  return false;
}

}  // namespace

DocPredicate long_page_no_h2(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    std::size_t n = page_prose(r->c, u, *d).words;
    if (n < LONG_PAGE || !heads(r->c, u, *d).h2.empty() || sectioned_below_h2(*d)) return {};
    return format_thousands(static_cast<std::int64_t>(n)) +
           " words of main text and no H2 (a page of " +
           format_thousands(static_cast<std::int64_t>(LONG_PAGE)) +
           " words or more is read more easily in sections)";
  };
}

DocPredicate long_alt(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    std::size_t count = 0, longest = 0;
    for (const auto& img : heads(r->c, u, *d).img) {
      auto a = img.attr("alt");
      if (!a) continue;
      std::size_t n = length(strip(*a));
      if (n > 100) {
        ++count;
        longest = std::max(longest, n);
      }
    }
    if (count == 0) return {};
    return std::to_string(count) + " alt texts over 100 characters, longest " +
           std::to_string(longest);
  };
}

DocPredicate alt_in_h1(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    if (heads(r->c, u, *d).h1.empty()) return {};
    for (const auto& a : d->root().xpath_strings("//h1//img/@alt")) {
      std::string s = strip(a);
      if (!s.empty()) return "image alt text inside the H1: " + cut(s, 60);
    }
    return {};
  };
}

}  // namespace zelto::checks::page_basics
