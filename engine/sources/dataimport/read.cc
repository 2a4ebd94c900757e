// Reading one downloaded report: every table of the file, its header row,
// its descriptions and their conversion; derived page rows folded into the
// pages of Search Console, and the date window the data covers.
#include "dataimport.h"

namespace zelto::dataimport {

namespace {

const std::string kDerived = "_pages_from_";
const std::string kNoHeaderWhy = "no column names Zelto knows in its first 15 lines";

void fold_derived(Imported& out) {
  std::vector<std::pair<std::string, std::string>> derived;
  for (const auto& [pair, records] : out.pairs()) {
    if (pair.second.starts_with(kDerived)) derived.push_back(pair);
  }
  for (const auto& [source, kind] : derived) {
    if (!out.has("gsc", "page")) out.at("gsc", "page") = out.at(source, kind);
    out.erase(source, kind);
  }
}

// The records moved into the answer, never copied: a report of a million
// rows holds them once.
Json rows_json(Imported& out) {
  Json rows = Json::object();
  for (auto& [pair, records] : out.pairs()) rows[pair.first][pair.second] = std::move(records);
  return rows;
}

}  // namespace

Json read(const std::string& path, const ReadOptions& options) {
  Imported out;
  Json said = Json::array(), needs = Json::array(), dates = Json::array();
  std::optional<long> days;
  Absu absu = absu_for(options.start);
  for (Table& t : tables(path, options.limits)) {
    if (!t.passed_over.empty()) {
      said.push_back(Json{{"table", t.name}, {"used", false}, {"why", t.passed_over}});
      continue;
    }
    std::optional<std::size_t> hi = header_row(t.rows);
    if (!hi) {
      said.push_back(Json{{"table", t.name}, {"used", false}, {"why", kNoHeaderWhy}});
      continue;
    }
    bool shape = gsc_shape(t.rows, *hi);
    auto [hdr, rows] = rows_of(t.rows, *hi);
    t.rows = {};  // the records hold the cells now
    for (const Description& d : what(t.name, hdr, options.source, options.override_map, shape)) {
      Json r = one(t.name, rows, d, options.traffic, absu, out, said, needs);
      if (r.contains("days") && r["days"].is_number() && r["days"].get<long>() != 0) {
        days = r["days"].get<long>();
      }
      if (r.contains("dates") && !r["dates"].empty() && dates.empty()) dates = r["dates"];
    }
  }
  fold_derived(out);
  if (dates.size() == 2 && (!days || *days == 0)) {
    Date a = *day(dates[0].get<std::string>()), b = *day(dates[1].get<std::string>());
    days = days_between(a, b);
  }
  return Json{{"rows", rows_json(out)},
              {"tables", said},
              {"needs", needs},
              {"days", days ? Json(*days) : Json()},
              {"dates", dates}};
}

}  // namespace zelto::dataimport
