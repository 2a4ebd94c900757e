// "dataforseo estimate SITE" with the input {"cap": D}: what a DataForSEO
// run of the crawl form's defaults may cost, from the learned prices or the
// price list (sources/dataforseo). Nothing is sent to the service.
#include "core/errors.h"
#include "core/json.h"
#include "frame/requests.h"
#include "sources/dataforseo/zelto_dataforseo.h"

namespace zelto::bridge {

namespace {

constexpr double DEFAULT_CAP = 1.0;

double cap_of(const std::string& input) {
  if (input.empty()) return DEFAULT_CAP;
  Json in = Json::parse(input, nullptr, false);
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

}  // namespace

std::string answer_dataforseo(const Words& args, const std::string& input) {
  action_of("dataforseo", args, {"estimate"});
  return dumps(Json{{"estimate", dataforseo::dfs_estimate(20, 0, cap_of(input), 0)}});
}

}  // namespace zelto::bridge
