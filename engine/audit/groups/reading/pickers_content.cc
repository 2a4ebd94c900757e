// The content-quality pickers that choose pages for the AI reader by their
// title, headings and text: troubleshooting, explanations, walls of text,
// definitions, comparisons, bylines, hype, acronyms, versions, long pages,
// paywalls and AI-made content.
#include <unicode/uchar.h>

#include <algorithm>
#include <map>
#include <set>

#include "audit/groups/page_basics/text_measures.h"
#include "core/numbers.h"
#include "core/text.h"
#include "pick.h"

namespace zelto::checks::reading {

namespace {

// Decides page by page whether a content-quality question is worth putting to the AI reader, and
// cuts the excerpt to send with it. Each picker tests cheap signs such as title, headings, main
// text or structured data, then returns nothing or a pair of the reason and the clipped excerpt.
// Pickers keep no state between pages; what they share are the patterns and small helpers at the
// top. dates_of feeds p_dates, which p_dated_article calls in turn, and version_key serves
// p_versions.
constexpr auto I = Regex::IGNORECASE;
const Regex TROUBLE("\\b(troubleshoot\\w*|error|not working|fix|problem|issue)s?\\b", I);
const Regex EXPLAIN("\\b(how|what|why|guide|explained|introduction|basics)\\b", I);
const Regex WHAT_IS("\\bwhat (is|are)\\b", I);
const Regex GLOSSARY_URL("/(glossary|lexicon|definition|what-is)", I);
const Regex COMPARE("\\b(vs\\.?|versus|compared?|comparison|alternatives?)\\b", I);
// The look-behind leaves the closing mark with its sentence: "One. Two" splits into "One." and
// "Two".
const Regex SENTENCE_END("(?<=[.!?])\\s+");
const Regex AI_TEXT(
    "\\b(generated|written|created) (by|with) (ai|artificial intelligence|chatgpt|an ai)\\b|"
    "\\bai[- ]generated\\b",
    I);
const Regex NOT_WORD("[^\\w ]");
// Counts percentages, numbers with grouped thousands, numbers followed by a scale word, and
// decimals: "45%", "1,200", "3 million" and "4.5" are figures, while a bare "2024" is not, so
// years do not make a page look full of data.
const Regex FIGURE(
    "\\b\\d+(?:[.,]\\d+)?\\s?(?:%|percent\\b)|\\b\\d{1,3}(?:,\\d{3})+\\b|\\b\\d+(?:\\.\\d+)?\\s(?:"
    "thousand|million|billion)\\b|\\b\\d+\\.\\d+\\b",
    I);
// Has no anchor of its own. p_pronoun uses it with match and not test, because only the opening of
// a section counts.
const Regex PRONOUN("(this|it|they|these|those|that)\\b", I);
const std::set<std::string> COMMUNITY = {"DiscussionForumPosting", "QAPage"};

constexpr std::size_t kLongParagraph = 150;
constexpr double kDifficult = 50;

std::string title_of(Crawl& c, const std::string& u) {
  return c.page_texts(u).title;
}

std::string joined(const std::vector<std::string>& items, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
  return out;
}

// The h1 text nodes as they stand, joined with single blanks.
std::string h1_text(const Doc& d) {
  return joined(d.root().xpath_strings("//h1//text()"), " ");
}

// Follows Python's idea of truth: null, false, 0, "", [] and {} count as not declared, so an empty
// author or date in the structured data is passed over.
bool truthy(const Json& v) {
  if (v.is_null()) return false;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v != 0;
  if (v.is_string()) return !v.get<std::string>().empty();
  return !v.empty();
}

// Python's str() of a JSON value, as far as a declared value needs it.
std::string text_form(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  // The capital letter is Python's. p_paywall lowers the text before comparing, so the boolean
  // false and the string "false" meet there as the same value.
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_null()) return "None";
  return dumps(v);
}

// Stops as soon as enough matching sentences are held; SIZE_MAX as the limit means no limit. The
// sentences keep their order on the page.
std::vector<std::string> sentences_with(const std::string& t, const Regex& r, std::size_t most) {
  std::vector<std::string> out;
  for (auto& s : SENTENCE_END.split(t)) {
    if (out.size() == most) break;
    if (r.test(s)) out.push_back(std::move(s));
  }
  return out;
}

// Whether a word is written in capitals: a cased letter and no lower-case one.
bool in_capitals(const std::string& w) {
  // Stays false for a word without cased letters, so "2024" is not in capitals. One lower-case
  // letter is enough to refuse a word such as "iOS".
  bool cased = false;
  for (char32_t ch : to_u32(w)) {
    if (u_islower(static_cast<UChar32>(ch))) return false;
    if (u_isupper(static_cast<UChar32>(ch)) || u_istitle(static_cast<UChar32>(ch))) cased = true;
  }
  return cased;
}

}  // namespace

// Splits a title into a name without its version and the version as a number, so that titles
// differing only in the version get the same key. If VERSION takes "2023" out of "Guide - 2023",
// the result is "guide" and 2023. Gives nothing when the title has no version.
std::optional<std::pair<std::string, long long>> version_key(const std::string& title) {
  auto m = VERSION.search(title);
  if (!m) return std::nullopt;
  // VERSION holds the digits in one of two groups, depending on which form matched, so the group
  // has to be chosen before it is read.
  const std::string digits = m->matched(1) ? m->group(1) : m->group(2);
  long long n = 0;
  // Reads digits by their Unicode value and not as ASCII, so decimal digits of other scripts work
  // as well: 2, 20, 202, 2023.
  for (char32_t ch : to_u32(digits)) n = n * 10 + u_charDigitValue(static_cast<UChar32>(ch));
  // Removed parts become blanks and not nothing, so the words on either side do not run together;
  // the split and join afterwards bring runs of blanks down to one.
  std::string key = NOT_WORD.sub(" ", lower(VERSION.sub(" ", title)));
  return std::make_pair(joined(split_whitespace(key), " "), n);
}

// The title, h1 and h2 decide, never the body text, since a passing "error" or "issue" in a
// paragraph says little about the page. The excerpt then takes the first 300 characters of a
// section, so that several sections can fit.
Picked p_trouble(Crawl& c, const std::string& u, const Doc& d) {
  std::vector<std::string> heads;
  for (const Node& h : d.root().xpath("//h1|//h2")) heads.push_back(text(h));
  if (!TROUBLE.test(title_of(c, u) + " " + joined(heads, " "))) return std::nullopt;
  std::vector<std::string> parts;
  for (const auto& [h, t] : sections(d))
    parts.push_back("## " + h + "\n" + cut_code_points(t, 300));
  return std::make_pair(std::string("a troubleshooting page"), clip(joined(parts, "\n")));
}

Picked p_explain(Crawl& c, const std::string& u, const Doc& d) {
  if (!EXPLAIN.test(title_of(c, u) + " " + h1_text(d))) return std::nullopt;
  return std::make_pair(std::string("an explanatory page"), clip(page_text(d)));
}

// Looks for two signs in turn. A paragraph of more than 150 words is enough in whatever language;
// without one, the main text is scored for reading ease.
Picked p_walls(Crawl&, const std::string&, const Doc& d) {
  std::vector<std::string> kept;
  for (const Node& p : page_main(d).xpath(".//p")) {
    std::string t = text(p);
    if (split_whitespace(t).size() > kLongParagraph) kept.push_back(std::move(t));
  }
  // The reason counts the long paragraphs, but the excerpt shows only the first of them.
  if (!kept.empty())
    return std::make_pair(counted(kept.size(), "paragraph") + " over 150 words (a Zelto cut)",
                          clip(kept[0]));
  const std::string t = page_text(d);
  // The Flesch formula is made for English, so a score for another language would mean nothing.
  if (!english(d)) return std::nullopt;
  auto score = page_basics::flesch(t);
  if (!score || *score >= kDifficult) return std::nullopt;
  // Rounded for display only. The cut above uses the exact score, so 49.6 is picked and shown as
  // 50.
  const auto shown = static_cast<long long>(round_half_even(*score));
  return std::make_pair("main text with a Flesch reading ease of " + std::to_string(shown) +
                            " (reading ease under 50 counts as difficult)",
                        clip(t));
}

Picked p_definition(Crawl& c, const std::string& u, const Doc& d) {
  // Either sign is enough: the words in the h1 or title, or a glossary-like part in the address.
  if (!WHAT_IS.test(h1_text(d) + " " + title_of(c, u)) && !GLOSSARY_URL.test(u))
    return std::nullopt;
  return std::make_pair(std::string("a 'what is' or glossary page"), clip(page_text(d)));
}

Picked p_comparison(Crawl& c, const std::string& u, const Doc& d) {
  if (!COMPARE.test(title_of(c, u) + " " + h1_text(d))) return std::nullopt;
  // The table does not decide whether the page is picked. It only changes the reason and the first
  // line of the excerpt, and it may stand anywhere on the page.
  const bool table = !d.root().xpath("//table").empty();
  return std::make_pair(std::string("a comparison page") + (table ? "" : " with no HTML table"),
                        clip("HTML TABLE ON THE PAGE: " + std::string(table ? "yes" : "no") +
                             "\nTEXT: " + page_text(d)));
}

Picked p_byline(Crawl&, const std::string&, const Doc& d) {
  if (!is_article(d)) return std::nullopt;
  auto bylines = d.root().xpath(
      "//*[@rel='author'] | //*[contains(@class,'author') or contains(@class,'byline')]");
  // Holds at most two authors. Empty declarations are skipped before they count, so they do not
  // use up a place.
  Json authors = Json::array();
  for (const auto& o : jsonld(d)) {
    if (authors.size() == 2) break;
    if (o.contains("author") && truthy(o["author"])) authors.push_back(o["author"]);
  }
  std::vector<std::optional<std::string>> texts, hrefs;
  // Both lists grow together, so the link at a position belongs to the byline at the same
  // position; a byline without an href keeps its place as an empty value.
  for (std::size_t i = 0; i < bylines.size() && i < 3; ++i) {
    texts.push_back(cut_code_points(text(bylines[i]), 80));
    hrefs.push_back(bylines[i].attr("href"));
  }
  return std::make_pair(
      std::string("an article with ") + (bylines.empty() ? "no byline" : "a byline"),
      clip("BYLINE: " + bracket(texts) + " LINKS: " + bracket(hrefs) +
           "\nAUTHOR IN STRUCTURED DATA: " + cut_code_points(json_text(authors), 300) +
           "\nTEXT START: " + head(page_text(d), 800)));
}

Picked p_hype(Crawl&, const std::string&, const Doc& d) {
  const std::string t = page_text(d);
  std::set<std::string> found;
  // Lower-casing inside a set makes spellings that differ only in case count once, so the reason
  // does not repeat a word.
  for (const auto& m : HYPE.finditer(t)) found.insert(lower(m.group()));
  if (found.empty()) return std::nullopt;
  // Sorted by code point: UTF-8 byte order is code point order.
  std::vector<std::string> five(found.begin(),
                                std::next(found.begin(), std::min<std::size_t>(5, found.size())));
  // No limit on the number of sentences is needed, as head cuts the joined text to 1000 below.
  const auto sents = sentences_with(t, HYPE, SIZE_MAX);
  return std::make_pair(
      "hype words: " + joined(five, ", "),
      clip("SENTENCES WITH HYPE WORDS:\n" + head(joined(sents, "\n"), 1000) + "\nPAGE TEXT: " + t));
}

// Works in two passes. The first collects words that also occur outside full capitals, so that
// "IMPORTANT" is taken for emphasis when "important" stands elsewhere in the text. The second goes
// through the matches and keeps those that are neither known, ordinary nor expanded.
Picked p_acronyms(Crawl&, const std::string&, const Doc& d) {
  const std::string t = page_text(d);
  std::set<std::string> ordinary;
  for (const auto& w : words(t))
    if (!in_capitals(w)) ordinary.insert(lower(w));
  std::vector<std::string> seen, kept;
  for (const auto& m : ACRONYM.finditer(t)) {
    const std::string a = m.group();
    // Judges each form once and keeps the order of first appearance, which is also the order in
    // the reason.
    if (std::find(seen.begin(), seen.end(), a) != seen.end()) continue;
    seen.push_back(a);
    // Only the lookup in COMMON uses the form without the plural s; the other tests and the output
    // use the word as found.
    const std::string bare = !a.empty() && a.back() == 's' ? a.substr(0, a.size() - 1) : a;
    if (COMMON.count(bare) || SHOUTED.count(a) || ordinary.count(lower(a))) continue;
    const std::string e = regex_escape(a);
    // An opening bracket after the word, or the word alone in brackets, is taken as its expansion:
    // "API (" or "(API)". One such place anywhere in the text clears the other occurrences too.
    if (Regex(e + "\\s*\\(").test(t) || Regex("\\(\\s*" + e + "\\s*\\)").test(t)) continue;
    kept.push_back(a);
  }
  if (kept.empty()) return std::nullopt;
  kept.resize(std::min<std::size_t>(kept.size(), 6));
  return std::make_pair(
      "words in capitals (acronyms, or words set in capitals for emphasis) with no expansion "
      "nearby: " +
          joined(kept, ", "),
      clip(t));
}

Picked p_versions(Crawl& c, const std::string& u, const Doc& d) {
  const Response* r = c.response(u);
  // The canonical address comes from the response, so without one there is nothing to show and the
  // page is not picked.
  if (!r) return std::nullopt;
  const std::string& title = c.page_texts(u).title;
  if (!version_key(title)) return std::nullopt;
  return std::make_pair(std::string("a dated or versioned page"),
                        clip("TITLE: " + title + "\nURL: " + u + "\nCANONICAL: " + r->canonical +
                             "\nTEXT: " + head(page_text(d), 1200)));
}

Picked p_long_tldr(Crawl&, const std::string&, const Doc& d) {
  const std::string t = page_text(d);
  const std::size_t n = count_words(t);
  if (static_cast<long long>(n) < LONG) return std::nullopt;
  const std::string note = page_basics::unspaced(t)
                               ? " estimated as letters / 2, the text has no spaces between words"
                               : "";
  const std::u32string w = to_u32(t);
  // The end is cut by code points and not bytes, so a multi-byte character is never split. A text
  // of 600 or fewer is shown whole.
  const std::string last =
      w.size() <= 600 ? t : from_u32(std::u32string_view(w).substr(w.size() - 600));
  return std::make_pair("a long page (" + format_thousands(static_cast<std::int64_t>(n)) +
                            " words" + note + "; long means " + format_thousands(LONG) +
                            " or more" + (LONG == 1500 ? ", the default" : "") + ")",
                        clip(head(t, 1200) + "\n...\nLAST: " + last));
}

// Needs a sign of a paywall first, a word in the text or a class name, and then drops the page if
// it already declares that it is not free.
Picked p_paywall(Crawl&, const std::string&, const Doc& d) {
  const std::string t = page_text(d, false);
  if (!PAYWALL.test(t) && d.root().xpath("//*[contains(@class,'paywall')]").empty())
    return std::nullopt;
  std::vector<std::string> declared;
  for (const auto& o : jsonld(d))
    if (o.contains("isAccessibleForFree")) declared.push_back(text_form(o["isAccessibleForFree"]));
  for (const Node& el : d.root().xpath("//*[@itemprop='isAccessibleForFree']")) {
    // Microdata may carry the value in a content attribute or as the element's own text; the
    // attribute wins when it is not empty.
    const std::string v = el.get("content");
    declared.push_back(v.empty() ? text(el) : v);
  }
  // One declaration of false is enough, whichever of the two sources it came from and even if
  // another says true.
  for (const auto& v : declared)
    if (lower(v) == "false") return std::nullopt;
  return std::make_pair(std::string("paywall words or classes, and no isAccessibleForFree false"),
                        clip(head(t, 1500)));
}

Picked p_ai_use(Crawl&, const std::string&, const Doc& d) {
  const std::string t = page_text(d, false);
  std::vector<std::string> signs;
  for (const Node& img : d.root().xpath("//img")) {
    const std::string alt = img.get("alt"), src = img.get("src");
    // An image with an empty alt is named by its src, so the reader can still tell which one was
    // meant.
    if (AI_MARK.test(alt + " " + src)) signs.push_back("image " + quote(alt.empty() ? src : alt));
  }
  if (AI_TEXT.test(t)) signs.push_back("the text mentions AI-made content");
  if (signs.empty()) return std::nullopt;
  // AI_WORDS only gathers sentences for the excerpt. It does not pick a page; the image marks and
  // AI_TEXT do that.
  const auto sents = sentences_with(t, AI_WORDS, 12);
  return std::make_pair("signs of AI-made content: " + joined(signs, "; "),
                        clip("SENTENCES THAT MENTION AI, ANYWHERE ON THE PAGE:\n" +
                             head(joined(sents, "\n"), 1000) + "\nPAGE TEXT: " + head(t, 1300)));
}

// Returns visible dates first and structured ones second, as text ready for display. Labelled
// dates in the text come before time elements in the visible list, so those are the first to be
// shown by p_dates.
std::pair<std::vector<std::string>, std::vector<std::string>> dates_of(const Doc& d) {
  std::vector<std::string> visible, structured;
  for (const auto& m : VISIBLE_DATE.finditer(page_text(d, false)))
    visible.push_back(m.group(1) + " " + m.group(2));
  std::size_t times = 0;
  for (const Node& t : d.root().xpath("//time[@datetime]")) {
    if (times == 4) break;
    const std::string shown = text(t);
    // Skipped before the count goes up, so time elements without text do not use up the limit of
    // four.
    if (strip(shown).empty()) continue;
    visible.push_back("<time datetime=" + quote(t.get("datetime")) + "> " +
                      cut_code_points(shown, 40));
    ++times;
  }
  for (const auto& o : jsonld(d))
    for (const char* key : {"datePublished", "dateModified"})
      if (o.contains(key) && truthy(o[key])) {
        const Json& v = o[key];
        // A string goes in without quotes and a float through float_repr; other kinds take the
        // general text form.
        std::string form = v.is_string()         ? v.get<std::string>()
                           : v.is_number_float() ? float_repr(v.get<double>())
                                                 : text_form(v);
        // Ten characters are the date part of an ISO time: "2024-05-01T08:00:00Z" becomes
        // "2024-05-01".
        structured.push_back(std::string(key) + " " + cut_code_points(form, 10));
      }
  return {visible, structured};
}

Picked p_dates(Crawl&, const std::string&, const Doc& d) {
  auto [visible, structured] = dates_of(d);
  if (visible.empty() && structured.empty()) return std::nullopt;
  auto firsts = [](const std::vector<std::string>& v, std::size_t n) {
    // The smaller of the two sizes keeps the end iterator inside a list that is shorter than asked
    // for.
    return std::vector<std::optional<std::string>>(v.begin(), v.begin() + std::min(n, v.size()));
  };
  auto two = [&](const std::vector<std::string>& v) {
    if (v.empty()) return std::string("none");
    std::vector<std::string> t(v.begin(), v.begin() + std::min<std::size_t>(2, v.size()));
    return joined(t, ", ");
  };
  return std::make_pair(
      "dates on the page: visible " + two(visible) + "; structured " + two(structured),
      clip("VISIBLE DATES (with their label): " + bracket(firsts(visible, 4)) +
           "\nSTRUCTURED DATA DATES: " + bracket(firsts(structured, 4)) +
           "\nTEXT START: " + head(page_text(d), 800)));
}

Picked p_dated_article(Crawl& c, const std::string& u, const Doc& d) {
  // A page with dates is handled in full by p_dates. What follows is reached only when both lists
  // were empty, which is why the excerpt can state "none" and "[]" as fixed text.
  if (Picked p = p_dates(c, u, d)) return p;
  if (!is_article(d)) return std::nullopt;
  return std::make_pair(
      std::string("an article with no labelled visible date (the rule knows date labels in "
                  "English, French, German, Spanish, Italian, Dutch, Portuguese, Chinese and "
                  "Japanese, and <time> elements) and no structured data date"),
      clip("VISIBLE DATES FOUND BY THE RULE: none (it may have missed a date in another wording: "
           "look at TEXT START)\nSTRUCTURED DATA DATES: []\nTEXT START: " +
           head(page_text(d), 800)));
}

// Gathers question and answer pairs from four places: section headings, summary elements, dt terms
// and bold text in paragraphs. FAQPage markup alone picks the page; without it, at least three
// visible pairs are needed.
Picked p_faq(Crawl&, const std::string&, const Doc& d) {
  // Kept in a local because nodes points into it; the pointers would dangle if the objects were
  // only a temporary of the loop.
  const JsonLd objects = jsonld(d);
  std::vector<const Json*> nodes;
  for (const auto& o : objects)
    if (o.contains("@type") && o["@type"] == "FAQPage") nodes.push_back(&o);
  Json pairs = Json::array();
  auto add = [&](const std::string& q, const std::string& a) {
    pairs.push_back(Json::array({q, cut_code_points(a, 200)}));
  };
  for (const auto& [h, t] : sections(d))
    if (QUESTION.test(h)) add(h, t);
  Node root = d.root();
  for (const Node& s : root.xpath("//summary")) {
    const std::string q = text(s);
    if (!QUESTION.test(q)) continue;
    std::vector<std::string> rest;
    // The answer is what stands beside the summary in its parent, so the summary itself has to be
    // left out or the question would be repeated in it.
    if (Node parent = s.parent())
      for (const Node& ch : parent.children())
        if (!(ch == s)) rest.push_back(text(ch));
    add(q, joined(rest, " "));
  }
  for (const Node& dt : root.xpath("//dt")) {
    const std::string q = text(dt);
    if (!QUESTION.test(q)) continue;
    auto next = dt.xpath("following-sibling::*[1]");
    // A dt followed by something other than a dd, such as a second dt, still counts as a question,
    // with an empty answer.
    add(q, !next.empty() && next[0].tag() == "dd" ? text(next[0]) : "");
  }
  for (const Node& b : root.xpath("//p/strong | //p/b")) {
    const std::string q = text(b);
    if (!QUESTION.test(q)) continue;
    const std::u32string para = to_u32(text(b.parent()));
    // Takes the question off the front of the paragraph by length: "Why? Because." loses 4
    // characters and leaves " Because." The smaller size keeps substr from throwing when the
    // question is the longer text.
    const std::size_t cut = std::min(para.size(), to_u32(q).size());
    add(q, from_u32(std::u32string_view(para).substr(cut)));
  }
  if (nodes.empty() && pairs.size() < 3) return std::nullopt;
  Json ten = Json::array();
  for (std::size_t i = 0; i < pairs.size() && i < 10; ++i) ten.push_back(pairs[i]);
  return std::make_pair(
      std::string("an FAQ section") + (nodes.empty() ? "" : " with FAQPage markup"),
      clip("MARKUP: " + json_head(nodes, 1000) +
           "\nVISIBLE QUESTIONS AND THE TEXT BELOW THEM: " + json_text(ten)));
}

// The community types on the page decide; the Question objects only fill the reason and excerpt,
// so a page can be picked with 0 questions. The reason counts the found ones, and three at most
// are shown.
Picked p_qa(Crawl&, const std::string&, const Doc& d) {
  std::vector<std::string> kinds;
  const auto t = types(d);
  for (const auto& k : COMMUNITY)  // a sorted set
    if (t.count(k)) kinds.push_back(k);
  if (kinds.empty()) return std::nullopt;
  const JsonLd objects = jsonld(d);
  std::vector<const Json*> qs, three;
  for (const auto& o : objects)
    if (o.contains("@type") && o["@type"] == "Question") qs.push_back(&o);
  for (std::size_t i = 0; i < qs.size() && i < 3; ++i) three.push_back(qs[i]);
  return std::make_pair(
      joined(kinds, ", ") + " markup with " + std::to_string(qs.size()) + " questions",
      clip(json_head(three, 1200) + "\nVISIBLE: " + head(page_text(d), 1000)));
}

Picked p_question_heads(Crawl&, const std::string&, const Doc& d) {
  std::vector<std::string> blocks;
  std::size_t n = 0;
  for (const auto& [h, t] : sections(d)) {
    if (h.empty() || !QUESTION.test(h)) continue;
    // The counter goes on past six while the blocks stop there, so the reason gives the full
    // number.
    if (++n <= 6) blocks.push_back("Q: " + h + "\nA: " + cut_code_points(t, 400));
  }
  if (n == 0) return std::nullopt;
  return std::make_pair(counted(n, "heading") + " that ask a question", clip(joined(blocks, "\n")));
}

// Compares sentences by their first eight words in lower case. "Our team is here to help you with
// billing." and "Our team is here to help you with returns." share a key, which reaches 2 and
// picks the page.
Picked p_repeat(Crawl&, const std::string&, const Doc& d) {
  std::map<std::string, int> starts;
  bool twice = false;
  for (const auto& sentence : SENTENCE_END.split(page_text(d))) {
    const auto w = split_whitespace(lower(strip(sentence)));
    // Short sentences repeat by chance, and the next line needs at least eight words to take its
    // iterators from.
    if (w.size() <= 7) continue;
    const std::vector<std::string> eight(w.begin(), w.begin() + 8);
    if (++starts[joined(eight, " ")] >= 2) twice = true;
  }
  if (!twice) return std::nullopt;
  std::vector<std::string> blocks;
  for (const auto& [h, t] : sections(d))
    blocks.push_back("## " + h + "\n" + cut_code_points(t, 400));
  return std::make_pair(std::string("the same sentence start more than once"),
                        clip(joined(blocks, "\n")));
}

Picked p_numbers(Crawl&, const std::string&, const Doc& d) {
  const std::string t = page_text(d);
  const std::size_t n = FIGURE.finditer(t).size();
  if (n < 3) return std::nullopt;
  // The set drops repeated links and sorts them, so the twenty shown are the first in byte order
  // and not in page order.
  std::set<std::string> hrefs;
  for (const Node& a : page_main(d).xpath(".//a[@href]"))
    if (!in_chrome(a)) hrefs.insert(a.get("href"));
  std::vector<std::string> twenty;
  for (const auto& h : hrefs) {
    if (twenty.size() == 20) break;
    twenty.push_back(h);
  }
  return std::make_pair(std::to_string(n) + " figures in the text",
                        clip("LINKS IN THE MAIN TEXT: " + joined(twenty, " ") + "\nTEXT: " + t));
}

Picked p_pronoun(Crawl&, const std::string&, const Doc& d) {
  std::vector<std::string> blocks;
  std::size_t n = 0;
  for (const auto& [h, t] : sections(d)) {
    // Sections without a heading are left out, since the question is how the text under a heading
    // opens.
    if (h.empty() || !PRONOUN.match(t)) continue;
    if (++n <= 5) blocks.push_back("## " + h + "\n" + cut_code_points(t, 300));
  }
  if (n == 0) return std::nullopt;
  return std::make_pair(counted(n, "section") + " opening with a pronoun",
                        clip(joined(blocks, "\n")));
}

}  // namespace zelto::checks::reading
