// "cwv get|check HOST": the Core Web Vitals snapshots of a property, read
// from the Chrome UX Report with the user's own key and kept on this
// computer in <data>/cwv/<site>.json ({"snapshots", "history"}).
//   get    {snapshots, history, crawls, key, calls}: every snapshot {at,
//          rows}, a row {kind "origin"|"url", form, key, template, metrics,
//          state}; history the weekly series of the origin on phones
//          ({kind, form, state, ends, metrics: name -> [p75…]}); crawls the
//          origin's phone figures the crawls' Lighthouse step read ({at,
//          metrics}); key whether a key is saved; calls the requests of the
//          last snapshot
//   check  reads the origin, the most linked HTML pages of each page group
//          (the property's cwv_per_group, 2 when not set) and the 10 most
//          linked HTML pages of the newest stored crawl, and the origin's
//          weekly history; keeps one snapshot and answers as get
#include <algorithm>
#include <map>
#include <set>

#include "core/clock.h"
#include "core/endpoints.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/percent.h"
#include "core/safe_name.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "core/url_split.h"
#include "crawl/settings/settings.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "folders/paths/paths.h"
#include "folders/runs/runs.h"
#include "folders/secrets/secrets.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "sources/client/client.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view KEY_ITEM = "zelto-crux-key";
constexpr const char* PHONE = "PHONE";
constexpr const char* RECORD_PATH = "/v1/records:queryRecord";
constexpr const char* HISTORY_PATH = "/v1/records:queryHistoryRecord";
constexpr double CALL_SECONDS = 20;
constexpr std::size_t MOST_LINKED = 10;
constexpr int PER_GROUP_DEFAULT = 2;
constexpr std::size_t FAILURE_CHARS = 80;
const char* const METRICS[] = {"largest_contentful_paint", "interaction_to_next_paint",
                               "cumulative_layout_shift"};

std::string site_of(const std::string& host) {
  std::string h = lower(host);
  if (h.starts_with("www.")) h.erase(0, 4);
  if (h.empty() || !is_safe_component(h) || h.starts_with(".")) {
    throw Error("Core Web Vitals are kept by a property's host, such as example.com: \"" + host +
                "\" is not a property's host.");
  }
  return h;
}

fs::path kept_file(const std::string& site) {
  return engine_folders().data / "cwv" / (site + ".json");
}

Json kept(const std::string& site) {
  std::string text;
  fs::path file = kept_file(site);
  if (!try_read_file(file, text)) return Json{{"snapshots", Json::array()}};
  Json k = try_parse_json(text);
  if (!k.is_object() || !k.value("snapshots", Json()).is_array()) {
    throw Error("The Core Web Vitals snapshots of " + site + " (" + file.string() +
                ") are damaged; move the file aside and run a snapshot again.");
  }
  return k;
}

// The 75th percentiles of a record answer, by metric; a metric without
// one is null.
Json p75s(const Json& record) {
  Json out = Json::object();
  const Json metrics = record.value("metrics", Json::object());
  if (!metrics.is_object()) return out;
  for (const auto& [name, m] : metrics.items()) {
    const Json p = m.is_object() ? m.value("percentiles", Json::object()) : Json::object();
    Json v = p.is_object() ? p.value("p75", Json(nullptr)) : Json(nullptr);
    // CLS comes as a text such as "0.05".
    if (v.is_string()) v = std::strtod(v.get<std::string>().c_str(), nullptr);
    out[name] = v;
  }
  return out;
}

// The state of an answer: "ok", "no data" for the API's 404, else an
// error sentence that never holds the key.
std::string state_of(const std::optional<Json>& answer) {
  const Json code = answer ? sources::error_code(*answer) : Json("no answer");
  if (code.is_null()) return "ok";
  if (code.is_number_integer())
    return code.get<int>() == 404 ? "no data" : "error " + std::to_string(code.get<int>());
  const Json& e = answer ? (*answer)["error"] : Json();
  std::string why = e.is_object() && e.value("message", Json()).is_string()
                        ? e["message"].get<std::string>()
                        : (code.is_string() ? code.get<std::string>() : dumps(code));
  return "error: " + first_code_points(why, FAILURE_CHARS);
}

std::string iso_of(const Json& date) {
  if (!date.is_object()) return "";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date.value("year", 0), date.value("month", 0),
                date.value("day", 0));
  return buf;
}

// The origin's weekly series on phones from the history answer.
Json history_of(const std::optional<Json>& answer) {
  Json series{{"kind", "origin"}, {"form", PHONE}, {"state", state_of(answer)}};
  Json ends = Json::array(), metrics = Json::object();
  if (series["state"] == "ok") {
    const Json record = answer->value("record", Json::object());
    for (const Json& p : record.value("collectionPeriods", Json::array()))
      ends.push_back(iso_of(p.value("lastDate", Json())));
    const Json all = record.value("metrics", Json::object());
    for (const char* name : METRICS) {
      auto m = all.find(name);
      if (m == all.end() || !m->is_object()) continue;
      Json values = Json::array();
      const Json ts = m->value("percentilesTimeseries", Json::object());
      for (const Json& v : ts.value("p75s", Json::array())) {
        if (v.is_string())
          values.push_back(std::strtod(v.get<std::string>().c_str(), nullptr));
        else
          values.push_back(v.is_number() ? v : Json(nullptr));
      }
      metrics[name] = values;
    }
  }
  series["ends"] = ends;
  series["metrics"] = metrics;
  return series;
}

struct Page {
  std::string url, group;
};

// The newest stored crawl of the site that has a database, or "".
std::string newest_run(const std::string& site) {
  Json record;
  try {
    record = runs::site(engine_folders().runs, site);
  } catch (const Error&) {
    return "";
  }
  for (const Json& c : record.value("crawls", Json::array())) {
    std::string run = c.value("run", std::string());
    if (!run.empty() &&
        fs::is_regular_file(paths::run_folder(engine_folders().runs, run) / "crawl.sqlite"))
      return run;
  }
  return "";
}

int per_group_of(const std::string& site) {
  Json own = settings::for_property(settings::load(engine_folders().data), site);
  Json v = own.value("cwv_per_group", Json(nullptr));
  return v.is_number_integer() ? std::clamp(v.get<int>(), 0, 3) : PER_GROUP_DEFAULT;
}

// The origin and the pages a snapshot reads: the most linked HTML pages of
// each page group, then the most linked HTML pages, each once.
std::pair<std::string, std::vector<Page>> pages_to_read(const std::string& site) {
  std::string run = newest_run(site);
  if (run.empty()) return {"https://" + site, {}};
  checks::Crawl c(paths::run_folder(engine_folders().runs, run));
  UrlSplit start = url_split(c.start());
  std::string origin =
      lower(start.scheme) + "://" + start.netloc.substr(start.netloc.rfind('@') + 1);
  std::vector<std::string> html(c.html().begin(), c.html().end());
  const auto& inlinks = c.inlinks();
  auto links = [&](const std::string& u) { return inlinks.of(u); };
  std::stable_sort(html.begin(), html.end(), [&](const std::string& a, const std::string& b) {
    return links(a) != links(b) ? links(a) > links(b) : a < b;
  });
  const int per_group = per_group_of(site);
  std::vector<Page> out;
  std::set<std::string> taken;
  std::map<std::string, int> of_group;
  for (const std::string& u : html) {
    std::string group = checks::template_of(c, u).first;
    if (per_group == 0 || of_group[group] >= per_group) continue;
    ++of_group[group];
    out.push_back({u, group});
    taken.insert(u);
  }
  std::size_t most = 0;
  for (const std::string& u : html) {
    if (most >= MOST_LINKED) break;
    ++most;
    if (taken.insert(u).second) out.push_back({u, checks::template_of(c, u).first});
  }
  return {origin, out};
}

// The origin's phone figures each stored crawl's Lighthouse step read.
Json crawl_readings(const std::string& site) {
  Json out = Json::array();
  Json record;
  try {
    record = runs::site(engine_folders().runs, site);
  } catch (const Error&) {
    return out;
  }
  for (const Json& c : record.value("crawls", Json::array())) {
    fs::path db_file =
        paths::run_folder(engine_folders().runs, c.value("run", std::string())) / "crawl.sqlite";
    std::error_code ec;
    if (!fs::is_regular_file(db_file, ec)) continue;
    try {
      sql::Db db(db_file, {.read_only = true, .create = false});
      if (db.scalar("SELECT count(*) FROM sqlite_master WHERE name='crux'").as_int() == 0) continue;
      for (const auto& r :
           db.query("SELECT metrics FROM crux WHERE kind='origin' AND form_factor='PHONE' AND "
                    "state='ok' LIMIT 1")) {
        Json m = try_parse_json(r[0].as_text());
        if (m.is_object()) out.push_back(Json{{"at", c.value("started_at", 0.0)}, {"metrics", m}});
      }
    } catch (const std::exception&) {
      continue;  // a crawl being written or damaged adds no reading
    }
  }
  return out;
}

Json answer_of(const std::string& site) {
  Json k = kept(site);
  return Json{{"snapshots", k["snapshots"]},
              {"history", k.value("history", Json::array())},
              {"crawls", crawl_readings(site)},
              {"key", secrets::secret_get(KEY_ITEM).has_value()},
              {"calls", k.value("calls", Json(nullptr))}};
}

Json snapshot(const std::string& site) {
  std::optional<std::string> key = secrets::secret_get(KEY_ITEM);
  if (!key || key->empty()) {
    throw Error(
        "No Chrome UX Report key is saved; add one in Settings, Connections, then run the "
        "snapshot again.");
  }
  auto [origin, pages] = pages_to_read(site);
  sources::Calls calls({.wait = CALL_SECONDS, .tries = 1});
  const std::string query = "?key=" + percent_encode(*key, "");
  Json rows = Json::array();
  auto ask = [&](const char* kind, const std::string& value, const std::string& group) {
    Json body{{kind, value}, {"formFactor", PHONE}};
    std::optional<Json> answer = calls.json("crux", endpoint("CRUX") + RECORD_PATH + query, body);
    std::string state = state_of(answer);
    Json row{{"kind", kind}, {"form", PHONE}, {"key", value}, {"state", state}};
    if (!group.empty()) row["template"] = group;
    row["metrics"] = state == "ok" ? p75s(answer->value("record", Json::object())) : Json::object();
    rows.push_back(std::move(row));
  };
  ask("origin", origin, "");
  for (const Page& p : pages) ask("url", p.url, p.group);
  std::optional<Json> history = calls.json("crux-history", endpoint("CRUX") + HISTORY_PATH + query,
                                           Json{{"origin", origin}, {"formFactor", PHONE}});
  if (rows[0]["state"].get<std::string>().starts_with("error") &&
      std::all_of(rows.begin(), rows.end(), [](const Json& r) {
        return r["state"].get<std::string>().starts_with("error");
      })) {
    throw Error("The Chrome UX Report did not answer (" + rows[0]["state"].get<std::string>() +
                "); check the key in Settings, Connections, and run the snapshot again.");
  }
  Json k = kept(site);
  k["snapshots"].push_back(Json{{"at", now()}, {"rows", rows}});
  Json series = history_of(history);
  if (series["state"] == "ok" || !k.contains("history")) k["history"] = Json::array({series});
  k["calls"] = pages.size() + 2;
  fs::path file = kept_file(site);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  write_atomic(file, dumps(k));
  return answer_of(site);
}

}  // namespace

std::string answer_cwv(const Words& args, const std::string&) {
  std::string action = action_of("cwv", args, {"get", "check"});
  if (args.size() < 2 || args[1].empty()) {
    throw UsageError("The cwv request needs the property's host after its action.",
                     "usage: bridge cwv get|check HOST");
  }
  std::string site = site_of(args[1]);
  return dumps(action == "get" ? answer_of(site) : snapshot(site));
}

}  // namespace zelto::bridge
