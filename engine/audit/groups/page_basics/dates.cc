// Dated content: a title or H1 naming a past year, body text announcing
// an end date that has passed. "Today" is the computer's local date, or
// the date in ZELTO_TODAY (YYYY-MM-DD) so that tests and demos give the
// same results on any day and in any time zone.
#include <cstdlib>

#include "core/clock.h"
#include "core/text.h"
#include "page_basics.h"

namespace zelto::checks::page_basics {

namespace {

using std::chrono::year_month_day;

// Matches 2000 to 2049 standing alone. The lookarounds skip a year that is part of a longer number
// or a date, such as "12/2019" or "2019-05".
const Regex PAST(R"((?<![\d/.-])(20[0-4]\d)(?![\d/.-]))");
// Text that looks back on purpose, such as "2015-2020" or "since 2010", matches here and makes
// past_year skip the title or H1.
const Regex LOOK_BACK(
    R"(\b(19|20)\d\d\s*[-–—]\s*(19|20)\d\d\b|\bsince\s+20\d\d|\bfounded|\bhistory|\barchive|\bin\s+review\b|\bwrapped\b|\brecap\b)",
    Regex::IGNORECASE);
const std::string MONTHS =
    "january|february|march|april|may|june|july|august|september|october|november|december|"
    "jan|feb|mar|apr|jun|jul|aug|sep|sept|oct|nov|dec";
// Group 1 holds the date alone, as "June 5, 2024", "5 June 2024" or "2024-06-05". The whole match
// also has the announcing words, which ended() quotes.
const Regex ENDS(
    R"(\b(?:ends?|ending|expires?|valid (?:until|through|thru|till)|offer (?:ends|valid)|until|through|deadline|register by|apply by|last day)\s*:?\s*((?:)" +
        MONTHS + R"()\.?\s+\d{1,2}(?:st|nd|rd|th)?,?\s+20\d\d|\d{1,2}(?:st|nd|rd|th)?\s+(?:)" +
        MONTHS + R"()\.?\s+20\d\d|20\d\d-\d\d-\d\d))",
    Regex::IGNORECASE);
// month_of knows "sep" but not "sept", so "Sept 5" has to become "Sep 5". The lookahead leaves
// "September" alone, and the captured letter keeps its case.
const Regex SEPT(R"(\b([Ss])ept(?!\p{L}))");
// The lookbehind requires a digit, so "1st" loses its ending while "August" keeps its last two
// letters.
const Regex ORDINAL(R"((?<=\d)(?:st|nd|rd|th)\b)", Regex::IGNORECASE);

const std::vector<std::string> FULL_MONTHS = {"january",   "february", "march",    "april",
                                              "may",       "june",     "july",     "august",
                                              "september", "october",  "november", "december"};

// Both bounds are inclusive, and only ASCII digits pass. The callers test with this before
// std::stoi or std::stoul, which would throw on text that is not a number.
bool digits(std::string_view s, std::size_t lo, std::size_t hi) {
  if (s.size() < lo || s.size() > hi) return false;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

// %B (full) or %b (three letters) month number, 0 when the text is neither.
unsigned month_of(std::string_view s, bool full) {
  std::string m = lower(s);
  for (unsigned i = 0; i < 12; ++i) {
    if (full ? m == FULL_MONTHS[i] : m == FULL_MONTHS[i].substr(0, 3)) return i + 1;
  }
  return 0;
}

// Rejects days the calendar lacks, such as 30 February.
std::optional<year_month_day> valid(int y, unsigned m, unsigned d) {
  year_month_day ymd{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

std::string iso(const year_month_day& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

// Stricter than parse: month and day need two digits each, though whitespace around the date is
// accepted. "2025-02-30" has the right shape but fails valid() and ends in the same error.
year_month_day read_today(std::string_view text) {
  auto p = split_whitespace(text);
  if (p.size() == 1 && p[0].size() == 10 && p[0][4] == '-' && p[0][7] == '-' &&
      digits(p[0].substr(0, 4), 4, 4) && digits(p[0].substr(5, 2), 2, 2) &&
      digits(p[0].substr(8, 2), 2, 2)) {
    auto d = valid(std::stoi(p[0].substr(0, 4)), std::stoul(p[0].substr(5, 2)),
                   std::stoul(p[0].substr(8, 2)));
    if (d) return *d;
  }
  throw Error("ZELTO_TODAY must be a date written as YYYY-MM-DD, such as 2025-06-10, but it is \"" +
              std::string(text) + "\"; correct it or unset it to use today's date.");
}

}  // namespace

year_month_day today() {
  const char* fixed = std::getenv("ZELTO_TODAY");
  // An empty ZELTO_TODAY counts as unset. The clock's date goes through the same reader as a fixed
  // one.
  if (fixed && *fixed) return read_today(fixed);
  return read_today(format_local(zelto::now(), "%Y-%m-%d"));
}

std::optional<year_month_day> parse(std::string_view t) {
  std::string s(t);
  // With punctuation turned into spaces and ordinals removed, "Jun. 5th, 2024" splits into the
  // three words Jun, 5 and 2024.
  for (char& ch : s) {
    if (ch == ',' || ch == '.') ch = ' ';
  }
  s = ORDINAL.sub("", s);
  auto p = split_whitespace(s);
  if (p.size() == 3) {
    for (bool full : {true, false}) {
      // "%B %d %Y" / "%b %d %Y"
      if (unsigned m = month_of(p[0], full); m && digits(p[1], 1, 2) && digits(p[2], 4, 4)) {
        if (auto d = valid(std::stoi(p[2]), m, std::stoul(p[1]))) return d;
      }
      // "%d %B %Y" / "%d %b %Y"
      if (unsigned m = month_of(p[1], full); m && digits(p[0], 1, 2) && digits(p[2], 4, 4)) {
        if (auto d = valid(std::stoi(p[2]), m, std::stoul(p[0]))) return d;
      }
    }
  }
  if (p.size() == 1) {
    // "%Y-%m-%d"
    auto parts = split_whitespace(Regex("-").sub(" ", p[0]));
    // The hyphens are counted because splitting on whitespace hides doubled ones: "2024--06-05"
    // also gives three parts but is refused.
    if (parts.size() == 3 && std::count(p[0].begin(), p[0].end(), '-') == 2 &&
        digits(parts[0], 4, 4) && digits(parts[1], 1, 2) && digits(parts[2], 1, 2)) {
      return valid(std::stoi(parts[0]), std::stoul(parts[1]), std::stoul(parts[2]));
    }
  }
  return std::nullopt;
}

DocPredicate past_year(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    const Heads& h = heads(r->c, u, *d);
    const std::vector<std::pair<std::string, const std::vector<std::string>*>> named = {
        {"title", &h.titles}, {"H1", &h.h1s}};
    for (const auto& [name, list] : named) {
      for (const auto& v : *list) {
        int largest = 0;
        for (const auto& m : PAST.finditer(v)) largest = std::max(largest, std::stoi(m.group(1)));
        // The largest year decides, so with Y at 2025 "2019 vs 2025" passes and "2019 vs 2023" is
        // reported as 2023. Zero means no year was found.
        if (largest == 0 || largest >= r->Y || LOOK_BACK.test(v)) continue;
        return name + " names " + std::to_string(largest) + ": " + cut(collapse(v), 90);
      }
    }
    return {};
  };
}

DocPredicate ended(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    if (!d) return {};
    const std::string& t = page_text(r->c, u, *d, true).text;  // collapsed already
    // Leaves a day of leeway: when today is 10 June, an end date of 8 June is reported and one of
    // 9 June is not.
    auto yesterday = std::chrono::sys_days(r->now) - std::chrono::days(1);
    for (const auto& m : ENDS.finditer(t)) {
      std::string date = SEPT.sub("\\1ep", m.group(1));
      auto when = parse(date);
      // An unreadable or recent date does not end the search; a later announcement in the text can
      // still give the finding.
      if (!when || std::chrono::sys_days(*when) >= yesterday) continue;
      return "\"" + cut(m.group(), 80) + "\" (" + iso(*when) + ", passed)";
    }
    return {};
  };
}

}  // namespace zelto::checks::page_basics
