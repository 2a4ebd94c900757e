// Named secrets in the desktop's secret service (through "secret-tool"),
// backed by the fallback file. An entry in the service carries exactly the
// attributes service=zelto and item=<item name>. Values travel on the
// tool's standard input only, and nothing here writes a value to a log.
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "fallback_file.h"
#include "folders/paths/child.h"
#include "folders/paths/paths.h"
#include "secrets.h"

namespace zelto::secrets {

std::string LAST_ERROR;
std::chrono::milliseconds TOOL_LIMIT = std::chrono::seconds(20);

namespace {

const char* const kTool = "secret-tool";
const char* const kService = "zelto";
constexpr std::size_t kReasonChars = 120;

bool file_only() {
  const char* v = std::getenv("ZELTO_SECRETS_FILE");
  return v != nullptr && std::string_view(v) == "1";
}

std::string strip(std::string_view s) {
  const char* ws = " \t\r\n\f\v";
  auto first = s.find_first_not_of(ws);
  if (first == std::string_view::npos) return "";
  auto last = s.find_last_not_of(ws);
  return std::string(s.substr(first, last - first + 1));
}

// Runs secret-tool with `args`; nullopt when it is not installed, cannot
// start or does not end within the time limit.
std::optional<paths::ChildResult> secret_tool(const std::vector<std::string>& args,
                                              std::optional<std::string_view> input = {}) {
  auto tool = paths::find_program(kTool);
  if (!tool) return std::nullopt;
  return paths::run_child(*tool, args, input, TOOL_LIMIT);
}

std::optional<std::string> from_file(std::string_view item) {
  std::string v = strip(file_value(item));
  if (v.empty()) return std::nullopt;
  return v;
}

bool keep_in_file(std::string_view item, std::string_view value) {
  try {
    file_keep(item, value);
  } catch (const std::exception& e) {
    LAST_ERROR =
        "Zelto cannot write " + _linux_file() + ": " + first_code_points(e.what(), kReasonChars);
    return false;
  }
  LAST_ERROR.clear();
  return true;
}

void remove_from_file(std::string_view item) {
  try {
    file_remove(item);
  } catch (const std::exception&) {
    // Removing is best effort: a file that cannot be rewritten keeps the item.
  }
}

}  // namespace

std::optional<std::string> secret_get(std::string_view item) {
  if (!file_only()) {
    auto run = secret_tool({"lookup", "service", kService, "item", std::string(item)});
    if (run && run->status == 0) {
      std::string v = strip(run->out);
      if (!v.empty()) return v;
    }
  }
  return from_file(item);
}

bool secret_set(std::string_view item, std::string_view value, std::string_view label) {
  if (file_only()) return keep_in_file(item, value);
  auto run = secret_tool(
      {"store", "--label=" + std::string(label), "service", kService, "item", std::string(item)},
      value);
  if (!run || run->status != 0) return keep_in_file(item, value);
  // Kept in the service: no older copy may stay in the file.
  file_remove(item);
  LAST_ERROR.clear();
  return true;
}

bool secret_set(std::string_view item, long long value, std::string_view label) {
  return secret_set(item, std::to_string(value), label);
}

void secret_delete(std::string_view item) {
  if (!file_only()) secret_tool({"clear", "service", kService, "item", std::string(item)});
  remove_from_file(item);
}

}  // namespace zelto::secrets
