// The module's command line: one action a process, its result printed as
// one line of ASCII JSON.
#include <algorithm>
#include <cstdio>

#include "core/options.h"
#include "local.h"

namespace zelto::local {

namespace {

// Turns one command line into one action and one line of output. run declares the options, checks
// the action word and hands the parsed options to act, which calls the matching function of the
// module and returns its JSON. act relies on that check, since its last branch takes whatever is
// left to be grid or listings. Output is written only after the action has returned.
const char* const ABOUT =
    "Local SEO tools (November 21, 2026, D404): the Local Rank Grid and the Listings Check, from "
    "the person's own DataForSEO account,\n"
    "paid per call with a cap, kept on this computer per site. What the crawl cannot see:\n"
    "\n"
    "  grid      the position of one business on Google Maps for a few searches, asked from a "
    "grid of points around its address\n"
    "            (SERP API, Google Maps, location_coordinate \"latitude,longitude,zoom\": one call "
    "per point and search)\n"
    "  listings  each location's Google Business Profile (Business Data API, Google My Business "
    "Info: name, address, phone, website,\n"
    "            hours, category, claimed or not), compared with its page and markup by LO-913\n"
    "\n"
    "Nothing runs without a DataForSEO login in the keychain (zelto-dataforseo, Settings › "
    "Connections). The cap works as in\n"
    "zelto_market: no call is made once the cost so far plus the dearest call so far would pass "
    "it, and each answer states its cost.\n"
    "Standard and priority queues post the tasks, then ask which are ready and fetch those (GET "
    "costs nothing); what is not ready\n"
    "when the run stops waiting stays in pending.json, and collect fetches it later. Live answers "
    "at once, at the live price.\n"
    "Kept in DATA/local/<host>/: grid.json (the last grid of each location and search), "
    "grid-history.jsonl (one line per run, for\n"
    "trends), listings.json (the last Listings Check), pending.json (tasks DataForSEO still "
    "holds).\n"
    "\n"
    "  bridge -m zelto_local estimate grid --points 49 --searches 2 [--queue standard]\n"
    "  bridge -m zelto_local estimate listings --locations 100 [--queue standard]\n"
    "  bridge -m zelto_local grid HOST --input FILE [--responses DIR]\n"
    "  bridge -m zelto_local listings HOST --input FILE [--responses DIR]\n"
    "  bridge -m zelto_local collect HOST [--responses DIR]\n"
    "  bridge -m zelto_local latest HOST\n";

// Keep this list in step with the branches in act and with the wording of the help and the error
// in run. A word added only here would pass the check and run as listings.
const char* const ACTIONS[] = {"estimate", "grid", "listings", "collect", "latest"};

// An absent option and an empty one both mean that no folder of recorded answers was given.
std::optional<std::filesystem::path> responses(const Options& o) {
  auto r = o.maybe("responses");
  if (!r || r->empty()) return std::nullopt;
  return std::filesystem::path(*r);
}

Json act(const Options& o) {
  std::string action = o.get("action");
  std::optional<std::string> arg = o.maybe("arg");
  if (action == "estimate") {
    // The second word has two meanings: here it is the kind to price, elsewhere the host. Left
    // out, it means grid.
    std::string kind = arg && !arg->empty() ? *arg : "grid";
    // Only the count that fits the kind is used: "estimate listings --locations 100" passes n =
    // 100 and ignores --points, while searches, queue and cap are passed for either kind.
    long long n = kind == "grid" ? o.get_int("points") : o.get_int("locations");
    return estimate(kind, n, o.get_int("searches"), o.get("queue"), o.get_float("cap"));
  }
  // latest and collect return before the input is looked at, so --input has no effect on them.
  if (action == "latest") return latest(arg);
  if (action == "collect") return collect(arg, responses(o));
  // Without --input, grid and listings receive an empty object, not null, and it passes the object
  // test below.
  Json input = Json::object();
  if (auto file = o.maybe("input"); file && !file->empty()) input = loads(read_file(*file));
  if (!input.is_object()) throw LocalError("The input file must hold one JSON object.");
  return action == "grid" ? grid(arg, input, responses(o)) : listings(arg, input, responses(o));
}

int run(int argc, char** argv) {
  OptionParser p("zelto_local", ABOUT);
  p.positional("action", "estimate, grid, listings, collect or latest");
  p.positional("arg", "the kind to estimate (grid or listings), or the site's host", true);
  p.option("--points", "grid points to price", {.default_value = "49", .type = OptionType::Int});
  p.option("--searches", "searches asked at every point",
           {.default_value = "1", .type = OptionType::Int});
  p.option("--locations", "locations to price", {.default_value = "1", .type = OptionType::Int});
  p.option("--queue", "the queue to price", {.default_value = "standard"});
  p.option("--cap", "the spending cap in US dollars",
           {.default_value = "2.0", .type = OptionType::Float});
  p.option("--input", "the run's input map, a JSON file");
  p.option("--responses", "a folder of recorded DataForSEO answers");
  Options o = p.parse(argc, argv);
  std::string action = o.get("action");
  // Must come before act, which does not refuse unknown words itself.
  if (std::find(std::begin(ACTIONS), std::end(ACTIONS), action) == std::end(ACTIONS)) {
    throw UsageError(
        "The action \"" + action + "\" is not one of estimate, grid, listings, collect or latest.",
        p.usage());
  }
  // The whole line is built first, so an action that throws leaves no partial JSON on stdout.
  std::string line = dumps(act(o)) + "\n";
  // Written by length, so a percent sign in the data is not read as a format.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace

}  // namespace zelto::local

// C linkage keeps the symbol's name unmangled, so it can be found as plain zelto_main. It stands
// in this file because run is in an unnamed namespace and cannot be named from another one.
extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_local", zelto::local::run, argc, argv);
}
