// The tracker command line: check, send or sync, then one "RESULT " line.
// The Jira connection record ({site, email, token, project}) comes on
// standard input, where no other program can read it; an environment
// variable or an argument would show the token to anyone listing the
// processes, so ZELTO_TRACKER may name the site and project but never the
// token.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>

#include "core/json_parse.h"
#include "core/options.h"
#include "send.h"

namespace zelto::send {

namespace {

constexpr std::string_view NO_CONNECTION = "no tracker connection on standard input";

// The environment gives the base and standard input overrides it member by member: a project in
// both is taken from standard input, while a site named in the environment alone remains.
Json connection_record() {
  Json rec = Json::object();
  if (const char* env = std::getenv("ZELTO_TRACKER"); env && *env) {
    Json e = try_parse_json(env);
    // Checked before standard input is read, so a token in the variable is refused even when the
    // input brings one too.
    if (e.is_object() && e.contains("token")) {
      throw Error(
          "ZELTO_TRACKER holds the Jira API token, which other programs could read there; give "
          "the connection on standard input instead.");
    }
    if (e.is_object()) rec = e;
  }
  // Reads to the end of input, so the calling program has to close its end before anything else
  // happens.
  std::string in((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  Json given = try_parse_json(in);
  if (given.is_object()) {
    for (const auto& [k, v] : given.items()) rec[k] = v;
  }
  // Tests for presence and string type; the form of the site and of the project key is checked by
  // the Jira constructor.
  for (const char* need : {"site", "project", "email", "token"}) {
    if (!rec.contains(need) || !rec[need].is_string()) throw Error(std::string(NO_CONNECTION));
  }
  return rec;
}

// Empty pieces are dropped: "a,,b" gives a and b. An empty text gives no keys, which send takes as
// all open tickets. Spaces around a key are kept.
std::vector<std::string> keys_of(const std::string& text) {
  std::vector<std::string> keys;
  std::size_t at = 0;
  // The bound includes text.size() because a trailing comma leaves at there: for "a," it becomes
  // 2, substr gives an empty piece, and the loop ends.
  while (at <= text.size()) {
    std::size_t next = text.find(',', at);
    std::string k = text.substr(at, next == std::string::npos ? next : next - at);
    if (!k.empty()) keys.push_back(k);
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return keys;
}

int run(int argc, char** argv) {
  OptionParser p("zelto_send", "Send a crawl's tickets to Jira and keep them in step.");
  p.positional("command", "check, send or sync");
  p.positional("run", "the run folder", true);
  p.option("--map", "the sent-issue record file");
  p.option("--keys", "ticket keys, separated by commas", {.default_value = ""});
  p.option("--label", "the crawl's words in the comments", {.default_value = "latest crawl"});
  p.flag("--dry-run", "sync: say what would change, write nothing");
  Options o = p.parse(argc, argv);
  std::string command = o.get("command");
  if (command != "check" && command != "send" && command != "sync") {
    throw UsageError(
        "argument command: invalid choice: '" + command + "' (choose from 'check', 'send', 'sync')",
        p.usage());
  }
  Jira tr(connection_record());
  // The run folder can't be demanded by the parser, since check works without one.
  if (command != "check" && (o.get("run").empty() || o.get("map").empty())) {
    throw UsageError("the run folder and --map are needed for " + command, p.usage());
  }
  Json result;
  try {
    if (command == "check") {
      result = tr.who();
    } else if (command == "send") {
      result = send(tr, o.get("run"), o.get("map"), keys_of(o.get("keys")));
    } else {
      result = sync(tr, o.get("run"), o.get("map"), o.get("label"), o.flag("dry_run"));
    }
  } catch (const TrackerError& e) {
    // In a send, failures of single tickets are counted there, and what arrives here is an error
    // for which stops() holds, such as a 401. Errors of other kinds pass by unchanged, without
    // Jira's name.
    throw Error(std::string(Jira::name) + " answered " + e.what());
  }
  std::string out = "RESULT " + dumps(result) + "\n";
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
  // Failed tickets don't change the exit code: a send that ends with "failed" at 2 still returns
  // 0, so the caller has to read the counts in the RESULT line.
  return 0;
}

}  // namespace

}  // namespace zelto::send

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_send", zelto::send::run, argc, argv);
}
