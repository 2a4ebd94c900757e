// The crawl options record, its command line, its stored JSON text and the
// merge of a stored text on resume.
#include "options.h"

#include <algorithm>
#include <array>

#include "core/errors.h"
#include "core/json.h"
#include "core/options.h"
#include "core/text.h"

namespace zelto::crawl {

const std::vector<std::string> SKIP_KINDS = {"images", "css", "js", "pdf"};
const std::vector<std::string> SKIP_POSITIONS = {"menu", "footer", "filters"};

namespace {

// Put before each pattern error by compile_pattern and check_replacement, so a bad pattern and a
// bad replacement read alike.
constexpr std::string_view kBadPattern = "a pattern is not a valid regular expression: ";
constexpr std::string_view kArrow = "=>";

// The members of a comma-separated list that are among the allowed words.
std::set<std::string> chosen_words(std::string_view text, const std::vector<std::string>& allowed) {
  std::set<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    // At the last word comma is npos and the length is huge, which substr cuts to what remains.
    std::string word = strip(text.substr(start, comma - start));
    if (std::find(allowed.begin(), allowed.end(), word) != allowed.end()) out.insert(word);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

std::vector<Pattern> compiled_list(const std::vector<std::string>& texts) {
  std::vector<Pattern> out;
  // Blank entries are dropped because an empty pattern would match every address. Others are
  // compiled unstripped, so spaces in them belong to the pattern.
  for (const std::string& text : texts)
    if (!strip(text).empty()) out.push_back(compile_pattern(text));
  return out;
}

// A replacement that names a group its pattern lacks, or holds a bad
// escape, is refused here rather than failing on the first address. The
// pattern is wrapped as "(?:P)|" so that it matches the empty text with
// the same groups, and the template is expanded once.
void check_replacement(const Pattern& pattern, std::string_view replacement) {
  std::optional<Regex> probe;
  try {
    probe.emplace("(?:" + pattern.pattern() + ")|");
  } catch (const PatternError&) {
    return;  // a pattern that cannot be wrapped is checked when applied
  }
  // For example, the pattern "(a)" with the replacement "\2" throws here, as the pattern has only
  // one group.
  try {
    probe->sub(replacement, "", 1);
  } catch (const PatternError& e) {
    throw PatternError(std::string(kBadPattern) + e.what());
  }
}

std::optional<RewriteRule> rewrite_rule(std::string_view text) {
  // The first "=>" splits, so a pattern cannot contain one but a replacement can: "a=>b=>c"
  // rewrites a to "b=>c". An empty right side is allowed and removes the match. Without an arrow
  // or a left side there is no rule, and the caller drops the entry.
  std::size_t arrow = text.find(kArrow);
  if (arrow == std::string_view::npos) return std::nullopt;
  std::string left = strip(text.substr(0, arrow));
  if (left.empty()) return std::nullopt;
  RewriteRule rule{compile_pattern(left), strip(text.substr(arrow + kArrow.size()))};
  check_replacement(rule.pattern, rule.replacement);
  return rule;
}

// 0 means no limit, so a negative number on the command line means the same.
long long at_least_zero(long long value) {
  return std::max(value, 0LL);
}

// ---- The stored form, one key at a time ----

Json strings_json(const std::vector<std::string>& items) {
  Json out = Json::array();
  for (const auto& item : items) out.push_back(item);
  return out;
}

// A std::set is walked in sorted order, so equal sets give equal arrays whatever order the words
// were typed in. scope_differs relies on this when it compares stored and present values.
Json set_json(const std::set<std::string>& items) {
  return strings_json(std::vector<std::string>(items.begin(), items.end()));
}

Json patterns_json(const std::vector<Pattern>& patterns) {
  Json out = Json::array();
  for (const auto& p : patterns) out.push_back(p.pattern());
  return out;
}

// Each rule becomes a pair such as ["^/old/", "/new/"], the shape stored_rules checks for.
Json rewrite_json(const std::vector<RewriteRule>& rules) {
  Json out = Json::array();
  for (const auto& r : rules) out.push_back(Json::array({r.pattern.pattern(), r.replacement}));
  return out;
}

// All or nothing: one item that is not a string rejects the whole list. An empty array is a valid
// value, distinct from nullopt, and clears the option when restored.
std::optional<std::vector<std::string>> stored_strings(const Json& v) {
  if (!v.is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& item : v) {
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::optional<std::vector<Pattern>> stored_patterns(const Json& v) {
  auto texts = stored_strings(v);
  if (!texts) return std::nullopt;
  std::vector<Pattern> out;
  // Stored text that no longer compiles rejects the list as a whole instead of throwing, so a
  // resume keeps the present value rather than half of the stored one.
  try {
    for (const auto& text : *texts) out.push_back(compile_pattern(text));
  } catch (const PatternError&) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::vector<RewriteRule>> stored_rules(const Json& v) {
  if (!v.is_array()) return std::nullopt;
  std::vector<RewriteRule> out;
  try {
    for (const auto& item : v) {
      if (!item.is_array() || item.size() != 2 || !item[0].is_string() || !item[1].is_string())
        return std::nullopt;
      RewriteRule rule{compile_pattern(item[0].get<std::string>()), item[1].get<std::string>()};
      // Stored rules pass the same check as typed ones, since a replacement can be bad even when
      // its pattern compiles.
      check_replacement(rule.pattern, rule.replacement);
      out.push_back(std::move(rule));
    }
  } catch (const PatternError&) {
    return std::nullopt;
  }
  return out;
}

// How one key is written, whether it holds its default, and how a stored
// value replaces it (false: the value cannot be converted; keep the key).
struct Key {
  const char* name;
  Json (*write)(const CrawlOptions&);
  bool (*is_default)(const CrawlOptions&);
  bool (*restore)(CrawlOptions&, const Json&);
};

// M is a pointer to a member: plain_json<&O::max_depth> reads o.max_depth. Each instance is an
// ordinary function, so its address fits the pointers in Key. The templates below work the same
// way.
template <auto M>
Json plain_json(const CrawlOptions& o) {
  return Json(o.*M);
}
template <auto M>
bool same_as_default(const CrawlOptions& o) {
  return o.*M == OPTS_DEFAULT.*M;
}
// For lists of patterns and rules, default simply means empty, which needs no comparison of
// compiled patterns.
template <auto M>
bool empty_list(const CrawlOptions& o) {
  return (o.*M).empty();
}
template <auto M>
bool restore_int(CrawlOptions& o, const Json& v) {
  // The type is checked before the member is touched, so a refused value leaves the option as it
  // was. The other restore functions keep to this too.
  if (!v.is_number_integer()) return false;
  o.*M = v.get<long long>();
  return true;
}
template <auto M>
bool restore_bool(CrawlOptions& o, const Json& v) {
  if (!v.is_boolean()) return false;
  o.*M = v.get<bool>();
  return true;
}
template <auto M>
bool restore_strings(CrawlOptions& o, const Json& v) {
  auto items = stored_strings(v);
  if (items) o.*M = std::move(*items);
  return items.has_value();
}
template <auto M>
bool restore_set(CrawlOptions& o, const Json& v) {
  auto items = stored_strings(v);
  if (items) o.*M = std::set<std::string>(items->begin(), items->end());
  return items.has_value();
}
template <auto M>
Json set_value_json(const CrawlOptions& o) {
  return set_json(o.*M);
}
template <auto M>
Json patterns_value_json(const CrawlOptions& o) {
  return patterns_json(o.*M);
}
template <auto M>
bool restore_patterns(CrawlOptions& o, const Json& v) {
  auto items = stored_patterns(v);
  if (items) o.*M = std::move(*items);
  return items.has_value();
}
bool restore_rewrite(CrawlOptions& o, const Json& v) {
  auto rules = stored_rules(v);
  if (rules) o.rewrite = std::move(*rules);
  return rules.has_value();
}
bool restore_order(CrawlOptions& o, const Json& v) {
  // The only option whose text is limited to fixed words; they must agree with the choices of
  // --order.
  if (!v.is_string() || (v != "pages" && v != "depth")) return false;
  o.order = v.get<std::string>();
  return true;
}

using O = CrawlOptions;
// opts_json, restore_options and scope_differs all walk or search this table, so an option missing
// here is neither stored nor restored. The names are those of the stored text, not of the command
// line: "lower" is --lowercase, "max_folder" is --max-per-folder. The array size must equal the
// number of rows, because a missing row would be filled with null pointers that the loops then
// use.
const std::array<Key, 17> KEYS = {{
    {"include", patterns_value_json<&O::include>, empty_list<&O::include>,
     restore_patterns<&O::include>},
    {"exclude", patterns_value_json<&O::exclude>, empty_list<&O::exclude>,
     restore_patterns<&O::exclude>},
    {"max_depth", plain_json<&O::max_depth>, same_as_default<&O::max_depth>,
     restore_int<&O::max_depth>},
    {"skip", set_value_json<&O::skip>, same_as_default<&O::skip>, restore_set<&O::skip>},
    {"skip_positions", set_value_json<&O::skip_positions>, same_as_default<&O::skip_positions>,
     restore_set<&O::skip_positions>},
    {"sitemaps", plain_json<&O::sitemaps>, same_as_default<&O::sitemaps>,
     restore_strings<&O::sitemaps>},
    {"sitemap_fallbacks", plain_json<&O::sitemap_fallbacks>, same_as_default<&O::sitemap_fallbacks>,
     restore_strings<&O::sitemap_fallbacks>},
    {"drop_params", plain_json<&O::drop_params>, same_as_default<&O::drop_params>,
     restore_bool<&O::drop_params>},
    {"follow_nofollow", plain_json<&O::follow_nofollow>, same_as_default<&O::follow_nofollow>,
     restore_bool<&O::follow_nofollow>},
    {"no_discover", plain_json<&O::no_discover>, same_as_default<&O::no_discover>,
     restore_bool<&O::no_discover>},
    {"rewrite", [](const O& o) { return rewrite_json(o.rewrite); }, empty_list<&O::rewrite>,
     restore_rewrite},
    {"lower", plain_json<&O::lower>, same_as_default<&O::lower>, restore_bool<&O::lower>},
    {"max_url_len", plain_json<&O::max_url_len>, same_as_default<&O::max_url_len>,
     restore_int<&O::max_url_len>},
    {"max_query", plain_json<&O::max_query>, same_as_default<&O::max_query>,
     restore_int<&O::max_query>},
    {"max_folder", plain_json<&O::max_folder>, same_as_default<&O::max_folder>,
     restore_int<&O::max_folder>},
    {"order", plain_json<&O::order>, same_as_default<&O::order>, restore_order},
    {"sample_images", plain_json<&O::sample_images>, same_as_default<&O::sample_images>,
     restore_int<&O::sample_images>},
}};

// Null for an unknown name; callers use that both to refuse a --changed word and to ignore stray
// stored keys.
const Key* find_key(std::string_view name) {
  for (const Key& key : KEYS)
    if (name == key.name) return &key;
  return nullptr;
}

}  // namespace

// Rethrows with the prefix but as the same type, so handlers for PatternError, such as the one in
// stored_patterns, still catch it.
Pattern compile_pattern(std::string_view text) {
  try {
    return Pattern(text);
  } catch (const PatternError& e) {
    throw PatternError(std::string(kBadPattern) + e.what());
  }
}

void declare_options(OptionParser& parser) {
  const OptionSpec repeat{.repeat = true};
  // The numeric limits share this default of 0, which means no limit. --order is given no default,
  // because an empty text is how options_from and set_options see that it was not chosen.
  const OptionSpec number{.default_value = "0", .type = OptionType::Int};
  parser.option("--include", "crawl only pages whose address matches this pattern", repeat)
      .option("--exclude", "never crawl addresses that match this pattern", repeat)
      .option("--max-depth", "clicks from the start page at most (0: no limit)", number)
      .option("--skip", "kinds of files not fetched: images, css, js, pdf (comma-separated)",
              {.default_value = ""})
      .option("--skip-link-positions",
              "links in these page positions are recorded, not followed: menu, footer, filters",
              {.default_value = ""})
      .option("--sitemap", "an XML sitemap to read besides those robots.txt names", repeat)
      .option("--sitemap-fallback", "a path tried when robots.txt names no XML sitemap", repeat)
      .flag("--drop-params", "leave the query out of page addresses")
      .flag("--follow-nofollow", "follow links marked rel=nofollow too")
      .flag("--no-discover", "fetch the queued addresses only and queue nothing new")
      .option("--rewrite", "rewrite page addresses, PATTERN=>REPLACEMENT", repeat)
      .flag("--lowercase", "lower-case page addresses")
      .option("--max-url-length", "leave out longer addresses (0: no limit)", number)
      .option("--max-query", "leave out addresses with more query parameters (0: no limit)", number)
      .option("--max-per-folder", "pages at most under each first folder (0: no limit)", number)
      .option("--order", "queue order: pages first, or pages and files by depth",
              {.choices = {"pages", "depth"}})
      .option("--changed", "with --resume: a stored option this run sets, even to its default",
              repeat);
}

// Copies the parsed values without checking them; options_from does that. The parser's names have
// underscores for dashes and sometimes differ from the fields: max_url_length fills max_url_len.
OptionArgs option_args(const Options& parsed) {
  OptionArgs a;
  a.include = parsed.all("include");
  a.exclude = parsed.all("exclude");
  a.max_depth = parsed.get_int("max_depth");
  a.skip = parsed.get("skip");
  a.skip_positions = parsed.get("skip_link_positions");
  a.sitemaps = parsed.all("sitemap");
  a.sitemap_fallbacks = parsed.all("sitemap_fallback");
  a.drop_params = parsed.flag("drop_params");
  a.follow_nofollow = parsed.flag("follow_nofollow");
  a.no_discover = parsed.flag("no_discover");
  a.rewrite = parsed.all("rewrite");
  a.lower = parsed.flag("lowercase");
  a.max_url_len = parsed.get_int("max_url_length");
  a.max_query = parsed.get_int("max_query");
  a.max_folder = parsed.get_int("max_per_folder");
  a.order = parsed.get("order");
  a.changed = parsed.all("changed");
  return a;
}

// Builds a complete new record and leaves OPTS alone, so a UsageError or PatternError thrown
// midway changes nothing.
CrawlOptions options_from(const OptionArgs& args) {
  for (const std::string& key : args.changed) {
    // no_discover is refused because a resume never takes it from the stored text, and
    // sample_images because no argument here sets it.
    if (!find_key(key) || key == "no_discover" || key == "sample_images") {
      throw UsageError("--changed names no crawl option a resume can set: \"" + key + "\".",
                       "--changed KEY (a key of the stored crawl options)");
    }
  }
  // Starting from OPTS carries over what the arguments do not set: sample_images, and order when
  // none was given. The lists are cleared or replaced below, not added to.
  CrawlOptions next = OPTS;
  next.include = compiled_list(args.include);
  next.exclude = compiled_list(args.exclude);
  next.max_depth = at_least_zero(args.max_depth);
  next.max_url_len = at_least_zero(args.max_url_len);
  next.max_query = at_least_zero(args.max_query);
  next.max_folder = at_least_zero(args.max_folder);
  next.skip = chosen_words(args.skip, SKIP_KINDS);
  next.skip_positions = chosen_words(args.skip_positions, SKIP_POSITIONS);
  next.sitemap_fallbacks.clear();
  for (const auto& text : args.sitemap_fallbacks) {
    std::string path = strip(text);
    if (path.starts_with("/")) next.sitemap_fallbacks.push_back(path);
  }
  next.sitemaps.clear();
  for (const auto& text : args.sitemaps) {
    std::string address = strip(text);
    if (address.starts_with("http://") || address.starts_with("https://"))
      next.sitemaps.push_back(address);
  }
  next.drop_params = args.drop_params;
  next.follow_nofollow = args.follow_nofollow;
  next.no_discover = args.no_discover;
  next.lower = args.lower;
  next.rewrite.clear();
  for (const auto& text : args.rewrite)
    if (auto rule = rewrite_rule(text)) next.rewrite.push_back(std::move(*rule));
  if (!args.order.empty()) next.order = args.order;
  return next;
}

void set_options(const OptionArgs& args) {
  // OPTS is assigned first. If options_from throws, OPTS_FIXED stays unchanged as well.
  OPTS = options_from(args);
  // Marks keys whose command line value must win on resume. A value equal to the default looks
  // like one never given, so "--order pages" or a limit put back to 0 would otherwise be
  // overwritten by the stored one. This must therefore run before restore_options.
  if (!args.order.empty()) OPTS_FIXED.insert("order");
  OPTS_FIXED.insert(args.changed.begin(), args.changed.end());
}

// Writes every key, including those at their default, because scope_differs treats a missing key
// as a difference.
std::string opts_json() {
  Json out = Json::object();
  for (const Key& key : KEYS) out[key.name] = key.write(OPTS);
  return dumps(out);
}

void restore_options(std::optional<std::string_view> saved) {
  Json stored;
  try {
    // No saved text and an empty one both count as an empty object, which restores nothing.
    stored = loads(saved && !saved->empty() ? *saved : "{}");
  } catch (const Error&) {
    return;
  }
  if (!stored.is_object()) return;  // never written by the crawl; keep the command line's
  for (const auto& [name, value] : stored.items()) {
    const Key* key = find_key(name);
    // A stored value fills in only what this run left open. A stored max_depth of 5 replaces one
    // still at its default, but not one set to another number, and not one named by --changed.
    if (!key || name == "no_discover" || OPTS_FIXED.contains(name) || !key->is_default(OPTS))
      continue;
    key->restore(OPTS, value);  // a value that cannot be converted changes nothing
  }
}

// Compares values in their written form, so patterns are compared by text and the same patterns in
// another order count as different. With no saved text the first key is already missing and the
// answer is true.
bool scope_differs(std::optional<std::string_view> saved) {
  Json stored;
  try {
    stored = loads(saved && !saved->empty() ? *saved : "{}");
  } catch (const Error&) {
    return true;
  }
  if (!stored.is_object()) return true;
  for (const Key& key : KEYS) {
    // Wrapped in string_view to compare characters; two plain C strings would be compared by
    // address. These three keys do not count as scope, so a change in them alone gives false.
    if (key.name == std::string_view("no_discover") || key.name == std::string_view("order") ||
        key.name == std::string_view("sample_images"))
      continue;
    if (!stored.contains(key.name) || stored[key.name] != key.write(OPTS)) return true;
  }
  return false;
}

// Only builds the line; printing it is left to the caller. The skip words come out in sorted
// order.
std::string options_line() {
  Json out = Json::object();
  out["sample_images"] = OPTS.sample_images;
  out["skip"] = set_json(OPTS.skip);
  return "@OPTS\t" + dumps(out);
}

void add_exclusion(std::string_view text) {
  // Blank text is ignored, as an empty pattern would exclude every address.
  if (strip(text).empty()) return;
  // Compiled before it is added, so a PatternError leaves the list as it was. Unlike
  // LiveControls::exclude, this touches neither the queue nor the stored settings.
  OPTS.exclude.push_back(compile_pattern(text));
}

}  // namespace zelto::crawl
