// A DataForSEO stand-in on 127.0.0.1, answering as the version 3 API does:
// {"status_code", "status_message", "cost", "tasks": [{"status_code",
// "status_message", "cost", "result"}]}. Per endpoint path it takes the
// stated cost, a request-level or task-level error and the result, or makes
// them from the task; `answer_as_documented` answers every endpoint a run
// calls as DataForSEO documents it. The goto-link converter resolves the
// links of `resolved`. Every request is kept.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/json.h"
#include "model_server.h"
#include "sources/dataforseo/dataforseo.h"

namespace zelto::dataforseo::testing {

// Names the copying pages' fetches resolve from a table: copier.test to
// this computer (the fixture server), private.test to a private network.
inline const bool HOSTS_RESOLVE = [] {
  setenv("ZELTO_EXTERNAL_RESOLVE", "copier.test:127.0.0.1 private.test:10.0.0.1", 1);
  return true;
}();

// The client as a run gets it, without the pauses between tries.
inline sources::Calls quick_calls(std::optional<std::filesystem::path> recorded = std::nullopt) {
  sources::CallsOptions o;
  o.recorded = std::move(recorded);
  o.pause = [](double) {};
  return sources::Calls(std::move(o));
}

struct PathScript {
  double cost = 0.002;
  int request_code = OK;
  std::string request_message = "Ok.";
  int task_code = OK;
  std::string task_message = "Ok.";
  Json result = Json::array();
  int http_status = 200;  // an error status answers with a plain body
};

// What a path answers, made from the task it was sent.
using TaskScript = std::function<PathScript(const Json& task)>;

struct DfsStandIn {
  std::map<std::string, PathScript> paths;    // by path below /v3/
  std::map<std::string, TaskScript> by_task;  // by path, before `paths`
  // What a path without a script answers; unset: 40400 "Not Found."
  std::optional<PathScript> otherwise;
  std::map<std::string, std::string> resolved;  // goto link: the address
  // When set, every call answers this (an error status, garbage, a cut
  // answer or a bomb) in place of its script.
  std::optional<testkit::ModelReply> fail;
  std::mutex mu;
  testkit::ModelServer server{[this](const testkit::ModelCall& c) { return answer(c); }};

  DfsStandIn() { setenv("ZELTO_ENDPOINT_DATAFORSEO", (server.origin() + "/v3").c_str(), 1); }

  static std::string path_of(const std::string& target) {
    std::string p = target.substr(0, target.find('?'));
    return p.starts_with("/v3/") ? p.substr(4) : p;
  }

  testkit::ModelReply answer(const testkit::ModelCall& c) {
    std::lock_guard lock(mu);
    if (fail) return *fail;
    std::string p = path_of(c.target);
    Json body = loads(c.body);
    if (p == GOTO_PATH) return converter(body);
    PathScript made;
    if (auto t = by_task.find(p); t != by_task.end()) made = t->second(body[0]);
    auto s = paths.find(p);
    if (by_task.count(p) == 0 && s == paths.end() && !otherwise)
      return envelope(40400, "Not Found.", 0, Json::array());
    const PathScript& k = by_task.count(p) ? made : s == paths.end() ? *otherwise : s->second;
    if (k.http_status != 200) return testkit::ModelReply::json("upstream trouble", k.http_status);
    if (k.request_code != OK) return envelope(k.request_code, k.request_message, 0, nullptr);
    Json task{{"id", "12191406-1535-0139-0000-2c3ec7e5bd9b"},
              {"status_code", k.task_code},
              {"status_message", k.task_message},
              {"cost", k.cost},
              {"data", body[0]},
              {"result", k.task_code == OK ? k.result : Json(nullptr)}};
    return envelope(OK, "Ok.", k.cost, Json::array({task}));
  }

  testkit::ModelReply converter(const Json& body) {
    Json items = Json::array();
    for (const auto& g : body[0]["goto_urls"]) {
      auto r = resolved.find(g.get<std::string>());
      if (r != resolved.end()) items.push_back(Json{{"goto", r->first}, {"url", r->second}});
    }
    Json task{{"status_code", OK}, {"status_message", "Ok."}, {"cost", 0}, {"result", items}};
    return envelope(OK, "Ok.", 0, Json::array({task}));
  }

  static testkit::ModelReply envelope(int code, const std::string& message, double cost,
                                      const Json& tasks) {
    Json a{{"version", "0.1.20261105"},
           {"status_code", code},
           {"status_message", message},
           {"time", "0.0312 sec."},
           {"cost", cost},
           {"tasks_count", tasks.is_array() ? tasks.size() : 0},
           {"tasks_error", 0}};
    if (!tasks.is_null()) a["tasks"] = tasks;
    return testkit::ModelReply::json(dumps(a));
  }

  std::vector<testkit::ModelCall> log() const { return server.calls(); }

  // The paths of the calls so far, in the order they came.
  std::vector<std::string> paths_asked() const {
    std::vector<std::string> out;
    for (const auto& c : log()) out.push_back(path_of(c.target));
    return out;
  }

  // Every endpoint a run calls answers as DataForSEO's documentation shows
  // its live answers, at the listed prices (index-google, index-bing and
  // copies share the regular search's path and differ by the keyword):
  //   serp/{google,bing}/organic/live/regular  "site:U" lists U found on
  //       page one; a quoted sentence lists `copying` (when set) on another
  //       site and a page of the site itself
  //   serp/google/organic/live/advanced  the brand's knowledge graph panel,
  //       the AI Overview citing `site` and an organic result
  //   business_data/google/my_business_info/live  one business listing
  //   ai_optimization/{chat_gpt,perplexity}/llm_responses/live  an answer
  //       naming the brand and citing `site`
  void answer_as_documented(const std::string& site, const std::string& copying = "") {
    by_task["serp/google/organic/live/regular"] = [site, copying](const Json& t) {
      const std::string k = t.value("keyword", "");
      const bool quoted = k.starts_with("\"");
      Json items = Json::array();
      if (k.starts_with("site:")) items.push_back(organic(k.substr(5), 1));
      if (quoted && !copying.empty()) items.push_back(organic(copying, 1));
      if (quoted) items.push_back(organic(site, 2));
      return PathScript{.cost = quoted ? 0.02 : 0.01, .result = serp(t, "google.com", items)};
    };
    by_task["serp/bing/organic/live/regular"] = [](const Json& t) {
      const std::string k = t.value("keyword", "");
      Json items = Json::array();
      if (k.starts_with("site:")) items.push_back(organic(k.substr(5), 1));
      return PathScript{.cost = 0.01, .result = serp(t, "bing.com", items)};
    };
    by_task["serp/google/organic/live/advanced"] = [site](const Json& t) {
      Json items = Json::array({{{"type", "ai_overview"},
                                 {"rank_group", 1},
                                 {"rank_absolute", 1},
                                 {"items", Json::array({{{"type", "ai_overview_element"},
                                                         {"title", "In short"},
                                                         {"text", "The shop sells shoes."}}})},
                                 {"references", Json::array({{{"type", "ai_overview_reference"},
                                                              {"source", "Shop"},
                                                              {"domain", host_of(site)},
                                                              {"url", site},
                                                              {"title", "Shop"}}})}},
                                {{"type", "knowledge_graph"},
                                 {"rank_group", 1},
                                 {"rank_absolute", 2},
                                 {"title", t.value("keyword", "")},
                                 {"subtitle", "Shoe shop"},
                                 {"url", site}},
                                organic(site, 1)});
      // The AI Overview's own charge comes on top of the search's.
      const double cost = t.contains("load_async_ai_overview") ? 0.003 : 0.002;
      return PathScript{.cost = cost, .result = serp(t, "google.com", items)};
    };
    by_task["business_data/google/my_business_info/live"] = [site](const Json& t) {
      Json item{{"type", "google_business_info"},
                {"title", t.value("keyword", "")},
                {"category", "Shoe store"},
                {"address", "1 River Street, Springfield"},
                {"phone", "+1 555-0100"},
                {"url", site},
                {"domain", host_of(site)},
                {"rating", {{"rating_type", "Max5"}, {"value", 4.6}, {"votes_count", 31}}},
                {"work_time", {{"work_hours", {{"current_status", "open"}}}}}};
      Json r{{"keyword", t.value("keyword", "")},
             {"location_code", t.value("location_code", 0)},
             {"language_code", t.value("language_code", "")},
             {"se_domain", "google.com"},
             {"items_count", 1},
             {"items", Json::array({item})}};
      return PathScript{.cost = 0.0054, .result = Json::array({r})};
    };
    for (const char* engine : {"chat_gpt", "perplexity"}) {
      const double cost = std::string(engine) == "chat_gpt" ? 0.03 : 0.015;
      by_task[std::string("ai_optimization/") + engine + "/llm_responses/live"] =
          [site, cost](const Json& t) {
            Json section{{"type", "text"},
                         {"text", "The shop at " + site + " sells lasting shoes."},
                         {"annotations", Json::array({{{"title", "Shop"}, {"url", site}}})}};
            Json r{{"model_name", t.value("model_name", "")},
                   {"input_tokens", 12},
                   {"output_tokens", 40},
                   {"web_search", t.value("web_search", false)},
                   {"items",
                    Json::array({{{"type", "message"}, {"sections", Json::array({section})}}})}};
            return PathScript{.cost = cost, .result = Json::array({r})};
          };
    }
  }

  // One organic result as a SERP answer lists it.
  static Json organic(const std::string& url, int rank) {
    return Json{{"type", "organic"},       {"rank_group", rank}, {"rank_absolute", rank},
                {"domain", host_of(url)},  {"title", "Page"},    {"url", url},
                {"description", "A page."}};
  }

  // The host of an address, as a SERP item's "domain" holds it.
  static std::string host_of(const std::string& url) {
    auto at = url.find("://");
    std::string rest = at == std::string::npos ? url : url.substr(at + 3);
    return rest.substr(0, rest.find_first_of("/:?#"));
  }

  // The result list of a live SERP answer over `items`.
  static Json serp(const Json& t, const char* domain, const Json& items) {
    return Json::array({{{"keyword", t.value("keyword", "")},
                         {"type", "organic"},
                         {"se_domain", domain},
                         {"location_code", t.value("location_code", 0)},
                         {"language_code", t.value("language_code", "")},
                         {"items_count", items.size()},
                         {"items", items}}});
  }
};

}  // namespace zelto::dataforseo::testing
