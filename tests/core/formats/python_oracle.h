// Runs a Python script as the reference for rules that copy Python's
// standard library. The script reads JSON from the file named by its first
// argument and prints JSON on standard output.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace zelto::testing {

// nullopt when python3 is not installed (the caller skips).
std::optional<nlohmann::json> run_python(const std::string& script, const nlohmann::json& input);

#define SKIP_WITHOUT_PYTHON(result) \
  if (!(result)) GTEST_SKIP() << "python3 is not installed"

}  // namespace zelto::testing
