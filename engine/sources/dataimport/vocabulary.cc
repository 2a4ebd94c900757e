// The reader's vocabulary: sources, the kinds a full import gives, the words
// of each kind, the header names of every field, and the header normal form
// in which all of them are compared.
#include "core/numbers.h"
#include "core/regex.h"
#include "core/text.h"
#include "dataimport.h"

namespace zelto::dataimport {

// Each source's identifier and the name to show for it. The identifiers are keys elsewhere: WANT,
// LABEL and ONE repeat them, and SearchRows compares with "gsc" directly, so a change to one has
// to be made in all of these places.
const std::vector<std::pair<std::string, std::string>> SOURCES = {
    {"gsc", "Google Search Console"},
    {"ga4", "Google Analytics 4"},
    {"bing", "Bing Webmaster Tools"},
    {"clarity", "Microsoft Clarity"},
};

// One regular expression alternation, with its dots escaped to match only dots. The compiler joins
// the two literals, so the bar ending the first is needed: without it "gemini.google.com" and
// "claude.ai" would become one alternative. A bar after the last host would add an empty
// alternative, which matches everywhere. It has no group or anchors of its own, so a larger
// pattern must put it in a group.
const std::string AI_SOURCES =
    R"(chatgpt\.com|chat\.openai\.com|perplexity\.ai|copilot\.microsoft\.com|gemini\.google\.com|)"
    R"(claude\.ai|you\.com|meta\.ai|chat\.deepseek\.com|grok\.com)";

// Header names are written as nh returns them, in lower case with single blanks, because a name
// with a capital could never equal a normalized header. The field names themselves are looked up
// as text, as in cell(r, f, "clicks"), so renaming one means changing its readers. "sum_position"
// is a field apart from "position" because add_position treats them differently: the first is
// already a sum and is added as it stands, the second is multiplied by the row's impressions.
// Blanks inside the patterns count: "per " is not found in "performance", while "per" is.
const std::vector<Field> FIELDS = {
    {"url",
     {"top pages",
      "page",
      "pages",
      "url",
      "urls",
      "address",
      "landing page",
      "landing page + query string",
      "page path and screen class",
      "page path + query string",
      "page path",
      "page location",
      "full url",
      "page url",
      "landing pages",
      "cited page",
      "cited pages",
      "link",
      "visitedurl",
      "visited url",
      "pageurl"},
     {},
     ""},
    {"query",
     {"top queries", "query", "queries", "keyword", "keywords", "search query", "search term",
      "grounding query", "grounding queries"},
     {},
     ""},
    {"clicks", {"clicks", "url clicks", "total clicks"}, {"clicks"}, "ctr|rate|per|%|position"},
    {"impressions",
     {"impressions", "url impressions", "total impressions"},
     {"impressions"},
     "ctr|rate|per|%|position|share"},
    {"ctr", {"ctr", "avg. ctr", "average ctr", "url ctr"}, {"ctr"}, ""},
    {"position",
     {"position", "avg. position", "average position", "avg position", "url position"},
     {"position"},
     "sum_|sum "},
    {"sum_position", {"sum_position", "sum_top_position"}, {}, ""},
    {"device", {"device", "devices", "device category"}, {}, ""},
    {"appearance", {"search appearance", "searchappearance"}, {}, ""},
    {"date", {"date", "dates", "data_date", "day"}, {}, ""},
    {"sessions",
     {"sessions", "organic sessions"},
     {"sessions"},
     "engaged|per |rate|%|engagement|new "},
    {"engaged", {"engaged sessions"}, {"engaged sessions"}, "per |rate|%"},
    {"engagement_total", {"user engagement", "user engagement duration"}, {}, ""},
    {"engagement_avg",
     {"average engagement time per session", "avg. engagement time per session"},
     {"engagement time per session"},
     ""},
    // Analytics 4's landing page report names its engagement per active
    // user ("Average engagement time" in older exports), with the users.
    {"engagement_user",
     {"average engagement time per active user", "avg. engagement time per active user",
      "average engagement time", "avg. engagement time"},
     {"engagement time per active user", "engagement time per user"},
     ""},
    {"active_users",
     {"active users", "users", "total users"},
     {"active users"},
     "new |per |returning"},
    {"engagement_rate", {"engagement rate"}, {"engagement rate"}, ""},
    {"key_events", {"key events", "conversions"}, {"key events"}, "rate|per "},
    {"bounce", {"bounce rate"}, {"bounce rate"}, ""},
    {"views",
     {"views", "screen page views", "pageviews", "page views", "screenpageviews"},
     {"views"},
     "per |user|unique"},
    {"channel",
     {"session default channel group", "default channel group", "session primary channel group",
      "channel", "channel group"},
     {"channel group"},
     ""},
    {"source",
     {"session source", "source", "session source / medium", "source / medium",
      "session source/medium"},
     {"session source"},
     ""},
    {"filter", {"filter"}, {}, ""},
    {"value", {"value"}, {}, ""},
};

// Not the full list of kinds: LABEL also names Bing's "ai_" kinds and Clarity's "cited", which a
// full import does not have to give. Each kind listed here has its words in LABEL.
const std::vector<std::pair<std::string, std::vector<std::string>>> WANT = {
    {"gsc", {"page", "query_page", "page_device", "appearance"}},
    {"ga4", {"landing_organic", "landing_ai", "daily_organic", "views"}},
    {"bing", {"page", "query"}},
    {"clarity", {"page"}},
};

// Keyed by kind alone, which works because each of these kinds belongs to one source in WANT;
// "page", which three sources share, could not be told apart this way. Kinds such as "page" and
// "landing_organic" have no entry, so a lookup must allow for a miss.
const std::vector<std::pair<std::string, std::string>> FAILED_NAME = {
    {"query_page", "query-page"}, {"page_device", "page-device"},     {"appearance", "appearance"},
    {"landing_ai", "landing-ai"}, {"daily_organic", "daily-organic"}, {"views", "views"},
};

// Keyed by source and kind together, since "page" has different words for Search Console, Bing and
// Clarity. The words are plural; ONE holds the singular for the same pairs. A new pair belongs in
// both tables, or a count of 1 is shown with the plural.
const std::vector<std::pair<std::pair<std::string, std::string>, std::string>> LABEL = {
    {{"gsc", "page"}, "pages with clicks and impressions"},
    {{"gsc", "query_page"}, "searches by page"},
    {{"gsc", "page_device"}, "clicks by device"},
    {{"gsc", "appearance"}, "search appearance"},
    {{"ga4", "landing_organic"}, "organic landing pages"},
    {{"ga4", "landing_ai"}, "AI-referred landing pages"},
    {{"ga4", "daily_organic"}, "days of organic sessions"},
    {{"ga4", "views"}, "pages with views"},
    {{"bing", "page"}, "pages with Bing traffic"},
    {{"bing", "query"}, "Bing queries"},
    {{"bing", "ai_page"}, "AI Performance cited pages"},
    {{"bing", "ai_query"}, "AI Performance grounding queries"},
    {{"bing", "ai_topic"}, "AI Performance topics"},
    {{"bing", "ai_day"}, "AI Performance days"},
    {{"clarity", "page"}, "pages with visits"},
    {{"clarity", "cited"}, "pages cited in AI answers"},
};

// The words of one row of each table whose words count many.
const std::vector<std::pair<std::pair<std::string, std::string>, std::string>> ONE = {
    {{"gsc", "page"}, "page with clicks and impressions"},
    {{"gsc", "query_page"}, "search by page"},
    {{"gsc", "page_device"}, "row of clicks by device"},
    {{"gsc", "appearance"}, "row of search appearance"},
    {{"ga4", "landing_organic"}, "organic landing page"},
    {{"ga4", "landing_ai"}, "AI-referred landing page"},
    {{"ga4", "daily_organic"}, "day of organic sessions"},
    {{"ga4", "views"}, "page with views"},
    {{"bing", "page"}, "page with Bing traffic"},
    {{"bing", "query"}, "Bing query"},
    {{"bing", "ai_page"}, "AI Performance cited page"},
    {{"bing", "ai_query"}, "AI Performance grounding query"},
    {{"bing", "ai_topic"}, "AI Performance topic"},
    {{"bing", "ai_day"}, "AI Performance day"},
    {{"clarity", "page"}, "page with visits"},
    {{"clarity", "cited"}, "page cited in AI answers"},
};

// For Bing's "query", 1 gives "1 Bing query" and 3 gives "3 Bing queries"; 0 takes the plural as
// well. A pair LABEL does not know falls back to the bare kind, so Search Console's "query" with 3
// reads "3 query".
std::string counted_label(std::string_view source, std::string_view kind, std::int64_t n) {
  std::string words = label_of(source, kind).value_or(std::string(kind));
  if (n == 1) {
    for (const auto& [pair, one] : ONE)
      if (pair.first == source && pair.second == kind) words = one;
  }
  return format_thousands(n) + " " + words;
}

// Both parts must match exactly, case included. An unknown pair gives nullopt rather than an empty
// text, which lets counted_label choose its own fallback.
std::optional<std::string> label_of(std::string_view source, std::string_view kind) {
  for (const auto& [pair, words] : LABEL) {
    if (pair.first == source && pair.second == kind) return words;
  }
  return std::nullopt;
}

// Brings a header to the form FIELDS is written in: a byte order mark followed by "Top  Pages" in
// double quotes becomes top pages. The order matters: the mark goes first, as it would otherwise
// stand before the quotes and keep them from being trimmed.
std::string nh(std::string_view h) {
  static const std::string kMark = "\xEF\xBB\xBF";  // U+FEFF
  std::string text(h);
  // The search resumes at the place just erased, not behind it, so two marks in a row are both
  // removed.
  for (auto at = text.find(kMark); at != std::string::npos; at = text.find(kMark, at)) {
    text.erase(at, kMark.size());
  }
  // White space outside the quotes has to go first, or the quotes would not be at the ends where
  // strip_chars takes them off.
  text = strip_chars(strip(text), "\"");
  static const Regex kRuns(R"(\s+)");
  // A line break or tab inside a header cell becomes one blank as well, so a header wrapped over
  // two lines still equals its one-line name.
  return kRuns.sub(" ", lower(text));
}

}  // namespace zelto::dataimport
