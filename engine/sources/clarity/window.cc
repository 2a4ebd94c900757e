// The window: a site's newest day files merged page by page, one file at a
// time, and the summary built on it.
#include <algorithm>
#include <map>

#include "core/clock.h"
#include "day_reader.h"
#include "window_state.h"
#include "zelto_clarity.h"

namespace zelto::clarity {

namespace {

constexpr int SUMMARY_DAYS = 90;
constexpr std::size_t LISTED = 10;

double day_of(const std::string& date) {
  return parse_iso8601(date.substr(0, 10)) / 86400.0;
}

std::string date_of(double day) {
  return format_utc(day * 86400.0, "%Y-%m-%d");
}

double number(const Json& rec, const char* field) {
  auto it = rec.find(field);
  return it != rec.end() && it->is_number() ? it->get<double>() : 0.0;
}

Json field_or_null(const Json& rec, const char* field) {
  auto it = rec.find(field);
  return it == rec.end() ? Json(nullptr) : *it;
}

}  // namespace

WindowState merge_window(std::string_view host, int n) {
  WindowState s;
  std::vector<std::string> names = day_files(host);
  if (names.size() > static_cast<std::size_t>(n)) names.erase(names.begin(), names.end() - n);
  if (names.empty()) return s;
  s.any = true;
  double end = day_of(names.back());
  std::optional<double> from;
  std::filesystem::path dir = arch_dir(host);
  for (const auto& name : names) {
    if (end - day_of(name) >= n) continue;
    auto head = read_day(dir / name, [&](const std::string& map, std::string&& k, Json&& v) {
      (map == "pages" ? s.pages : s.devices).at(k).add(v);
    });
    if (!head) continue;
    if (!head->contains("date") || !(*head)["date"].is_string()) {
      throw Error("The Clarity day file " + name + " has no date; remove it from the archive.");
    }
    long days =
        (*head).contains("days") && (*head)["days"].is_number() ? (*head)["days"].get<long>() : 1;
    double first = day_of((*head)["date"].get<std::string>()) - days;
    from = from ? std::min(*from, first) : first;
    s.days += days;
    ++s.pulls;
    s.capped = s.capped || (head->contains("capped") && (*head)["capped"].is_boolean() &&
                            (*head)["capped"].get<bool>());
  }
  s.from = date_of(from.value_or(end));
  s.to = date_of(end);
  s.days = std::min<long>(s.days, n);
  return s;
}

Json window(std::string_view host, int n) {
  WindowState s = merge_window(host, n);
  Json out = Json::object();
  Json p = Json::object(), d = Json::object();
  for (auto& [k, m] : s.pages.items()) append_new(p, k, m.result());
  for (auto& [k, m] : s.devices.items()) append_new(d, k, m.result());
  out["pages"] = std::move(p);
  out["devices"] = std::move(d);
  if (!s.any) {
    out["days"] = 0;
    return out;
  }
  out["from"] = s.from;
  out["to"] = s.to;
  out["days"] = s.days;
  out["pulls"] = s.pulls;
  out["capped"] = s.capped;
  return out;
}

Json get(std::string_view host) {
  Json w = window(host);
  std::vector<Json> days = archive(host);
  auto token = token_for(host);
  std::vector<std::pair<std::string, const Json*>> ranked;
  for (const auto& [k, v] : w["pages"].items()) ranked.emplace_back(k, &v);
  std::vector<std::pair<std::string, const Json*>> worst;
  for (const auto& r : ranked) {
    if (number(*r.second, "sessions") >= MIN_SESSIONS && number(*r.second, "friction") != 0) {
      worst.push_back(r);
    }
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return number(*a.second, "sessions") > number(*b.second, "sessions");
  });
  std::stable_sort(worst.begin(), worst.end(), [](const auto& a, const auto& b) {
    return number(*a.second, "friction") > number(*b.second, "friction");
  });
  Json top = Json::array(), bad = Json::array();
  for (std::size_t i = 0; i < ranked.size() && i < LISTED; ++i) {
    const Json& r = *ranked[i].second;
    top.push_back({{"url", ranked[i].first},
                   {"sessions", field_or_null(r, "sessions")},
                   {"friction", field_or_null(r, "friction")}});
  }
  for (std::size_t i = 0; i < worst.size() && i < LISTED; ++i) {
    const Json& r = *worst[i].second;
    Json e = {{"url", worst[i].first}};
    for (const char* f : {"sessions", "friction", "dead_pct", "rage_pct", "quickback_pct", "scroll",
                          "engagement"}) {
      e[f] = field_or_null(r, f);
    }
    bad.push_back(e);
  }
  std::map<std::string, std::array<double, 4>> per;
  for (const Json& rec : days) {
    if (!rec.is_object() || !rec.contains("days") || rec["days"] != 1) continue;
    if (!rec.contains("pages") || !rec["pages"].is_object()) continue;
    for (const auto& [k, pg] : rec["pages"].items()) {
      auto& t = per[rec.value("date", "")];
      int i = 0;
      for (const char* f : {"sessions", "dead", "rage", "quickback"}) t[i++] += number(pg, f);
    }
  }
  Json per_day = Json::array();
  std::size_t skip = per.size() > SUMMARY_DAYS ? per.size() - SUMMARY_DAYS : 0;
  for (const auto& [date, t] : per) {
    if (skip > 0) {
      --skip;
      continue;
    }
    per_day.push_back(
        {{"date", date}, {"sessions", t[0]}, {"dead", t[1]}, {"rage", t[2]}, {"quickback", t[3]}});
  }
  double sessions = 0;
  for (const auto& [k, v] : w["pages"].items()) sessions += number(v, "sessions");
  bool empty = !w.contains("from");
  return Json{{"host", bare(host)},
              {"connected", token.has_value()},
              {"name", token ? token->value("name", "") : ""},
              {"pulls", days.size()},
              {"today", pulled_today(host)},
              {"from", empty ? Json(nullptr) : w["from"]},
              {"to", empty ? Json(nullptr) : w["to"]},
              {"days", w["days"]},
              {"capped", empty ? Json(false) : w["capped"]},
              {"pages", w["pages"].size()},
              {"sessions", sessions},
              {"min_sessions", MIN_SESSIONS},
              {"worst", bad},
              {"top", top},
              {"per_day", per_day}};
}

}  // namespace zelto::clarity
