// "gscarchive|ga4archive get|pull|report": the Search Console and Analytics
// months kept on this computer for a site.
//   get     HOST  -> {"months": [summary…], "connected"}
//   pull    HOST  -> {"ok": true, "months": [labels written]}
//   report  ASK   -> the period report; ASK is the JSON text {"host",
//                 "months", "type"}
#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "frame/requests.h"
#include "sources/archive/archive.h"

namespace zelto::bridge {

namespace {

std::string answer_archive(archive::Kind kind, const char* word, const Words& args) {
  std::string action = action_of(word, args, {"get", "pull", "report"});
  if (args.size() < 2 || args[1].empty()) {
    throw UsageError(std::string("The ") + word + " request needs " +
                         (action == "report" ? "the report's ask" : "the site's host") +
                         " after its action.",
                     std::string("usage: bridge ") + word + " get HOST | pull HOST | report ASK");
  }
  if (action == "get") return dumps(archive::get(kind, args[1]));
  if (action == "pull") {
    sources::Calls calls;
    return dumps(archive::pull(kind, args[1], calls));
  }
  Json ask = try_parse_json(args[1]);
  if (ask.is_discarded()) {
    throw Error(std::string("The ") + word +
                " report's ask is not JSON; send a map such as {\"host\": \"example.com\", "
                "\"months\": 3}.");
  }
  return dumps(archive::report(kind, ask));
}

}  // namespace

std::string answer_gscarchive(const Words& args, const std::string&) {
  return answer_archive(archive::Kind::gsc, "gscarchive", args);
}

std::string answer_ga4archive(const Words& args, const std::string&) {
  return answer_archive(archive::Kind::ga4, "ga4archive", args);
}

}  // namespace zelto::bridge
