// The crawl options record's command line, its stored JSON text and the
// merge of a stored text when a crawl resumes (the record itself is
// common/crawl_options.h).
//
// A resumed crawl keeps what its own command line chose (and `order` when
// given explicitly, even as the default "pages"), takes every other option
// from the stored record, and never restores `no_discover`.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "../common/crawl_options.h"
#include "core/regex.h"

namespace zelto {
class OptionParser;
class Options;
}  // namespace zelto

namespace zelto::crawl {

// Kind words that --skip accepts, and position words of --skip-link-positions.
extern const std::vector<std::string> SKIP_KINDS;
extern const std::vector<std::string> SKIP_POSITIONS;

// What the crawl command line gives for the record, before checking.
struct OptionArgs {
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  long long max_depth = 0;
  std::string skip;
  std::string skip_positions;
  std::vector<std::string> sitemaps;
  std::vector<std::string> sitemap_fallbacks;
  bool drop_params = false;
  bool follow_nofollow = false;
  bool no_discover = false;
  std::vector<std::string> rewrite;  // "PATTERN=>REPLACEMENT"
  bool lower = false;
  long long max_url_len = 0;
  long long max_query = 0;
  long long max_folder = 0;
  std::string order;  // empty: not given
  // With --resume: keys of the stored record this run sets even at their
  // defaults ("--changed skip" with no --skip: every file kind fetched).
  std::vector<std::string> changed;
};

// Declares the record's options (--include, --exclude, --max-depth, --skip,
// --skip-link-positions, --sitemap, --sitemap-fallback, --drop-params,
// --follow-nofollow, --no-discover, --rewrite, --lowercase,
// --max-url-length, --max-query, --max-per-folder, --order, --changed) on a parser,
// and reads them back from its result.
void declare_options(OptionParser& parser);
OptionArgs option_args(const Options& parsed);

// Compiles a user pattern; throws PatternError with the message the crawl
// command line shows ("a pattern is not a valid regular expression: …").
Pattern compile_pattern(std::string_view text);

// The record the command line's values make of OPTS; throws PatternError
// (with its sentence) for a pattern or a rewrite rule that does not compile,
// and UsageError for a --changed key the record does not have.
CrawlOptions options_from(const OptionArgs& args);

// Fills OPTS and OPTS_FIXED from the command line's values. Everything is
// computed first, so a bad pattern (PatternError) leaves OPTS untouched.
void set_options(const OptionArgs& args);

// The JSON text of OPTS, one line, non-ASCII escaped.
std::string opts_json();

// Whether OPTS differs, in what the scope test reads, from a stored
// `crawl_options` text (a text that cannot be read differs).
bool scope_differs(std::optional<std::string_view> saved);

// Merges a stored `crawl_options` text into OPTS (see the top of this file).
// A text that is not JSON, or members that cannot be converted, change
// nothing and raise nothing.
void restore_options(std::optional<std::string_view> saved);

// The "@OPTS" line (without its line feed): the tag, a tab and the JSON
// object of sample_images and the sorted skip list.
std::string options_line();

// Appends a live exclusion; throws PatternError for a pattern that does not
// compile, and ignores a blank one.
void add_exclusion(std::string_view text);

}  // namespace zelto::crawl
