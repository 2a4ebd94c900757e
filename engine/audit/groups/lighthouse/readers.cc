// Reading the compacted report: details items, row counts and the number
// forms the evidence uses.
#include <cmath>
#include <cstdio>

#include "lighthouse.h"

namespace zelto::checks::lighthouse_group {

namespace {

const Json& member(const Json& m, const char* key) {
  static const Json none;
  if (!m.is_object()) return none;
  auto it = m.find(key);
  return it == m.end() ? none : *it;
}

bool typed(const Json& d, const char* type) {
  const Json& t = member(d, "type");
  return t.is_string() && t.get<std::string>() == type;
}

void append_items(const Json& list, std::vector<Json>& out) {
  if (!list.is_array()) return;
  for (const Json& row : list) out.push_back(row);
}

}  // namespace

std::vector<Json> items(const Json& audit) {
  std::vector<Json> out;
  const Json& d = member(audit, "x");
  if (typed(d, "table") || typed(d, "opportunity")) {
    append_items(member(d, "items"), out);
  } else if (typed(d, "list") && member(d, "items").is_array()) {
    for (const Json& part : member(d, "items")) {
      if (typed(part, "table") || typed(part, "opportunity")) {
        append_items(member(part, "items"), out);
      } else if (typed(part, "list-section") && typed(member(part, "value"), "table")) {
        append_items(member(member(part, "value"), "items"), out);
      }
    }
  }
  return out;
}

std::int64_t count(const Json& audit) {
  auto c = number(member(audit, "c"));
  if (c && *c != 0) return static_cast<std::int64_t>(*c);
  return static_cast<std::int64_t>(items(audit).size());
}

std::optional<double> number(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (value.is_string()) {
    const std::string s = value.get<std::string>();
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (!s.empty() && end && *end == '\0') return v;
  }
  return std::nullopt;
}

std::string grouped(double value) {
  // nearbyint rounds in the default mode: to nearest, an exact half to even.
  long long whole = std::llround(std::nearbyint(value));
  std::string digits = std::to_string(whole < 0 ? -whole : whole);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return whole < 0 ? "-" + out : out;
}

std::string kib(double bytes) {
  return grouped(bytes / static_cast<double>(KIB)) + " KiB";
}

std::string sec(double ms) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f s", ms / 1000.0);
  return buf;
}

}  // namespace zelto::checks::lighthouse_group
