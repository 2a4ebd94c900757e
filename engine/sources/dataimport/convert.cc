// The conversion of one described table: the export's filters and the date
// window they give, a table without a use told with its reason, and for a
// readable table the found columns, its date column and the branch that
// stores its rows, ending in the one table record the import dialog shows.
#include <algorithm>

#include "branches.h"
#include "core/regex.h"
#include "core/text.h"

namespace zelto::dataimport {

namespace {

const Regex kDayCount(R"((\d+)\s*(day|month))");
const Regex kFilterDates(R"(\d{4}-\d\d-\d\d|\w{3} \d{1,2}, \d{4}|\d{1,2}/\d{1,2}/\d{4})");
constexpr int kMonthDays = 30;
const std::string kNoValueWhy = "no row with a value Zelto reads";

Json date_pair(const std::vector<Date>& dates) {
  auto [first, last] = std::minmax_element(dates.begin(), dates.end());
  return Json::array({iso(*first), iso(*last)});
}

Json filters(const std::string& name, const std::vector<Record>& rows, const ColumnMap& f,
             Json& said) {
  std::optional<long> days;
  Json dates = Json::array();
  for (const Record& r : rows) {
    std::string v = cell(r, f, "value").text;
    if (!nh(cell(r, f, "filter").text).starts_with("date")) continue;
    if (auto m = kDayCount.search(lower(v))) {
      days = std::atol(m->group(1).c_str()) * (m->group(2) == "month" ? kMonthDays : 1);
    }
    std::vector<Date> found;
    for (const Match& m : kFilterDates.finditer(v)) {
      if (auto d = day(m.group())) found.push_back(*d);
    }
    if (found.size() >= 2) {
      dates = date_pair(found);
      auto [first, last] = std::minmax_element(found.begin(), found.end());
      days = days_between(*first, *last);
    }
  }
  std::string what = "the export's filters";
  if (days && *days != 0) what += " (" + std::to_string(*days) + " days)";
  said.push_back(Json{{"table", name}, {"used", true}, {"what", what}});
  return Json{{"days", days ? Json(*days) : Json()}, {"dates", dates}};
}

Json found_columns(const ColumnMap& f) {
  Json cols = Json::object();
  for (const auto& [field, header] : f) {
    if (field == "filter" || field == "value" || !header || header->empty()) continue;
    cols[field] = *header;
  }
  return cols;
}

std::string label(const std::string& src, const std::string& kind) {
  if (auto words = label_of(src, kind)) return *words;
  return kind == "landing" ? "landing pages" : kind;
}

}  // namespace

Cell cell(const Record& r, const ColumnMap& f, std::string_view field) {
  std::string header = column(f, field);
  if (header.empty()) return {};
  const Cell* c = cell_of(r, header);
  return c ? *c : Cell();
}

Json& Imported::records(const std::string& source, const std::string& kind) {
  for (auto& [pair, records] : pairs_) {
    if (pair.first == source && pair.second == kind) return records;
  }
  pairs_.emplace_back(std::make_pair(source, kind), Json::object());
  return pairs_.back().second;
}

Json& Imported::at(const std::string& source, const std::string& kind) {
  index_.erase({source, kind});  // the records may change in any way now
  return records(source, kind);
}

Json& Imported::entry(const std::string& source, const std::string& kind, const std::string& key) {
  Json& all = records(source, kind);
  if (!all.is_object()) all = Json::object();
  auto& object = all.get_ref<Json::object_t&>();
  auto [kept, first] = index_.try_emplace({source, kind});
  auto& index = kept->second;
  if (first) {
    for (std::size_t i = 0; i < object.size(); ++i) index.emplace((object.begin() + i)->first, i);
  }
  auto [at, fresh] = index.try_emplace(key, object.size());
  if (fresh) object.emplace_back(key, Json());  // appended: the key is new
  return (object.begin() + static_cast<std::ptrdiff_t>(at->second))->second;
}

bool Imported::has(const std::string& source, const std::string& kind) const {
  return std::any_of(pairs_.begin(), pairs_.end(), [&](const auto& p) {
    return p.first.first == source && p.first.second == kind;
  });
}

void Imported::erase(const std::string& source, const std::string& kind) {
  index_.erase({source, kind});
  pairs_.remove_if(
      [&](const auto& p) { return p.first.first == source && p.first.second == kind; });
}

Json one(const std::string& name, const std::vector<Record>& rows, const Description& d,
         const std::optional<std::string>& traffic, const Absu& absu, Imported& out, Json& said,
         Json& needs) {
  Json ret = Json::object();
  if (!d.source && d.kind == "filters") return filters(name, rows, d.columns, said);
  if (!d.source) {
    said.push_back(Json{{"table", name}, {"used", false}, {"why", d.why}});
    return ret;
  }
  const std::string& src = *d.source;
  const std::string kind = d.kind.value_or("");
  Json cols = found_columns(d.columns);
  std::vector<Date> ds;
  if (present(d.columns, "date")) {
    for (const Record& r : rows) {
      if (auto v = day(cell(r, d.columns, "date").text)) ds.push_back(*v);
    }
  }
  long got = 0;
  if (src == "bing" && kind == "ai") {
    // Said used even when the table holds no row, and gives no date window.
    BingAi ai = bing_ai_rows(rows, out);
    said.push_back(Json{{"table", name},
                        {"used", true},
                        {"source", src},
                        {"kind", ai.kind},
                        {"rows", ai.rows},
                        {"columns", cols},
                        {"what", label(src, ai.kind)}});
    return ret;
  }
  if (src == "clarity") {
    got = clarity_rows(rows, kind, out);
  } else if (src == "gsc" || src == "bing") {
    got = search_rows(rows, src, kind, d.columns, absu, out);
  } else {
    std::optional<long> taken =
        analytics_rows(name, rows, kind, d.columns, traffic, absu, out, said, needs, cols);
    if (!taken) return ret;  // refused: it asks for the traffic instead
    got = *taken;
  }
  if (got != 0) {
    said.push_back(Json{{"table", name},
                        {"used", true},
                        {"source", src},
                        {"kind", kind},
                        {"rows", got},
                        {"columns", cols},
                        {"what", label(src, kind)}});
  } else {
    said.push_back(Json{{"table", name}, {"used", false}, {"why", kNoValueWhy}, {"columns", cols}});
  }
  if (!ds.empty()) ret["dates"] = date_pair(ds);
  return ret;
}

}  // namespace zelto::dataimport
