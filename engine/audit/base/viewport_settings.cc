/*
 * Reads the content in one pass, each turn taking a key and then its value. A turn consumes at
 * least one key character, so the loop ends on any input.
 */
#include "viewport_settings.h"

#include "core/text.h"

namespace zelto::checks {

namespace {

// The characters that end a key or a value.
bool separator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '=' || c == ',' || c == ';';
}

}  // namespace

std::map<std::string, std::string> viewport_settings(std::string_view raw) {
  const std::string content = lower(raw);
  const std::size_t n = content.size();
  std::map<std::string, std::string> out;
  std::size_t i = 0;
  while (i < n) {
    while (i < n && separator(content[i])) ++i;
    if (i == n) break;
    const std::size_t key_begin = i;
    while (i < n && !separator(content[i])) ++i;
    std::string key = content.substr(key_begin, i - key_begin);
    while (i < n && content[i] != '=' && content[i] != ',') ++i;
    while (i < n && separator(content[i]) && content[i] != ',') ++i;
    // In "minimal-ui, width=320" the scan for "=" stops at the comma, so the value begins and ends
    // there as "" and the next turn reads width as 320.
    const std::size_t value_begin = i;
    while (i < n && !separator(content[i])) ++i;
    out[key] = content.substr(value_begin, i - value_begin);
  }
  return out;
}

}  // namespace zelto::checks
