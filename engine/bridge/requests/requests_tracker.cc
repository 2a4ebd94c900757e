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
#include "core/errors.h"
#include "core/json.h"
#include "crawl/access/access.h"
#include "frame/requests.h"

namespace zelto::bridge {

std::string answer_tracker(const Words& args, const std::string& input) {
  std::string action = action_of("tracker", args, {"status", "connect", "forget"});
  if (args.size() < 2) {
    throw UsageError("The tracker request needs a service after its action, such as allowlist.",
                     "usage: bridge tracker {status, connect or forget} <service>");
  }
  const std::string& service = args[1];
  if (service == "server") return answer_export_server(action, input);
  if (service == "jira") return answer_jira(action, input);
  if (service != "allowlist") {
    throw NotYetError("the issue tracker connection", "the issue tracker sync");
  }
  Json in = input.empty() ? Json::object() : Json::parse(input, nullptr, false);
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
