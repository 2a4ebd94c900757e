// The robots.txt explainer: one robots.txt text (the live file a crawl
// stored, or the user's draft) read line by line against the URLs and
// sitemaps the crawl found, without sending any request.
//
// The answer is one record of five members, in this order:
//   file      notes on the file as a whole, each {tone, say}
//   lines     one note per line: {n, text, tone, say} and, by kind of line,
//             group (user-agent lines), urls and of (rules with a path),
//             fix (Sitemap lines that cannot be used as written)
//   crawlers  17 verdicts {crawler, what, own_group, home, blocked, of}, the
//             two main search crawlers first, then the AI crawlers
//   source    the address of Google's robots.txt documentation
//   declared  the addresses the Sitemap lines declare, in line order
// Tones are "none", "info", "ok", "warn" and "bad".
//
// Verdicts come from the crawler's own matcher (zelto_robots), so what the
// explainer says a crawler may fetch is what the crawl itself obeys. The
// line walk cuts lines at every Unicode line boundary (a form feed or
// U+2028 ends a line here), while the matcher ends lines at CR and LF only:
// the explainer shows the lines a person sees in an editor.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"

namespace zelto::robots_explain {

// A crawler of the verdicts: its name as the table writes it, and what it is for.
struct Crawler {
  std::string_view name;
  std::string_view what;
};

// The AI, assistant and other crawlers judged after MAIN, in verdict order.
extern const std::vector<Crawler> AI;
// The two main search crawlers, first in the verdicts.
extern const std::vector<Crawler> MAIN;
// Directives some engines read but Google, Bing or both do not, with the
// sentence their line gets.
extern const std::vector<std::pair<std::string_view, std::string_view>> OTHER;
// Misspellings of the four common directives and the spelling to suggest.
extern const std::vector<std::pair<std::string_view, std::string_view>> TYPOS;
// Google's documentation page on how it reads robots.txt.
extern const std::string_view GOOGLE;

// What explain is given.
struct Input {
  // The robots.txt text; a stored value starting "unavailable:" stands for a
  // robots.txt the crawl could not read. Absent counts as empty.
  std::optional<std::string> text;
  // The full URLs the crawl found, in order, repeats kept.
  std::vector<std::string> urls;
  // Sitemap address (as declared) -> [status, URLs read, error text]; null
  // or an empty object when the crawl read none.
  Json sitemaps;
  // The status robots.txt answered in the crawl (number or text), or null.
  Json status;
  // The crawl's start address; it names the site and its home page.
  std::string start;
};

// The explanation record. Throws zelto::Error when the start address or a
// URL cannot be split (unbalanced brackets in its host).
Json explain(const Input& input);

// How many of the canonical paths the rule path matches from their first
// character (to their end only when the rule ends in "$").
std::size_t _matches(std::string_view pattern, const std::vector<std::string>& paths);

}  // namespace zelto::robots_explain
