// Runs one of the node reference scripts in the including test's node/
// folder (ZELTO_TEST_DATA) with a JSON value on stdin and reads its JSON
// answer; nullopt when node or the script's packages are not installed.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/json.h"

namespace zelto::checks::testing {

inline std::optional<Json> node_reference(const std::string& script, const std::string& package,
                                          const Json& input) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(ZELTO_TEST_DATA) / "node";
  if (!fs::exists(dir / "node_modules" / package / "package.json")) return std::nullopt;
  const fs::path in =
      fs::temp_directory_path() /
      ("zelto-node-reference-" + std::to_string(::getpid()) + "-" + script + ".json");
  {
    std::ofstream out(in);
    out << dumps(input);
  }
  std::string cmd = "node '" + (dir / script).string() + "' < '" + in.string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return std::nullopt;
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int status = pclose(p);
  fs::remove(in);
  if (status != 0 || text.empty()) return std::nullopt;
  return loads(text);
}

}  // namespace zelto::checks::testing
