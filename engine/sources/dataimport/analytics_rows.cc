// Google Analytics 4 tables as imported rows: landing pages split into
// visits from search engines and from AI assistants (by the channel or
// source column, or by the traffic the user says the export holds), days of
// organic sessions, and pages with their views. Rows of one key add up,
// within a table and across the tables of a file.
#include "branches.h"
#include "core/regex.h"
#include "core/text.h"

namespace zelto::dataimport {

namespace {

const std::string kTrafficWhy =
    "which traffic it holds is not in the file: say Organic Search or AI assistants";
const Regex kSearchEngines("google|bing|duckduckgo|yahoo|ecosia|yandex|baidu|naver|seznam",
                           Regex::IGNORECASE);

const Regex& ai_sources() {
  static const Regex pattern(AI_SOURCES, Regex::IGNORECASE);
  return pattern;
}

// A landing record; without an engagement column Zelto reads, the
// engagement is left out (unknown), never 0.
Json landing_record(bool engagement) {
  Json r{{"sessions", 0.0}, {"engagedSessions", 0.0}};
  if (engagement) r["userEngagementDuration"] = 0.0;
  r["keyEvents"] = 0.0;
  return r;
}

// How a file gives the engagement time: a total, an average per session,
// or an average per active user with the active users; nothing otherwise.
enum class Engagement { Total, PerSession, PerUser, Unknown };

Engagement engagement_of(const ColumnMap& f) {
  if (present(f, "engagement_total")) return Engagement::Total;
  if (present(f, "engagement_avg")) return Engagement::PerSession;
  if (present(f, "engagement_user") && present(f, "active_users")) return Engagement::PerUser;
  return Engagement::Unknown;
}

double engagement_seconds(const Record& r, const ColumnMap& f, Engagement how, double sessions) {
  switch (how) {
    case Engagement::Total:
      return secs(cell(r, f, "engagement_total")).value_or(0);
    case Engagement::PerSession:
      return secs(cell(r, f, "engagement_avg")).value_or(0) * sessions;
    case Engagement::PerUser:
      return secs(cell(r, f, "engagement_user")).value_or(0) *
             num(cell(r, f, "active_users")).value_or(0);
    case Engagement::Unknown:
      break;
  }
  return 0;
}

// Engaged sessions as given, else from the engagement rate (a share or a
// percentage) and the sessions.
double engaged_of(const Record& r, const ColumnMap& f, double sessions) {
  if (present(f, "engaged")) return num(cell(r, f, "engaged")).value_or(0);
  std::optional<double> rate = num(cell(r, f, "engagement_rate"));
  if (!rate) return 0;
  return (*rate > 1 ? *rate / 100 : *rate) * sessions;
}

// The traffic of one row: "ai", "organic", "" for neither, or the option.
std::string bucket(const Record& r, const ColumnMap& f, const std::optional<std::string>& traffic) {
  bool by_source = present(f, "source"), by_channel = present(f, "channel");
  if (by_source && ai_sources().test(cell(r, f, "source").text)) return "ai";
  if (by_channel) return nh(cell(r, f, "channel").text) == "organic search" ? "organic" : "";
  if (by_source) {
    std::string so = cell(r, f, "source").text;
    return kSearchEngines.test(so) && nh(so).find("organic") != std::string::npos ? "organic" : "";
  }
  return traffic.value_or("");
}

long days(const std::vector<Record>& rows, const ColumnMap& f,
          const std::optional<std::string>& traffic, Imported& out) {
  long got = 0;
  for (const Record& r : rows) {
    std::optional<Date> d = day(cell(r, f, "date").text);
    if (!d || bucket(r, f, traffic) != "organic") continue;
    std::string key = iso(*d);
    std::erase(key, '-');
    Json& entry = out.entry("ga4", "daily_organic", key);
    if (entry.is_null()) entry = Json{{"sessions", 0.0}};
    entry["sessions"] = entry["sessions"].get<double>() + num(cell(r, f, "sessions")).value_or(0);
    ++got;
  }
  return got;
}

void add_to(Json& entry, const char* field, double value) {
  entry[field] = entry[field].get<double>() + value;
}

long landing(const std::vector<Record>& rows, const ColumnMap& f,
             const std::optional<std::string>& traffic, const Absu& absu, Imported& out) {
  long got = 0;
  const Engagement how = engagement_of(f);
  for (const Record& r : rows) {
    std::string u = strip(cell(r, f, "url").text);
    std::string b = bucket(r, f, traffic);
    if (u.empty() || (b != "organic" && b != "ai")) continue;
    double s = num(cell(r, f, "sessions")).value_or(0);
    std::optional<double> v = num(cell(r, f, "bounce"));
    if (v && *v > 1) *v /= 100;
    Json& entry = out.entry("ga4", "landing_" + b, absu(u));
    if (entry.is_null()) entry = landing_record(how != Engagement::Unknown);
    add_to(entry, "sessions", s);
    add_to(entry, "engagedSessions", engaged_of(r, f, s));
    if (entry.contains("userEngagementDuration")) {
      add_to(entry, "userEngagementDuration", engagement_seconds(r, f, how, s));
    }
    add_to(entry, "keyEvents", num(cell(r, f, "key_events")).value_or(0));
    if (v) {
      double sessions = entry["sessions"].get<double>();
      double old = entry.contains("bounceRate") ? entry["bounceRate"].get<double>() : 0;
      entry["bounceRate"] = sessions != 0 ? (old * (sessions - s) + *v * s) / sessions : *v;
    }
    ++got;
  }
  return got;
}

long views(const std::vector<Record>& rows, const ColumnMap& f, const Absu& absu, Imported& out) {
  long got = 0;
  for (const Record& r : rows) {
    std::string u = strip(cell(r, f, "url").text);
    if (u.empty()) continue;
    Json& entry = out.entry("ga4", "views", absu(u));
    if (entry.is_null()) entry = Json{{"screenPageViews", 0.0}};
    add_to(entry, "screenPageViews", num(cell(r, f, "views")).value_or(0));
    ++got;
  }
  return got;
}

}  // namespace

std::optional<long> analytics_rows(const std::string& name, const std::vector<Record>& rows,
                                   const std::string& kind, const ColumnMap& f,
                                   const std::optional<std::string>& traffic, const Absu& absu,
                                   Imported& out, Json& said, Json& needs, const Json& cols) {
  std::optional<std::string> option =
      traffic == "organic" || traffic == "ai" ? traffic : std::nullopt;
  long got = 0;
  if (kind == "landing" || kind == "daily") {
    if (!present(f, "channel") && !present(f, "source") && !option) {
      needs.push_back(Json{{"table", name}, {"need", "traffic"}});
      said.push_back(
          Json{{"table", name}, {"used", false}, {"why", kTrafficWhy}, {"columns", cols}});
      return std::nullopt;
    }
    got = kind == "daily" ? days(rows, f, option, out) : landing(rows, f, option, absu, out);
  }
  if (kind == "views") got = views(rows, f, absu, out);
  return got;
}

}  // namespace zelto::dataimport
