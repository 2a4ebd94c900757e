// One runReport report, page after page until GA4's rowCount is reached.
#include "analytics.h"
#include "core/reference.h"
#include "sources/client/source_store.h"

namespace zelto::ga4 {

namespace {

// Asks one report page by page and turns its rows into Row values, dimensions as text and metrics
// paired with the names in the answer's headers. report builds each request with body_of, reads
// the rows through row_of and moves the offset on by the rows received. A refused page gives no
// rows but an error, and puts the report's name in ctx.failed. A row or figure that cannot be read
// throws Error instead.
Json named(const std::vector<std::string>& names) {
  Json out = Json::array();
  for (const auto& n : names) out.push_back(Json{{"name", n}});
  return out;
}

Json body_of(const Context& ctx, const std::vector<std::string>& dims,
             const std::vector<std::string>& metrics, const Json& filt, const Json& extra,
             long long offset) {
  Json body{{"dateRanges", Json::array({Json{{"startDate", ctx.d0}, {"endDate", ctx.d1}}})},
            {"dimensions", named(dims)},
            {"metrics", named(metrics)},
            {"limit", LIMIT},
            {"offset", offset}};
  if (sources::is_set(filt)) body["dimensionFilter"] = filt;
  if (extra.is_object()) {
    // Copied last, so a member of extra replaces a default of the same name, such as limit.
    for (const auto& [k, v] : extra.items()) body[k] = v;
  }
  return body;
}

const Json& member(const Json& o, const char* k) {
  if (!o.is_object() || !o.contains(k)) {
    throw Error(std::string("Google Analytics answered a report without \"") + k +
                "\" where a row needs it; the answer cannot be read.");
  }
  return o[k];
}

double number_of(const Json& v) {
  if (v.is_number()) return v.get<double>();
  std::string s = v.is_string() ? v.get<std::string>() : "";
  try {
    std::size_t used = 0;
    double d = std::stod(s, &used);
    // stod stops at the first character it cannot use: "12abc" gives 12 with used at 2 of 5, and
    // is refused. Empty text makes stod throw and ends in the same error.
    if (used == s.size()) return d;
  } catch (const std::exception&) {
  }
  throw Error("Google Analytics answered a metric value \"" + s +
              "\" that is not a number; the answer cannot be read.");
}

Row row_of(const Json& r, const std::vector<std::string>& names) {
  Row out;
  for (const auto& d : member(r, "dimensionValues")) {
    const Json& v = member(d, "value");
    out.dims.push_back(v.is_string() ? v.get<std::string>() : dumps(v));
  }
  const Json& values = member(r, "metricValues");
  // Names and values pair by position up to the shorter list: three names with two values give two
  // metrics.
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
    out.metrics.emplace_back(names[i], number_of(member(values[i], "value")));
  }
  return out;
}

}  // namespace

std::pair<std::optional<std::vector<Row>>, Json> report(Context& ctx, const std::string& name,
                                                        const std::vector<std::string>& dims,
                                                        const std::vector<std::string>& metrics,
                                                        const Json& filt, const Json& extra) {
  std::vector<Row> rows;
  long long offset = 0;
  while (true) {
    std::string replay = "ga4-" + name + (offset ? "-" + std::to_string(offset) : "");
    auto answer =
        ctx.calls->json(replay, ctx.url, body_of(ctx, dims, metrics, filt, extra, offset), ctx.hdr);
    if (!answer || !answer->is_object() || answer->contains("error")) {
      // Rows of earlier pages are dropped on this path, so a caller gets the whole report or none
      // of it.
      ctx.failed.push_back(name);
      Json error = answer && answer->is_object() ? answer->value("error", Json()) : Json();
      return {std::nullopt, sources::is_set(error) ? error : Json{{"code", "no answer"}}};
    }
    const Json& meta = answer->value("metadata", Json());
    auto loss = meta.is_object() ? meta.find("dataLossFromOtherRow") : meta.end();
    if (meta.is_object() && loss != meta.end() && *loss == true) {
      ctx.lossy.push_back(name);
    }
    std::vector<std::string> names;
    for (const auto& h : answer->value("metricHeaders", Json::array())) {
      const Json& n = member(h, "name");
      names.push_back(n.is_string() ? n.get<std::string>() : dumps(n));
    }
    const Json& page = answer->value("rows", Json::array());
    for (const auto& r : page) rows.push_back(row_of(r, names));
    // Counts the rows received, not the limit asked for, so a short page skips nothing. For 600
    // rows in pages of 250 the offset runs 250, 500, 600 and the loop ends.
    offset += static_cast<long long>(page.size());
    const Json& count = answer->value("rowCount", Json());
    // The count may come as a number or as text; without one the total is 0 and the report ends
    // with this page.
    long long total = count.is_number() ? count.get<long long>()
                      : count.is_string() && !count.get<std::string>().empty()
                          ? static_cast<long long>(number_of(count))
                          : 0;
    // An empty page ends the loop even below the total, because the offset would no longer move.
    if (page.empty() || offset >= total) return {std::move(rows), nullptr};
  }
}

std::string page_url(const std::string& start, const std::string& path) {
  return resolve_reference(path, start);
}

}  // namespace zelto::ga4
