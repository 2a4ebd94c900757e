// "dataimport get|detect|add|forget": reports downloaded by hand, kept per
// site and applied to the site's crawls.
//   get     HOST  -> {"host", "files"}: the site's kept imports, oldest first
//   detect  FILE  {run, source, traffic} -> what the file holds, nothing kept
//   add     FILE  {run, source, traffic} -> {"ok", "id", "host", "found",
//                 "tables", "applied"}, or {"ok": false, "error"}
//   forget  ID    {host, run} -> {"ok", "applied"}, or {"ok": false, "error"}
// "run" is the name of a run folder in the runs folder.
#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "folders/paths/paths.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "sources/dataimport/dataimport.h"

namespace zelto::bridge {

namespace {

const std::vector<std::string> SOURCE_WORDS = {"gsc", "ga4", "bing", "clarity"};
const std::vector<std::string> TRAFFIC_WORDS = {"organic", "ai"};

Json input_object(const std::string& input) {
  if (input.find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
  Json in = try_parse_json(input);
  if (in.is_discarded() || !in.is_object()) {
    throw Error(
        "The dataimport request's input is not a JSON object; send a map such as "
        "{\"run\": \"\"}.");
  }
  return in;
}

std::optional<std::string> chosen(const Json& in, const char* key,
                                  const std::vector<std::string>& allowed) {
  if (!in.contains(key) || in[key].is_null()) return std::nullopt;
  if (!in[key].is_string())
    throw Error(std::string("The dataimport request's \"") + key + "\" is not a text.");
  std::string v = in[key].get<std::string>();
  if (v.empty()) return std::nullopt;
  if (std::find(allowed.begin(), allowed.end(), v) == allowed.end()) {
    throw Error(std::string("The dataimport request's \"") + key + "\" is \"" + v +
                "\", which Zelto does not know; choose one the import dialog offers.");
  }
  return v;
}

std::string run_path(const Json& in) {
  if (!in.contains("run") || !in["run"].is_string() || in["run"].get<std::string>().empty()) {
    return "";
  }
  return paths::run_folder(engine_folders().runs, in["run"].get<std::string>()).string();
}

std::string argument(const Words& args, const char* what) {
  if (args.size() < 2 || args[1].empty()) {
    throw UsageError(std::string("The dataimport request needs ") + what + " after its action.",
                     "usage: bridge dataimport get HOST | detect FILE | add FILE | forget ID");
  }
  return args[1];
}

}  // namespace

std::string answer_dataimport(const Words& args, const std::string& input) {
  std::string action = action_of("dataimport", args, {"get", "detect", "add", "forget"});
  Json in = input_object(input);
  try {
    if (action == "get") {
      std::string host = args.size() > 1 ? args[1] : "";
      return dumps(Json{{"host", host}, {"files", dataimport::kept(host)}});
    }
    if (action == "forget") {
      std::string host =
          in.contains("host") && in["host"].is_string() ? in["host"].get<std::string>() : "";
      return dumps(dataimport::forget(host, argument(args, "the import id"), run_path(in)));
    }
    std::string file = argument(args, "the report file's path");
    dataimport::ReadOptions options{.source = chosen(in, "source", SOURCE_WORDS),
                                    .traffic = chosen(in, "traffic", TRAFFIC_WORDS)};
    if (action == "detect") return dumps(dataimport::detect(file, options, run_path(in)));
    std::string run = run_path(in);
    if (run.empty()) {
      throw Error(
          "The report can only be kept for a crawl; open a crawl of the site and import "
          "it there.");
    }
    return dumps(
        dataimport::add(run, file, {.source = options.source, .traffic = options.traffic}));
  } catch (const dataimport::Refusal& e) {
    return dumps(Json{{"ok", false}, {"error", e.what()}});
  }
}

}  // namespace zelto::bridge
