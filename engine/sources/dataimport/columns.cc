// The column of each known field among a table's headers (exact names
// first, then contained words not ruled out, then names behind a source
// prefix), and what a table is from the columns it has: its source and kind,
// or why it cannot be used.
#include <algorithm>
#include <map>

#include "clarity.h"
#include "core/regex.h"
#include "dataimport.h"

namespace zelto::dataimport {

namespace {

const Regex kSourcePrefix(
    R"(^(ga4|ga|gsc|google analytics 4?|google search console|search console|bing|bwt|organic)[\s:_-]+)");

const std::string kClarityWhy =
    "no column of Clarity's metrics (dead clicks, rage clicks, quick backs, scroll depth...) "
    "beside a URL column";
const std::string kBingApartWhy =
    "Bing keeps queries and pages apart: export the Pages and the Keywords tabs, one file each";
const std::string kBingAppearanceWhy =
    "a table of search appearance, which Zelto reads from Search Console only";
const std::string kQueriesWhy =
    "searches without their pages: no check reads them (Search Console's Queries table; for "
    "searches by page, see the API, BigQuery or Looker Studio exports)";
const std::string kDeviceWhy = "clicks by device for the whole site: the checks need them by page";
const std::string kDayWhy = "clicks by day: no check reads them yet";
const std::string kNoPageWhy = "clicks and impressions without a page or a query column";
const std::string kPageOnlyWhy =
    "a page column, but no clicks, impressions, sessions or views beside it";
const std::string kNothingWhy = "no column of pages with clicks, impressions, sessions or views";

const Field& field_named(std::string_view name) {
  for (const Field& f : FIELDS) {
    if (f.name == name) return f;
  }
  throw Error("There is no report field \"" + std::string(name) + "\".");
}

const std::vector<Regex>& exclusions() {
  static const std::vector<Regex> out = [] {
    std::vector<Regex> r;
    for (const Field& f : FIELDS) r.emplace_back(f.exclude.empty() ? "(?!)" : f.exclude);
    return r;
  }();
  return out;
}

const Regex& exclusion_of(const Field& field) {
  return exclusions()[static_cast<std::size_t>(&field - FIELDS.data())];
}

Description reason(const std::string& why) {
  return {std::nullopt, std::nullopt, {}, why};
}
Description described(const std::string& source, const std::string& kind, const ColumnMap& f) {
  return {source, kind, f, ""};
}

Description search_table(const std::vector<std::string>& headers,
                         const std::optional<std::string>& source, const ColumnMap& f) {
  std::string src;
  if (source == "gsc" || source == "bing") {
    src = *source;
  } else {
    bool avg = std::any_of(headers.begin(), headers.end(),
                           [](const std::string& h) { return nh(h).starts_with("avg."); });
    src = avg && !present(f, "sum_position") ? "bing" : "gsc";
  }
  bool gsc = src == "gsc";
  if (present(f, "url") && present(f, "query")) {
    return gsc ? described("gsc", "query_page", f) : reason(kBingApartWhy);
  }
  if (present(f, "url") && present(f, "device")) {
    return gsc ? described("gsc", "page_device", f) : described("bing", "page", f);
  }
  if (present(f, "url")) return described(src, "page", f);
  if (present(f, "appearance")) {
    return gsc ? described("gsc", "appearance", f) : reason(kBingAppearanceWhy);
  }
  if (present(f, "query")) return gsc ? reason(kQueriesWhy) : described("bing", "query", f);
  if (present(f, "device")) return reason(kDeviceWhy);
  if (present(f, "date")) return reason(kDayWhy);
  return reason(kNoPageWhy);
}

}  // namespace

bool present(const ColumnMap& f, std::string_view field) {
  return !column(f, field).empty();
}

std::string column(const ColumnMap& f, std::string_view field) {
  for (const auto& [name, header] : f) {
    if (name == field) return header.value_or("");
  }
  return "";
}

std::optional<std::string> find(const std::vector<std::string>& headers, std::string_view field,
                                const Override& override_map) {
  const Field& spec = field_named(field);
  if (override_map && !override_map->empty()) {
    auto chosen = override_map->find(std::string(field));
    if (chosen != override_map->end()) {
      if (chosen->second.empty()) return std::nullopt;
      return chosen->second;
    }
  }
  std::vector<std::string> normal;
  normal.reserve(headers.size());
  for (const std::string& h : headers) normal.push_back(nh(h));
  std::map<std::string, std::size_t> by_name;
  for (std::size_t i = 0; i < headers.size(); ++i) by_name[normal[i]] = i;  // rightmost stands
  for (const std::string& name : spec.names) {
    auto hit = by_name.find(name);
    if (hit != by_name.end()) return headers[hit->second];
  }
  const Regex& exclude = exclusion_of(spec);
  for (std::size_t i = 0; i < headers.size(); ++i) {
    for (const std::string& word : spec.words) {
      if (normal[i].find(word) != std::string::npos && !exclude.test(normal[i])) {
        return headers[i];
      }
    }
  }
  for (std::size_t i = 0; i < headers.size(); ++i) {
    auto m = kSourcePrefix.match(normal[i]);
    if (!m) continue;
    std::string rest = normal[i].substr(m->end());
    if (std::find(spec.names.begin(), spec.names.end(), rest) != spec.names.end()) {
      return headers[i];
    }
  }
  return std::nullopt;
}

Description what1(const std::string& /*name*/, const std::vector<std::string>& headers,
                  const std::optional<std::string>& source, const Override& override_map) {
  ColumnMap f;
  for (const Field& field : FIELDS)
    f.emplace_back(field.name, find(headers, field.name, override_map));
  bool clarity_allowed = !source || source == "clarity";
  if (clarity_allowed && clarity::is_cited(headers)) return described("clarity", "cited", f);
  if (clarity_allowed && clarity::is_flat(headers)) return described("clarity", "page", f);
  if (source == "clarity") return reason(kClarityWhy);
  bool citation = std::any_of(headers.begin(), headers.end(), [](const std::string& h) {
    return nh(h).find("citation") != std::string::npos;
  });
  if (citation) return described("bing", "ai", f);
  if (present(f, "filter") && present(f, "value") && !present(f, "clicks")) {
    return {std::nullopt, "filters", f, ""};
  }
  if ((present(f, "clicks") && present(f, "impressions")) ||
      (present(f, "impressions") && present(f, "sum_position"))) {
    return search_table(headers, source, f);
  }
  if (!source || source == "ga4") {
    if (present(f, "url") && present(f, "sessions")) return described("ga4", "landing", f);
    if (present(f, "url") && present(f, "views")) return described("ga4", "views", f);
    if (present(f, "date") && present(f, "sessions")) return described("ga4", "daily", f);
  }
  return reason(present(f, "url") ? kPageOnlyWhy : kNothingWhy);
}

std::vector<Description> what(const std::string& name, const std::vector<std::string>& headers,
                              const std::optional<std::string>& source,
                              const Override& override_map, bool shape) {
  Description d = what1(name, headers, source, override_map);
  if (!d.source && !override_map && shape) {
    ColumnMap f;
    constexpr std::string_view kByPosition[] = {"url", "clicks", "impressions", "ctr", "position"};
    for (const Field& field : FIELDS) {
      std::optional<std::string> header;
      for (std::size_t k = 0; k < 5 && k < headers.size(); ++k) {
        if (kByPosition[k] == field.name) header = headers[k];
      }
      f.emplace_back(field.name, header);
    }
    std::string src = source == "gsc" || source == "bing" ? *source : "gsc";
    return {described(src, "page", f)};
  }
  if ((d.source == "gsc" || d.source == "bing") && !source) {
    if (present(d.columns, "url") && present(d.columns, "sessions")) {
      return {d, described("ga4", "landing", d.columns)};
    }
    if (present(d.columns, "url") && present(d.columns, "views")) {
      return {d, described("ga4", "views", d.columns)};
    }
  }
  return {d};
}

}  // namespace zelto::dataimport
