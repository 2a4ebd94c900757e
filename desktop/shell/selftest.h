// Self-test mode (ZELTO_SELFTEST set): a driver in the page notes progress,
// saves snapshots beside the report and hands over the report, which the
// shell writes before it exits with status 0.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine.h"

namespace zelto::shell {

// ZELTO_SELFTEST_OUT, else <data>/selftest-report.json in the packaged
// layout, else <engine>/app/selftest-report.json.
fs::path report_path(const Engine& engine, const EnvLookup& env);

// Keeps only A-Z, a-z, 0-9 and "-".
std::string clean_snapshot_name(const std::string& name);

// "snapshot-<cleaned name>.html" beside the report.
fs::path snapshot_path(const fs::path& report, const std::string& name);

// "screenshot-<cleaned name>.png" beside the report.
fs::path screenshot_path(const fs::path& report, const std::string& name);

// Writes the whole text so that a reader sees none of it or all of it;
// failures are ignored (no folder is created).
void write_quietly(const fs::path& path, const std::string& text);

}  // namespace zelto::shell
