// The rule pickers: decided by code on every HTML page, each giving the
// finding's evidence or nothing.
#include <unicode/uchar.h>

#include "core/link_rel.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/url_split.h"
#include "pick.h"

namespace zelto::checks::reading {

namespace {

// Counted in code points, not bytes, and exclusive: p_answer_late stays silent at exactly 5000 and
// reports from 5001.
constexpr long kLateChars = 5000;

// An alt text that tells nothing: a generic word, a number, or an image's
// file name or path ("../_images/turtle-star.png", as documentation
// builders write when no alt text was given).
const Regex PLACEHOLDER(
    "(image|img|photo|picture|logo|\\d+|(?:[\\w.~%-]*/)*[\\w%-]+\\.(jpg|jpeg|png|gif|webp))",
    Regex::IGNORECASE);
// One of these characters anywhere in a block is enough for p_pre to take it for code and leave it
// alone.
const Regex CODE_CHARS("[{};=()]");
const std::vector<std::string_view> NEVER_TEXT = {"script", "style", "noscript", "template", "svg"};

// The digits come from whichever of the two groups of STEPS took part in the match. They are read
// as code points, so decimal digits of other scripts count too: "12" gives 1, then 1 * 10 + 2 =
// 12.
std::optional<int> step_number(const std::string& t) {
  auto m = STEPS.match(t);
  if (!m) return std::nullopt;
  const std::string digits = m->matched(1) ? m->group(1) : m->group(2);
  int n = 0;
  for (char32_t ch : to_u32(digits)) n = n * 10 + u_charDigitValue(static_cast<UChar32>(ch));
  return n;
}

// Text of one element as the whole-body text reads it: pieces joined with
// single blanks, scripts, styles and drawings left out.
std::string element_text(const Node& el) {
  std::string joined;
  // The blank after each piece keeps words of neighbouring elements apart. Any surplus blanks it
  // makes go away in the split below, so the result has no leading, trailing or double blank.
  for (const auto& p : el.texts(NEVER_TEXT)) joined += p + " ";
  std::string out;
  for (const auto& w : split_whitespace(joined)) out += (out.empty() ? "" : " ") + w;
  return out;
}

// The character offset of needle in hay, or -1.
long char_offset(const std::string& hay, const std::string& needle) {
  // find() works in bytes, so the text before the hit is counted again in characters. In UTF-8 an
  // "é" before the needle is two bytes but adds 1 to the result.
  const std::size_t at = hay.find(needle);
  if (at == std::string::npos) return -1;
  return static_cast<long>(chars_of(std::string_view(hay).substr(0, at)));
}

bool exempting(const std::string& rel) {
  // Whole tokens are compared, and one of the two is enough. Any other value, such as "ugc" alone,
  // does not exempt a link.
  for (const auto& t : rel_tokens(rel))
    if (t == "sponsored" || t == "nofollow") return true;
  return false;
}

}  // namespace

// Finds the longest run of paragraphs numbered 1, 2, 3 and so on in the main content, and reports
// it when that content holds no ordered list.
Picked p_steps(Crawl& c, const std::string& u, const Doc& d) {
  if (!c.response(u)) return std::nullopt;
  std::string path = url_split(u).path;
  // Hyphens become blanks so that words in a slug read like words in a title: "/privacy-policy" is
  // tested as "/privacy policy".
  for (char& ch : path)
    if (ch == '-') ch = ' ';
  if (LEGAL.test(c.page_texts(u).title + " " + path)) return std::nullopt;
  Node m = page_main(d);
  std::vector<std::string> run, best;
  for (const Node& p : m.xpath(".//p")) {
    if (in_chrome(p)) continue;
    const std::string t = text(p);
    auto n = step_number(t);
    // A 1 starts a new run, and any other number counts only when it is the next one due.
    // Everything else is skipped without ending the run, so explanatory paragraphs may stand
    // between steps: 1, text, 2, 4, 3 gives a run of three, with the 4 passed over.
    if (n && *n == 1)
      run = {t};
    else if (n && !run.empty() && static_cast<std::size_t>(*n) == run.size() + 1)
      run.push_back(t);
    else
      continue;
    // Strictly longer, so of two runs with equal length the earlier one is kept as evidence.
    if (run.size() > best.size()) best = run;
  }
  // A lone "1." is no list. One <ol> anywhere in the main content silences the check, even when it
  // is unrelated to the run.
  if (best.size() < 2 || !m.xpath(".//ol").empty()) return std::nullopt;
  std::string all;
  for (std::size_t i = 0; i < best.size(); ++i) all += (i ? " " : "") + best[i];
  return std::make_pair(std::to_string(best.size()) +
                            " paragraphs that start like numbered steps (\"" +
                            cut_code_points(best[0], 40) + "\"), no <ol>",
                        clip(all));
}

Picked p_pre(Crawl&, const std::string&, const Doc& d) {
  // The first block that passes all three tests is the finding; later ones are not looked at or
  // counted.
  for (const Node& pre : d.root().xpath("//pre")) {
    const std::string t = pre.text_content();
    if (column_lines(t) < 2) continue;
    if (!pre.xpath(".//code").empty()) continue;
    if (CODE_CHARS.test(t)) continue;
    return std::make_pair(std::string("a <pre> with text set in columns by spaces"), clip(t, 1200));
  }
  return std::nullopt;
}

Picked p_hidden_states(Crawl&, const std::string&, const Doc& d) {
  // An XPath union is a set of nodes, so a button with both aria-expanded and aria-haspopup counts
  // once. The states themselves are not judged here, only their number is given for a manual test.
  const std::size_t n =
      d.root()
          .xpath(
              "//*[@aria-expanded] | //*[@role='tab'] | //*[@role='dialog'] | //dialog | "
              "//details | //*[@aria-haspopup]")
          .size();
  if (n == 0) return std::nullopt;
  if (n == 1)
    return std::make_pair(
        std::string("1 menu, tab or dialog with hidden states: test it by keyboard and screen "
                    "reader"),
        std::string());
  return std::make_pair(std::to_string(n) +
                            " menus, tabs or dialogs with hidden states: test them by keyboard "
                            "and screen reader",
                        std::string());
}

Picked p_geo(Crawl& c, const std::string& u, const Doc&) {
  std::string vary;
  // Without stored headers vary stays empty, the search below fails and the page is not picked.
  if (c.has_headers()) {
    for (const auto& v : c.header(u, "vary")) vary += (vary.empty() ? "" : " ") + v;
    // Field names in Vary are case-insensitive, hence the lower case. The evidence therefore
    // quotes the header in lower case as well.
    vary = lower(vary);
  }
  if (vary.find("accept-language") == std::string::npos) return std::nullopt;
  return std::make_pair("the page varies by Accept-Language (Vary: " + cut_code_points(vary, 60) +
                            "); Googlebot sends no Accept-Language, so other-language versions "
                            "may not be crawled: give each its own URL with hreflang",
                        std::string());
}

namespace {

// A selector value read as text: texts as they stand, anything else as
// its JSON text.
std::string selector_text(const Json& v) {
  return v.is_string() ? v.get<std::string>() : dumps(v);
}

// Null, false, 0, an empty text and an empty list or object all count as absent. p_speakable asks
// this only of single values; the items of a list are taken as they come.
bool present(const Json& v) {
  if (v.is_null()) return false;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v != 0;
  if (v.is_string()) return !v.get<std::string>().empty();
  return !v.empty();
}

}  // namespace

Picked p_speakable(Crawl&, const std::string&, const Doc& d) {
  // This must outlive nodes, which holds pointers to the JSON objects kept inside it.
  const JsonLd objects = jsonld(d);
  std::vector<const Json*> nodes;
  for (const auto& n : objects)
    if (n.contains("speakable")) nodes.push_back(&n);
  if (nodes.empty()) return std::nullopt;
  auto langs = d.root().xpath_strings("//html/@lang");
  const std::string lang = langs.empty() ? "" : lower(langs[0]);
  // Only the first lang value is read, by prefix, so "en-GB" passes as English. A page that
  // declares no language goes on to the selector test.
  if (!lang.empty() && lang.rfind("en", 0) != 0)
    return std::make_pair(
        "speakable markup on a page in " + lang + ": the beta reads English pages only",
        std::string());
  std::vector<std::pair<std::string, std::string>> sels;  // key, selector
  for (const Json* n : nodes) {
    const Json& sp = (*n)["speakable"];
    // A single value and a list are brought to one shape here, so the loop below handles both.
    std::vector<const Json*> members;
    if (sp.is_array())
      for (const auto& m : sp) members.push_back(&m);
    else
      members.push_back(&sp);
    for (const Json* member : members) {
      const Json& m = *member;
      // A member that is plain text, for instance, gives no selector. If no member gives one, the
      // page is reported as having neither key.
      if (!m.is_object()) continue;
      for (const char* key : {"cssSelector", "xpath"}) {
        if (!m.contains(key)) continue;
        const Json& v = m[key];
        if (v.is_array())
          for (const auto& x : v) sels.emplace_back(key, selector_text(x));
        else if (present(v))
          sels.emplace_back(key, selector_text(v));
      }
    }
  }
  if (sels.empty())
    return std::make_pair(std::string("speakable markup with neither cssSelector nor xpath"),
                          std::string());
  bool matched = false, unreadable = false;
  for (const auto& [key, sel] : sels) {
    // CSS selectors are translated so that both kinds run through the same XPath call; an empty
    // optional means the translation failed.
    std::optional<std::string> q =
        key == std::string("cssSelector") ? css_xpath(sel) : std::optional<std::string>(sel);
    if (!q) {
      unreadable = true;
      continue;
    }
    // The expression comes from the page, so a failure to evaluate it must not end the check. It
    // is noted as unreadable like a failed translation.
    try {
      if (xpath_any(d.root(), *q, XPATH_OPS)) matched = true;
    } catch (const std::exception&) {
      unreadable = true;
    }
  }
  // The finding claims that nothing matches, so it needs every selector to have been evaluated.
  // With three selectors, two without a match and one unreadable, the page is not picked.
  if (matched || unreadable) return std::nullopt;
  std::string all;
  for (std::size_t i = 0; i < sels.size(); ++i) all += (i ? ", " : "") + sels[i].second;
  return std::make_pair(
      "speakable selectors match nothing on the page: " + cut_code_points(all, 120), std::string());
}

Picked p_rel_links(Crawl& c, const std::string& u, const Doc& d) {
  std::vector<std::string> flags;
  for (const Node& a : d.root().xpath("//a[@href]")) {
    if (exempting(a.get("rel"))) continue;
    const std::string href = strip(a.get("href"));
    // An address that starts with "//" has no scheme and is given https before it is resolved
    // against the page.
    const std::string addr = normalize(href.rfind("//", 0) == 0 ? "https:" + href : href, u);
    if (addr.empty()) continue;
    // External links are judged by the address as written. Internal ones need more: a path that
    // fits CLOAK and a redirect that ends on another site.
    if (!c.internal(addr)) {
      if (AFFILIATE.test(href)) flags.push_back(href);
      continue;
    }
    if (!CLOAK.match(url_split(addr).path)) continue;
    const auto chain = c.chain(addr);
    // A chain of one address has no redirect in it; the last entry is where the link ends up.
    if (chain.size() >= 2 && !c.internal(chain.back()))
      flags.push_back(href + " (redirects to " + url_split(chain.back()).netloc + ")");
  }
  if (flags.empty()) return std::nullopt;
  // Each link counts, so the same address linked three times adds three; only the first is quoted.
  return std::make_pair(counted(flags.size(), "affiliate or paid-looking link") +
                            " with neither sponsored nor nofollow, first " +
                            cut_code_points(flags[0], 120),
                        std::string());
}

Picked p_aria_current(Crawl&, const std::string& u, const Doc& d) {
  for (const Node& a : d.root().xpath("//nav//a[@href] | //*[@aria-label='breadcrumb' or "
                                      "contains(@class,'breadcrumb')]//a[@href]")) {
    const std::string href = strip(a.get("href"));
    // An empty href would resolve to the page itself and look like a self link, so it is dropped
    // along with in-page jumps and script links.
    if (href.empty() || href[0] == '#' || href.rfind("javascript:", 0) == 0) continue;
    // A link with a fragment points to a section, not to the page as a whole.
    if (!url_split(href).fragment.empty()) continue;
    // Both sides must be in normalized form, so u has to be passed as normalize() would write it.
    if (normalize(href, u) != u) continue;
    if (!a.get("aria-current").empty()) continue;
    return std::make_pair(
        "a link to this very page in the navigation or breadcrumbs without aria-current: \"" +
            cut_code_points(text(a), 60) + "\"",
        std::string());
  }
  return std::nullopt;
}

Picked p_alt_missing(Crawl&, const std::string&, const Doc& d) {
  std::size_t missing = 0, placeholder = 0;
  std::string first;
  for (const Node& img : d.root().xpath("//img")) {
    // Images in <noscript> are commonly fallback copies of lazily loaded ones and would be counted
    // twice.
    if (!img.xpath("ancestor::noscript").empty()) continue;
    const std::string w = strip(img.get("width")), h = strip(img.get("height"));
    // Both sides must be 0 or 1, as with tracking pixels. A 1 by 40 image is still checked, and so
    // is one without sizes.
    if ((w == "0" || w == "1") && (h == "0" || h == "1")) continue;
    std::string style;
    // Blanks are dropped so that "display: none" and "display:none" read the same. Only the inline
    // style is seen, not style sheets.
    for (char ch : img.get("style"))
      if (ch != ' ') style += ch;
    if (lower(style).find("display:none") != std::string::npos) continue;
    // A missing attribute and an empty one differ: alt="" marks a decorative image, matches no
    // PLACEHOLDER branch and is not reported.
    auto alt = img.attr("alt");
    if (!alt) {
      ++missing;
    } else if (PLACEHOLDER.fullmatch(strip(*alt))) {
      // The whole text has to match, so "logo" counts and "Harbour logo" does not. The old count
      // is compared, so first is set once, by the first hit.
      if (placeholder++ == 0) first = strip(*alt);
    }
  }
  if (missing == 0 && placeholder == 0) return std::nullopt;
  // What was found, and only that: the missing alt texts as the on-page
  // check words them (so the two read as one where they are merged), then
  // the alt texts that tell nothing, the first quoted.
  std::string said;
  if (missing > 0) said = counted(missing, "image") + " without alt attribute";
  if (placeholder > 0) {
    said += (said.empty() ? "" : "; ") + counted(placeholder, "image") +
            " whose alt text is a generic word, a number or a file name" +
            (placeholder == 1 ? ": \"" : ", first \"") + cut_code_points(first, 60) + "\"";
  }
  return std::make_pair(said, std::string());
}

Picked p_answer_late(Crawl&, const std::string&, const Doc& d) {
  const std::string t = page_text(d, false);
  std::string probe, label;
  const Node m = page_main(d);
  // When page_main gives the body or the whole document, there is no separate main area to locate,
  // and the first H1 serves as the landmark instead.
  if (m && m.tag() != "body" && m.tag() != "html") {  // has_main
    // The opening 60 characters serve as a search key in the page text. It can only be found if
    // both texts space their words alike, which is what element_text is for.
    probe = cut_code_points(element_text(m), 60);
    label = "the main content";
  } else {
    auto h1 = d.root().xpath("//h1");
    if (!h1.empty()) {
      probe = cut_code_points(text(h1[0]), 60);
      label = "the H1";
    }
  }
  // An empty probe or one that is not found gives -1, which falls under the limit below, so an
  // unknown position is never reported as late. The first occurrence counts, even if the same
  // words stand earlier in a menu.
  const long at = probe.empty() ? -1 : char_offset(t, probe);
  if (at <= kLateChars) return std::nullopt;
  return std::make_pair(
      label + " starts " + format_thousands(at) + " characters into the body text, in source order",
      std::string());
}

}  // namespace zelto::checks::reading
