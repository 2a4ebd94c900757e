// "dataforseo get|estimate|prompts SITE": New Crawl's DataForSEO block.
//   get       {"connected": a login is stored, "prompts": the site's kept prompts}
//   estimate  input {"cap": D}: what a run of the crawl form's defaults over
//             the site's kept prompts and tracked searches may cost, with
//             the prompts
//   prompts   input the prompts, one a line: kept for the site (20 at most),
//             answered as estimate, with a warning when some were left out
// The estimate comes from the learned prices or the price list; nothing is
// sent to the service, and the login itself never leaves the secret store.
#include <algorithm>

#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/text.h"
#include "frame/requests.h"
#include "sources/archive/tracked.h"
#include "sources/client/source_store.h"
#include "sources/dataforseo/dataforseo.h"

namespace zelto::bridge {

namespace {

constexpr double DEFAULT_CAP = 1.0;
constexpr long long KEY_PAGES = 20;
// The tracked searches a run asks at most (its --max-searches default).
constexpr std::size_t MAX_SEARCHES = 25;

double cap_of(const std::string& input) {
  if (input.empty()) return DEFAULT_CAP;
  Json in = try_parse_json(input);
  if (!in.is_object())
    throw Error(
        "The DataForSEO estimate's input is not JSON; send one object such as {\"cap\": 1}.");
  auto c = in.find("cap");
  if (c == in.end() || c->is_null()) return DEFAULT_CAP;
  if (!c->is_number() || c->get<double>() < 0)
    throw Error("The DataForSEO cost cap must be a number of US dollars, 0 or more; " + c->dump() +
                " is not.");
  return c->get<double>();
}

// The tracked searches a run of the site asks; none when their file cannot
// be read, as the run then asks none (and says why in its notes).
long long searches_of(const std::string& host) {
  try {
    return static_cast<long long>(std::min(archive::tracked_queries(host).size(), MAX_SEARCHES));
  } catch (const Error&) {
    return 0;
  }
}

Json estimate_of(const std::string& host, double cap, const std::string& warning) {
  auto prompts = dataforseo::kept_prompts(host);
  return Json{
      {"estimate", dataforseo::dfs_estimate(KEY_PAGES, static_cast<long long>(prompts.size()), cap,
                                            searches_of(host))},
      {"prompts", prompts},
      {"warning", warning}};
}

}  // namespace

std::string answer_dataforseo(const Words& args, const std::string& input) {
  std::string action = action_of("dataforseo", args, {"get", "estimate", "prompts"});
  std::string host = args.size() > 1 ? args[1] : "";
  if (action == "get") {
    auto login = sources::keychain(dataforseo::SECRET_ITEM);
    return dumps(Json{{"connected", login && !strip(*login).empty()},
                      {"prompts", dataforseo::kept_prompts(host)}});
  }
  if (action == "prompts") {
    std::string warning = dataforseo::keep_prompts(host, input);
    return dumps(estimate_of(host, DEFAULT_CAP, warning));
  }
  return dumps(estimate_of(host, cap_of(input), ""));
}

}  // namespace zelto::bridge
