// The Bing section: the AI Performance exports read once, the cells read
// as numbers and the day texts as dates in the one layout that reads them
// all.
#include <algorithm>

#include "bing.h"
#include "core/regex.h"
#include "core/text.h"

namespace zelto::checks::connected {

namespace {

constexpr const char* NOT_ADDED = "Bing Webmaster Tools AI Performance (its CSV export, not added)";

struct Layout {
  const char* pattern;
  int year, month, day;  // the groups holding each part
};

// The day layouts tried, in this order: year-month-day, month/day/year,
// day/month/year, year/month/day, day.month.year, yearmonthday.
const Layout LAYOUTS[] = {
    {R"((\d{4})-(\d{1,2})-(\d{1,2}))", 1, 2, 3},   {R"((\d{1,2})/(\d{1,2})/(\d{4}))", 3, 1, 2},
    {R"((\d{1,2})/(\d{1,2})/(\d{4}))", 3, 2, 1},   {R"((\d{4})/(\d{1,2})/(\d{1,2}))", 1, 2, 3},
    {R"((\d{1,2})\.(\d{1,2})\.(\d{4}))", 3, 2, 1}, {R"((\d{4})(\d{2})(\d{2}))", 1, 2, 3},
};

std::optional<std::chrono::sys_days> read_day(const std::string& key, const Layout& layout) {
  static const std::vector<Regex> compiled = [] {
    std::vector<Regex> out;
    for (const Layout& l : LAYOUTS) out.emplace_back(l.pattern);
    return out;
  }();
  std::string text = key.substr(0, key.find(' '));
  text = text.substr(0, text.find('T'));
  auto m = compiled[&layout - LAYOUTS].fullmatch(text);
  if (!m) return std::nullopt;
  using namespace std::chrono;
  year_month_day d{year{std::stoi(m->group(layout.year))},
                   month{static_cast<unsigned>(std::stoi(m->group(layout.month)))},
                   day{static_cast<unsigned>(std::stoi(m->group(layout.day)))}};
  if (!d.ok()) return std::nullopt;
  return sys_days{d};
}

}  // namespace

std::optional<double> num(const Json& row, std::initializer_list<const char*> columns) {
  static const Regex literal(
      R"([+-]?(?:\d(?:_?\d)*(?:\.(?:\d(?:_?\d)*)?)?|\.\d(?:_?\d)*)(?:[eE][+-]?\d(?:_?\d)*)?)");
  for (const char* column : columns) {
    if (!row.is_object() || !row.contains(column)) continue;
    const Json& v = row[column];
    std::string text = v.is_string() ? v.get<std::string>() : v.is_null() ? "" : dumps(v);
    std::erase(text, ',');
    while (text.ends_with("%")) text.pop_back();
    text = strip(text);
    if (!literal.fullmatch(text)) continue;
    std::erase(text, '_');
    return std::stod(text);
  }
  return std::nullopt;
}

std::map<std::string, std::chrono::sys_days> day_of(const std::vector<std::string>& keys) {
  for (const Layout& layout : LAYOUTS) {
    std::map<std::string, std::chrono::sys_days> out;
    bool all = true;
    for (const std::string& key : keys) {
      if (key.empty()) continue;
      auto d = read_day(key, layout);
      if (!d) {
        all = false;
        break;
      }
      out[key] = *d;
    }
    if (all) return out;
  }
  return {};
}

Final missing(const std::string& what) {
  return Final{{}, 0, 1, "Bing AI Performance " + what + " (that export not added)"};
}

void bing(Frame& f) {
  Bing b;
  b.pages = f.c.source("bing", "ai_page");
  b.queries = f.c.source("bing", "ai_query");
  b.topics = f.c.source("bing", "ai_topic");
  b.days_rows = f.c.source("bing", "ai_day");
  if (b.pages.empty() && b.queries.empty() && b.topics.empty() && b.days_rows.empty()) {
    for (const std::string& id : BING) store(f.R, id, Final{{}, 0, 1, NOT_ADDED});
    return;
  }
  std::vector<std::string> keys;
  for (const auto& [key, row] : b.days_rows) keys.push_back(key);
  const auto dated = day_of(keys);
  b.dates_unread = !b.days_rows.empty() && dated.empty();
  for (const auto& [key, row] : b.days_rows) {
    auto d = dated.find(key);
    auto n = num(row, {"citations"});
    if (d != dated.end() && n) b.days.push_back({d->second, *n});
  }
  std::sort(b.days.begin(), b.days.end());
  citations(f, b);
  queries_and_topics(f, b);
}

}  // namespace zelto::checks::connected
