// One search analytics report, read page after page (25,000 rows each)
// until a short page or an error answer ends it.
#include "search_console.h"
#include "sources/client/source_store.h"

namespace zelto::gsc {

namespace {

Json body_of(const Context& ctx, const Json& dims, const Json& filters, const std::string& typ,
             int start) {
  Json body{{"startDate", ctx.d0},
            {"endDate", ctx.d1},
            {"dimensions", dims},
            {"rowLimit", ROW_LIMIT},
            {"startRow", start}};
  if (!typ.empty()) {
    body["type"] = typ;
  } else {
    body["dataState"] = "final";
  }
  // Null or empty filters leave the field out. Otherwise they all go into one group, where a row
  // must match every filter.
  if (filters.is_array() && !filters.empty()) {
    body["dimensionFilterGroups"] = Json::array({Json{{"filters", filters}}});
  }
  return body;
}

// A report page as the API documents it: "rows", a list of objects each
// with its "keys" list, and, with or without rows, "responseAggregationType".
bool documented(const Json& answer) {
  // Tells a report with no rows from an answer of another kind:
  // {"responseAggregationType":"byPage"} passes, {} does not.
  auto rows = answer.find("rows");
  if (rows == answer.end()) return answer.contains("responseAggregationType");
  if (!rows->is_array()) return false;
  for (const auto& r : *rows) {
    if (!r.is_object() || !r.contains("keys") || !r["keys"].is_array()) return false;
  }
  return true;
}

}  // namespace

// Returns null only when the report was read to its end. Rows handed to the callback before an
// error are not taken back, so the caller must undo them itself, as store_report does for the page
// report.
Json query_pages(const Context& ctx, const std::string& name, const Json& dims, const Json& filters,
                 const std::string& typ, const std::function<void(const Json& rows)>& page) {
  for (int start = 0;; start += ROW_LIMIT) {
    auto answer = ctx.calls->json("gsc-" + name + "-" + std::to_string(start), ctx.url,
                                  body_of(ctx, dims, filters, typ, start), ctx.hdr);
    if (!answer || !answer->is_object() || answer->contains("error")) {
      Json error = answer && answer->is_object() ? answer->value("error", Json()) : Json();
      // An error field that is not set also becomes "no answer", so a failed read never returns
      // null and passes for success.
      return !sources::is_set(error) ? Json{{"code", "no answer"}} : error;
    }
    auto rows = answer->find("rows");
    if (!documented(*answer)) {
      return Json{{"code", std::string(sources::WRONG_SHAPE)},
                  {"message", "the answer holds neither rows nor an aggregation type"}};
    }
    std::size_t n = rows != answer->end() ? rows->size() : 0;
    if (n > 0) page(*rows);
    // With 25,000 rows a page, 60,000 rows take three requests and the last, with 10,000, ends the
    // loop. Exactly 50,000 also take three; the last is empty and the callback is not called for
    // it.
    if (n < static_cast<std::size_t>(ROW_LIMIT)) return nullptr;
  }
}

// Gathers the whole report in memory. On an error the first value still holds the rows read before
// it, so check the second before treating them as complete.
std::pair<Json, Json> query(const Context& ctx, const std::string& name, const Json& dims,
                            const Json& filters, const std::string& typ) {
  Json all = Json::array();
  Json error = query_pages(ctx, name, dims, filters, typ, [&](const Json& rows) {
    for (const auto& r : rows) all.push_back(r);
  });
  return {std::move(all), std::move(error)};
}

}  // namespace zelto::gsc
