// Property crawl settings: the file crawl-settings.json in the data folder.
//
// The document is one JSON object with, in this order:
//   "version"     VERSION
//   "exclude"     regex patterns that every crawl leaves out
//   "defaults"    setting key -> value, for every property
//   "properties"  host -> {setting key -> value}, each property's own
// A property is a site, stored under its address (Site::address of
// core/site.h: "example.com", "127.0.0.1:45939"); every function here takes
// any spelling of the site (the run-folder key "127.0.0.1_45939" too) and
// reads or writes that one entry. load merges the entries an older writer
// left under other spellings of the same site.
//
// Readers and writers:
//   load -> change -> save      one writer at a time (save takes the lock)
//   update(data, change)        load, change and save under one lock, so two
//                               processes changing different hosts at once
//                               both keep their change
//   load -> validate -> crawl_words (crawl_settings -> bridge_args)   before a crawl
//
// Validation returns problem texts (one line each, naming the place and the
// rule); save refuses a document with problems and writes nothing.
// Shapes no writer produces (a document that is not an object, "defaults"
// that is a non-empty list…) make the calls throw zelto::Error instead.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/json.h"

namespace zelto::settings {

namespace fs = std::filesystem;

// What save and update throw for a document with problems: the message is
// the problem texts joined by "; ", and problems() lists them.
class ProblemsError : public Error {
 public:
  explicit ProblemsError(std::vector<std::string> problems);
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  std::vector<std::string> problems_;
};

// ---------------------------------------------------------------- tables

inline constexpr int VERSION = 1;

// The highest request rate (URLs per second) for a site that is not the
// user's own, and for one that is (own_site true).
inline constexpr double MAX_RPS = 3.0;
inline constexpr double OWN_SITE_RPS = 50.0;

// Levels a check switch may give ("Must fix" is the older spelling that
// load rewrites), link positions, robots.txt modes and the colour palette.
extern const std::array<std::string_view, 3> LEVELS;
extern const std::array<std::string_view, 3> POSITIONS;
extern const std::array<std::string_view, 3> ROBOTS;
extern const std::array<std::string_view, 8> COLORS;

// One setting: its key, kind ("float", "int", "bool", "str", "list" or
// "dict") and help text.
struct SettingKey {
  std::string_view key;
  std::string_view kind;
  std::string_view help;
};

// Every setting key, in its fixed order.
extern const std::array<SettingKey, 31> KEYS;

// The entry of KEYS for key, or null.
const SettingKey* find_key(std::string_view key);

// ---------------------------------------------------------------- the file

// The settings file of a data folder: <data>/crawl-settings.json.
fs::path path(const fs::path& data);

// The data folder the engine uses: ZELTO_DATA, else the platform data
// folder's "Zelto".
fs::path data_folder();

// A new empty document: version, exclude [], defaults {}, properties {}.
Json empty();

// The document of a data folder, or the empty document when there is no
// file. Always the four members in order, "version" equal to VERSION, and
// check levels spelled "Must fix" rewritten as "Must Fix", and the
// properties named by their property_name: entries that spell one site in
// different ways become one, where both hold a setting the entry later in
// the file (the one written last) wins. Throws
// zelto::Error for a file that cannot be read, is not UTF-8 JSON, is not an
// object ("<path> is not a JSON object"), or whose "properties" or "checks"
// is not an object.
Json load(const fs::path& data);

// Validates d and writes it as the file of the data folder (creating the
// folder), atomically and under the file's lock. A document with problems
// throws ProblemsError; then nothing is created or written.
void save(const fs::path& data, const Json& d);

// The name a property is stored under: the address of the site the
// spelling names (address_of of core/site.h).
std::string property_name(std::string_view host);

// Loads, lets change alter the document, and saves it, all under the
// file's lock. Returns the saved document. When change throws or the
// result has problems, nothing is saved and the error passes on.
Json update(const fs::path& data, const std::function<void(Json& d)>& change);

// The settings that a crawl of host uses: lighthouse true, then the
// defaults, then the property's own keys over them; exclude = the top-level
// list followed by that level's list, each pattern once; rps above MAX_RPS
// lowered to MAX_RPS unless own_site is true. d is not changed.
Json for_property(const Json& d, std::string_view host);

// ---------------------------------------------------------------- validation

// The problem texts of a whole document, in document order; empty when it
// is sound. Reads only "exclude", "defaults" and "properties".
std::vector<std::string> validate(const Json& d);

// The problems of validate but those of keys no crawl setting names: a
// file written by a newer version keeps its own keys, which this version
// neither reads nor refuses. Writing a document and crawling with it hold
// to these, so such a file neither blocks a change nor a crawl, while a
// known key of the wrong kind still does.
std::vector<std::string> known_key_problems(const Json& d);

// The other half of validate: one text per key no crawl setting names
// ("defaults: crawl_fonts_later is not a crawl setting …"), which a newer
// version may have written and which is kept as it stands.
std::vector<std::string> unknown_keys(const Json& d);

// The problem texts of one setting k with value v at the place where
// ("defaults", "properties.<host>"): none, or one (include/exclude give one
// per bad pattern, checks up to two).
std::vector<std::string> check_one(std::string_view k, const Json& v, std::string_view where);

// One problem text per item of v that is not a valid pattern.
std::vector<std::string> regex_problems(const Json& v, std::string_view where);

// The quoted form of a value inside problem texts, as Python's repr writes
// it: 'text', "it's", None, True, 1.0, [1, 'a'], {'k': 2}.
std::string quoted(const Json& v);

// ---------------------------------------------------------------- platform profiles

// Applies the platform profile key to the property host and records a
// receipt under the property's "platform" key; an earlier receipt is first
// removed. Returns the change summary {"exclude": added patterns,
// "sitemap_fallbacks": added paths, "rps": null or [rate before, rate after]}.
// today: the "applied" date, or empty for today's local date. dry_run:
// leave d unchanged and only report. Throws zelto::Error for a key that is
// not a profile, before any change.
Json apply_profile(Json& d, std::string_view host, std::string_view key, bool strict = false,
                   std::string_view today = "", bool dry_run = false);

// Takes away exactly what the property's receipt records, in place.
// Returns {"exclude": removed, "sitemap_fallbacks": removed, "rps": the
// restored own rate or null}.
Json remove_profile(Json& d, std::string_view host);

// Null, or {"exclude": [...], "sitemap_fallbacks": [...]}: what a newer
// version of the property's profile would add. d is not changed.
Json profile_update(const Json& d, std::string_view host);

// ---------------------------------------------------------------- crawls

// What a crawl starts from before the crawl settings file: the values of
// New Crawl's Settings › Crawl as it ships (3 URLs per second, no limit,
// the XML sitemaps' URLs, external links, Lighthouse, 5 pages of each page
// group rendered, zeltobot).
const Json& starting_values();

// The settings a crawl of host uses: the starting values, then
// for_property over them. d is not changed.
Json crawl_settings(const Json& d, std::string_view host);

// The check switches the effective settings s of one property give a
// crawl, as its audit reads them (the crawl's settings row
// "check_switches"): {"off": the check ids or categories turned off,
// "level": check id -> "Must Fix" or "Review"}, each member only when it
// holds something, a check that is off keeping no level; {} without any.
Json check_switches(const Json& s);

// The words of a crawl job for the effective settings s of one property
// (crawl_settings): the start URL, then the options, each value joined to
// its option ("--rps=2"), in the order and form the window's crawl sends
// them, so that one set of settings gives one crawl whoever starts it.
std::vector<std::string> bridge_args(std::string_view url, const Json& s);

// A crawl's words from the settings document and the options a front end
// was given (its command line, its tool's arguments): the settings' words
// (bridge_args of crawl_settings), with each option the given words name
// replaced by the given words, which follow them.
struct CrawlWords {
  Json settings;                   // crawl_settings of the url's site
  std::vector<std::string> words;  // the start URL, then the options
  // One line per given option that differs from the settings: the given
  // words, then what the settings give ("--rps=1 (the crawl settings give
  // --rps=2)") or "(not in the crawl settings)".
  std::vector<std::string> given;
};
CrawlWords crawl_words(const Json& d, std::string_view url,
                       const std::vector<std::string>& given = {});

// The notes a crawl's run log header carries for settings that lift the
// usual limits: own_site (the higher rate ceiling) and robots "ignore".
// From effective settings, or from a crawl job's argument list
// ("--own-site", "--ignore-robots", "--rps N"). Empty when neither is set.
std::vector<std::string> log_notes(const Json& s);
std::vector<std::string> log_notes_for_args(const std::vector<std::string>& args);

// ---------------------------------------------------------------- store command

// The engine host's "crawlsettings get": the document as JSON text.
std::string store_get(const fs::path& data);

// The engine host's "crawlsettings put": input is a JSON object with
//   {"exclude": [...]}                          replace the every-crawl list
//   {"property": h, "set": {key: value|null}}   set or remove settings
//   {"defaults": {key: value|null}}             the same for the defaults of
//                                               every property
//   {"property": h, "profile": null}            remove the platform profile
//   {"property": h, "profile": k, "strict": b}  apply a platform profile
//   … plus "preview": true                      dry run: {"profile": summary}
// Saves under the lock and answers the whole document as JSON text. Any
// refusal (unknown member, wrong type, unknown setting, a problem found by
// validation) throws zelto::Error with a sentence, and nothing is saved.
std::string store_put(const fs::path& data, std::string_view input);

}  // namespace zelto::settings

// Command line: "bridge -m zelto_settings get" prints the document;
// "… put" reads a change (as store_put) on standard input and prints the
// answer. Status 0, 1 on a refusal (a sentence on standard error), 2 on a
// usage error.
extern "C" int zelto_main(int argc, char** argv);
