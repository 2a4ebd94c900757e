// The sources command's words and options, its table of sources and its
// closing line.
#include <cstdio>
#include <filesystem>

#include "core/errors.h"
#include "core/py_literal.h"
#include "runner.h"
#include "sources/analytics/analytics.h"
#include "sources/bing/bing.h"
#include "sources/client/source_store.h"
#include "sources/dataforseo/dataforseo.h"
#include "sources/entities/entities.h"
#include "sources/feed/feed.h"
#include "sources/google/google.h"
#include "sources/search_console/search_console.h"

namespace zelto::sources {

namespace fs = std::filesystem;

namespace {

constexpr const char* PROG = "zelto_sources";
// The fallback handed to get_float for the budget. The parser states its own default for --budget
// as the text "900", so a change has to be made in both places.
constexpr double BUDGET_DEFAULT = 900;

// Pairs the word typed on the command line with the function that reads that source. source_named
// searches these rows and also builds its list of known words from them, so a new row is found and
// named without further change there.
struct SourceRow {
  std::string_view word;
  Source run;
};

// In the order the command lists them.
const SourceRow SOURCES[] = {
    {"gsc", gsc::gsc},    {"ga4", ga4::ga4},
    {"bing", bing::bing}, {"dataforseo", dataforseo::dataforseo},
    {"feed", feed::feed}, {"entities", entities::entities},
};

// Sources whose client gets the step budget.
bool budgeted(const std::string& word) {
  // For other words the budget stays unset, and a --budget given with them has no effect.
  return word == "gsc" || word == "ga4";
}

// Dashes in an option's name become underscores when it is read back: --prompts-count is fetched
// as "prompts_count". The source argument is optional because estimate needs none; for a crawl,
// source_named reports the empty word.
OptionParser make_parser() {
  OptionParser p(PROG,
                 "Read one outside data source into a crawl, sign in to Google, or estimate "
                 "a paid data run.");
  p.positional("run", "the run folder, or google-signin, or estimate");
  p.positional("source",
               "the source word (gsc, ga4, bing, dataforseo, feed, entities); with "
               "google-signin, the OAuth client file",
               true);
  using T = OptionType;
  p.option("--responses", "a folder of recorded answers to replay instead of asking the services");
  p.option("--property", "the Search Console site or Analytics property", {.default_value = ""});
  p.option("--days", "days of data", {.default_value = "90", .type = T::Int});
  p.option("--inspect", "key pages to inspect", {.default_value = "200", .type = T::Int});
  p.option("--site", "the Bing Webmaster Tools site");
  p.option("--ai-export", "a Bing AI Performance export (CSV); may repeat", {.repeat = true});
  p.option("--brand", "the brand name");
  p.option("--prompts", "the prompts file");
  p.option("--max-cost", "the DataForSEO spending cap in US dollars",
           {.default_value = "1.0", .type = T::Float});
  p.option("--max-prompts", "prompts at most", {.default_value = "20", .type = T::Int});
  p.option("--chatgpt-model", "the ChatGPT model", {.default_value = "gpt-4.1-mini"});
  p.option("--perplexity-model", "the Perplexity model", {.default_value = "sonar"});
  p.option("--pages", "key pages", {.default_value = "20", .type = T::Int});
  p.option("--location", "the location code", {.default_value = "2840", .type = T::Int});
  p.option("--language", "the language code", {.default_value = "en"});
  p.option("--client", "the Google OAuth client file");
  p.option("--feed", "the product feed file or address", {.default_value = ""});
  p.option("--prompts-count", "prompts to estimate", {.default_value = "0", .type = T::Int});
  p.option("--searches", "the tracked searches, the app's tracked.json or one a line");
  p.option("--max-searches", "searches at most", {.default_value = "25", .type = T::Int});
  p.option("--ai-runs", "AI Overview searches per tracked search",
           {.default_value = "3", .type = T::Int});
  p.option("--searches-count", "searches to estimate", {.default_value = "0", .type = T::Int});
  p.option("--budget",
           "seconds the Google steps may take in all; past it, what is left is not asked and is "
           "said as failed",
           {.default_value = "900", .type = T::Float});
  return p;
}

// The flush sends the line out at once, so it comes before the message that a failed read then
// prints to stderr.
void print_line(const std::string& text) {
  std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// The file is looked for first so that a wrong folder gets a plain sentence, and create = false
// keeps the open from leaving a new, empty database there.
sql::Db open_crawl(const std::string& run) {
  fs::path db = fs::path(run) / "crawl.sqlite";
  if (!fs::is_regular_file(db)) {
    throw Error("The folder " + run +
                " holds no crawl (crawl.sqlite is missing), so there is nothing to add outside "
                "data to; give the run folder of a finished crawl.");
  }
  return sql::Db(db, {.create = false});
}

// Handles the two words that need no crawl first. Otherwise it opens the crawl, finds the source,
// sets up its calls, runs it and prints the stored source settings as one line.
int run_command(int argc, char** argv) {
  Options a = command_options().parse(argc, argv);
  std::string run = a.get("run");
  // The two words are tested before run is taken as a folder, so a folder with the name estimate
  // has to be given as a path such as ./estimate.
  if (run == "google-signin") {
    std::string client = a.get("client");
    // --client wins over the positional argument, which holds the client file only for this
    // command.
    google::google_signin(client.empty() ? a.get("source") : client);
    return 0;
  }
  if (run == "estimate") {
    // Works from the numbers on the command line alone; no crawl is opened.
    print_line(dumps(dataforseo::dfs_estimate(a.get_int("pages", 20), a.get_int("prompts_count", 0),
                                              a.get_float("max_cost", 1.0),
                                              a.get_int("searches_count", 0))));
    return 0;
  }
  sql::Db db = open_crawl(run);
  // This runs on every read, also on a crawl that earlier reads have added to, so SCHEMA has to
  // stay repeatable.
  db.script(SCHEMA);
  std::string word = a.get("source");
  // An unknown word throws here, before the earlier failure is forgotten and before any service is
  // asked.
  Source source = source_named(word);
  std::optional<double> budget;
  if (budgeted(word)) budget = a.get_float("budget", BUDGET_DEFAULT);
  CallsOptions o;
  // The recorded folder is set only when --responses was given; otherwise it keeps its default.
  if (auto r = a.maybe("responses")) o.recorded = fs::path(*r);
  o.budget = budget;
  Calls calls(std::move(o));
  // This read says for itself whether it failed.
  forget_failure(db, word);
  // A ReadFailed still commits, which keeps what the source wrote before it gave up. The settings
  // line goes to stdout, the message to stderr, and the exit status tells the caller of the
  // failure. Any other exception skips this commit and goes up to guarded().
  try {
    source(db, run, a, calls);
  } catch (const ReadFailed& e) {
    db.commit();
    print_line(source_line(db));
    std::fprintf(stderr, "%s\n", e.what());
    return ReadFailed::kExitStatus;
  }
  db.commit();
  print_line(source_line(db));
  return 0;
}

// Gives NotYetError its own exit status; other exceptions pass on to run_main.
int guarded(int argc, char** argv) {
  try {
    return run_command(argc, argv);
  } catch (const NotYetError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return NotYetError::kExitStatus;
  }
}

}  // namespace

// The parser is built on the first call and shared after that, so callers get a reference that
// stays valid while the program runs.
const OptionParser& command_options() {
  static const OptionParser parser = make_parser();
  return parser;
}

// The comparison is exact. Both errors name the known words in table order, "gsc, ga4, bing,
// dataforseo, feed, entities", and an empty word gets its own sentence because it means the
// argument was left out.
Source source_named(const std::string& word) {
  for (const auto& s : SOURCES) {
    if (s.word == word) return s.run;
  }
  std::string known;
  for (const auto& s : SOURCES) known += (known.empty() ? "" : ", ") + std::string(s.word);
  if (word.empty())
    throw Error("Name the source to read after the run folder: one of " + known + ".");
  throw Error("\"" + word + "\" is not a source Zelto reads; name one of " + known + ".");
}

// Prints what the settings table holds at that moment, so run_command calls it after the commit,
// both for a finished read and for a failed one.
std::string source_line(sql::Db& db) {
  std::vector<std::pair<std::string, PyValue>> items;
  for (const auto& row : db.query("SELECT key, value FROM settings WHERE key LIKE 'source_%'")) {
    // Integers and reals keep their type, so a count is written as a number and not as quoted
    // text. A null matches no branch and leaves v at its default.
    PyValue v;
    const auto& raw = row[1];
    if (raw.is_int()) {
      v = {.kind = PyValue::Int, .i = raw.as_int()};
    } else if (raw.is_real()) {
      v = {.kind = PyValue::Float, .f = raw.as_real()};
    } else if (!raw.is_null()) {
      v = {.kind = PyValue::Text, .text = raw.as_text()};
    }
    items.emplace_back(row[0].as_text(), std::move(v));
  }
  return py_dict(items);
}

}  // namespace zelto::sources

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_sources", zelto::sources::guarded, argc, argv);
}
