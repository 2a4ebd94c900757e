// The window: a site's newest day files merged page by page, one file at a
// time, and the summary built on it, which reads the merge records and the
// day files one at a time and keeps only its leaders and per-day totals.
#include <algorithm>
#include <array>
#include <exception>
#include <map>

#include "clarity.h"
#include "core/clock.h"
#include "day_reader.h"
#include "keyed.h"
#include "window_state.h"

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
    // A malformed record leaves its file out, as the reader does with a
    // file it cannot parse; a failure to keep the merge ends the window.
    std::exception_ptr failed;
    auto head = read_day(dir / name, [&](const std::string& map, std::string&& k, Json&& v) {
      DayFigures day = DayFigures::of(v);
      try {
        if (!s.spill_) s.spill_ = std::make_unique<MergeSpill>();
        s.spill_->add(map == "pages" ? Map::pages : Map::devices, k, day);
      } catch (...) {
        failed = std::current_exception();
        throw;
      }
    });
    if (failed) std::rethrow_exception(failed);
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
  if (s.spill_) s.spill_->fold();
  s.from = date_of(from.value_or(end));
  s.to = date_of(end);
  s.days = std::min<long>(s.days, n);
  return s;
}

Json window(std::string_view host, int n) {
  WindowState s = merge_window(host, n);
  Json out = Json::object();
  Json p = Json::object(), d = Json::object();
  s.each(Map::pages, [&](const std::string& k, const Merger& m) { append_new(p, k, m.result()); });
  s.each(Map::devices,
         [&](const std::string& k, const Merger& m) { append_new(d, k, m.result()); });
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

namespace {

// The first `LISTED` pages by one figure, highest first; pages with equal
// figures keep the order they came in.
class Leaders {
 public:
  explicit Leaders(const char* field) : field_(field) {}
  void offer(const std::string& url, const Json& rec) {
    double v = number(rec, field_);
    auto at = std::upper_bound(kept_.begin(), kept_.end(), v,
                               [](double x, const Entry& e) { return x > e.value; });
    if (at == kept_.end() && kept_.size() >= LISTED) return;
    kept_.insert(at, Entry{v, url, rec});
    if (kept_.size() > LISTED) kept_.pop_back();
  }
  struct Entry {
    double value;
    std::string url;
    Json rec;
  };
  const std::vector<Entry>& entries() const { return kept_; }

 private:
  const char* field_;
  std::vector<Entry> kept_;
};

using Totals = std::array<double, 4>;
constexpr const char* TOTALLED[] = {"sessions", "dead", "rage", "quickback"};

// A day record's head, read so far, that says the record counts in the
// per-day totals; nullopt while it cannot tell yet.
std::optional<bool> counts_per_day(const Json& head) {
  if (!head.contains("days") || !head.contains("date")) return std::nullopt;
  return head["days"] == 1;
}

// Adds one day file's pages to the per-day totals, or nothing when the
// file is not a one-day record or cannot be read; gives whether it was
// read. The page counts go on the date's totals one page at a time, in the
// file's order, and land only once the whole file has been read.
bool add_day_totals(const std::filesystem::path& file, std::map<std::string, Totals>& per) {
  std::optional<std::pair<std::string, Totals>> sums;
  bool late = false;
  auto add = [&](const Json& head, const Json& page) {
    if (!sums) {
      std::string date = head.value("date", "");
      auto known = per.find(date);
      sums.emplace(date, known == per.end() ? Totals{} : known->second);
    }
    int i = 0;
    for (const char* f : TOTALLED) sums->second[i++] += number(page, f);
  };
  auto head = read_day_with_head(
      file, [&](const Json& so_far, const std::string& map, std::string&&, Json&& page) {
        if (map != "pages" || late) return;
        auto counts = counts_per_day(so_far);
        if (!counts) {
          late = !sums;
          return;
        }
        if (*counts) add(so_far, page);
      });
  if (!head) return false;
  if (late && !sums && head->is_object() && head->contains("days") && (*head)["days"] == 1) {
    // The head came after the pages: read them again knowing it.
    auto again = read_day(file, [&](const std::string& map, std::string&&, Json&& page) {
      if (map == "pages") add(*head, page);
    });
    if (!again) return true;
  }
  if (sums) per[sums->first] = sums->second;
  return true;
}

}  // namespace

Json get(std::string_view host) {
  WindowState w = merge_window(host);
  std::size_t pages = w.size(Map::pages);
  double sessions = 0;
  Leaders top_sessions("sessions"), top_friction("friction");
  w.each(Map::pages, [&](const std::string& url, const Merger& m) {
    Json r = m.result();
    sessions += number(r, "sessions");
    top_sessions.offer(url, r);
    if (number(r, "sessions") >= MIN_SESSIONS && number(r, "friction") != 0) {
      top_friction.offer(url, r);
    }
  });
  std::map<std::string, Totals> per;
  std::size_t pulls = 0;
  std::filesystem::path dir = arch_dir(host);
  for (const auto& name : day_files(host)) pulls += add_day_totals(dir / name, per) ? 1 : 0;
  auto token = token_for(host);
  Json top = Json::array(), bad = Json::array();
  for (const auto& e : top_sessions.entries()) {
    top.push_back({{"url", e.url},
                   {"sessions", field_or_null(e.rec, "sessions")},
                   {"friction", field_or_null(e.rec, "friction")}});
  }
  for (const auto& e : top_friction.entries()) {
    Json entry = {{"url", e.url}};
    for (const char* f : {"sessions", "friction", "dead_pct", "rage_pct", "quickback_pct", "scroll",
                          "engagement"}) {
      entry[f] = field_or_null(e.rec, f);
    }
    bad.push_back(entry);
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
  bool empty = !w.any;
  return Json{{"host", bare(host)},
              {"connected", token.has_value()},
              {"name", token ? token->value("name", "") : ""},
              {"pulls", pulls},
              {"today", pulled_today(host)},
              {"from", empty ? Json(nullptr) : Json(w.from)},
              {"to", empty ? Json(nullptr) : Json(w.to)},
              {"days", empty ? 0L : w.days},
              {"capped", empty ? false : w.capped},
              {"pages", pages},
              {"sessions", sessions},
              {"min_sessions", MIN_SESSIONS},
              {"worst", bad},
              {"top", top},
              {"per_day", per_day}};
}

}  // namespace zelto::clarity
