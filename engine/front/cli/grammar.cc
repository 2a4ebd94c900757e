// The command-line grammar: eleven subcommands, each with its arguments,
// parsed by the core option parser into one record (Args). The help goes to
// standard output with status 0; a wrong command line names the offending
// argument under the subcommand's usage, with status 2.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "commands.h"
#include "core/errors.h"
#include "core/options.h"

namespace zelto::cli {

namespace {

// Turns the words after the program name into one JSON record, driven by a table of subcommands
// and their arguments. The first word picks a row, that row builds an option parser, and the
// parsed options are read back by the same row into record members. Rules that span several
// arguments then run on the finished record, in an order that matters, since the file name rule
// reads what the JSON rule has settled. Help and version texts leave by a thrown HelpText and
// wrong usage by a thrown UsageError, so a returned record has passed these checks. The table is
// built once and only read afterwards.
enum class Kind { Positional, Text, Int, Float, Flag, ClearFlag };

// The table's rows fill this struct by position, so the order of the members is part of how each
// row reads. A new member belongs at the end with a default, or the rows' later values shift onto
// the wrong members.
struct Arg {
  std::string name;   // "--rps", or the positional's name
  std::string field;  // the record's member
  Kind kind = Kind::Text;
  // Read for Int, Float and Text alone. A Flag or ClearFlag row carries a value here too, but its
  // result comes from whether the flag was given, so changing it there changes nothing.
  Json fallback = nullptr;  // the value when absent
  // For an option these go to the parser; for a positional the parser gets them only as help text,
  // and parse_command_line compares the value itself.
  std::vector<std::string> choices;
  // For a positional this is also the key its value is stored under in the parser, not just a
  // label; for an option it is the placeholder of its value.
  std::string shown;  // the name shown in usage, where it differs
  std::string help;
  std::string short_name;
  // Passed on only for options that take a value; parser_of does not look at it for positionals
  // and flags.
  bool required = false;
};

// Filled by position like Arg. A row may stop after its arguments, and its help then ends without
// an epilog.
struct Sub {
  std::string name;
  std::string help;
  std::vector<Arg> args;
  std::string epilog = "";  // after the arguments in the subcommand's help
};

// These strings are set up in the order they are written here. One built from another, as
// CRAWL_EPILOG is from GATE_RULE, has to stay below it, or it would read a string not yet
// constructed.
const std::string DESCRIPTION =
    "Zelto on the command line: the same crawls, checks, tickets and mirror as the desktop app.";
const std::string EPILOG =
    "A <crawl or site> is a crawl's name from `zelto sites` or a site such as example.com. Exit "
    "codes: 0 done, 1 failed or not found, 2 wrong usage, 3 the SEO gate found new issues, 130 "
    "aborted (see Ctrl+C in `zelto crawl --help`).";
// How the SEO gate judges (gate.cc), said in the help of both commands that
// run it.
const std::string GATE_RULE =
    "The SEO gate judges by check: it fails (exit 3) on a check that flags URLs where the "
    "baseline's flagged none, never on more URLs of a check the baseline already flagged, "
    "unless --max-growth says how many percent more URLs than the baseline's such a check may "
    "flag. --fail-on fix (the default) counts issues to fix only; --fail-on any counts reviews "
    "too. In CI, for example: zelto check staging.example.com --baseline example.com "
    "--max-growth 5";
// The gate's --fail-on, in `crawl` and `check` alike.
const std::string FAIL_ON_HELP = "fix: issues to fix only (default); any: reviews too";
// What the job runner does with each Ctrl+C of a crawl (job_runner.cc), the
// crawl job's own options after "--", and the gate of --baseline.
const std::string CRAWL_EPILOG =
    "The crawl takes the site's crawl settings (crawl-settings.json: its own settings over the "
    "defaults of every property) as the window's New Crawl does: speed, limit, user agent, "
    "rendering, Lighthouse, scope and the checks switched off. --rps, --max and the words after "
    "\"--\" replace the settings' words of the same option; the crawl's first lines name each "
    "one.\n\n"
    "The first Ctrl+C while the site is crawled stops the crawl cleanly: what was fetched is "
    "saved, the checks and the tickets run on it, the summary says \"stopped by you\" and the "
    "exit status is 0; with --baseline it is 1, as the SEO gate never passes a crawl stopped "
    "early. "
    "A first Ctrl+C in a step after the fetching (rendering, extra requests, Lighthouse, the data "
    "sources, the server log) stops that step the same way: what it did is kept, the steps left "
    "are not run, the checks and the tickets run, and Resume in the Zelto app goes on at that "
    "step. "
    "A first Ctrl+C while the checks run ends them: nothing of them is stored, the crawl keeps "
    "what it fetched and reads as stopped before its checks ended, and Resume in the Zelto app "
    "runs them. "
    "A second Ctrl+C, or one in the AI review or the tickets, aborts at once: exit status 130, "
    "and the crawl keeps what it had saved.\n\n"
    "-- OPTIONS...: the words after \"--\" go to the crawl job as they stand, as the window "
    "sends them (zelto crawl https://example.com/ -- --render=all --extra-requests).\n\n"
    "With --baseline: " +
    GATE_RULE + ".";
// `check` shows these words for both its positional and --baseline. They do not clash, because the
// option's value is stored under its field, "baseline", while the positional's is stored under the
// shown words.
const std::string CRAWL_OR_SITE = "<crawl or site>";
// Every subcommand that reads takes both --json and --format json.
const std::string JSON_HELP = "the same as --format json";

// The fallback of --limit is null and not 0, because 0 is a request for all rows, while an absent
// limit leaves the default to the output format.
const std::vector<Arg> READ_SHARED = {
    {"crawl", "crawl", Kind::Positional, nullptr, {}, CRAWL_OR_SITE},
    {"--limit",
     "limit",
     Kind::Int,
     nullptr,
     {},
     "",
     "rows to show (table default 50, csv and json default all; 0 = all)"},
    {"--format", "format", Kind::Text, "table", {"table", "csv", "json"}},
    {"--search", "search", Kind::Text, nullptr, {}, "", "only rows containing this text"},
    {"--json", "json", Kind::Flag, false, {}, "", JSON_HELP},
};

// The shared arguments come first, so the crawl stays the first positional whatever a subcommand
// adds. An empty list, as for `alerts`, gives just the shared ones.
std::vector<Arg> read_args(const std::vector<Arg>& own) {
  std::vector<Arg> all = READ_SHARED;
  all.insert(all.end(), own.begin(), own.end());
  return all;
}

const std::vector<Sub>& subcommand_table() {
  // A static local is built on the first call and the same vector is returned by each later one.
  // parse_command_line depends on that: it takes begin() and end() from separate calls and keeps
  // an iterator into the table.
  static const std::vector<Sub> subs = {
      {"sites",
       "the sites on this machine, with their crawls and counts",
       {{"--json", "json", Kind::Flag, false, {}, "", JSON_HELP},
        {"--format", "format", Kind::Text, "table", {"table", "json"}}}},
      {"crawl",
       "crawl a site, then run the Zelto checks and the tickets (Ctrl+C stops cleanly)",
       {{"url", "url", Kind::Positional},
        {"--rps",
         "rps",
         Kind::Float,
         nullptr,
         {},
         "",
         "requests a second: 3 at most, 50 for a site marked as your own (own_site in the crawl "
         "settings) (default: the site's crawl settings, else 3)"},
        {"--max",
         "max",
         Kind::Int,
         nullptr,
         {},
         "",
         "stop after this many HTML pages, the images, CSS and scripts they load fetched on top "
         "(default: the site's crawl settings, else the whole site)"},
        {"--no-lighthouse",
         "lighthouse",
         Kind::ClearFlag,
         true,
         {},
         "",
         "leave Lighthouse out of this crawl, whatever the crawl settings say (Lighthouse "
         "measures its pages one after another, about 10 seconds a page)"},
        {"--json", "json", Kind::Flag, false, {}, "", "print the result as JSON"},
        {"--verbose",
         "verbose",
         Kind::Flag,
         false,
         {},
         "",
         "print every URL and the engine's own lines",
         "-v"},
        {"--baseline",
         "baseline",
         Kind::Text,
         nullptr,
         {},
         CRAWL_OR_SITE,
         "then run the SEO gate against this crawl (exit 3 on new issues)"},
        {"--fail-on", "fail_on", Kind::Text, "fix", {"fix", "any"}, "", FAIL_ON_HELP},
        {"--max-growth",
         "max_growth",
         Kind::Float,
         0,
         {},
         "",
         "also fail when an issue grows by more than this percent of URLs"}},
       CRAWL_EPILOG},
      {"check",
       "the SEO gate for CI: exit 3 when a crawl has issues its baseline did not",
       {{"crawl", "crawl", Kind::Positional, nullptr, {}, CRAWL_OR_SITE},
        {"--baseline", "baseline", Kind::Text, nullptr, {}, CRAWL_OR_SITE, "", "", true},
        {"--fail-on", "fail_on", Kind::Text, "fix", {"fix", "any"}, "", FAIL_ON_HELP},
        {"--max-growth",
         "max_growth",
         Kind::Float,
         0,
         {},
         "",
         "also fail when an issue grows by more than this percent of URLs (0: off)"},
        {"--json", "json", Kind::Flag, false, {}, "", JSON_HELP},
        {"--format", "format", Kind::Text, "text", {"text", "json"}}},
       GATE_RULE + "."},
      {"import",
       "bring a crawl made by another tool, through its export, graded against the live site",
       {{"tool", "tool", Kind::Positional, nullptr, {"screamingfrog", "sitebulb", "siteone"}},
        {"file", "file", Kind::Positional},
        {"--inlinks", "inlinks", Kind::Text, nullptr, {}, "", "Screaming Frog's All Inlinks CSV"},
        {"--export-date",
         "export_date",
         Kind::Text,
         nullptr,
         {},
         "",
         "for an export that carries no date"},
        {"--no-grade",
         "grade",
         Kind::ClearFlag,
         true,
         {},
         "",
         "skip the 50-page check against the live site"},
        {"--json", "json", Kind::Flag, false},
        {"--verbose", "verbose", Kind::Flag, false, {}, "", "", "-v"}}},
      {"publish",
       "one locked copy of a site's crawls to the mirror; prints the share link",
       {{"site", "site", Kind::Positional},
        {"--json", "json", Kind::Flag, false},
        {"--verbose", "verbose", Kind::Flag, false, {}, "", "", "-v"}}},
      {"pages", "URLs with their status, type, size, inlinks and title",
       read_args({{"--status", "status", Kind::Text, nullptr, {}, "", "200, 404, 3xx, 4xx ..."},
                  {"--html", "html", Kind::Flag, false, {}, "", "HTML only"},
                  {"--check",
                   "check",
                   Kind::Text,
                   nullptr,
                   {},
                   "",
                   "only pages with a finding of this check, e.g. ON-037"}})},
      {"findings", "the Zelto findings, by check and type",
       read_args({{"--check", "check", Kind::Text},
                  {"--type", "type", Kind::Text, nullptr, {"fix", "review"}},
                  {"--checks",
                   "checks",
                   Kind::Flag,
                   false,
                   {},
                   "",
                   "list the checks with their counts instead"}})},
      {"tickets", "one ticket per check and template",
       read_args({{"--open", "open", Kind::Flag, false, {}, "", "open tickets only"}})},
      {"alerts", "alert events from a watch crawl", read_args({})},
      {"export",
       "write pages, findings, tickets or alerts to a CSV or JSON file",
       {{"crawl", "crawl", Kind::Positional, nullptr, {}, CRAWL_OR_SITE},
        {"table", "table", Kind::Positional, nullptr, {"pages", "findings", "tickets", "alerts"}},
        {"--out", "out", Kind::Text, nullptr, {}, "", "file to write (default: the screen)"},
        {"--format", "format", Kind::Text, "csv", {"csv", "json"}},
        {"--check", "check", Kind::Text},
        {"--status", "status", Kind::Text},
        {"--html", "html", Kind::Flag, false},
        {"--open", "open", Kind::Flag, false},
        {"--search", "search", Kind::Text},
        {"--json", "json", Kind::Flag, false, {}, "", JSON_HELP}}},
      {"mcp", "the MCP server for Claude and other agents, over stdio", {}},
  };
  return subs;
}

// The glue goes before each word but the first, so {"csv", "json"} with "," gives "csv,json" and
// an empty list gives "".
std::string join(const std::vector<std::string>& words, const std::string& glue) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) text += (i ? glue : "") + words[i];
  return text;
}

// parser_of registers a positional under this name and value_of looks it up by the same one, so
// both must go through here.
std::string positional_name(const Arg& arg) {
  return arg.shown.empty() ? arg.name : arg.shown;
}

// Declares a row's arguments to the option parser. The names used here are the keys value_of reads
// later, so a change to how one kind is registered needs the matching change there.
OptionParser parser_of(const Sub& sub) {
  OptionParser p("zelto " + sub.name, sub.help);
  for (const Arg& arg : sub.args) {
    switch (arg.kind) {
      case Kind::Positional:
        // The choices appear in the help as, for example, "{screamingfrog,sitebulb,siteone}".
        p.positional(positional_name(arg),
                     arg.choices.empty() ? "" : "{" + join(arg.choices, ",") + "}");
        break;
      case Kind::Flag:
      // The parser sees a ClearFlag as an ordinary flag; its meaning is turned round only in
      // value_of.
      case Kind::ClearFlag:
        p.flag(arg.name, arg.help, arg.short_name);
        break;
      default: {
        OptionSpec spec;
        // Int and Float are named and what is left is text, so a new kind of option that takes a
        // value would be parsed as a string until it is added here.
        spec.type = arg.kind == Kind::Int     ? OptionType::Int
                    : arg.kind == Kind::Float ? OptionType::Float
                                              : OptionType::String;
        spec.choices = arg.choices;
        spec.metavar = arg.shown;
        spec.required = arg.required;
        spec.short_name = arg.short_name;
        // The value is stored under the record's field, so --max-growth is read back as
        // "max_growth".
        spec.dest = arg.field;
        p.option(arg.name, arg.help, spec);
      }
    }
  }
  return p;
}

// "--no-grade" -> "no_grade", as the parser names a flag.
std::string flag_dest(const std::string& name) {
  // Drops the two leading dashes, so a flag's long name has to start with "--"; a short form such
  // as "-v" belongs in short_name.
  std::string dest = name.substr(2);
  std::replace(dest.begin(), dest.end(), '-', '_');
  return dest;
}

// The record member of one parsed argument.
Json value_of(const Arg& arg, const Options& o) {
  switch (arg.kind) {
    case Kind::Positional:
      return o.get(positional_name(arg));
    case Kind::Flag:
      return o.flag(flag_dest(arg.name));
    case Kind::ClearFlag:
      // The field says the positive: with --no-grade given, the flag "no_grade" is true and
      // "grade" becomes false; without it "grade" is true.
      return !o.flag(flag_dest(arg.name));
    case Kind::Int:
      // Presence is tested, not the value, so `--limit 0` gives 0 while no --limit gives the
      // fallback, null.
      return o.maybe(arg.field) ? Json(o.get_int(arg.field)) : arg.fallback;
    case Kind::Float:
      return o.maybe(arg.field) ? Json(o.get_float(arg.field)) : arg.fallback;
    case Kind::Text:
      return o.maybe(arg.field) ? Json(o.get(arg.field)) : arg.fallback;
  }
  // The cases above cover each kind; this is left for a value outside the enum.
  return nullptr;
}

// Serves the errors raised before a subcommand is known, when there is no parser yet to give a
// usage line.
std::string top_usage() {
  return "usage: zelto [-h] <command> ...";
}

// --json and --format json are one choice: either sets both fields, and
// --json with another --format is a usage error.
void agree_on_json(Args& a, const Options& o, const OptionParser& parser) {
  // Subcommands such as `crawl` and `publish` have --json but no --format, and there is nothing to
  // agree on.
  if (!a.contains("json") || !a.contains("format")) return;
  if (a["json"] == true) {
    // The parsed options are asked, not the record: after `zelto sites --json` the record's format
    // is "table" from its fallback, which nobody typed and which must not count as a
    // contradiction.
    if (auto format = o.maybe("format"); format && *format != "json") {
      throw UsageError("argument --json: not allowed with --format " + *format, parser.usage());
    }
    a["format"] = "json";
  }
  // From here on "json" is true exactly when "format" is "json", so later code may test either
  // one.
  if (a["format"] == "json") a["json"] = true;
}

// The file `export --out` writes is written in the format its name says
// when none is asked for ("f.json" JSON, "f.csv" CSV), and a format asked
// for that its name contradicts is a usage error: a .json file never holds
// CSV without a word.
void agree_on_file(Args& a, const Options& o, const OptionParser& parser) {
  auto out = a.find("out");
  // Without --out the member is null, and the format stays as it was.
  if (out == a.end() || !out->is_string()) return;
  // The extension keeps its dot, and a file called just ".json" has none by the library's rules,
  // so such a name decides nothing.
  std::string ext = std::filesystem::path(out->get<std::string>()).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  const std::string named = ext == ".json" ? "json" : ext == ".csv" ? "csv" : "";
  if (named.empty()) return;
  // --json counts as asking for a format although --format itself was not typed. The record's
  // "format" cannot tell this, since it may hold the fallback "csv".
  const bool asked = o.maybe("format").has_value() || a.value("json", false);
  if (!asked) {
    // Both members change together to keep them in agreement: `--out f.json` alone turns "csv" and
    // false into "json" and true.
    a["format"] = named;
    a["json"] = named == "json";
    return;
  }
  if (a["format"] == named) return;
  throw UsageError("argument --out: the file " + out->get<std::string>() + " is named " + ext +
                       " but --format " + a["format"].get<std::string>() + " writes " +
                       (named == "json" ? "CSV" : "JSON") + ": name the file ." +
                       a["format"].get<std::string>() + " or leave --format out",
                   parser.usage());
}

// --status takes statuses and their patterns: digits, "x" for any digit,
// and the regular expression's own marks ("301|302", "[45]xx"). Any other
// letter ("abc", "ok") is a word the option does not know, which would
// keep no page without a word.
void check_status(const Args& a, const OptionParser& parser) {
  auto it = a.find("status");
  // Runs for each subcommand; one without --status has no such member, and an option not given is
  // null.
  if (it == a.end() || !it->is_string()) return;
  const std::string status = it->get<std::string>();
  // Characters are judged one by one: "4xx" and "301|302" pass, "ok" stops at its "o", and an
  // empty value passes because there is nothing to reject.
  const bool known = std::all_of(status.begin(), status.end(), [](char ch) {
    return (ch >= '0' && ch <= '9') || ch == 'x' || ch == 'X' ||
           std::string_view("|[]()-^$.?*+{},\\").find(ch) != std::string_view::npos;
  });
  if (known) return;
  throw UsageError("argument --status: invalid value '" + status +
                       "': give a status such as 200 or 404, x for any digit as in 3xx or 4xx, "
                       "or statuses joined by | as in 301|302",
                   parser.usage());
}

bool is_help_word(const std::string& word) {
  // Shortened forms such as "--he" count, as "--help" begins with them. The minimum of three
  // characters keeps out "", "-" and "--", which are beginnings of it too.
  return word == "-h" || (word.size() >= 3 && std::string("--help").rfind(word, 0) == 0);
}

}  // namespace

std::string top_help() {
  std::string text =
      top_usage() + "\n\n" + DESCRIPTION + "\n\npositional arguments:\n  <command>\n";
  for (const Sub& sub : subcommand_table()) {
    std::string head = "    " + sub.name;
    // Pads to column 16: "    sites" is 9 characters and gets 7 spaces. A name that reaches the
    // column still gets one space, and the test keeps the unsigned subtraction from wrapping
    // round.
    text += head + std::string(head.size() < 16 ? 16 - head.size() : 1, ' ') + sub.help + "\n";
  }
  text +=
      "\noptions:\n  -h, --help    show this help message and exit\n  --version     show "
      "the version of Zelto and exit\n\n" +
      EPILOG + "\n";
  return text;
}

// Expects the subcommand as the first word, without the program's name. Help and version words are
// recognised here only in that first place; later ones are left to the subcommand's own parser.
Args parse_command_line(const std::vector<std::string>& words) {
  // Has to come before front(), which is undefined on an empty vector.
  if (words.empty()) {
    throw UsageError("the following arguments are required: <command>", top_usage());
  }
  const std::string& word = words.front();
  if (is_help_word(word)) throw HelpText{top_help()};
  if (word == "--version") throw HelpText{std::string("zelto ") + ZELTO_VERSION + "\n"};
  auto sub = std::find_if(subcommand_table().begin(), subcommand_table().end(),
                          [&](const Sub& s) { return s.name == word; });
  if (sub == subcommand_table().end()) {
    // Any other option in first place is reported as a missing command, not as a wrong choice,
    // because it was no attempt to name one.
    if (word.starts_with("-")) {
      throw UsageError("the following arguments are required: <command>", top_usage());
    }
    std::vector<std::string> quoted;
    for (const Sub& s : subcommand_table()) quoted.push_back("'" + s.name + "'");
    throw UsageError("argument <command>: invalid choice: '" + word + "' (choose from " +
                         join(quoted, ", ") + ")",
                     top_usage());
  }
  OptionParser parser = parser_of(*sub);
  std::vector<std::string> rest(words.begin() + 1, words.end());
  // The crawl's further engine options follow "--" and go to the crawl job.
  std::vector<std::string> engine_words;
  if (sub->name == "crawl") {
    // The first "--" splits the words and a later one stays among the engine's. `crawl URL --max
    // 10 -- --render=all` leaves URL, --max and 10 to parse and hands on --render=all. The copy
    // comes before the erase, which removes those words and invalidates the iterator.
    auto dashes = std::find(rest.begin(), rest.end(), "--");
    if (dashes != rest.end()) {
      engine_words.assign(dashes + 1, rest.end());
      rest.erase(dashes, rest.end());
    }
  }
  Options o;
  try {
    o = parser.parse(rest);
  } catch (const HelpRequested& help) {
    // The parser was never given the epilog, so it is added to the help text here.
    throw HelpText{sub->epilog.empty() ? help.text() : help.text() + "\n" + sub->epilog + "\n"};
  }
  // Starts as an object so that `mcp`, which has no arguments, goes through the same lookups as
  // the rest.
  Args a = Json::object();
  for (const Arg& arg : sub->args) {
    Json value = value_of(arg, o);
    // The choices of a positional are enforced here: `export example.com rows` ends with the
    // invalid choice 'rows' and the list of tables.
    if (arg.kind == Kind::Positional && !arg.choices.empty() &&
        std::find(arg.choices.begin(), arg.choices.end(), value.get<std::string>()) ==
            arg.choices.end()) {
      std::vector<std::string> quoted;
      for (const std::string& c : arg.choices) quoted.push_back("'" + c + "'");
      throw UsageError("argument " + arg.name + ": invalid choice: '" + value.get<std::string>() +
                           "' (choose from " + join(quoted, ", ") + ")",
                       parser.usage());
    }
    // Stored even when the argument was not given, so contains() tells what a subcommand accepts,
    // not what was typed; agree_on_json relies on this.
    a[arg.field] = value;
  }
  agree_on_json(a, o, parser);
  // Follows agree_on_json because it takes "json" as already settled with --format.
  if (sub->name == "export") agree_on_file(a, o, parser);
  check_status(a, parser);
  a["cmd"] = sub->name;
  if (sub->name == "pages" || sub->name == "findings" || sub->name == "tickets" ||
      sub->name == "alerts") {
    // Names the table to read for the four reading subcommands; `export` has its own in "table"
    // instead.
    a["what"] = sub->name;
  }
  // Present for each crawl, as an empty list when no "--" was given.
  if (sub->name == "crawl") a["engine_options"] = engine_words;
  return a;
}

}  // namespace zelto::cli
