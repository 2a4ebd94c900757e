// "market get|settings|estimate|discover|run SITE": the window's market
// views, answered by the market module.
//   get       the latest snapshot, recent history, the site's market, the
//             market list and whether DataForSEO is connected
//   settings  input {"location_code", "language_code"}: the site's market
//   estimate  input {"comps", "discover", "searches", "cap"}: the price of a run
//   discover  input {"discover", "cap", "seeds", "off", "fresh", "searches"}:
//             suggested competitors with the evidence for each
//   run       input {"comps", "discover", "cap"}: the run's summary
// A paid request refused by the cap is a line of the answer's "errors"; no
// login, or paid calls switched off, fail the request with the sentence.
#include "core/errors.h"
#include "core/json.h"
#include "frame/requests.h"
#include "sources/market/zelto_market.h"

namespace zelto::bridge {

namespace {

Json input_of(const std::string& input) {
  if (input.empty()) return Json::object();
  Json in = Json::parse(input, nullptr, false);
  if (!in.is_object())
    throw Error(
        "The market command's input is not a JSON object; send one such as "
        "{\"cap\": 2}.");
  return in;
}

std::vector<std::string> texts_of(const Json& in, const char* key) {
  std::vector<std::string> out;
  auto v = in.find(key);
  if (v == in.end() || v->is_null()) return out;
  if (v->is_string()) {
    for (std::size_t start = 0; start <= v->get<std::string>().size();) {
      const std::string& s = v->get_ref<const std::string&>();
      std::size_t comma = s.find(',', start);
      std::string piece =
          s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (!piece.empty()) out.push_back(piece);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    return out;
  }
  if (!v->is_array())
    throw Error("The market command's \"" + std::string(key) + "\" must be a list of texts, not " +
                v->dump() + ".");
  for (const Json& e : *v)
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

long long whole_of(const Json& in, const char* key, long long fallback) {
  auto v = in.find(key);
  if (v == in.end() || v->is_null()) return fallback;
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  if (v->is_number()) return static_cast<long long>(v->get<double>());
  throw Error("The market command's \"" + std::string(key) + "\" must be a whole number, not " +
              v->dump() + ".");
}

Json cap_of(const Json& in, double fallback) {
  auto v = in.find("cap");
  if (v == in.end() || v->is_null()) return fallback;
  if (!v->is_number())
    throw Error("The market spending cap must be a number of US dollars, not " + v->dump() + ".");
  return *v;
}

}  // namespace

std::string answer_market(const Words& args, const std::string& input) {
  std::string action =
      action_of("market", args, {"get", "settings", "estimate", "discover", "run"});
  std::string host = args.size() > 1 ? args[1] : "";
  Json in = input_of(input);
  if (action == "get") return dumps(market::latest(host));
  if (action == "settings") return dumps(market::settings(host, in));
  if (action == "estimate") {
    auto c = in.find("comps");
    long long comps = c != in.end() && c->is_number()
                          ? c->get<long long>()
                          : static_cast<long long>(texts_of(in, "comps").size());
    return dumps(market::estimate(comps, whole_of(in, "discover", 5), whole_of(in, "searches", 25),
                                  cap_of(in, 2.0)));
  }
  if (action == "discover") {
    market::DiscoverArgs a;
    a.seeds = texts_of(in, "seeds");
    a.skip = texts_of(in, "off");
    a.searches = texts_of(in, "searches");
    a.n = whole_of(in, "discover", 15);
    a.cap = cap_of(in, 1.0);
    a.fresh = in.value("fresh", Json(false)) == Json(true);
    return dumps(market::discover(host, a));
  }
  market::RunArgs a;
  a.comps = texts_of(in, "comps");
  a.discover = whole_of(in, "discover", 5);
  a.cap = cap_of(in, 2.0);
  a.progress = [](const std::string&) {};  // the window reads only the summary
  return dumps(market::run(host, a));
}

}  // namespace zelto::bridge
