#include "selftest.h"

#include "core/errors.h"
#include "core/files.h"

namespace zelto::shell {

fs::path report_path(const Engine& engine, const EnvLookup& env) {
  if (auto out = env("ZELTO_SELFTEST_OUT")) return *out;
  if (engine.data) return *engine.data / "selftest-report.json";
  return engine.dir / "app" / "selftest-report.json";
}

std::string clean_snapshot_name(const std::string& name) {
  std::string out;
  for (char c : name) {
    bool keep =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (keep) out += c;
  }
  return out;
}

fs::path snapshot_path(const fs::path& report, const std::string& name) {
  return report.parent_path() / ("snapshot-" + clean_snapshot_name(name) + ".html");
}

fs::path screenshot_path(const fs::path& report, const std::string& name) {
  return report.parent_path() / ("screenshot-" + clean_snapshot_name(name) + ".png");
}

void write_quietly(const fs::path& path, const std::string& text) {
  // Whole or not at all: a walk that waits for the file reads it as soon
  // as it is there.
  try {
    write_atomic(path, text);
  } catch (const FileError&) {
  }
}

}  // namespace zelto::shell
