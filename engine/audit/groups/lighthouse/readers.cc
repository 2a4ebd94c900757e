// Reading the compacted report: details items, row counts and the number
// forms the evidence uses.
#include <cmath>
#include <cstdio>

#include "lighthouse.h"

namespace zelto::checks::lighthouse_group {

const Json& field(const Json& m, const char* key) {
  static const Json none;
  if (!m.is_object()) return none;
  auto it = m.find(key);
  return it == m.end() ? none : *it;
}

std::string as_text(const Json& v) {
  if (v.is_null()) return "";
  return v.is_string() ? v.get<std::string>() : dumps(v);
}

bool typed(const Json& d, const char* type) {
  const Json& t = field(d, "type");
  return t.is_string() && t.get<std::string>() == type;
}

namespace {

void append_items(const Json& list, Rows& out) {
  if (!list.is_array()) return;
  for (const Json& row : list) out.push_back(row);
}

}  // namespace

Rows items(const Json& audit) {
  Rows out;
  const Json& d = field(audit, "x");
  if (typed(d, "table") || typed(d, "opportunity")) {
    append_items(field(d, "items"), out);
  } else if (typed(d, "list") && field(d, "items").is_array()) {
    for (const Json& part : field(d, "items")) {
      if (typed(part, "table") || typed(part, "opportunity")) {
        append_items(field(part, "items"), out);
      } else if (typed(part, "list-section") && typed(field(part, "value"), "table")) {
        append_items(field(field(part, "value"), "items"), out);
      }
    }
  }
  return out;
}

const Json& checklist(const Json& audit) {
  static const Json none = Json::object();
  const Json& d = field(audit, "x");
  std::vector<const Json*> candidates{&d};
  if (typed(d, "list") && field(d, "items").is_array())
    for (const Json& part : field(d, "items")) candidates.push_back(&part);
  for (const Json* c : candidates)
    if (typed(*c, "checklist") && field(*c, "items").is_object()) return field(*c, "items");
  return none;
}

std::vector<std::string> subreasons(const Json& row) {
  std::vector<std::string> out;
  const Json& subs = field(field(row, "subItems"), "items");
  if (!subs.is_array()) return out;
  for (const Json& sub : subs) out.push_back(as_text(field(sub, "reason")));
  return out;
}

std::int64_t count(const Json& audit) {
  auto c = number(field(audit, "c"));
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
