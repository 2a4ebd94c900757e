// Archive Now: every month of the retention window that is not kept whole
// yet, read from Google report by report and written as its month file.
// A month is written only when all its reports were read; the first
// failure ends the pull with the user's sentence, the months written
// before it stay kept.
#include <array>
#include <map>

#include "archive.h"
#include "core/endpoints.h"
#include "core/errors.h"
#include "core/percent.h"
#include "core/text.h"
#include "sources/analytics/analytics.h"
#include "sources/client/source_store.h"
#include "sources/connect/connect.h"
#include "sources/google/google.h"
#include "sources/search_console/search_console.h"

namespace zelto::archive {

namespace {

// Search Console is about two days behind; Analytics about one.
constexpr int GSC_LAG_DAYS = 3;
constexpr int GA4_LAG_DAYS = 1;
// Limits how much of a sign-in failure's own text goes into the sentence the user sees.
constexpr std::size_t SIGN_IN_CHARS = 120;

// The Search Console reports of a month: list name and dimension.
const std::pair<const char*, const char*> GSC_LISTS[] = {
    {"pages", "page"},
    {"queries", "query"},
    {"countries", "country"},
    {"devices", "device"},
    {"appearance", "searchAppearance"},
};

// The search types besides Web, and whether Google gives their queries.
const std::pair<const char*, bool> OTHER_TYPES[] = {
    {"image", true}, {"video", true}, {"news", true}, {"discover", false}, {"googleNews", false}};

// The Analytics reports of a month: list name, dimensions, metrics, and
// whether only organic sessions count.
struct Ga4List {
  const char* name;
  std::vector<std::string> dims;
  std::vector<std::string> metrics;
  bool organic = false;
};
// ga4_month reads these by position, 0 sessions, 1 engaged sessions, 2 key events, so a change of
// order here must be made there too.
const std::vector<std::string> VISITS = {"sessions", "engagedSessions", "keyEvents"};
const std::vector<std::string> LANDING = {"sessions", "engagedSessions", "userEngagementDuration",
                                          "keyEvents"};
// Each name serves twice, as the member of the month record and as the end of the report's name.
// Rows are stored as bare values, dimensions first and then metrics, so the order of the columns
// here is what gives a stored row its meaning. Changing it would make new months disagree with
// those already kept.
const Ga4List GA4_LISTS[] = {
    {"sources", {"sessionSource", "sessionMedium"}, {"sessions", "keyEvents"}},
    {"landing", {"landingPage"}, LANDING},
    {"organic", {"landingPage"}, LANDING, true},
    {"views", {"pagePath"}, {"screenPageViews"}},
    {"countries", {"country"}, {"sessions", "keyEvents"}},
    {"devices", {"deviceCategory"}, VISITS},
    {"browsers", {"browser"}, VISITS},
    {"languages", {"language"}, VISITS},
};
constexpr std::string_view ORGANIC = "Organic Search";

// The months to ask, oldest first: the window's months not kept complete.
std::vector<Month> months_to_ask(Kind kind, const std::string& host, const std::string& today) {
  // Holds each kept month with its complete flag. A month absent from the map and one kept
  // incomplete are both asked again; a complete one is left alone.
  std::map<std::string, bool> whole;
  for (const Json& m : kept(kind, host))
    whole[m["month"].get<std::string>()] = m.value("complete", false);
  // today must be a valid ISO date here, because the parsed month is used without a check.
  Month now = *month_of(today);
  int back = kind == Kind::gsc ? GSC_MONTHS_BACK : GA4_MONTHS_BACK;
  std::vector<Month> out;
  // Counts down to 0, so the oldest month comes first and the month of today last. If a pull
  // breaks off, the older months are the ones already written.
  for (int i = back; i >= 0; --i) {
    Month m = now.plus(-i);
    auto at = whole.find(m.label());
    if (at == whole.end() || !at->second) out.push_back(m);
  }
  return out;
}

// The month's window: its first day to its last, or to the last day the
// service has finished; nullopt when it has none yet.
std::optional<std::pair<std::string, std::string>> window_of(const Month& m,
                                                             const std::string& today, int lag,
                                                             bool& complete) {
  std::string ready = add_days(today, -lag);
  std::string last = m.last_day();
  // Set before the early return below and compared as ISO text. With today 2024-06-02 and a lag of
  // 3, ready is 2024-05-30: May is incomplete and runs to the 30th, while June starts after ready
  // and has no window yet.
  complete = last <= ready;
  std::string to = complete ? last : ready;
  if (to < m.first_day()) return std::nullopt;
  return std::make_pair(m.first_day(), to);
}

double num(const Json& row, const char* k) {
  auto v = row.find(k);
  return v != row.end() && v->is_number() ? v->get<double>() : 0;
}

std::string key0(const Json& row) {
  // Each report here asks for one dimension, so the first key is the whole key of the row. A row
  // without keys gets empty text.
  const Json& keys = row.value("keys", Json::array());
  if (!keys.is_array() || keys.empty()) return "";
  return keys[0].is_string() ? keys[0].get<std::string>() : dumps(keys[0]);
}

[[noreturn]] void refused(const std::string& service, const std::string& property,
                          const Json& error) {
  // An error without a code reads as "no answer". The function always throws, so callers go on to
  // use their rows without another branch.
  throw Error(service + " " + google::failure_reason(error.value("code", Json("no answer"))) +
              " for " + property +
              "; the months read before are kept, and Archive Now asks "
              "again for the rest.");
}

// ---- Search Console ----------------------------------------------------------------------

// One report of a month as rows [key, clicks, impressions, position].
Json gsc_rows(const gsc::Context& ctx, const std::string& name, const char* dim,
              const std::string& typ, const std::string& property) {
  // An empty result is not a failure: an error is what ends the pull, while a report with no rows
  // gives an empty list.
  auto [got, error] = gsc::query(ctx, name, Json::array({dim}), nullptr, typ);
  if (!error.is_null()) refused("Google Search Console", property, error);
  Json rows = Json::array();
  for (const Json& r : got) {
    rows.push_back(
        Json::array({key0(r), num(r, "clicks"), num(r, "impressions"), num(r, "position")}));
  }
  return rows;
}

// The month's days of one search type and their totals, the position
// weighted by impressions.
Json gsc_days(const gsc::Context& ctx, const std::string& tag, const std::string& typ,
              const std::string& property) {
  // The tag keeps the reports of different months and types apart, as in "archive-2024-05-date"
  // for Web and "archive-2024-05-image-date" for images.
  Json days = gsc_rows(ctx, tag + "date", "date", typ, property);
  double clicks = 0, impressions = 0, weighted = 0;
  for (const Json& d : days) {
    clicks += d[1].get<double>();
    impressions += d[2].get<double>();
    // Each day's position counts as often as the site was shown: 10 impressions at position 2 and
    // 30 at position 6 give (20 + 180) / 40 = 5, where a plain average of the days would say 4.
    weighted += d[3].get<double>() * d[2].get<double>();
  }
  Json part{{"totals", {{"clicks", clicks}, {"impressions", impressions}}}, {"days", days}};
  // Without impressions there is no average to take, and the division would be by zero, so the
  // member is left out.
  if (impressions > 0) part["totals"]["position"] = weighted / impressions;
  return part;
}

Json gsc_month(const gsc::Context& base, const Month& m, const std::string& d0,
               const std::string& d1, bool complete, const std::string& property) {
  // Works on a copy, so the dates of this month do not reach the context that the next month
  // starts from.
  gsc::Context ctx = base;
  ctx.d0 = d0;
  ctx.d1 = d1;
  std::string tag = "archive-" + m.label() + "-";
  Json web = gsc_days(ctx, tag, "", property);
  // Judged by Web search alone. An empty month skips the five list reports below and stores empty
  // lists, but the other search types are still asked.
  bool empty = web["days"].empty();
  Json record{{"month", m.label()}, {"complete", complete}, {"empty", empty},
              {"extras", true},     {"from", d0},           {"to", d1}};
  record["totals"] = web["totals"];
  record["days"] = web["days"];
  for (const auto& [list, dim] : GSC_LISTS) {
    record[list] = empty ? Json::array() : gsc_rows(ctx, tag + dim, dim, "", property);
  }
  // The other search types, each with its days, pages and (where Google
  // gives them) queries, when the month has any of it.
  record["types"] = Json::object();
  for (const auto& [typ, queries] : OTHER_TYPES) {
    std::string at = tag + typ + "-";
    Json part = gsc_days(ctx, at, typ, property);
    // A type with no days is left out of the record and costs no further reports. The day lines in
    // months.cc read a missing "discover" beside "types" as days of zero.
    if (part["days"].empty()) continue;
    part["pages"] = gsc_rows(ctx, at + "page", "page", typ, property);
    // Types whose queries Google does not give still get an empty list, so each stored type has
    // the same members.
    part["queries"] = queries ? gsc_rows(ctx, at + "query", "query", typ, property) : Json::array();
    record["types"][typ] = part;
  }
  return record;
}

Json pull_gsc(const std::string& host, const sources::Calls& calls, const std::string& today) {
  Json choices = site_choices(host);
  std::string property = choices.value("gsc", "");
  if (property.empty()) property = "sc-domain:" + site_name(host);
  gsc::Context ctx;
  ctx.calls = &calls;
  // Without a token the header is not set; that is the case when the client replays answers.
  if (auto token = token_for(calls, choices, "Google Search Console"))
    ctx.hdr.set("Authorization", "Bearer " + *token);
  // A Search Console property can be a URL of its own, so it is percent-encoded before it goes
  // into the path.
  ctx.url = endpoint("GOOGLE_SEARCH_CONSOLE") + "/webmasters/v3/sites/" +
            percent_encode(property, "") + "/searchAnalytics/query";
  Json written = Json::array();
  for (const Month& m : months_to_ask(Kind::gsc, host, today)) {
    bool complete = false;
    auto window = window_of(m, today, GSC_LAG_DAYS, complete);
    // The month has no finished day yet, as in the first days of a month; no file is written, and
    // a later pull asks for it.
    if (!window) continue;
    // Written as soon as the month is read and before the next one is asked, so a failure further
    // on leaves this file in place. The label joins the answer after the write has succeeded.
    write_month(Kind::gsc, host,
                gsc_month(ctx, m, window->first, window->second, complete, property));
    written.push_back(m.label());
  }
  return written;
}

// ---- Analytics -----------------------------------------------------------------------------

double metric(const ga4::Row& r, std::size_t i) {
  // A row may carry fewer metrics than were asked for; the missing ones count as 0.
  return i < r.metrics.size() ? r.metrics[i].second : 0;
}

std::vector<ga4::Row> ga4_rows(ga4::Context& ctx, const std::string& name,
                               const std::vector<std::string>& dims,
                               const std::vector<std::string>& metrics, const Json& filter,
                               const std::string& property) {
  auto [rows, error] = ga4::report(ctx, name, dims, metrics, filter);
  // rows holds no value after a failed report, so this must come before it is dereferenced below.
  if (!rows) refused("Google Analytics", "property " + property, error);
  return *rows;
}

std::string iso_day(const std::string& ga4_date) {
  // Turns "20240531" into "2024-05-31", the form the other dates of the record have; text of
  // another length stays as it is.
  return ga4_date.size() == 8
             ? ga4_date.substr(0, 4) + "-" + ga4_date.substr(4, 2) + "-" + ga4_date.substr(6, 2)
             : ga4_date;
}

// Builds the record from one report by day and channel, which yields the totals, the days and the
// channels together, and then asks the lists. The dates come from ctx, so the caller must set d0
// and d1 for this month first.
Json ga4_month(ga4::Context& ctx, const Month& m, bool complete, const std::string& property) {
  std::string tag = "archive-" + m.label() + "-";
  auto days = ga4_rows(ctx, tag + "days", {"date", "sessionDefaultChannelGroup"}, VISITS, nullptr,
                       property);
  Json record{{"month", m.label()}, {"complete", complete}, {"empty", days.empty()},
              {"extras", true},     {"from", ctx.d0},       {"to", ctx.d1}};
  // A new day starts with three zeros, and the map's order puts the days in date order in the
  // record.
  std::map<std::string, std::array<double, 3>> by_day;  // sessions, organic, key events
  std::map<std::string, std::vector<double>> channels;
  // The map sorts channels by name; this list remembers the order in which the answer first named
  // them, and the stored rows follow it.
  std::vector<std::string> channel_order;
  double sessions = 0, engaged = 0, key_events = 0, organic = 0;
  for (const auto& r : days) {
    std::string day = iso_day(r.dims.size() > 0 ? r.dims[0] : "");
    std::string channel = r.dims.size() > 1 ? r.dims[1] : "";
    double s = metric(r, 0), e = metric(r, 1), k = metric(r, 2);
    sessions += s;
    engaged += e;
    key_events += k;
    by_day[day][0] += s;
    by_day[day][2] += k;
    // A day has one row per channel, so its figures are sums: 40 sessions of Organic Search and 60
    // of another channel give the day 100 sessions, 40 of them organic.
    if (channel == ORGANIC) {
      organic += s;
      by_day[day][1] += s;
    }
    auto [at, fresh] = channels.try_emplace(channel, std::vector<double>{0, 0, 0});
    if (fresh) channel_order.push_back(channel);
    at->second[0] += s;
    at->second[1] += e;
    at->second[2] += k;
  }
  record["totals"] = Json{{"sessions", sessions},
                          {"organic", organic},
                          {"engaged", engaged},
                          {"key_events", key_events}};
  Json day_rows = Json::array();
  // The second figure of a day is its organic sessions, whereas in a channel row it is the engaged
  // ones. add_window reads the days in this order with a width of 3.
  for (const auto& [day, v] : by_day) day_rows.push_back(Json::array({day, v[0], v[1], v[2]}));
  record["days"] = day_rows;
  Json channel_rows = Json::array();
  for (const auto& c : channel_order) {
    const auto& v = channels[c];
    channel_rows.push_back(Json::array({c, v[0], v[1], v[2]}));
  }
  record["channels"] = channel_rows;
  // Uses the same channel name as the organic total above, so the organic landing pages and that
  // total describe the same sessions.
  Json organic_filter{{"filter",
                       {{"fieldName", "sessionDefaultChannelGroup"},
                        {"stringFilter", {{"value", std::string(ORGANIC)}}}}}};
  for (const Ga4List& list : GA4_LISTS) {
    Json rows = Json::array();
    // A month without any day has nothing to list, so its lists are stored empty without asking
    // Google.
    if (!days.empty()) {
      for (const auto& r : ga4_rows(ctx, tag + list.name, list.dims, list.metrics,
                                    list.organic ? organic_filter : Json(nullptr), property)) {
        Json row = Json::array();
        for (const auto& d : r.dims) row.push_back(d);
        for (const auto& [name, value] : r.metrics) row.push_back(value);
        rows.push_back(std::move(row));
      }
    }
    record[list.name] = rows;
  }
  return record;
}

Json pull_ga4(const std::string& host, const sources::Calls& calls, const std::string& today) {
  Json choices = site_choices(host);
  std::string property = choices.value("ga4", "");
  // Unlike Search Console there is no property to fall back on, so the pull stops before it signs
  // in or asks anything.
  if (property.empty()) {
    throw Error("No Google Analytics property is chosen for " + site_name(host) +
                "; choose it in Settings, Connections, then archive.");
  }
  ga4::Context ctx;
  ctx.calls = &calls;
  if (auto token = token_for(calls, choices, "Google Analytics"))
    ctx.hdr.set("Authorization", "Bearer " + *token);
  ctx.url = endpoint("GOOGLE_ANALYTICS_DATA") + "/v1beta/properties/" +
            percent_encode(property, "") + ":runReport";
  Json written = Json::array();
  for (const Month& m : months_to_ask(Kind::ga4, host, today)) {
    bool complete = false;
    auto window = window_of(m, today, GA4_LAG_DAYS, complete);
    if (!window) continue;
    // The context is shared by all months, so its dates must be replaced before ga4_month reads
    // them; otherwise the reports would cover the month before.
    std::tie(ctx.d0, ctx.d1) = *window;
    write_month(Kind::ga4, host, ga4_month(ctx, m, complete, property));
    written.push_back(m.label());
  }
  return written;
}

}  // namespace

Json site_choices(const std::string& host) {
  return connect::site_choices(host);
}

// The access token of the site's account; nullopt when the client does not
// ask Google itself.
std::optional<std::string> token_for(const sources::Calls& calls, const Json& choices,
                                     const std::string& service) {
  // A client that is not live needs no sign-in, so the pull can run without any account connected.
  if (!calls.live()) return std::nullopt;
  std::optional<std::string> token;
  try {
    token = google::google_token(choices.value("account", ""));
  } catch (const std::exception& e) {
    // Any failure while getting the token becomes one sentence for the user, with the cause cut to
    // its first 120 characters.
    throw Error("Google gave no fresh sign-in for the site's account (" +
                first_code_points(e.what(), SIGN_IN_CHARS) +
                "); connect Google again in Settings, Connections, or try Archive Now later.");
  }
  // No token and no exception is a separate case, answered with the advice to connect an account.
  if (!token) {
    throw Error(
        "No Google account is connected; connect Google in Settings, Connections, and "
        "choose the site's " +
        service + " property.");
  }
  return token;
}

Json pull(Kind kind, const std::string& host, const sources::Calls& calls,
          const PullOptions& options) {
  // Called for its check alone; the path it returns is not used. The host is refused before the
  // connections are read or Google is asked.
  site_folder(kind, host);  // refuses a host that names no site folder
  std::string today = options.today.empty() ? today_utc() : options.today;
  Json written = kind == Kind::gsc ? pull_gsc(host, calls, today) : pull_ga4(host, calls, today);
  // Reached when no month failed, since a failure leaves by exception. The list may be empty when
  // every month is already complete.
  return Json{{"ok", true}, {"months", written}};
}

}  // namespace zelto::archive
