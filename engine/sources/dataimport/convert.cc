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

// A row of the export's filters: the days and the dates a date filter gives.
void filter_row(const Record& r, const ColumnMap& f, std::optional<long>& days, Json& dates) {
  std::string v = cell(r, f, "value").text;
  if (!nh(cell(r, f, "filter").text).starts_with("date")) return;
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

const Cell& cell(const Record& r, const ColumnMap& f, std::string_view field) {
  static const Cell kNone;
  for (const auto& [name, header] : f) {
    if (name != field) continue;
    if (!header || header->empty()) return kNone;
    const Cell* c = cell_of(r, *header);
    return c ? *c : kNone;
  }
  return kNone;
}

Conversion::Conversion(std::string name, Description d, const std::optional<std::string>& traffic,
                       const Absu& absu, Imported& out)
    : name_(std::move(name)), d_(std::move(d)), out_(out) {
  if (!d_.source) {
    branch_ = d_.kind == "filters" ? Branch::filters : Branch::unused;
    return;
  }
  const std::string& src = *d_.source;
  const std::string kind = d_.kind.value_or("");
  if ((src == "bing" && kind == "ai") || src == "clarity") {
    branch_ = Branch::held;
  } else if (src == "gsc" || src == "bing") {
    branch_ = Branch::search;
    search_ = std::make_unique<SearchRows>(src, kind, d_.columns, absu, out);
  } else {
    branch_ = Branch::analytics;
    analytics_ = std::make_unique<AnalyticsRows>(kind, d_.columns, traffic, absu, out);
  }
}

void Conversion::take(const Record& r) {
  if (branch_ == Branch::unused) return;
  if (branch_ == Branch::filters) {
    filter_row(r, d_.columns, filter_days_, filter_dates_);
    return;
  }
  if (present(d_.columns, "date")) {
    if (auto v = day(cell(r, d_.columns, "date").text)) {
      if (!first_ || *v < *first_) first_ = *v;
      if (!last_ || *last_ < *v) last_ = *v;
    }
  }
  if (branch_ == Branch::held) held_.push_back(r);
  if (search_) search_->take(r);
  if (analytics_) analytics_->take(r);
}

Json Conversion::finish(Json& said, Json& needs) {
  Json ret = Json::object();
  if (branch_ == Branch::filters) {
    std::string what = "the export's filters";
    if (filter_days_ && *filter_days_ != 0) what += " (" + std::to_string(*filter_days_) + " days)";
    said.push_back(Json{{"table", name_}, {"used", true}, {"what", what}});
    return Json{{"days", filter_days_ ? Json(*filter_days_) : Json()}, {"dates", filter_dates_}};
  }
  if (branch_ == Branch::unused) {
    said.push_back(Json{{"table", name_}, {"used", false}, {"why", d_.why}});
    return ret;
  }
  const std::string& src = *d_.source;
  const std::string kind = d_.kind.value_or("");
  Json cols = found_columns(d_.columns);
  long got = 0;
  if (src == "bing" && kind == "ai") {
    // Said used even when the table holds no row, and gives no date window.
    BingAi ai = bing_ai_rows(held_, out_);
    said.push_back(Json{{"table", name_},
                        {"used", true},
                        {"source", src},
                        {"kind", ai.kind},
                        {"rows", ai.rows},
                        {"columns", cols},
                        {"what", label(src, ai.kind)}});
    return ret;
  }
  if (src == "clarity") {
    got = clarity_rows(held_, kind, out_);
  } else if (search_) {
    got = search_->finish();
  } else {
    std::optional<long> taken = analytics_->finish(name_, said, needs, cols);
    if (!taken) return ret;  // refused: it asks for the traffic instead
    got = *taken;
  }
  if (got != 0) {
    said.push_back(Json{{"table", name_},
                        {"used", true},
                        {"source", src},
                        {"kind", kind},
                        {"rows", got},
                        {"columns", cols},
                        {"what", label(src, kind)}});
  } else {
    said.push_back(
        Json{{"table", name_}, {"used", false}, {"why", kNoValueWhy}, {"columns", cols}});
  }
  if (first_) ret["dates"] = Json::array({iso(*first_), iso(*last_)});
  return ret;
}

}  // namespace zelto::dataimport
