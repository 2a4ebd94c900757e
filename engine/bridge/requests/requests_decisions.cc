// The reading decisions written beside a crawl (decisions.json in its run
// folder), which the reading group's site-level checks judge:
//   decisions get RUN   {run, written, decisions[, error]}: the file as the
//                       checks read it (written: the file exists)
//   decisions put RUN   stdin {"decisions": {...}}: the file replaced whole,
//                       keys of other groups included; answers as get
// The file is replaced in one rename, so a check never reads half of it.
#include <filesystem>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "folders/paths/paths.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

constexpr const char* FILE_NAME = "decisions.json";
constexpr std::size_t MAX_BYTES = 1u << 20;
constexpr std::string_view BOM = "\xEF\xBB\xBF";

fs::path run_dir_of(const Words& args) {
  if (args.size() < 2 || args[1].empty()) {
    throw UsageError("The decisions request needs the run folder name.",
                     "usage: bridge decisions get|put RUN");
  }
  fs::path dir = paths::run_folder(engine_folders().runs, args[1]);
  if (!fs::is_directory(dir)) {
    throw Error("There is no crawl " + args[1] + " in " + engine_folders().runs.string() +
                "; choose a crawl that is listed.");
  }
  return dir;
}

// The file as the checks read it: a top-level object, else no decisions.
Json read_decisions(const fs::path& dir) {
  Json out = {{"run", dir.filename().string()}, {"written", false}, {"decisions", Json::object()}};
  const fs::path file = dir / FILE_NAME;
  std::string text;
  if (!fs::exists(file)) return out;
  out["written"] = true;
  if (!try_read_file(file, text)) {
    out["error"] = "The file " + file.string() + " cannot be read; saving replaces it.";
    return out;
  }
  Json parsed = text.starts_with(BOM) ? Json() : try_parse_json(text);
  if (!parsed.is_object()) {
    out["error"] = "The file " + file.string() +
                   " is not one JSON object (UTF-8 without a byte-order mark), so the checks read "
                   "no decisions from it; saving replaces it.";
    return out;
  }
  out["decisions"] = std::move(parsed);
  return out;
}

void write_decisions(const fs::path& dir, const std::string& input) {
  Json in = try_parse_json(input);
  if (!in.is_object() || !in.contains("decisions") || !in["decisions"].is_object()) {
    throw Error(
        "The decisions to save must be sent as {\"decisions\": {...}}, one JSON object of "
        "decisions.");
  }
  std::string text = dumps(in["decisions"], {.indent = 2, .ensure_ascii = false}) + "\n";
  if (text.size() > MAX_BYTES) {
    throw Error("The decisions come to " + std::to_string(text.size() >> 10) +
                " KiB; at most 1,024 KiB are kept. Shorten the longest entry.");
  }
  write_atomic(dir / FILE_NAME, text);
}

}  // namespace

std::string answer_decisions(const Words& args, const std::string& input) {
  std::string action = action_of("decisions", args, {"get", "put"});
  const fs::path dir = run_dir_of(args);
  if (action == "put") write_decisions(dir, input);
  return dumps(read_decisions(dir));
}

}  // namespace zelto::bridge
