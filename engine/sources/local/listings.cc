// The Listings Check: each named location's Google Business Profile, looked
// up through a DataForSEO queue and kept as the site's listings.json.
#include <cmath>
#include <cstdlib>

#include "core/text.h"
#include "local.h"

namespace zelto::local {

namespace {

// Looks up one business task for each named location and flattens the answers into one row per
// location. The position in the kept list serves as the tag, which ties an answer from ask back to
// its location. The tasks are built and checked in full before the run starts, so a malformed name
// or street stops the work before a call is made. Saving comes last and under the site's lock,
// first the listings and then the references still queued.
constexpr std::size_t MOST_LOCATIONS = 500;
constexpr std::size_t MOST_ERRORS = 20;

const Json& member(const Json& o, const char* key) {
  static const Json none;
  if (!o.is_object()) return none;
  auto it = o.find(key);
  return it == o.end() ? none : *it;
}

// Gives the record one form for "nothing there": null, 0 and false become an empty text too.
Json text_or_empty(const Json& v) {
  return truthy(v) ? v : Json("");
}

// The result lies between 0.5 and 50. A missing value or the number 0 gives 2, "0.2" gives 0.5,
// and a text with anything left after the number is refused.
double cap_of(const Json& v) {
  if (!truthy(v)) return 2;
  double cap;
  if (v.is_number()) {
    cap = v.get<double>();
  } else {
    std::string t = v.is_string() ? strip(v.get<std::string>()) : "";
    char* end = nullptr;
    cap = std::strtod(t.c_str(), &end);
    if (t.empty() || !end || *end != '\0') {
      throw LocalError("The cap " + dumps(v) + " is not a number: give it in dollars, such as 2.");
    }
  }
  if (std::isnan(cap) || cap <= 0.5) return 0.5;
  return std::min(cap, 50.0);
}

// Unlike truthy, this lets 0 through, so a location on the equator or the prime meridian keeps its
// coordinates.
bool given(const Json& v) {
  return !v.is_null() && !(v.is_string() && v.get_ref<const std::string&>().empty());
}

}  // namespace

// Takes either a result object holding an items list, of which the first item is used, or a bare
// item. An empty list or anything that isn't a filled object gives null.
Json profile_of(const Json& res) {
  Json A = truthy(res) ? res : Json::object();
  Json item = res;
  if (A.is_object() && A.contains("items") && A["items"].is_array()) {
    item = A["items"].empty() ? Json() : A["items"][0];
  }
  if (!truthy(item) || !item.is_object()) return nullptr;
  Json wt = truthy(member(item, "work_time")) ? member(item, "work_time") : Json::object();
  Json wh = truthy(member(wt, "work_hours")) ? member(wt, "work_hours") : Json::object();
  Json rating = truthy(member(item, "rating")) ? member(item, "rating") : Json::object();
  Json out = Json::object();
  out["title"] = text_or_empty(member(item, "title"));
  out["address"] = text_or_empty(member(item, "address"));
  out["phone"] = text_or_empty(member(item, "phone"));
  out["url"] = text_or_empty(member(item, "url"));
  out["category"] = text_or_empty(member(item, "category"));
  // Kept as it came, so null (not stated) stays distinct from false (not claimed). The rating
  // figures and coordinates are treated the same way.
  out["claimed"] = member(item, "is_claimed");
  out["rating"] = member(rating, "value");
  out["votes"] = member(rating, "votes_count");
  out["place_id"] = text_or_empty(member(item, "place_id"));
  // Stored as text whether the answer gave a number or a text.
  out["cid"] = truthy(member(item, "cid")) ? number_text(member(item, "cid")) : "";
  out["lat"] = member(item, "latitude");
  out["lng"] = member(item, "longitude");
  // Just whether a timetable with content exists; the hours themselves aren't kept.
  out["hours"] = truthy(member(wh, "timetable"));
  return out;
}

Json listings(const std::optional<std::string>& host, const Json& o,
              std::optional<std::filesystem::path> recorded) {
  std::vector<Json> kept;
  for (const auto& loc : member(o, "locations")) {
    if (!truthy(member(loc, "name"))) continue;
    // Nameless locations don't count towards the 500, and named ones past the limit are dropped
    // without an error.
    if (kept.size() < MOST_LOCATIONS) kept.push_back(loc);
  }
  if (kept.empty()) throw LocalError("no location with a name to look up");
  folder(host);  // a host that names no site is refused before anything is asked
  const Json& q = member(o, "queue");
  // The table decides which queues exist. It has no live price for business lookups, so a request
  // for "live" runs as standard.
  std::string queue = q.is_string() && PRICE().at("business").contains(q.get<std::string>())
                          ? q.get<std::string>()
                          : "standard";
  double cap = cap_of(member(o, "cap"));
  std::string language =
      truthy(member(o, "language_code")) ? number_text(member(o, "language_code")) : "en";
  std::string where = truthy(member(o, "location_name")) ? number_text(member(o, "location_name"))
                                                         : "United States";
  Json tasks = Json::array();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const Json& loc = kept[i];
    const Json& name = member(loc, "name");
    const Json& street = member(loc, "street");
    if (!name.is_string()) throw LocalError("A location's name must be a text.");
    if (given(street) && !street.is_string())
      throw LocalError("A location's street must be a text.");
    Json t = Json::object();
    t["tag"] = std::to_string(i);
    // The street narrows the search: "Corner Bakery" at "12 Mill Road" is asked as "Corner Bakery
    // 12 Mill Road".
    t["keyword"] = name.get<std::string>() + (given(street) ? " " + street.get<std::string>() : "");
    t["language_code"] = language;
    // Both coordinates are needed; with one of them missing the task falls back to the named area
    // shared by the run.
    if (given(member(loc, "lat")) && given(member(loc, "lng"))) {
      t["location_coordinate"] =
          number_text(member(loc, "lat")) + "," + number_text(member(loc, "lng"));
    } else {
      t["location_name"] = where;
    }
    tasks.push_back(std::move(t));
  }
  Run R(cap, recorded);
  Asked a = ask(R, BUSINESS, tasks, queue);
  Json rows = Json::array();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    std::string tag = std::to_string(i);
    Json row = Json::object();
    row["page"] = member(kept[i], "page");
    row["asked"] = member(kept[i], "name");
    bool answered = a.got.contains(tag);
    // A null profile has two meanings, told apart by answered: true means the lookup returned no
    // business, false means no answer has come.
    row["profile"] = answered ? profile_of(a.got[tag]) : Json();
    row["answered"] = answered;
    rows.push_back(std::move(row));
  }
  Json out = Json::object();
  out["at"] = now();
  out["host"] = bare(host);
  out["queue"] = queue;
  out["locations"] = std::move(rows);
  out["spent"] = std::round(R.spent * 1e4) / 1e4;
  out["cap"] = cap;
  Json errors = Json::array();
  for (std::size_t i = 0; i < R.errors.size() && i < MOST_ERRORS; ++i)
    errors.push_back(R.errors[i]);
  out["errors"] = errors;
  out["pending"] = a.left.size();
  out["read"] = READ;
  // Taken after ask has returned, so other work on the site isn't blocked while the queue is
  // awaited.
  FileLock lock = site_lock(host);
  save(host, "listings.json", out);
  if (!a.left.empty()) {
    Json pending =
        load(host, "pending.json", Json{{"grid", Json::array()}, {"listings", Json::array()}});
    if (!pending.is_object()) pending = Json{{"grid", Json::array()}, {"listings", Json::array()}};
    if (!pending.contains("grid")) pending["grid"] = Json::array();
    // Replaces the listings references with this run's and leaves the grid part of the file alone.
    pending["listings"] = Json::array({Json{{"at", out["at"]}, {"tasks", a.left}}});
    save(host, "pending.json", pending);
  }
  return out;
}

}  // namespace zelto::local
