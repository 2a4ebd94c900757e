// The definitions export: the implemented checks' definitions as the
// definitions file the audit reads.
#include <cstdio>

#include "core/clock.h"
#include "core/files.h"
#include "driver.h"
#include "folders/check_library/check_library.h"

namespace zelto::checks {

namespace fs = std::filesystem;

// Walks every id of the groups' union, takes its definition from the list or else from the
// folder's new definitions, settles its severity, and replaces the output in one write after the
// loop.
void export_definitions(const fs::path& list, const fs::path& out,
                        const std::vector<std::string>& fields, const fs::path& folder) {
  Definitions defs = load_definitions(list);
  auto loaded = groups(folder);
  std::map<std::string, std::string> severities;
  for (const auto& e : loaded) {
    // When two groups give a level for the same id, the later group in load order wins.
    for (const auto& [id, level] : e.group->SEVERITY) severities[id] = level;
  }
  Json fresh = new_definitions(folder);
  Table expect = union_expect(loaded);

  Json checks = Json::object();
  for (const auto& [cid, phrase] : expect) {
    auto [row, n] = pick(defs, cid, expect, folder);
    Row d;
    if (row) {
      d = *row;
    } else if (fresh.is_object() && fresh.contains(cid)) {
      d = fresh[cid];
    }
    // An id with no definition in either place is dropped, so the closing message can report fewer
    // written than implemented.
    if (!library::is_set(d) || !d.is_object()) continue;
    std::string accept =
        d.contains("accept") && d["accept"].is_string() ? d["accept"].get<std::string>() : "";
    std::string severity;
    auto sev = severities.find(cid);
    // A tool default outranks the group's level; the accept text decides only when the group's
    // level is absent or empty.
    if (TOOL_DEFAULT.count(cid)) {
      severity = "advisory";
    } else if (sev != severities.end() && !sev->second.empty()) {
      severity = sev->second;
    } else {
      severity = severity_of(accept);
    }
    // Runs after accept was read, so a change it makes to that text cannot alter the severity.
    d = advisory(cid, d, folder);
    Json entry = Json{{"id", cid}};
    for (const auto& f : fields) {
      if (f == "severity") {
        entry["severity"] = severity;
      } else {
        // A missing or non-text field becomes an empty string, so each entry carries every
        // requested field.
        entry[f] = d.contains(f) && d[f].is_string() ? d[f] : Json("");
      }
    }
    // Keeps severity in the entry even when the requested fields leave it out.
    entry["severity"] = severity;
    checks[cid] = entry;
  }
  Json doc = Json{{"from", list.filename().string() + ", sheet v13-5"},
                  {"exported_at", format_local(now(), "%Y-%m-%d %H:%M")},
                  {"fields", Json(fields)},
                  {"checks", checks}};
  write_atomic(out, dumps(doc, {.indent = 1, .item_separator = ","}));
  std::string joined;
  for (const auto& f : fields) joined += (joined.empty() ? "" : ", ") + f;
  std::printf("%zu of %zu implemented checks written to %s with %s\n", checks.size(), expect.size(),
              out.string().c_str(), joined.c_str());
  std::fflush(stdout);
}

}  // namespace zelto::checks
