// The problems of outside sources whose read failed on the crawl: each one
// its sentence and the checks it left not checkable, as the crawl's other
// readers give them (folders/runs failed_sources).
#include "facts.h"
#include "folders/runs/runs.h"

namespace zelto::diagnose {

namespace {

// Where each source's connection is checked in the window, and what to do.
constexpr const char* WHERE = "Settings \u203a Connections";
constexpr const char* TO =
    "check its connection in Settings, Connections, then read the sources and run the checks "
    "again on this crawl in the Zelto app, or crawl again";
constexpr const char* WHY =
    "the checks that need its data were not checkable on this crawl, and no flag of theirs is "
    "counted";
// A failure that left no check without its data (the checks ran on what an
// earlier read kept or a file kept for the site gave, or none needed it):
// their flags count.
constexpr const char* WHY_NONE_LEFT =
    "its read failed, but every check that needs its data ran on this crawl (on what an earlier "
    "read kept or a file kept for the site gave), so their flags are counted; a fresh read may "
    "change them";

}  // namespace

void add_failed_source_problems(Facts& f) {
  const Json& entry = f.entry;
  if (!entry.is_object() || !entry.contains("sources_failed")) return;
  for (const Json& s : entry["sources_failed"]) {
    // The Chrome UX Report's failure is the Lighthouse step's ("field_data").
    if (s.value("source", std::string()) == "crux") continue;
    Json change = Json::object();
    change["setting"] = nullptr;
    const Json checks = s.value("checks", Json::array());
    change["why"] = checks.is_array() && checks.empty() ? WHY_NONE_LEFT : WHY;
    change["to"] = TO;
    Json evidence = Json::object();
    evidence["source"] = s.value("source", Json(nullptr));
    evidence["said"] = s.value("said", Json(nullptr));
    evidence["checks"] = s.value("checks", Json::array());
    f.add("source_failed", runs::failed_source_words(s), evidence, Json::array({change}), WHERE);
  }
}

}  // namespace zelto::diagnose
