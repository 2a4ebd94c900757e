// The rules an openingHoursSpecification must keep: schema.org days, times
// as hh:mm or hh:mm:ss with an optional offset, validity dates YYYY-MM-DD.
#include <algorithm>

#include "core/py_literal.h"
#include "core/text.h"
#include "local.h"

namespace zelto::checks::local {

const std::set<std::string> DAYS = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                    "Friday", "Saturday", "Sunday",    "PublicHolidays"};
const Regex TIME(R"(^([01]\d|2[0-3]):[0-5]\d(:[0-5]\d)?(Z|[+-]\d{2}:?\d{2})?$)");
const Regex DATE(R"(^\d{4}-\d{2}-\d{2}$)");

namespace {

bool absent(const Json& v) {
  return v.is_null() || (v.is_string() && hollow(v));
}

bool matches(const Regex& r, const Json& v) {
  return r.match(strip(py_text(v))).has_value();
}

void add(std::vector<std::string>& out, std::string text) {
  if (std::find(out.begin(), out.end(), text) == out.end()) out.push_back(std::move(text));
}

void entry_problems(const Json& e, std::vector<std::string>& out) {
  if (!e.is_object()) {
    add(out, "an entry that is not an OpeningHoursSpecification");
    return;
  }
  const Json& days = member(e, "dayOfWeek");
  std::vector<const Json*> list;
  if (days.is_array()) {
    for (const auto& d : days) list.push_back(&d);
  } else if (truthy(days)) {
    list.push_back(&days);
  }
  if (list.empty()) add(out, "an entry with no dayOfWeek");
  std::vector<std::string> bad;
  for (const Json* d : list) {
    if (!DAYS.count(short_type(py_text(*d)))) bad.push_back(py_text(*d));
  }
  if (!bad.empty()) {
    std::string shown;
    for (std::size_t i = 0; i < bad.size() && i < 3; ++i) shown += (i ? ", " : "") + bad[i];
    add(out, "dayOfWeek " + shown + " is not a schema.org day");
  }
  for (const char* k : {"opens", "closes"}) {
    const Json& v = member(e, k);
    if (absent(v)) {
      add(out, std::string("an entry with no ") + k);
    } else if (!matches(TIME, v)) {
      add(out, std::string(k) + " " + py_literal(v) + " is not a time (hh:mm or hh:mm:ss)");
    }
  }
  for (const char* k : {"validFrom", "validThrough"}) {
    const Json& v = member(e, k);
    if (!absent(v) && !matches(DATE, v)) {
      add(out, std::string(k) + " " + py_literal(v) + " is not YYYY-MM-DD");
    }
  }
}

}  // namespace

std::vector<std::string> hours_problems(const Json& n) {
  std::vector<std::string> out;
  if (missing(n, "openingHoursSpecification")) return out;
  const Json& specs = member(n, "openingHoursSpecification");
  if (specs.is_array()) {
    for (const auto& e : specs) entry_problems(e, out);
  } else {
    entry_problems(specs, out);
  }
  return out;
}

}  // namespace zelto::checks::local
