#include "python_oracle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace zelto::testing {

namespace {

bool have_python() {
  static const bool found = std::system("command -v python3 >/dev/null 2>&1") == 0;
  return found;
}

std::string write_temp(const std::string& suffix, const std::string& text) {
  static int n = 0;
  auto path = std::filesystem::temp_directory_path() /
              ("core_b_oracle_" + std::to_string(::getpid()) + "_" + std::to_string(n++) + suffix);
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

}  // namespace

std::optional<nlohmann::json> run_python(const std::string& script, const nlohmann::json& input) {
  if (!have_python()) return std::nullopt;
  std::string script_path = write_temp(".py", script);
  std::string input_path = write_temp(".json", input.dump());
  std::string command = "COLUMNS=80 python3 -W ignore " + script_path + " " + input_path;
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while (pipe && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  int status = pipe ? ::pclose(pipe) : -1;
  std::filesystem::remove(script_path);
  std::filesystem::remove(input_path);
  if (status != 0) {
    ADD_FAILURE() << "python3 failed (" << status << "): " << out;
    return nlohmann::json();
  }
  return nlohmann::json::parse(out);
}

}  // namespace zelto::testing
