// "siteaccess get|put|delete <host>": the headers, cookies and login the
// user keeps for one site, in the secret store. The answer names the saved
// headers and says whether cookies and a password are saved; it never
// carries a saved value (a header shows the saved-value mark instead).
#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "crawl/access/access.h"
#include "frame/requests.h"

namespace zelto::bridge {

std::string answer_siteaccess(const Words& args, const std::string& input) {
  std::string action = action_of("siteaccess", args, {"get", "put", "delete"});
  if (args.size() < 2 || args[1].empty()) {
    throw UsageError("The siteaccess request needs the site's host after \"" + action + "\".",
                     "usage: bridge siteaccess {get|put|delete} HOST");
  }
  const std::string& host = args[1];
  if (action == "get") return dumps(access::site_access_view(host));
  if (action == "delete") return dumps(access::site_access_delete(host));
  Json form = try_parse_json(input);
  if (!form.is_object()) {
    throw Error("The site access to save must come as one JSON object on standard input.");
  }
  return dumps(access::site_access_put(host, form));
}

}  // namespace zelto::bridge
