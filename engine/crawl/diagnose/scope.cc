// The closing step: what kept pages out of the crawl (limits, patterns, a
// stop, an unfinished crawl, the problems found above), whether the crawl read
// too few pages, and the verdict.
#include "core/numbers.h"
#include "facts.h"

namespace zelto::diagnose {

namespace {

constexpr std::int64_t kFewPages = 5;
constexpr std::size_t kShownExcludes = 5;

// One entry of the too_few problem's changes. A null setting marks a cause that no single crawl
// option can undo, and `to` then holds advice in words.
Json cause(Json setting, std::string why, Json to) {
  Json c = Json::object();
  c["setting"] = std::move(setting);
  c["why"] = std::move(why);
  c["to"] = std::move(to);
  return c;
}

// Text is given bare, since dumping it would put JSON quotes into the sentence; a depth of 3 is
// dumped as 3.
std::string plain_text(const Json& value) {
  return value.is_string() ? value.get<std::string>() : dumps(value);
}

// Only the patterns before the limit are looked at, so one that is not text raises the error only
// when it would be shown. The cut leaves no mark in the result; a caller that limits the list has
// to give the full count itself.
std::string joined_patterns(const Json& patterns, std::size_t limit) {
  if (!patterns.is_array()) {
    throw ParseError("The crawl options hold patterns that are not a list: " + dumps(patterns) +
                     ".");
  }
  std::string out;
  for (std::size_t i = 0; i < patterns.size() && i < limit; ++i) {
    if (!patterns[i].is_string()) {
      throw ParseError("The crawl options hold a pattern that is not text: " + dumps(patterns[i]) +
                       ".");
    }
    if (i) out += ", ";
    out += patterns[i].get<std::string>();
  }
  return out;
}

// Causes that the crawl's own settings and ledger show, whatever problems were found. Several can
// hold at once: a crawl the user stopped that also has no ledger gets both entries.
Json scope_causes(const Facts& f) {
  Json causes = Json::array();
  auto capped = f.setting("capped");
  if (capped && !capped->empty()) causes.push_back(cause("max_urls", *capped, 0));
  if (f.led && member(*f.led, "mode") == Json("sample")) {
    causes.push_back(cause("sample", "a sample crawl reads a few URLs of each page group", 0));
  }
  Json include = member(f.opts, "include");
  if (present(include)) {
    causes.push_back(cause(
        "include", "only URLs matching " + joined_patterns(include, SIZE_MAX) + " are crawled",
        Json::array()));
  }
  Json depth = member(f.opts, "max_depth");
  if (present(depth)) {
    causes.push_back(
        cause("max_depth", plain_text(depth) + " clicks from the start URL at most", 0));
  }
  std::string stopped = f.setting_or_empty("stopped");
  if (stopped.starts_with("by the user")) {
    causes.push_back(
        cause(nullptr, "the crawl was stopped " + stopped, "crawl again, or resume it"));
  }
  if (!f.led || !present(*f.led)) {
    causes.push_back(cause(nullptr,
                           "the crawl did not finish (no ledger): it is running or was interrupted",
                           "resume it"));
  }
  return causes;
}

// Zero stands both for sitemaps that list nothing and for a count that is not known, so callers
// treat 0 as nothing to compare with.
std::int64_t sitemap_urls(const Facts& f) {
  if (!f.led) return 0;
  Json count = member(*f.led, "sitemap_urls");
  if (!present(count)) return 0;
  if (!count.is_number()) {
    throw ParseError("The ledger's sitemap count is not a number: " + dumps(count) + ".");
  }
  return count.get<std::int64_t>();
}

// Any one of three signs is enough. With 40 pages read, 41 URLs still queued make it too few, and
// so do 81 sitemap URLs, as 40 is below 40.5; with 80 it is not. Halving as a double keeps that
// odd half.
bool too_few(std::int64_t html200, std::int64_t never, std::int64_t sitemaps) {
  if (html200 <= kFewPages) return true;
  if (never != 0 && never > html200) return true;
  return sitemaps != 0 && static_cast<double>(html200) < static_cast<double>(sitemaps) / 2.0;
}

bool sitemaps_may_add(const Facts& f);

// Adds to the causes already gathered, from the problems found by the earlier steps, so it has to
// run after them. The order of the blocks matters: the last two look at whether `causes` is still
// empty.
void add_problem_causes(const Facts& f, Json& causes) {
  const Json& problems = f.out["problems"];
  for (const Json& p : problems) {
    std::string kind = p["kind"].get<std::string>();
    if (kind != "rate_limited" && kind != "forbidden" && kind != "robots") continue;
    std::string words = kind;
    std::replace(words.begin(), words.end(), '_', ' ');
    // The problem's first change supplies both the setting and its new value, so a problem of
    // these kinds must carry at least one change.
    const Json& first = p["change"][0];
    causes.push_back(
        cause(first["setting"], "the " + words + " problem above kept pages out", first["to"]));
  }
  for (const Json& p : problems) {
    if (p["kind"] != "no_answer") continue;
    causes.push_back(cause(nullptr, "nothing answered at the site's address, so no page was read",
                           "check the start URL, then crawl again"));
  }
  for (const Json& p : problems) {
    if (p["kind"] != "javascript") continue;
    causes.push_back(
        cause("render", "links that only JavaScript adds are not seen without rendering", "all"));
    // One render cause is enough, while the two loops above add one for each matching problem.
    break;
  }
  Json exclude = member(f.opts, "exclude");
  if (present(exclude)) {
    // The count covers the whole list while the text shows its start: with 8 patterns the sentence
    // says 8 and names the first five.
    causes.push_back(cause("exclude",
                           std::to_string(exclude.size()) + " exclude patterns left URLs out: " +
                               joined_patterns(exclude, kShownExcludes),
                           "check them with Test a URL"));
  }
  // A crawl cut short names what cut it when nothing else explains it.
  for (const Json& p : problems) {
    // The emptiness test is repeated on each turn, so the first cut_short problem added here keeps
    // out any further one.
    if (!causes.empty() || p["kind"] != "cut_short") continue;
    const Json& first = p["change"][0];
    causes.push_back(cause(first["setting"], first["why"].get<std::string>(), first["to"]));
  }
  // The guesses below are only for a crawl with neither a cause nor a problem. Any other problem,
  // even one that explains no missing pages, keeps them out, and the list may then stay empty.
  if (causes.empty() && problems.empty()) {
    if (sitemaps_may_add(f)) {
      causes.push_back(
          cause("from_sitemaps",
                "few pages are linked from the start URL; the XML sitemaps may list more", true));
    } else {
      causes.push_back(cause(nullptr,
                             "every URL the links and the XML sitemaps name was read, so the site "
                             "may hold no more pages than these",
                             "check that the start URL is the site's home page"));
    }
  }
}

// Whether crawling the sitemaps' URLs could add pages: not when the crawl
// already did, nor when its ledger says the sitemaps list no more URLs than
// the crawl read (a small site crawled whole, with nothing queued).
bool sitemaps_may_add(const Facts& f) {
  if (member(f.opts, "from_sitemaps") == Json(true)) return false;
  if (!f.led) return true;
  Json listed = member(*f.led, "sitemap_urls");
  if (!listed.is_number()) return true;
  // An equal count means no: 4 URLs listed and 4 pages read leave nothing to add.
  return listed.get<std::int64_t>() > f.html200;
}

}  // namespace

void add_scope_problem_and_verdict(Facts& f) {
  Json causes = scope_causes(f);
  const std::int64_t never = f.state_count("queued", "");
  const std::int64_t sitemaps = sitemap_urls(f);
  if (too_few(f.html200, never, sitemaps)) {
    // Runs before too_few is added, so the problems it looks through are those of the earlier
    // steps alone.
    add_problem_causes(f, causes);
    std::string what = format_thousands(f.html200) +
                       (f.html200 == 1 ? " HTML page was read" : " HTML pages were read");
    if (never != 0) {
      what += ", " + format_thousands(never) +
              (never == 1 ? " URL found was never requested" : " URLs found were never requested");
    }
    if (sitemaps != 0) what += ", the sitemaps list " + format_thousands(sitemaps);
    Json evidence = Json::object();
    evidence["html_200"] = f.html200;
    evidence["queued_not_fetched"] = never;
    evidence["sitemap_urls"] = sitemaps;
    f.add("too_few", what, evidence, causes, "New crawl › Scope and limits");
  }
  // Set last, so that a crawl whose one problem is too_few does not get the verdict that nothing
  // went wrong.
  f.out["verdict"] = f.out["problems"].empty() ? "nothing went wrong" : "problems";
}

}  // namespace zelto::diagnose
