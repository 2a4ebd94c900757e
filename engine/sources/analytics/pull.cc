// The Analytics pull: six reports of one GA4 property into the crawl's
// source rows, each report's rows stored once it is read whole (a report
// that fails midway leaves none), and the status line.
#include <cstdio>

#include "analytics.h"
#include "core/endpoints.h"
#include "core/numbers.h"
#include "core/percent.h"
#include "core/text.h"
#include "sources/client/source_names.h"
#include "sources/client/source_store.h"
#include "sources/google/google.h"

namespace zelto::ga4 {

namespace {

// Reads the reports listed in REPORTS for one property and replaces the crawl's stored Analytics
// rows with them. ga4 settles property and sign-in first, then sends each table entry through ask
// to report, sharing one Context that also gathers the names of failed and lossy reports. Rows
// wait in memory until all reports have been asked; then old rows are deleted and store writes the
// new ones. The first report is the gate: if it fails, the pull ends with the stored rows
// untouched.
constexpr std::string_view SOURCE = "ga4";
constexpr std::string_view NO_PROPERTY =
    "not connected: choose the site's GA4 property in Settings, Connections";
constexpr std::string_view CONNECT =
    "not connected: connect Google in Settings, Connections, and choose the site's GA4 property";

// Says how key_of builds a stored row's key from the dimensions, so it has to agree with the order
// of dims in the same table entry.
enum class Key { Landing, Date, Path, LandingCountry };
enum class Filter { None, Organic, Ai, Scroll };

// One entry drives a whole report. name goes with the request and into the notes on failures,
// while kind marks the stored rows; the two are spelled differently, as in "landing-organic" and
// "landing_organic", and must not be swapped.
struct Report {
  const char* name;
  const char* label;  // the report's words in every door
  std::vector<std::string> dims;
  std::vector<std::string> metrics;
  Filter filter;
  bool keep_empty;
  const char* kind;
  Key key;
};

const std::vector<std::string> LANDING_METRICS = {
    "sessions", "engagedSessions", "userEngagementDuration", "keyEvents", "bounceRate"};

// In the order they are asked; the first decides whether the pull ran.
const Report REPORTS[] = {
    {"landing-organic",
     "organic landing pages",
     {"landingPage"},
     LANDING_METRICS,
     Filter::Organic,
     false,
     "landing_organic",
     Key::Landing},
    {"landing-ai",
     "AI-referred landing pages",
     {"landingPage"},
     LANDING_METRICS,
     Filter::Ai,
     false,
     "landing_ai",
     Key::Landing},
    {"daily-organic",
     "daily organic sessions",
     {"date"},
     {"sessions"},
     Filter::Organic,
     true,
     "daily_organic",
     Key::Date},
    {"scroll",
     "scroll events",
     {"pagePath"},
     {"eventCount"},
     Filter::Scroll,
     false,
     "scroll",
     Key::Path},
    {"views",
     "page views",
     {"pagePath"},
     {"screenPageViews"},
     Filter::None,
     false,
     "views",
     Key::Path},
    {"landing-country",
     "organic landing pages by country",
     {"landingPage", "countryId"},
     {"sessions", "keyEvents"},
     Filter::Organic,
     false,
     "landing_country",
     Key::LandingCountry},
};

// Gives null for Filter::None, the same value report takes as its default for no filter.
Json filter_of(Filter f) {
  auto on = [](const char* field, Json string_filter) {
    return Json{{"filter", Json{{"fieldName", field}, {"stringFilter", std::move(string_filter)}}}};
  };
  switch (f) {
    case Filter::Organic:
      return on("sessionDefaultChannelGroup", Json{{"value", "Organic Search"}});
    case Filter::Ai:
      // FULL_REGEXP has to match the whole value, so the .* on both sides is what lets a host
      // match with other text around it.
      return on("sessionSource", Json{{"matchType", "FULL_REGEXP"},
                                      {"value", ".*(" + std::string(AI_SOURCES) + ").*"}});
    case Filter::Scroll:
      return on("eventName", Json{{"value", "scroll"}});
    case Filter::None:
      break;
  }
  return nullptr;
}

std::string key_of(const Report& r, const Row& row, const std::string& start) {
  // A row with fewer dimensions than expected gives an empty text here instead of a read past the
  // end.
  auto dim = [&](std::size_t i) { return i < row.dims.size() ? row.dims[i] : std::string(); };
  switch (r.key) {
    case Key::Date:
      return dim(0);
    case Key::LandingCountry:
      // The country is part of the key because one landing page has a row for each country; by
      // address alone those rows would share a key.
      return page_url(start, dim(0)) + "|" + dim(1);
    case Key::Landing:
    case Key::Path:
      break;
  }
  return page_url(start, dim(0));
}

// Each row becomes one object of metric names and numbers, such as {"sessions": 12, "keyEvents":
// 1}, under the report's kind.
void store(sql::Db& db, const Report& r, const std::vector<Row>& rows, const std::string& start) {
  for (const auto& row : rows) {
    Json data = Json::object();
    for (const auto& [k, v] : row.metrics) data[k] = v;
    sources::put(db, SOURCE, r.kind, key_of(r, row, start), data);
  }
}

std::pair<std::optional<std::vector<Row>>, Json> ask(Context& ctx, const Report& r) {
  // keepEmptyRows is asked only for the daily report, so days without sessions come back as rows
  // too.
  return report(ctx, r.name, r.dims, r.metrics, filter_of(r.filter),
                r.keep_empty ? Json{{"keepEmptyRows", true}} : Json());
}

}  // namespace

void ga4(sql::Db& db, const std::string&, const Options& a, const sources::Calls& calls) {
  // Each read says again how each of its reports ended.
  sources::forget_parts(db, SOURCE);
  std::string property = a.get("property");
  if (property.empty()) {
    sources::setting(db, "source_ga4", NO_PROPERTY);
    return;
  }
  // Three outcomes follow: a failed sign-in is noted as a failed read, a live pull without a token
  // as not connected, and a replay goes on without a token and so without the Authorization
  // header.
  google::PullToken signed_in = google::pull_token(calls.live());
  const auto& token = signed_in.token;
  if (!signed_in.failure.empty()) {
    sources::read_failed(db, SOURCE,
                         sources::failed_read(db, SOURCE, google::sign_in_failed(signed_in)));
    return;
  }
  if (calls.live() && !token) {
    sources::setting(db, "source_ga4", CONNECT);
    return;
  }
  Context ctx;
  ctx.calls = &calls;
  if (token) ctx.hdr.set("Authorization", "Bearer " + *token);
  // Without a days option the period is 90 days.
  std::tie(ctx.d0, ctx.d1) = sources::dates(static_cast<int>(a.get_int("days", 90)));
  ctx.url = endpoint("GOOGLE_ANALYTICS_DATA") + "/v1beta/properties/" +
            percent_encode(property, "") + ":runReport";
  std::string start = sources::site_of(db);
  std::printf("Google Analytics: reading property %s, %s to %s\n", property.c_str(), ctx.d0.c_str(),
              ctx.d1.c_str());
  std::fflush(stdout);
  // Asked apart from the loop below, since its failure ends the pull before anything is deleted.
  auto [first, error] = ask(ctx, REPORTS[0]);
  if (!first) {
    std::string why = sources::failure_said(error);
    sources::read_failed(
        db, SOURCE,
        sources::failed_read(db, SOURCE,
                             "Google Analytics " + why + " for property " + property +
                                 (sources::passes_by_itself(error)
                                      ? "; the next crawl asks again"
                                      : "; check the account and the property in Settings, "
                                        "Connections, then run the checks again")));
    return;
  }
  // Every report is asked before a row is written; a further report that
  // failed leaves its kind's earlier rows as they were.
  std::vector<std::pair<const Report*, std::vector<Row>>> got = {{&REPORTS[0], *first}};
  // Holds the kinds, not the names, of reports that failed, because the DELETE below compares them
  // with the kind column.
  std::vector<std::string> kept;
  sources::part_outcome(db, SOURCE, REPORTS[0].name, REPORTS[0].label, sources::part::READ);
  for (std::size_t i = 1; i < std::size(REPORTS); ++i) {
    const Report& r = REPORTS[i];
    auto [rows, e] = ask(ctx, r);
    if (rows) {
      // The pointer to r stays valid, as REPORTS lives as long as the program.
      got.emplace_back(&r, std::move(*rows));
      sources::part_outcome(db, SOURCE, r.name, r.label, sources::part::READ);
    } else {
      kept.push_back(r.kind);
      // Tells a report that can fall back on rows of an earlier read from one that has nothing to
      // show; the outcome is KEPT or FAILED accordingly.
      const bool earlier = sources::read_rows_held(db, SOURCE, r.kind) > 0;
      sources::part_outcome(db, SOURCE, r.name, r.label,
                            earlier ? sources::part::KEPT : sources::part::FAILED,
                            "it " + sources::failure_said(e) +
                                (earlier ? "; the earlier read's rows of it are kept" : ""));
    }
  }
  std::string spared;
  // With "scroll" and "views" failed this builds 'scroll', 'views', and the statement ends in AND
  // kind NOT IN ('scroll', 'views'). The kinds are constants from REPORTS without quotes in them,
  // so they are put into the text directly.
  for (const auto& k : kept) spared += (spared.empty() ? "'" : ", '") + k + "'";
  // Must run before the store loop, or it would remove the rows just written. If no report failed,
  // it clears all rows of this source.
  db.execute("DELETE FROM source_rows WHERE source='ga4'" +
             (spared.empty() ? std::string() : " AND kind NOT IN (" + spared + ")"));
  for (const auto& [r, rows] : got) store(db, *r, rows, start);
  // first is still whole here because got took a copy of its rows, not the rows themselves.
  std::string line = "property " + property + ", " + ctx.d0 + " to " + ctx.d1 + ": " +
                     format_thousands(static_cast<std::int64_t>(first->size())) +
                     " organic landing pages";
  if (!ctx.lossy.empty()) {
    line += " (GA4 grouped some rows as (other) in: " + sources::join(ctx.lossy, ", ") + ")";
  }
  sources::setting(db, "source_ga4", line);
  // Written even when no report failed, as an empty text.
  sources::setting(db, "source_ga4_failed", sources::join(ctx.failed, ","));
}

}  // namespace zelto::ga4
