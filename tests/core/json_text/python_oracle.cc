#include "python_oracle.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zelto::testing {

namespace {

const char kDriver[] = R"PY(
import sys
for line in sys.stdin:
    data = bytes.fromhex(line.strip())
    try:
        result = f(data)
    except Exception as e:
        print("E:" + type(e).__name__)
        continue
    if isinstance(result, (bytes, str)):
        result = [result]
    result = [r.encode("utf-8", "surrogatepass") if isinstance(r, str) else r for r in result]
    print(str(len(result)) + ":" + ",".join(r.hex() for r in result))
)PY";

std::filesystem::path temp_file(const std::string& suffix) {
  static int counter = 0;
  return std::filesystem::temp_directory_path() /
         ("zelto-oracle-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + suffix);
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string run_command(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed for: " + command);
  std::string output;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  if (pclose(pipe) != 0) throw std::runtime_error("python3 failed running: " + command);
  return output;
}

std::string to_hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

std::string from_hex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

PyResult parse_line(std::string_view line) {
  PyResult result;
  if (line.substr(0, 2) == "E:") {
    result.error = std::string(line.substr(2));
    return result;
  }
  const std::size_t colon = line.find(':');
  const int count = std::stoi(std::string(line.substr(0, colon)));
  std::string_view rest = line.substr(colon + 1);
  for (int i = 0; i < count; ++i) {
    const std::size_t comma = rest.find(',');
    result.values.push_back(from_hex(rest.substr(0, comma)));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return result;
}

}  // namespace

bool python_available() {
  static const bool available = std::system("python3 -c pass >/dev/null 2>&1") == 0;
  return available;
}

std::string python_run(const std::string& script) {
  const auto script_path = temp_file(".py");
  write_file(script_path, script);
  std::string output;
  try {
    output = run_command("python3 " + script_path.string());
  } catch (...) {
    std::filesystem::remove(script_path);
    throw;
  }
  std::filesystem::remove(script_path);
  return output;
}

std::vector<PyResult> python_map(const std::string& source,
                                 const std::vector<std::string>& inputs) {
  const auto script_path = temp_file(".py");
  const auto input_path = temp_file(".in");
  write_file(script_path,
             "import json, math, struct, sys, unicodedata\n" + source + "\n" + kDriver);
  std::string input;
  for (const std::string& bytes : inputs) input += to_hex(bytes) + "\n";
  write_file(input_path, input);
  std::string output;
  try {
    output = run_command("python3 " + script_path.string() + " < " + input_path.string());
  } catch (...) {
    std::filesystem::remove(script_path);
    std::filesystem::remove(input_path);
    throw;
  }
  std::filesystem::remove(script_path);
  std::filesystem::remove(input_path);

  std::vector<PyResult> results;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) results.push_back(parse_line(line));
  if (results.size() != inputs.size()) throw std::runtime_error("python3 answered too few lines");
  return results;
}

std::string visible(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\x";
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 15]);
    }
  }
  return out;
}

}  // namespace zelto::testing
