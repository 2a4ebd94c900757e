// A page's day records folded into one: counts summed, averages and shares
// weighted by sessions, missing shares worked out from the counts, friction.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "clarity.h"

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
std::optional<double> figure(const Json& day, const char* field) {
  auto it = day.find(field);
  if (it == day.end() || it->is_null()) return std::nullopt;
  if (!it->is_number()) {
    throw Error(std::string("A Clarity day record holds a non-number under \"") + field + "\".");
  }
  return it->get<double>();
}

static_assert(std::size(COUNTS) + std::size(AVERAGED) + std::size(SHARES) == DayFigures::kFields);

}  // namespace

double round2(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", x);
  return std::strtod(buf, nullptr);
}

DayFigures DayFigures::of(const Json& day) {
  if (!day.is_object()) throw Error("A Clarity day record is not a map of metric to number.");
  DayFigures f;
  auto take = [&](int i, const char* field) {
    if (auto v = figure(day, field)) {
      f.present |= 1u << i;
      f.value[i] = *v;
    }
  };
  int i = 0;
  for (const char* c : COUNTS) take(i++, c);
  for (const char* a : AVERAGED) take(i++, a);
  for (const auto& share : SHARES) take(i++, share.name);
  return f;
}

std::string DayFigures::bytes() const {
  std::string out(reinterpret_cast<const char*>(&present), sizeof present);
  for (int i = 0; i < kFields; ++i) {
    if (present & (1u << i)) out.append(reinterpret_cast<const char*>(&value[i]), sizeof(double));
  }
  return out;
}

DayFigures DayFigures::of_bytes(std::string_view b) {
  DayFigures f;
  if (b.size() < sizeof f.present) throw Error("A kept Clarity day record is cut short.");
  std::memcpy(&f.present, b.data(), sizeof f.present);
  std::size_t at = sizeof f.present;
  for (int i = 0; i < kFields; ++i) {
    if (!(f.present & (1u << i))) continue;
    if (at + sizeof(double) > b.size()) throw Error("A kept Clarity day record is cut short.");
    std::memcpy(&f.value[i], b.data() + at, sizeof(double));
    at += sizeof(double);
  }
  return f;
}

void Merger::add(const Json& day) {
  add(DayFigures::of(day));
}

void Merger::add(const DayFigures& day) {
  auto given = [&](int i) -> const double* {
    return day.present & (1u << i) ? &day.value[i] : nullptr;
  };
  for (int i = 0; i < kCounts; ++i) {
    const double* v = given(i);
    if (v && *v != 0) {
      count_[i] += *v;
      counted_[i] = true;
    }
  }
  const double* s = given(0);
  double weight = s && *s != 0 ? *s : 1;
  for (int i = 0; i < kAveraged; ++i) {
    if (const double* v = given(kCounts + i)) {
      avg_sum_[i] += *v * weight;
      avg_weight_[i] += weight;
    }
  }
  for (int i = 0; i < kShares; ++i) {
    if (const double* v = given(kCounts + kAveraged + i)) {
      share_sum_[i] += *v * weight;
      share_weight_[i] += weight;
    }
  }
  ++days_;
}

std::string Merger::bytes() const {
  static_assert(std::is_trivially_copyable_v<Merger>);
  return std::string(reinterpret_cast<const char*>(this), sizeof(Merger));
}

Merger Merger::of_bytes(std::string_view b) {
  if (b.size() != sizeof(Merger)) throw Error("A kept Clarity merge record has the wrong size.");
  Merger m;
  std::memcpy(static_cast<void*>(&m), b.data(), sizeof(Merger));
  return m;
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
