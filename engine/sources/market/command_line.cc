// The market module's command line: "estimate", "run" and "latest" of one
// site, each answer one JSON line; the run prints its "@MARKET" lines first.
#include <algorithm>
#include <cstdio>

#include "core/files.h"
#include "core/options.h"
#include "core/text.h"
#include "market.h"

namespace zelto::market {

namespace {

// Reads the arguments, runs one of three actions and prints its answer. zelto_main passes body to
// run_main; body parses the options, rejects an unknown action before doing any work, and then
// calls estimate, latest or run. Only a run reads the searches file and the folder of recorded
// answers.
const char* const ACTIONS[] = {"estimate", "run", "latest"};

OptionParser parser() {
  OptionParser p("zelto_market", "The market analysis of a site on DataForSEO.");
  p.positional("action", "estimate, run or latest");
  p.positional("host", "the site's host name");
  p.option("--comps", "competitor domains separated by commas", {.default_value = ""});
  p.option("--discover", "how many more competitors to look up",
           {.default_value = "5", .type = OptionType::Int});
  // This number only feeds the estimate; a run takes its searches from the file given by
  // --searches-file.
  p.option("--searches", "how many tracked searches to price",
           {.default_value = "25", .type = OptionType::Int});
  p.option("--searches-file", "a text file with one search per line");
  p.option("--max-cost", "the spending cap in US dollars",
           {.default_value = "2.0", .type = OptionType::Float});
  p.option("--responses", "a folder of recorded service answers");
  return p;
}

// Blank pieces are dropped and the others kept as typed, spaces included: "a.com,, b.com" gives
// "a.com" and " b.com". After a trailing comma, start equals the text's size, and one last empty
// piece ends the loop.
std::vector<std::string> comps_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    std::string piece =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!strip(piece).empty()) out.push_back(piece);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// The encoding is checked before the text is split, so a bad file stops the run with a sentence
// the user can act on. Blank lines stay in the list as empty strings.
std::vector<std::string> searches_of(const std::string& path) {
  std::string text = read_file(path);
  if (!is_valid_utf8(text))
    throw Error("The searches file " + path +
                " is not UTF-8 text; save it as UTF-8 with one search per line.");
  std::vector<std::string> out;
  for (const std::string& line : splitlines(text)) out.push_back(strip(line));
  return out;
}

int body(int argc, char** argv) {
  OptionParser p = parser();
  Options o = p.parse(argc, argv);
  std::string action = o.get("action");
  if (std::find(std::begin(ACTIONS), std::end(ACTIONS), action) == std::end(ACTIONS))
    throw UsageError("argument action: invalid choice: '" + action +
                         "' (choose from 'estimate', 'run', 'latest')",
                     p.usage());
  auto comps = comps_of(o.get("comps"));
  double cap = o.get_float("max_cost");
  Json answer;
  if (action == "estimate") {
    // The estimate needs only the number of competitors, so the host plays no part in it.
    answer = estimate(static_cast<long long>(comps.size()), o.get_int("discover"),
                      o.get_int("searches"), cap);
  } else if (action == "latest") {
    answer = latest(o.get("host"));
  } else {
    RunArgs a;
    a.comps = comps;
    a.discover = o.get_int("discover");
    // Without the option, the run gets an empty list of searches.
    if (auto f = o.maybe("searches_file")) a.searches = searches_of(*f);
    a.cap = cap;
    if (auto r = o.maybe("responses")) a.recorded = *r;
    answer = run(o.get("host"), a);
  }
  print_line(dumps(answer));
  return 0;
}

}  // namespace

}  // namespace zelto::market

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_market", zelto::market::body, argc, argv);
}
