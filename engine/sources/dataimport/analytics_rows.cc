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

void day_row(const Record& r, const ColumnMap& f, const std::optional<std::string>& traffic,
             Imported& out, long& got) {
  std::optional<Date> d = day(cell(r, f, "date").text);
  if (!d || bucket(r, f, traffic) != "organic") return;
  std::string key = iso(*d);
  std::erase(key, '-');
  Records& days = out.at("ga4", "daily_organic", Shape::sessions);
  days.sum(days.place(key).first, 0) += num(cell(r, f, "sessions")).value_or(0);
  ++got;
}

void landing_row(const Record& r, const ColumnMap& f, const std::optional<std::string>& traffic,
                 Engagement how, const Absu& absu, Imported& out, long& got) {
  std::string u = strip(cell(r, f, "url").text);
  std::string b = bucket(r, f, traffic);
  if (u.empty() || (b != "organic" && b != "ai")) return;
  double s = num(cell(r, f, "sessions")).value_or(0);
  std::optional<double> v = num(cell(r, f, "bounce"));
  if (v && *v > 1) *v /= 100;
  Records& pages = out.at("ga4", "landing_" + b, Shape::landing);
  auto [i, fresh] = pages.place(absu(u));
  if (fresh && how != Engagement::Unknown) pages.flags(i) |= Records::kEngagement;
  pages.sum(i, 0) += s;
  pages.sum(i, 1) += engaged_of(r, f, s);
  if (pages.flags(i) & Records::kEngagement) pages.sum(i, 2) += engagement_seconds(r, f, how, s);
  pages.sum(i, 3) += num(cell(r, f, "key_events")).value_or(0);
  if (v) {
    double sessions = pages.sum(i, 0);
    double old = (pages.flags(i) & Records::kBounce) ? pages.sum(i, 4) : 0;
    pages.sum(i, 4) = sessions != 0 ? (old * (sessions - s) + *v * s) / sessions : *v;
    pages.flags(i) |= Records::kBounce;
  }
  ++got;
}

void views_row(const Record& r, const ColumnMap& f, const Absu& absu, Imported& out, long& got) {
  std::string u = strip(cell(r, f, "url").text);
  if (u.empty()) return;
  Records& pages = out.at("ga4", "views", Shape::views);
  pages.sum(pages.place(absu(u)).first, 0) += num(cell(r, f, "views")).value_or(0);
  ++got;
}

}  // namespace

AnalyticsRows::AnalyticsRows(std::string kind, const ColumnMap& f,
                             const std::optional<std::string>& traffic, const Absu& absu,
                             Imported& out)
    : kind_(std::move(kind)),
      f_(f),
      option_(traffic == "organic" || traffic == "ai" ? traffic : std::nullopt),
      absu_(absu),
      out_(out) {
  refused_ = (kind_ == "landing" || kind_ == "daily") && !present(f_, "channel") &&
             !present(f_, "source") && !option_;
}

void AnalyticsRows::take(const Record& r) {
  if (refused_) return;
  if (kind_ == "daily") day_row(r, f_, option_, out_, got_);
  if (kind_ == "landing") landing_row(r, f_, option_, engagement_of(f_), absu_, out_, got_);
  if (kind_ == "views") views_row(r, f_, absu_, out_, got_);
}

std::optional<long> AnalyticsRows::finish(const std::string& name, Json& said, Json& needs,
                                          const Json& cols) {
  if (refused_) {
    needs.push_back(Json{{"table", name}, {"need", "traffic"}});
    said.push_back(Json{{"table", name}, {"used", false}, {"why", kTrafficWhy}, {"columns", cols}});
    return std::nullopt;
  }
  return got_;
}

}  // namespace zelto::dataimport
