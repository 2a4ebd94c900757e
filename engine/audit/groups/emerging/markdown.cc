// TE-015B: the start page's Markdown version (asked with Accept:
// text/markdown) against the main text of its raw HTML, token by token.
#include <cmath>

#include "core/regex.h"
#include "core/text.h"
#include "emerging.h"

namespace zelto::checks::emerging_group {

namespace {

constexpr std::size_t kFewestTokens = 20;
// The test is strictly below, so a share of exactly one half is no finding.
constexpr double kLine = 0.5;
constexpr const char* kCjkClass =
    "[\\x{3040}-\\x{30ff}\\x{3400}-\\x{4dbf}\\x{4e00}-\\x{9fff}\\x{ac00}-\\x{d7af}\\x{f900}-"
    "\\x{faff}]";

const Regex& cjk_pattern() {
  static const Regex rx(kCjkClass);
  return rx;
}
const Regex& cjk_run_pattern() {
  static const Regex rx(std::string(kCjkClass) + "+");
  return rx;
}
const Regex& word_pattern() {
  // Word characters without digits and underscore, at least four in a row: "page2024" yields
  // "page", and "the" yields nothing.
  static const Regex rx(R"([^\W\d_]{4,})");
  return rx;
}
const Regex& link_pattern() {
  static const Regex rx(R"(!?\[([^\]]*)\]\([^)]*\))");
  return rx;
}
const Regex& tag_or_address_pattern() {
  static const Regex rx(R"(<[^>]+>|https?://\S+)");
  return rx;
}
const Regex& markup_pattern() {
  static const Regex rx(R"([*_`~#>|\[\]])");
  return rx;
}

using Tokens = std::set<std::string>;

// The comparison once the page pass has read the start page.
Final compare(const std::string& home, const Tokens& html_words, const Tokens& md_words) {
  // This return also keeps the division below from having a zero divisor.
  if (html_words.size() < kFewestTokens) {
    return {{},
            0,
            1,
            "markdown request + raw HTML (the start page's raw HTML has too little main text to "
            "compare, as a page its scripts fill has)"};
  }
  std::size_t common = 0;
  // Both sides are sets, so repeated words count once and extra words in the Markdown cost
  // nothing. With 40 HTML tokens of which 18 are found, the share is 0.45 and the finding says
  // 45%.
  for (const std::string& t : html_words) common += md_words.count(t);
  const double share = static_cast<double>(common) / static_cast<double>(html_words.size());
  Final out{{}, 1, 0, "markdown request + raw HTML"};
  if (share < kLine) {
    // Nearest whole percent, ties to the even one (the default rounding mode).
    const long pct = std::lrint(share * 100);
    out.findings.push_back({home, "the Markdown version carries " + std::to_string(pct) +
                                      "% of the page's main-text words (Zelto's line: half)"});
  }
  return out;
}

}  // namespace

std::string markdown_text(std::string_view md) {
  // Links go first, while their brackets still stand; removing markup earlier would leave the
  // addresses in the text. "## [Pricing plans](/p)" becomes " Pricing plans". Tags likewise need
  // their ">" until the second step.
  std::string t = link_pattern().sub("\\1", md);
  t = tag_or_address_pattern().sub(" ", t);
  return markup_pattern().sub("", t);
}

Tokens tokens(std::string_view text) {
  Tokens out;
  // The space ends a word at a CJK character, so letters on its two sides do not join. The pair
  // loop below reads the unblanked text.
  const std::string blanked = cjk_pattern().sub(" ", text);
  for (const Match& m : word_pattern().finditer(blanked)) out.insert(lower(m.group()));
  for (const Match& m : cjk_run_pattern().finditer(text)) {
    std::u32string run = to_u32(m.group());
    // Overlapping pairs stand in for words: a run of three characters gives two pairs, a single
    // character none. Working on code points keeps a pair from splitting a character's bytes.
    for (std::size_t i = 0; i + 1 < run.size(); ++i) out.insert(from_u32(run.substr(i, 2)));
  }
  return out;
}

Outcome markdown_version(Crawl& c, const Frame& f) {
  const std::vector<Probe> md = f.by("markdown version");
  if (md.empty()) return f.none();
  if (blocked(md)) return f.nofetch();
  const Probe& p = md.front();
  if (p.status.value_or(0) == 0) {
    return Final{{}, 0, 1, "markdown request (Zelto's request failed: " + failure_reason(p) + ")"};
  }
  const std::string body = repair_utf8(p.body.value_or(""));
  const bool offered =
      p.status == 200 && (p.ctype == "text/markdown" || p.ctype == "text/x-markdown");
  const bool blank = strip(body).empty();
  // When this fails, the outcome is settled below at once: judged, with a finding only for an
  // offered but blank version.
  if (offered && !blank && !f.home.empty() && c.resp().count(f.home)) {
    auto W = c.collect<Tokens>(
        [](const std::string&, const Doc* d) { return d ? tokens(body_text(*d)) : Tokens(); },
        {f.home});
    // The Markdown side needs no page, so it is tokenized now and copied into the deferred step.
    const Tokens md_words = tokens(markdown_text(body));
    const std::string home = f.home;
    return c.later([W, md_words, home]() -> Outcome {
      auto it = W->find(home);
      // A start page the pass did not deliver counts as an empty set, which compare() reports as
      // not checkable.
      return compare(home, it == W->end() ? Tokens() : it->second, md_words);
    });
  }
  Final out{{}, 1, 0, "markdown request"};
  if (offered && blank) {
    out.findings.push_back({f.home.empty() ? p.url : f.home, "Markdown version is empty"});
  }
  return out;
}

}  // namespace zelto::checks::emerging_group
