// "market get|settings|estimate|discover|run SITE": the window's market
// views, answered by the market module.
//   get       the latest snapshot, recent history, the site's market, the
//             market list and whether DataForSEO is connected
//   settings  input {"location_code", "language_code"}: the site's market
//   estimate  input {"comps", "discover", "searches", "cap"}: the price of a run
//   discover  input {"discover", "cap", "seeds", "off", "fresh", "searches"}:
//             suggested competitors with the evidence for each
//   run       input {"comps", "discover", "cap", "searches"}: the run's
//             summary; it tracks the input's searches, then the property's
//             tracked searches (tracked put), then the site's own by volume
//   moved     input {"hosts"}: {"moved": host to the host it moved to}, from
//             this computer's crawls of them (market_moved.h)
//   pending   without a host: {"pending": host to {run, at}}, the monthly
//             audits the scheduler crawled; with a host and input
//             {"done": 1}: that audit is finished (audit_pending.h)
// A paid request refused by the cap is a line of the answer's "errors"; no
// login, or paid calls switched off, fail the request with the sentence.
// A discover or run that names its audit ("audit": the audit's id) spends
// from that audit's cap, kept here in the data folder: the first request
// fixes the cap, each answer's "spent" is added, a request gets at most
// what is left, and one past the cap is refused, whatever the window sends.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/safe_name.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "requests/audit_pending.h"
#include "requests/market_moved.h"
#include "sources/archive/tracked.h"
#include "sources/market/market.h"

namespace zelto::bridge {

namespace {

Json input_of(const std::string& input) {
  if (input.find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
  Json in = try_parse_json(input);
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

// The searches a run tracks first: those the request names, then the ones
// the user chose for the property (kept under its host as the window names
// it; an address is reduced to its host first).
std::vector<std::string> searches_of(const std::string& host, const Json& in) {
  std::vector<std::string> out = texts_of(in, "searches");
  std::string site = host.find('/') == std::string::npos ? host : market::bare(host);
  for (std::string& q : archive::tracked_queries(site)) out.push_back(std::move(q));
  return out;
}

// ---- An audit's spending --------------------------------------------------------

constexpr double LEFT_MIN = 0.005;

std::string dollars(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "$%.2f", v);
  return buf;
}

struct Tally {
  std::filesystem::path file;
  Json record;  // {"cap", "spent"}
};

// The audit's tally, its cap fixed by the first request; nullopt for a
// request that names no audit.
std::optional<Tally> tally_of(const std::string& host, const Json& in) {
  if (!in.contains("audit") || !in["audit"].is_string() || in["audit"].get<std::string>().empty())
    return std::nullopt;
  std::string id = in["audit"].get<std::string>();
  std::string site = host;
  for (char& c : site) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  require_safe_component(site + "-" + id, "audit id");
  std::filesystem::path dir = engine_folders().data / "audit-spending";
  std::filesystem::create_directories(dir);
  Tally t{dir / (site + "-" + id + ".json"), Json::object()};
  std::string text;
  if (try_read_file(t.file, text)) {
    t.record = try_parse_json(text);
    if (!t.record.is_object()) t.record = Json::object();
  }
  if (!t.record.contains("cap") || !t.record["cap"].is_number()) {
    t.record["cap"] = cap_of(in, 3.0);
    t.record["spent"] = 0.0;
  }
  return t;
}

double left_of(const Tally& t) {
  return t.record["cap"].get<double>() - t.record.value("spent", 0.0);
}

// The cap a request of the audit may spend; refuses one past its cap.
Json capped(const Tally& t, const Json& in, double fallback) {
  double left = left_of(t);
  if (left < LEFT_MIN) {
    throw Error("This audit has spent its DataForSEO cap of " +
                dollars(t.record["cap"].get<double>()) +
                "; no further request is sent. Start a new audit with a higher cap to buy more.");
  }
  double asked = cap_of(in, fallback).get<double>();
  return std::min(asked, left);
}

void add_spent(Tally& t, const Json& answer) {
  double spent = answer.is_object() && answer.contains("spent") && answer["spent"].is_number()
                     ? answer["spent"].get<double>()
                     : 0.0;
  t.record["spent"] = t.record.value("spent", 0.0) + spent;
  t.record["left"] = std::max(0.0, left_of(t));
  write_atomic(t.file, dumps(t.record) + "\n");
}

// Runs a paid request of an audit within what its cap has left.
template <typename Fn>
std::string within_audit(const std::string& host, const Json& in, double fallback, Fn call) {
  std::optional<Tally> t = tally_of(host, in);
  if (!t) return dumps(call(cap_of(in, fallback)));
  FileLock lock(std::filesystem::path(t->file.string() + ".lock"));
  t = tally_of(host, in);
  Json answer = call(capped(*t, in, fallback));
  add_spent(*t, answer);
  if (answer.is_object()) answer["audit_spent"] = t->record["spent"];
  return dumps(answer);
}

}  // namespace

std::string answer_market(const Words& args, const std::string& input) {
  std::string action = action_of(
      "market", args, {"get", "settings", "estimate", "discover", "run", "moved", "pending"});
  std::string host = args.size() > 1 ? args[1] : "";
  Json in = input_of(input);
  if (action == "pending") {
    if (host.empty()) return dumps(Json{{"pending", audit_pending::read()}});
    if (whole_of(in, "done", 0) != 1)
      throw Error("The market pending request for " + host +
                  " needs the input {\"done\": 1} once its audit is finished.");
    audit_pending::clear(host);
    return dumps(Json{{"pending", audit_pending::read()}});
  }
  if (action == "moved")
    return dumps(Json{{"moved", moved_hosts(engine_folders().runs, texts_of(in, "hosts"))}});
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
    a.fresh = in.value("fresh", Json(false)) == Json(true);
    return within_audit(host, in, 1.0, [&](const Json& cap) {
      a.cap = cap;
      return market::discover(host, a);
    });
  }
  market::RunArgs a;
  a.comps = texts_of(in, "comps");
  a.discover = whole_of(in, "discover", 5);
  a.searches = searches_of(host, in);
  a.progress = [](const std::string&) {};  // the window reads only the summary
  return within_audit(host, in, 2.0, [&](const Json& cap) {
    a.cap = cap;
    return market::run(host, a);
  });
}

}  // namespace zelto::bridge
