// The tracked searches of a property: the app's tracked.json ("queries")
// or one search a line, as a clean list without repeats.
#include <filesystem>
#include <set>

#include "core/files.h"
#include "core/text.h"
#include "dataforseo.h"

namespace zelto::dataforseo {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t SEARCH_CHARS = 200;

std::vector<Json> entries_of(const std::string& path) {
  std::string text = read_file(path);
  if (!is_valid_utf8(text)) return {};
  std::vector<Json> out;
  if (path.ends_with(".json")) {
    Json j = loads(text);
    if (!j.is_object()) return {};
    auto q = j.find("queries");
    if (q == j.end() || q->is_null()) return {};
    if (!q->is_array()) return {};
    for (const auto& e : *q) out.push_back(e);
    return out;
  }
  for (const auto& line : splitlines(text)) {
    std::string s = strip(line);
    if (!s.empty()) out.push_back(s);
  }
  return out;
}

// A search's text form: a text as it is, a number in decimals; "" for
// anything else.
std::string text_form(const Json& e) {
  if (e.is_string()) return e.get<std::string>();
  if (e.is_number()) return e.dump();
  return "";
}

}  // namespace

std::vector<std::string> read_searches(const std::string& path) {
  if (path.empty()) return {};
  std::vector<Json> entries;
  try {
    if (!fs::exists(path)) return {};
    entries = entries_of(path);
  } catch (const std::exception&) {
    return {};
  }
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const auto& e : entries) {
    std::string s = first_code_points(lower(collapse_whitespace(text_form(e))), SEARCH_CHARS);
    if (s.empty() || !seen.insert(s).second) continue;
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace zelto::dataforseo
