// "tracker status|connect|forget <service>": the connections the window
// keeps per site. The input is one JSON object. The allow-list header is
// the one service of this engine:
//   status  allowlist {host}        -> {host, set, name, value, rules, bot_page, ok, error}
//   connect allowlist {host, name}  -> a new secret under the header name (default X-Zelto-Allow)
//   forget  allowlist {host}        -> the secret removed
// The value travels only in the answer to the window; it is kept in the
// secret store and never logged.
//   status|connect|forget server    the export server (the export module)
//   status|connect|forget jira      the Jira connection (jobs/run_send.cc)
// The other task trackers (Linear, Asana, ClickUp, monday.com, Azure DevOps
// Boards, Notion, Airtable, Smartsheet, Basecamp, Trello, GitHub Issues)
// take the files Export writes, or none; Zelto keeps no connection to them:
//   status <tracker>  -> {connected: false, live: false, by_file, name,
//                         export, what, instead, why}
//   forget <tracker>  -> the same (nothing is kept)
//   connect <tracker> -> refused with the sentence saying where its file is
#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "crawl/access/access.h"
#include "frame/requests.h"

namespace zelto::bridge {

namespace {

constexpr const char* USAGE = "usage: bridge tracker {status, connect or forget} <service>";

// The task trackers of the export list (the export module's table).
Json task_trackers() {
  Json list = try_parse_json(answer_export({"--list"}, ""));
  Json out = Json::array();
  for (const Json& d : list.is_object() ? list.value("dests", Json::array()) : Json::array())
    if (d.value("group", "") == "tasks" && d.value("id", "") != "jira") out.push_back(d);
  return out;
}

std::string names_of(const Json& trackers) {
  std::string out;
  for (const Json& d : trackers) out += (out.empty() ? "" : ", ") + d.value("id", std::string());
  return out;
}

std::string why_by_file(const Json& d) {
  const std::string name = d.value("name", "");
  if (!d.value("csv", true)) {
    return "Zelto writes no file of " + name +
           "'s own and sends nothing to it: " + d.value("instead", "") + ".";
  }
  return name + " takes the file Export writes for it (Export, " + name +
         "), which you import in " + name + "; Zelto sends nothing to " + name +
         " itself, so there is nothing to connect.";
}

std::string answer_by_file(const std::string& action, const Json& d) {
  const std::string why = why_by_file(d);
  if (action == "connect") throw Error(why);
  return dumps(Json{{"connected", false},
                    {"live", false},
                    {"by_file", d.value("csv", true)},
                    {"name", d["name"]},
                    {"export", d["id"]},
                    {"what", d["what"]},
                    {"instead", d["instead"]},
                    {"why", why}});
}

}  // namespace

std::string answer_tracker(const Words& args, const std::string& input) {
  std::string action = action_of("tracker", args, {"status", "connect", "forget"});
  if (args.size() < 2 || args[1].empty()) {
    throw UsageError("The tracker request needs a service after its action, such as allowlist.",
                     USAGE);
  }
  const std::string& service = args[1];
  if (service == "server") return answer_export_server(action, input);
  if (service == "jira") return answer_jira(action, input);
  if (service != "allowlist") {
    const Json trackers = task_trackers();
    for (const Json& d : trackers)
      if (d.value("id", "") == service) return answer_by_file(action, d);
    throw UsageError(
        "The tracker request knows allowlist, server, jira and the task trackers "
        "Export writes files for (" +
            names_of(trackers) + "); \"" + service + "\" is none of them.",
        USAGE);
  }
  Json in = input.empty() ? Json::object() : try_parse_json(input);
  if (!in.is_object() || !in.contains("host") || !in["host"].is_string() ||
      in["host"].get<std::string>().empty()) {
    throw Error(
        "The allow-list request needs a JSON object with the site's host, such as "
        "{\"host\": \"shop.example\"}.");
  }
  std::string host = in["host"];
  Json out;
  if (action == "status") {
    out = access::allowlist_status(host);
  } else if (action == "connect") {
    std::string name = in.contains("name") && in["name"].is_string() ? in["name"].get<std::string>()
                                                                     : std::string();
    out = access::allowlist_connect(host, name);
  } else {
    out = access::allowlist_forget(host);
  }
  return dumps(out);
}

}  // namespace zelto::bridge
