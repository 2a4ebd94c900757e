/*
 * Rewrites stored evidence and needs texts into plain sentences for readers. clean_evidence is the
 * main way in: text a model proposed is split into reason and quote and rebuilt by ai_sentence,
 * while other text goes through lexicon and singular_ones. clean_needs applies lexicon alone, and
 * ai_note builds its note on that result. All of them share one set of compiled patterns, built
 * once and then only read.
 */
#include "evidence.h"

#include <array>
#include <utility>
#include <vector>

#include "core/regex.h"
#include "core/text.h"

namespace zelto::library {
namespace {

constexpr std::string_view kFallback = "The AI reader suggests a person look at this HTML page.";
// Opens with the full stop that closes the text before it, so ai_note joins it on without adding
// one.
constexpr std::string_view kNoteEnd = ". Each flag is a suggestion for a person to confirm.";
constexpr std::string_view kNoReader =
    "Read by a local AI model. Each flag is a suggestion for a person to confirm.";

// Technical words and their plain replacements, applied in this order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kNet{{
    {R"(\bno answer\b)", "no response"},
    {R"(\bNo answer\b)", "No response"},
    {R"(\bdid not answer\b)", "did not respond"},
    {R"(\banswers (?=\{?\d))", "returns "},
    {R"(\banswered (?=\{?\d))", "returned "},
    {R"(\banswer (?=\{?\d))", "return "},
    {R"(\bto answer the document\b)", "to respond to the document request"},
    {R"(\banswers over http\b)", "responds over http"},
    {R"(\banswers Accept\b)", "responds to Accept"},
    {R"(\bslow-down answer\b)", "slow-down response"},
    {R"(\banswering (?=\d))", "returning "},
    {R"(\bthe answer\b(?= to (?:a )?request))", "the response"},
    {R"(\bgets (?=\{?\d))", "receives "},
    {R"(\bgot (?=\{?\d))", "received "},
    {R"(\bpasses a check\b)", "passes"},
    {R"(\bZelto asked\b)", "Zelto requested"},
}};

// Exact texts replaced after the patterns, in this order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kPlain{{
    {"axe-core", "accessibility rules"},
    {"automated WCAG A or AA findings", "automated WCAG A or AA flags"},
    {"this Mac's", "this computer's"},
    {"this Mac", "this computer"},
    {"the Mac's", "the computer's"},
}};

struct Patterns {
  // Ends a sentence only where the mark is followed by a space or the end of the text, so the dot
  // in "3.5 s" does not cut it.
  Regex first{R"((.+?[.!?])(?:\s|$))", Regex::DOTALL};
  // Traces of raw data that should not reach a reader: brackets next to quotes, HTML tags, labels
  // in capitals followed by a colon, a literal \n and None.
  Regex raw{R"(\[['"\]]|['"]\]|\{['"]|<\w+[^>]*>|\b[A-Z]{3,}(?: [A-Z]{3,})*: |\\n|\bNone\b)"};
  Regex quote{R"re(\s*\("(.*?)"\)\s*\.?\s*$)re", Regex::DOTALL};
  Regex ai{
      R"(^(?:the local model \S+ on this (?:Mac|computer|PC)|recorded answers \(test\)|\S+ with your own reader key \(page excerpts sent to Anthropic\)) proposes: (.*?)(?:\. read \d+ pages?\b.*)?$)",
      Regex::DOTALL};
  Regex one_lex{
      R"((?<![\d,.])\b1 ((?:[A-Za-z-]+ ){0,2}?)(link|inlink|outlink|value|script|element|file|page|URL|word|control|text|cell|click|image|heading|field|video|attribute|hop|frame|check|flag|redirect|error|tag|request|response|character|item|row|parameter|header)s\b(?! to\b))"};
  Regex one{
      R"((?<![\d.,])(1 (?:[A-Za-z-]+ ){0,2}?(?:links|inlinks|outlinks|values|scripts|elements|files|pages|words|controls|texts|cells|clicks|images|headings|fields|videos|attributes|hops|frames|URLs|checks|flags|requests|characters|rows|items|tags|sections))\b)"};
  Regex brackets{R"(\[[^\]]*\]|\{[^}]*\})"};
  Regex axe_rule{R"(\baxe-core [a-z-]+: )"};
  Regex similarity{R"(\((\d\.\d\d) with [^)]+\))"};
  Regex reader{R"(the AI reader \((.*?)\), (read .*)$)", Regex::DOTALL};
  std::vector<Regex> net;

  Patterns() {
    // net keeps the order of kNet, because lexicon pairs the two by index.
    for (const auto& [pattern, _] : kNet) net.emplace_back(pattern);
  }
};

const Patterns& patterns() {
  static const Patterns p;
  return p;
}

// Patterns are compiled when the module loads, not at the first finding.
[[maybe_unused]] const Patterns& kLoaded = patterns();

std::string collapse(std::string_view text) {
  std::string out;
  for (const std::string& piece : split_whitespace(text)) {
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty, or the loop would never end.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string upper_first(std::string_view text) {
  // Works on code points, so a first letter of several bytes is not split.
  std::u32string chars = to_u32(text);
  if (chars.empty()) return std::string(text);
  return upper(from_u32(chars.substr(0, 1))) + from_u32(std::u32string_view(chars).substr(1));
}

bool ends_sentence(std::string_view text) {
  return !text.empty() && (text.back() == '.' || text.back() == '!' || text.back() == '?');
}

// Cuts back to the last space within the limit, then drops dangling punctuation. With limit 10,
// "Title is too long" is first "Title is t" and then "Title is...". A single long word is cut in
// the middle. The dots come on top of the limit, so the result can be three characters longer than
// it.
std::string cut(const std::string& sentence, std::size_t limit) {
  std::u32string head = to_u32(sentence).substr(0, limit);
  std::size_t space = head.rfind(U' ');
  if (space != std::u32string::npos) head.resize(space);
  while (!head.empty() &&
         std::u32string_view(U" ,;:(").find(head.back()) != std::u32string_view::npos)
    head.pop_back();
  return from_u32(head) + "...";
}

// Every match of _ONE loses its last character (the plural s).
std::string singular_ones(const std::string& text) {
  std::string out;
  std::size_t last = 0;
  for (const Match& m : patterns().one.finditer(text)) {
    out.append(text, last, m.start() - last);
    std::string phrase = m.group(1);
    phrase.pop_back();
    out += phrase;
    last = m.end();
  }
  out.append(text, last, std::string::npos);
  return out;
}

}  // namespace

std::string one_sentence(std::string_view text, std::size_t limit) {
  std::string t = strip_chars(collapse(text), " .");
  if (t.empty()) return "";
  // The added full stop gives the pattern an end to find in text without punctuation of its own.
  auto m = patterns().first.match(t + ".");
  std::string sentence = strip(m ? m->group(1) : t);
  // Shortening comes before the closing mark is checked: a cut sentence already ends in "..." and
  // gets no fourth dot.
  if (code_points(sentence) > limit) sentence = cut(sentence, limit);
  sentence = upper_first(sentence);
  if (!ends_sentence(sentence)) sentence += '.';
  return sentence;
}

std::string ai_sentence(std::string_view why, std::string_view quote) {
  const Patterns& p = patterns();
  // Whole bracketed parts go first, contents included; the second pattern then blanks what raw
  // data is left.
  std::string reason = p.raw.sub(" ", p.brackets.sub("", why));
  // A reason of one or two words says too little and gives way to the fallback, so "Missing title"
  // is not shown.
  std::string sentence = split_whitespace(reason).size() > 2 ? one_sentence(reason) : "";
  if (sentence.empty()) sentence = kFallback;
  std::string q = collapse(quote);
  std::size_t length = code_points(q);
  // The quote is added only if it has 3 to 90 characters, holds no raw data and is not already in
  // the sentence, upper and lower case being treated alike.
  if (!q.empty() && !p.raw.test(q) && length >= 3 && length <= 90 &&
      lower(sentence).find(lower(q)) == std::string::npos) {
    while (!sentence.empty() && sentence.back() == '.') sentence.pop_back();
    // The final dots were taken off so that the quote sits inside the sentence: "Title is vague."
    // with the quote Home becomes "Title is vague ("Home").".
    sentence += " (\"" + q + "\").";
  }
  return sentence;
}

std::string lexicon(std::string_view t) {
  const Patterns& p = patterns();
  std::string text(t);
  for (std::size_t i = 0; i < kNet.size(); ++i) text = p.net[i].sub(kNet[i].second, text);
  text = p.one_lex.sub(R"(1 \1\2)", text);
  // Must run before the kPlain loop, which turns "axe-core" into other words and would leave this
  // prefix unrecognised. "axe-core color-contrast: text is pale" becomes "text is pale".
  text = p.axe_rule.sub("", text);
  for (const auto& [from, to] : kPlain) replace_all(text, from, to);
  return text;
}

std::optional<std::string> clean_evidence(std::string_view cid,
                                          const std::optional<std::string>& text,
                                          const Library& lib) {
  if (!text || text->empty()) return text;
  const Patterns& p = patterns();
  // Model proposals return from this branch and do not pass through lexicon or singular_ones.
  if (auto m = p.ai.match(*text)) {
    std::string reason = m->group(1);
    std::string quote;
    if (auto q = p.quote.search(reason)) {
      quote = q->group(1);
      // Takes the quote off the end of the reason, so ai_sentence can judge it apart and not
      // repeat it.
      reason.resize(q->start());
    }
    return ai_sentence(reason, quote);
  }
  // "(0.93 with /about)" becomes "(similarity 0.93)", which drops the other page's name.
  std::string out = p.similarity.sub(R"((similarity \1))", *text);
  // Only a guess check's text gets a capital first letter, and only when it starts with a
  // lower-case one.
  if (lib.is_guess(cid)) {
    std::u32string chars = to_u32(out);
    if (!chars.empty() && unicode_category(chars[0]) == "Ll") out = upper_first(out);
  }
  return singular_ones(lexicon(out));
}

std::string clean_needs(std::string_view t) {
  return lexicon(t);
}

std::string ai_note(std::string_view needs) {
  std::string t = clean_needs(needs);
  // Matches the cleaned text, so a change to the lexicon tables can affect whether the pattern
  // still fits. "the AI reader (M), read 12 pages" gives "Read by M: read 12 pages" and the
  // closing note.
  if (auto m = patterns().reader.search(t))
    return "Read by " + m->group(1) + ": " + strip(m->group(2)) + std::string(kNoteEnd);
  if (t.find("embedding") != std::string::npos) return "From " + t + std::string(kNoteEnd);
  return std::string(kNoReader);
}

}  // namespace zelto::library
