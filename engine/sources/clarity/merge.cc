// A page's day records folded into one: counts summed, averages and shares
// weighted by sessions, missing shares worked out from the counts, friction.
#include <cstdio>
#include <cstdlib>

#include "zelto_clarity.h"

namespace zelto::clarity {

namespace {

constexpr const char* COUNTS[] = {"sessions",  "bot_sessions",  "users",
                                  "dead",      "rage",          "quickback",
                                  "excessive", "script_errors", "error_clicks"};
constexpr const char* AVERAGED[] = {"scroll", "engagement", "active"};
// The shares, each with the index of its count in COUNTS.
constexpr struct {
  const char* name;
  int count;
} SHARES[] = {{"dead_pct", 3},      {"rage_pct", 4},          {"quickback_pct", 5},
              {"excessive_pct", 6}, {"script_errors_pct", 7}, {"error_clicks_pct", 8}};

// A field's number, or nullopt when it is missing or null; another value
// is an error, as the record is then not a metrics record.
std::optional<double> value(const Json& day, const char* field) {
  auto it = day.find(field);
  if (it == day.end() || it->is_null()) return std::nullopt;
  if (!it->is_number()) {
    throw Error(std::string("A Clarity day record holds a non-number under \"") + field + "\".");
  }
  return it->get<double>();
}

}  // namespace

double round2(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", x);
  return std::strtod(buf, nullptr);
}

void Merger::add(const Json& day) {
  if (!day.is_object()) throw Error("A Clarity day record is not a map of metric to number.");
  for (int i = 0; i < kCounts; ++i) {
    auto v = value(day, COUNTS[i]);
    if (v && *v != 0) {
      count_[i] += *v;
      counted_[i] = true;
    }
  }
  auto s = value(day, "sessions");
  double weight = s && *s != 0 ? *s : 1;
  for (int i = 0; i < kAveraged; ++i) {
    if (auto v = value(day, AVERAGED[i])) {
      avg_sum_[i] += *v * weight;
      avg_weight_[i] += weight;
    }
  }
  for (int i = 0; i < kShares; ++i) {
    if (auto v = value(day, SHARES[i].name)) {
      share_sum_[i] += *v * weight;
      share_weight_[i] += weight;
    }
  }
  ++days_;
}

Json Merger::result() const {
  Json out = Json::object();
  for (int i = 0; i < kCounts; ++i) out[COUNTS[i]] = counted_[i] ? Json(count_[i]) : Json(0);
  for (int i = 0; i < kAveraged; ++i) {
    if (avg_weight_[i] > 0) out[AVERAGED[i]] = round2(avg_sum_[i] / avg_weight_[i]);
  }
  double sessions = count_[0];
  double share[kShares] = {};
  for (int i = 0; i < kShares; ++i) {
    if (share_weight_[i] > 0) {
      share[i] = round2(share_sum_[i] / share_weight_[i]);
    } else if (sessions != 0) {
      double p = 100.0 * count_[SHARES[i].count] / sessions;
      share[i] = round2(p > 100.0 ? 100.0 : p);
    } else {
      continue;
    }
    out[SHARES[i].name] = share[i];
  }
  out["friction"] = sessions == 0 ? Json(nullptr) : Json(round2(share[0] + share[1] + share[2]));
  out["days"] = days_;
  return out;
}

Json merge(const std::vector<Json>& days) {
  Merger m;
  for (const Json& d : days) m.add(d);
  return m.result();
}

}  // namespace zelto::clarity
