// bridge -m zelto_cloudflare verify|setup|status|pull|remove [HOST]
// [--days N] [--out PATH]: one action, its answer as one line of JSON; a
// refusal by Cloudflare is the answer {"ok": false, "error": "…"}.
#include <algorithm>
#include <cstdio>

#include "cloudflare.h"
#include "core/options.h"

namespace zelto::cloudflare {
namespace {

const std::vector<std::string> kActions = {"verify", "setup", "status", "pull", "remove"};

// The host is checked here for each action, since verify runs without one. The Error is not a
// CFError, so run() does not turn it into a JSON answer.
std::string needs_host(const Options& o, const std::string& action) {
  auto host = o.get("host");
  if (host.empty())
    throw Error("The action " + action + " needs the site's host, such as example.com.");
  return host;
}

Json act(const std::string& action, const Options& o) {
  if (action == "verify") return verify();
  if (action == "setup") return setup(needs_host(o, action));
  if (action == "status") return status(needs_host(o, action));
  if (action == "pull")
    return pull(needs_host(o, action), static_cast<int>(o.get_int("days", 30)), o.get("out"));
  // Whatever matched no branch above ends here, so act() relies on run() having checked the action
  // against kActions. An action added to that list without its own branch would turn the host's
  // logging off.
  return remove(needs_host(o, action));
}

int run(int argc, char** argv) {
  OptionParser p("zelto_cloudflare", "Cloudflare's logs of the crawlers' requests to a site.");
  p.positional("action", "verify, setup, status, pull or remove");
  p.positional("host", "the site's host or address", true);
  p.option("--days", "days of log to write (pull)",
           {.default_value = "30", .type = OptionType::Int});
  p.option("--out", "where the combined log goes (pull)");
  auto o = p.parse(argc, argv);
  auto action = o.get("action");
  // Must come before act(), whose last branch takes any other name as remove.
  if (std::find(kActions.begin(), kActions.end(), action) == kActions.end())
    throw UsageError("argument action: invalid choice: '" + action +
                         "' (choose from 'verify', 'setup', 'status', 'pull', 'remove')",
                     p.usage());
  Json answer;
  try {
    // Only a CFError becomes the answer {"ok": false, ...}; other exceptions leave run() for
    // run_main. Such a refusal still returns 0, so a caller has to read "ok" rather than the exit
    // code.
    answer = act(action, o);
  } catch (const CFError& e) {
    answer = {{"ok", false}, {"error", e.what()}};
  }
  std::string text = dumps(answer) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace
}  // namespace zelto::cloudflare

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_cloudflare", zelto::cloudflare::run, argc, argv);
}
