// What a share sends of its crawl: the run list's entry of the run folder
// (state and counts) and the job's current step from phase.json. Nothing
// of the crawl's pages or flags.
#include <cctype>
#include <filesystem>

#include "core/files.h"
#include "core/safe_name.h"
#include "folders/runs/zelto_runs.h"
#include "records.h"
#include "zelto_follow.h"

namespace zelto::follow {

namespace fs = std::filesystem;

namespace {

// The step the job is in: {"text", "step", "of"} of phase.json, or null.
Json phase_of(const fs::path& run_dir) {
  std::string text;
  if (!try_read_file(run_dir / "phase.json", text)) return nullptr;
  Json p = Json::parse(text, nullptr, false);
  return p.is_object() ? p : Json();
}

Json number_or_null(const Json& v) {
  return v.is_number() ? v : Json();
}

// The site as its start address names it, with its port ("127.0.0.1:8000"
// where the run list's key says "127.0.0.1_8000"), without "www.".
std::string site_of(const Json& entry) {
  std::string start = entry.value("start", "");
  std::size_t from = start.find("://");
  if (from == std::string::npos) return entry.value("host", "");
  from += 3;
  std::string site = start.substr(from, start.find_first_of("/?#", from) - from);
  if (std::size_t at = site.rfind('@'); at != std::string::npos) site.erase(0, at + 1);
  for (char& c : site) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (site.starts_with("www.")) site.erase(0, 4);
  return site.empty() ? entry.value("host", "") : site;
}

}  // namespace

Json snapshot(const std::string& run, double now) {
  if (!is_safe_component(run) || run.starts_with(".")) {
    throw Failure("\"" + run + "\" is not the name of a crawl folder: choose a crawl of the list.");
  }
  const fs::path dir = runs_folder() / run;
  Json e = runs::crawl_entry(dir);
  if (!e.is_object()) throw Failure("There is no crawl " + run + " on this computer.");
  const std::string state = e.value("state", "");
  const bool live = state == "running";
  Json phase = live ? phase_of(dir) : Json();
  std::string stage = phase.is_object() && phase.contains("text") && phase["text"].is_string()
                          ? phase["text"].get<std::string>()
                          : "";
  Json ended = live ? Json() : number_or_null(e["finished_at"]);
  if (!live && ended.is_null()) ended = now;
  return Json{{"site", site_of(e)},
              {"state", live ? "live" : state},
              {"stage", stage},
              {"step", phase.is_object() ? number_or_null(phase.value("step", Json())) : Json()},
              {"of", phase.is_object() ? number_or_null(phase.value("of", Json())) : Json()},
              {"urls", e.value("urls", 0)},
              {"left", e.value("left", 0)},
              {"html", e.value("html200", Json(0))},
              {"started_at", number_or_null(e["started_at"])},
              {"ended_at", ended},
              {"until", nullptr},
              {"at", now},
              {"days", DAYS}};
}

}  // namespace zelto::follow
