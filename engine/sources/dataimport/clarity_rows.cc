// Microsoft Clarity tables: a flat export of metrics by page, each page
// given its merged form with its own shares kept, and a table of pages
// cited in AI answers, both read by the behaviour analytics module.
#include "branches.h"
#include "sources/clarity/clarity.h"

namespace zelto::dataimport {

namespace {

constexpr const char* SHARES[] = {"dead_pct",      "rage_pct",          "quickback_pct",
                                  "excessive_pct", "script_errors_pct", "error_clicks_pct"};

Json rows_json(const std::vector<Record>& rows) {
  Json list = Json::array();
  for (const Record& r : rows) {
    Json o = Json::object();
    for (const auto& [header, c] : r) o[header] = c.number ? Json(*c.number) : Json(c.text);
    list.push_back(std::move(o));
  }
  return list;
}

}  // namespace

long clarity_rows(const std::vector<Record>& rows, const std::string& kind, Imported& out) {
  Json list = rows_json(rows);
  long got = 0;
  if (kind == "cited") {
    out.at("clarity", "cited");
    Json cited = clarity::ai_parse(list, Json::array())["cited"];
    for (auto& [k, v] : cited.items()) {
      out.entry("clarity", "cited", k) = v;
      ++got;
    }
    return got;
  }
  out.at("clarity", "page");
  Json pages = clarity::parse_flat(list);
  for (auto& [k, rec] : pages.items()) {
    Json merged = clarity::merge({rec});
    for (const char* share : SHARES) {
      if (rec.contains(share)) merged[share] = rec[share];
    }
    out.entry("clarity", "page", k) = merged;
    ++got;
  }
  return got;
}

}  // namespace zelto::dataimport
