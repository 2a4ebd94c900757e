// What the report derives from a run pack before it writes a line: the
// report issues (one per check that flagged a URL, sorted, same-problem
// checks folded) and the counts every section prints.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "addresses.h"
#include "core/json.h"
#include "page_pass.h"

namespace zelto::report {

struct Issue {
  std::string id, title;
  bool fix = false;
  std::vector<std::uint32_t> urls;  // distinct, in the findings' order: Facts::addresses numbers
  Json judged = 0;
  std::string cat, rule;
  // What a flag of the check means, how to fix it and where its rule comes
  // from: the library's texts, as the workbook and the tickets give them.
  std::string means, how, source;
  std::optional<std::int64_t> clicks;
  std::vector<std::size_t> also;   // positions in Facts::issues
  std::optional<std::size_t> dup;  // the issue this one is folded into
};

// A category's counted checks, of them those that ran and those that could
// not (a setting or a connection missing), the Must Fix and Review checks
// and the URLs flagged.
struct CategoryRow {
  std::string name;
  std::int64_t checks = 0, ran = 0, not_run = 0, fix = 0, review = 0, urls = 0;
};

// The crawl's counts every surface shows, as the run pack carries them
// (its "counts"); a record without them counts from its own lists.
struct Counts {
  std::int64_t html_pages = 0, must_fix = 0, review = 0, ran = 0, checks = 0;
};

struct Facts {
  // Every address a finding names, once: the issues' URL lists number these.
  Addresses addresses;
  std::string color, host;
  std::int64_t pages = 0, html_pages = 0;         // URLs with a response; HTML pages answering 200
  std::vector<Issue> issues;                      // sorted, folded ones included
  bool clicks = false;                            // whether any page has Search Console clicks
  std::map<std::string, std::int64_t> found;      // check id -> its findings
  std::vector<std::size_t> main, fixes, reviews;  // positions in issues
  std::size_t folded = 0;
  std::int64_t flagged = 0, flagged_out = 0;
  std::map<std::string, std::int64_t> status;  // "2".."5"
  std::int64_t other = 0, ran = 0;
  Counts counts;
  std::vector<CategoryRow> cats;
  Json rendering;  // the AI visibility summary's rendering block, its first page rows only
  // Why the crawl does not stand for its whole site (the record's
  // "partial" words; "" for a crawl that ended whole), and whether its
  // checks ran to their end: a crawl killed before them has no flags to count.
  std::string partial;
  bool checked = true;
  // The outside sources whose read failed, by name, and each in the words
  // every reader gives it (its sentence and the checks it left not
  // checkable).
  std::vector<std::string> failed_names, failed_sources;
  std::int64_t failed_left = 0;  // the checks the failed reads left, all of them
  bool imported = false;         // an import: its URLs were imported, not fetched
  // Stopped in a step after the fetch once every URL was fetched: the
  // pages are whole, only what that step adds (`missing`) is missing.
  bool pages_whole = false;
  // Every URL fetched, but the stop left the checks unrun too: `missing`
  // names them and the tickets.
  bool pages_fetched = false;
  // The URLs the crawl fetched or failed, as the run list counts them (the
  // workbook's count too); -1 for a crawl that ended whole.
  std::int64_t partial_urls = -1;
  std::string missing, missing_verb = "is";
  // Findings an earlier audit left, of fewer URLs than the crawl holds (a
  // resume whose audit did not end): what they cover, in the words every
  // reader gives it; "" for findings of every URL.
  std::string earlier_audit;
  int top = 15, ex = 3;
};

// Derives the facts of a run pack under a report spec; a pack taken from
// run without its findings reads them from run's store as it goes. Throws
// Error with a sentence for a spec "top" or "examples" that is not a whole
// number, or a run pack without its site or pages.
Facts derive(const Json& d, const Json& spec, const std::filesystem::path& run = {});
// The same for a record without its page list, its pages visited apart.
Facts derive(const Json& d, const Json& spec, const std::filesystem::path& run,
             const PageSource& pages);

// The number a spec limit asks for: a number (cut toward zero) or a text
// holding a signed decimal integer; nullopt for anything else.
std::optional<std::int64_t> whole_number(const Json& v);

// A title without one trailing parenthesised note.
std::string without_note(const std::string& title);

}  // namespace zelto::report
