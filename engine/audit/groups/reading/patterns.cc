// The word lists and patterns the pickers, the page pass and the site checks
// share, compiled once when the module loads. Python pattern syntax through
// the core's PCRE2 wrapper: Unicode-aware \w, \d, \s and \b, case folding
// one character to one, "$" also before a final line break.
#include "reading.h"

namespace zelto::checks::reading {

namespace {

// Builds the word sets, patterns and lookup tables as namespace-level constants, filled while the
// module loads and only read afterwards. The word sets come from words_of, which cuts a literal at
// spaces, and the date pattern is put together from the MONTH, DATE and LABEL strings. Those
// strings must stay above the patterns that join them, because constants in one file are
// initialised from top to bottom. Code that runs during another file's static initialisation
// cannot count on them being ready.
std::set<std::string> words_of(const std::string& text) {
  std::set<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    // Runs of spaces give empty pieces, which are skipped: in "A  B" the second search finds its
    // space at once, so j equals i.
    if (j > i) out.insert(text.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

constexpr auto I = Regex::IGNORECASE;

}  // namespace

// Wording and tone.
const Regex HYPE(
    "\\b(next-gen|next generation|cutting-edge|cutting edge|world-class|best-in-class|"
    "revolutionary|game-chang\\w*|(?:industry|market)-leading|leading "
    "(?:provider|brand|company|expert)s?|unparalleled|state-of-the-art|the (?:very )?best (?:in "
    "(?:town|the world|the business|class)|on the market|there is))\\b",
    I);
// Without the ignore-case flag, so only real capitals count. The word boundaries refuse longer
// runs: "PDFs" matches with its s, a word of seven capitals does not.
const Regex ACRONYM("\\b[A-Z]{2,6}s?\\b");
const std::set<std::string> COMMON =
    words_of("OK USA UK EU US PDF FAQ HTML URL CEO TV PC AM PM ID IT AI");
const std::set<std::string> SHOUTED = words_of(
    "FREE SALE NEW NOW OFF BUY HOT TOP BEST SHOP CALL MORE SAVE ALL GET YES NO AND THE FOR YOU OUR "
    "WIN DEAL DEALS ONLY JUST LAST BIG WOW STOP READ MENU HOME");

// Questions, steps and legal pages.
const Regex QUESTION("\\?\\s*$");
// "Step 3" fills group 1 and "3." fills group 2, so a reader must look at both. The lookahead
// keeps "3.5 litres" and "12:30" from counting as numbered steps.
const Regex STEPS("^\\s*(?:step\\s*(\\d{1,2})\\b|(\\d{1,2})\\s*[.):](?!\\d))", I);
const Regex LEGAL(
    "\\b(terms|conditions|privacy|cookie|policy|legal|imprint|impressum|disclaimer|agreement|"
    "licen[cs]e)\\b",
    I);

// Links and monetisation.
const Regex AFFILIATE(
    "(amzn\\.to|amazon\\.[a-z.]+/.*tag=|[?&](aff|affiliate|aff_id|affid|partner)=|clickbank|"
    "shareasale|awin1|impact\\.com)",
    I);
// Needs a further path segment: "/go/shop" matches, while "/go/" and "/outlet/x" do not.
const Regex CLOAK("^/(go|recommends|out|refer)/[^/?#]+", I);

// Tracking scripts and frames.
const Regex VISUAL("clarity\\.ms|hotjar|fullstory|mouseflow|smartlook|luckyorange", I);
const Regex PAYWALL(
    "(subscribe to (read|continue)|subscribers only|paywall|members only|log in to read)", I);
const Regex TAG_MANAGER("googletagmanager\\.com/gtm\\.js|GTM-[A-Z0-9]+");
const Regex TRACKERS("googletagmanager|doubleclick|facebook\\.com/tr|google-analytics|recaptcha",
                     I);

// Article types, dates and versions.
const std::set<std::string> ARTICLE_TYPES = {"Article",     "NewsArticle", "BlogPosting",
                                             "TechArticle", "Report",      "ScholarlyArticle"};
// The group does not capture, so joining MONTH into DATE shifts no group numbers. The closing
// lookahead refuses a name cut short: on "janvier" the earlier "jan" fails before the "v", and
// matching goes on to the full name.
const std::string MONTH =
    "(?:january|february|march|april|may|june|july|august|september|october|november|december|"
    "jan|feb|mar|apr|jun|jul|aug|sept|sep|oct|nov|dec|janvier|février|fevrier|mars|avril|mai|"
    "juin|juillet|août|aout|septembre|octobre|novembre|décembre|decembre|janv|févr|avr|juil|déc|"
    "januar|jänner|februar|märz|maerz|juni|juli|oktober|dezember|okt|dez|enero|febrero|marzo|"
    "abril|mayo|junio|julio|agosto|septiembre|setiembre|octubre|noviembre|diciembre|gennaio|"
    "febbraio|aprile|maggio|giugno|luglio|settembre|ottobre|dicembre|januari|februari|maart|mei|"
    "augustus|janeiro|fevereiro|março|maio|junho|julho|setembro|outubro|novembro|dezembro)"
    "\\.?(?!\\w)";
// One capturing group wraps all the alternatives, so the whole date is a single group whatever its
// form. Both "3. März 2024" and "3 de mayo de 2024" fit the day-first form.
const std::string DATE =
    "(\\d{4}[-/.]\\d{1,2}[-/.]\\d{1,2}|" + MONTH +
    " \\d{1,2}(?:st|nd|rd|th)?,? \\d{4}|\\d{1,2}(?:st|nd|rd|th|er)?\\.? (?:de )?" + MONTH +
    ",?(?: de)? \\d{4}|\\d{1,2}[./-]\\d{1,2}[./-]\\d{2,4}|" + MONTH +
    ",? \\d{4}|\\d{4}年\\d{1,2}月(?:\\d{1,2}日)?)";
// Bare alternatives without brackets, so a user must wrap them in a group. Longer labels stand
// before their own beginnings, so that "updated on" is captured whole and not as "updated".
const std::string LABEL =
    "last updated|updated on|updated|published on|published|last modified|modified|posted "
    "on|posted|reviewed|date|publié le|publié|mis à jour le|mis à jour|veröffentlicht "
    "am|veröffentlicht|aktualisiert am|aktualisiert|zuletzt aktualisiert|stand|datum|publicado "
    "el|publicado em|publicado|actualizado el|actualizado|atualizado em|atualizado|pubblicato "
    "il|pubblicato|aggiornato il|aggiornato|gepubliceerd op|gepubliceerd|bijgewerkt "
    "op|bijgewerkt|公開日|更新日|投稿日|发布时间|发布日期|更新时间|發佈|更新";
// Group 1 is the label and group 2 the date, with at most 40 characters between them and no full
// stop or line break. "Updated: 12 May 2024" gives "Updated" and "12 May 2024". The last
// lookbehind stops a date from starting inside a longer number.
const Regex VISIBLE_DATE("(?<!\\w)(" + LABEL + ")(?!\\w)[^.\\n]{0,40}?(?<!\\d)" + DATE, I);

// Accessibility scope.
const std::map<std::string, std::string> NOT_AA = {{"region", "a best-practice rule, not WCAG"},
                                                   {"color-contrast-enhanced", "Level AAA"}};

// Only one group is set per match: group 1 for a year from 2000 to 2039, group 2 for the number in
// "v2" or "version 2".
const Regex VERSION("\\b(20[0-3]\\d)\\b|\\b(?:v|version )(\\d+)\\b", I);

// AI-made content.
const Regex AI_MARK(
    "\\bai[- ]generated|midjourney|\\bdall[- ·]?e\\b|stable[- ]diffusion|adobe[- ]firefly|"
    "firefly[- ](?:ai|generated|image \\d)|google[- ]imagen|\\bimagen[- ]?[2-4]\\b|generated "
    "(?:by|with) (?:ai|an ai)",
    I);
// "a.i." ends in a full stop, so the closing word check covers just the other alternatives. With
// the lookbehind it keeps "ai" from matching inside "said" or "aid".
const Regex AI_WORDS(
    "(?<!\\w)(?:a\\.i\\.|(?:ai|artificial intelligence|chatgpt|midjourney|dall[- ·]?e|stable "
    "diffusion|firefly|generative|machine[- ]generated)(?!\\w))",
    I);
// Checks the shape and not the calendar: "2024-13-45" matches too, with its parts in groups 1 to
// 3.
const Regex DATED("\\b(\\d{4})-(\\d{2})-(\\d{2})\\b");

// Bing's reading of robots directives.
const std::map<std::string, std::string> BING_ONLY = {
    {"noarchive",
     " (Bing: kept out of Copilot answers and Microsoft's AI training; Google Search ignores it)"},
    {"nocache",
     " (Bing: only the URL, title and snippet used in Copilot answers and training; Google "
     "Search ignores it)"}};
const std::set<std::string> BING_TOKENS = {"bing", "bingbot", "microsoft"};

}  // namespace zelto::checks::reading
