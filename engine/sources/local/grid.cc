// The Local Rank Grid: one Google Maps search per grid point and search,
// the site's business found in each answer, kept per site with a history.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "core/text.h"
#include "local.h"

namespace zelto::local {

namespace {

// Turns a request into checked settings, lays a square of points around the location and sends one
// task for each pair of search and point through ask. Answers come back keyed by tag, so a second
// pass over the same points rebuilds the tags, lets match find the business and has summary work
// out the figures. The settings are checked before the first call, so a bad one stops the run
// before it costs anything. The finished record goes to keep, which takes the site's lock after
// the wait for the queue is over.
constexpr std::size_t MOST_SEARCHES = 5;
constexpr std::size_t MOST_ERRORS = 20;
constexpr int DEPTH = 20;

const Json& member(const Json& o, const char* key) {
  static const Json none;
  if (!o.is_object()) return none;
  auto it = o.find(key);
  return it == o.end() ? none : *it;
}

// A number given as a number or as its text; throws LocalError otherwise.
double number_of(const Json& v, const std::string& what) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    std::string t = strip(v.get<std::string>());
    char* end = nullptr;
    double d = std::strtod(t.c_str(), &end);
    // The whole text must be used up, so "12 km" is refused, and so is "inf", which strtod would
    // accept.
    if (!t.empty() && end && *end == '\0' && std::isfinite(d)) return d;
  }
  throw LocalError("The " + what + " " + dumps(v) + " is not a number: give it in digits.");
}

// The cap ends up between 0.5 and 50. A missing value or the number 0 counts as not given and
// becomes 2, while 80 becomes 50.
double cap_of(const Json& v) {
  double cap = truthy(v) ? number_of(v, "cap") : 2;
  if (std::isnan(cap) || cap <= 0.5) return 0.5;
  return std::min(cap, 50.0);
}

Json errors_of(const Run& R) {
  Json out = Json::array();
  for (std::size_t i = 0; i < R.errors.size() && i < MOST_ERRORS; ++i) out.push_back(R.errors[i]);
  return out;
}

// Numbers are compared by value, so a spacing stored as 1 matches one given as 1.0.
bool same_value(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
  return a == b;
}

}  // namespace

// Two records are the same grid when place, size and spacing agree. The place is the location's
// page if it has one, else its coordinates joined as "lat,lng".
Json grid_identity(const Json& record) {
  const Json& loc = member(record, "location");
  const Json& page = member(loc, "page");
  Json where = truthy(page)
                   ? page
                   : Json(number_text(member(loc, "lat")) + "," + number_text(member(loc, "lng")));
  if (!loc.is_object()) where = "";
  return Json::array({where, member(record, "size"), member(record, "spacing")});
}

void keep(const std::optional<std::string>& host, const Json& out, const Json& left) {
  // Held to the end of the function, since grid.json and pending.json are both read, changed and
  // written back, and the history is appended in between.
  FileLock lock = site_lock(host);
  Json stored = load(host, "grid.json", Json{{"grids", Json::array()}});
  if (!stored.is_object()) stored = Json{{"grids", Json::array()}};
  Json id = grid_identity(out);
  Json grids = Json::array();
  for (const auto& g : member(stored, "grids")) {
    Json other = grid_identity(g);
    bool same = true;
    for (int i = 0; i < 3; ++i) same = same && same_value(other[i], id[i]);
    // A stored grid with the same identity is left out here and the new record is added at the
    // end, so a repeated run replaces its predecessor while the history keeps a line for each run.
    if (!same) grids.push_back(g);
  }
  grids.push_back(out);
  stored["grids"] = std::move(grids);
  save(host, "grid.json", stored);
  {
    std::ofstream history(folder(host) / "grid-history.jsonl", std::ios::app | std::ios::binary);
    const Json& page = member(member(out, "location"), "page");
    for (const auto& run : out.at("runs")) {
      Json line = Json::object();
      line["at"] = out.at("at");
      line["page"] = page;
      for (const char* k : {"search", "avg", "top3", "found", "points"}) line[k] = run.at(k);
      history << dumps(line) << "\n";
    }
    if (!history) throw FileError("The grid history of " + bare(host) + " could not be written.");
  }
  // With nothing queued, pending.json is left as it is.
  if (left.empty()) return;
  Json pending =
      load(host, "pending.json", Json{{"grid", Json::array()}, {"listings", Json::array()}});
  if (!pending.is_object()) pending = Json{{"grid", Json::array()}, {"listings", Json::array()}};
  // The grid list becomes one entry with the time, the identity and the queued references. The
  // listings part of the file is carried over unchanged.
  pending["grid"] = Json::array({Json{{"at", out.at("at")}, {"key", id}, {"tasks", left}}});
  if (!pending.contains("listings")) pending["listings"] = Json::array();
  save(host, "pending.json", pending);
}

Json grid(const std::optional<std::string>& host, const Json& o,
          std::optional<std::filesystem::path> recorded) {
  folder(host);  // a host that names no site is refused before anything is asked
  Json location = truthy(member(o, "location")) ? member(o, "location") : Json::object();
  if (!location.is_object()) throw LocalError("The location of a grid must be an object.");
  // A missing latitude or longitude is null, which number_of refuses, so a grid has no default
  // centre.
  double lat = number_of(member(location, "lat"), "latitude");
  double lng = number_of(member(location, "lng"), "longitude");
  long long size = truthy(member(o, "size"))
                       ? static_cast<long long>(std::trunc(number_of(member(o, "size"), "size")))
                       : 7;
  // A fraction is cut off first, so 9.8 counts as 9; a size outside SIZES, such as 6, falls back
  // to 7.
  if (std::find(SIZES.begin(), SIZES.end(), size) == SIZES.end()) size = 7;
  double spacing = truthy(member(o, "spacing")) ? number_of(member(o, "spacing"), "spacing") : 1;
  const Json& unit_in = member(o, "unit");
  // Geometry and zoom work in kilometres, while the record keeps the spacing in the unit it was
  // given: 2 mi is stored as 2 and laid out as 3.218688 km.
  double km = unit_in == "mi" ? spacing * 1.609344 : spacing;
  std::vector<std::string> searches;
  for (const auto& s : member(o, "searches")) {
    if (s.is_null()) continue;
    if (!s.is_string()) throw LocalError("Every search of a grid must be a text.");
    std::string t = strip(s.get<std::string>());
    // Blank searches are dropped and don't use up a place among the first five. Later ones are
    // ignored, though one that isn't a text still stops the run.
    if (!t.empty() && searches.size() < MOST_SEARCHES) searches.push_back(t);
  }
  if (searches.empty()) throw LocalError("give at least one search");
  const Json& q = member(o, "queue");
  std::string queue = q.is_string() && PRICE().at("maps").contains(q.get<std::string>())
                          ? q.get<std::string>()
                          : "standard";
  double cap = cap_of(member(o, "cap"));
  const Json& lang = member(o, "language_code");
  std::string language = truthy(lang) ? number_text(lang) : "en";

  Json points = grid_points(lat, lng, size, km);
  std::string zoom = zoom_of(km);
  Run R(cap, recorded);
  Json tasks = Json::array();
  for (std::size_t i = 0; i < searches.size(); ++i) {
    for (const auto& p : points) {
      Json t = Json::object();
      // Search index, row and column, such as "0:2:3". The reading loop below builds the same text
      // to find the answer, so the two must change together.
      t["tag"] = std::to_string(i) + ":" + dumps(p["row"]) + ":" + dumps(p["col"]);
      t["keyword"] = searches[i];
      t["location_coordinate"] = number_text(p["lat"]) + "," + number_text(p["lng"]) + "," + zoom;
      t["language_code"] = language;
      t["depth"] = DEPTH;
      tasks.push_back(std::move(t));
    }
  }
  Asked a = ask(R, MAPS, tasks, queue);
  Json who = Json::object();
  // What match may recognise the business by. Fields the location lacks stay null and are skipped
  // there.
  who["place_id"] = member(location, "place_id");
  who["cid"] = member(location, "cid");
  who["host"] = host ? Json(*host) : Json();
  who["phone"] = member(location, "phone");
  who["name"] = member(location, "name");
  Json runs = Json::array();
  for (std::size_t i = 0; i < searches.size(); ++i) {
    Json cells = Json::array();
    for (const auto& p : points) {
      std::string tag = std::to_string(i) + ":" + dumps(p["row"]) + ":" + dumps(p["col"]);
      Json cell = p;
      // True once an answer arrived, even one without a result. A point still queued or refused
      // stays false and so doesn't lower the shares that summary computes.
      bool asked = a.got.contains(tag);
      const Json& answer = asked ? a.got[tag] : Json();
      Json rank = nullptr;
      std::string title, first;
      if (!answer.is_null()) {
        auto [r, t] = match(member(answer, "items"), who);
        rank = r;
        title = t;
        const Json& items = member(answer, "items");
        if (items.is_array() && !items.empty() && truthy(member(items[0], "title"))) {
          // The title at the top of the answer, whether or not it is the site's business, so a
          // cell can show who leads there.
          first = number_text(member(items[0], "title"));
        }
      }
      cell["asked"] = asked;
      cell["rank"] = rank;
      cell["title"] = title;
      cell["first"] = first;
      cells.push_back(std::move(cell));
    }
    Json run = Json::object();
    run["search"] = searches[i];
    run["cells"] = cells;
    Json figures = summary(cells);
    // Puts the figures beside the cells in the run; keep copies avg, top3, found and points from
    // here into the history and throws if one is missing.
    for (const auto& [k, v] : figures.items()) run[k] = v;
    runs.push_back(std::move(run));
  }
  Json out = Json::object();
  out["at"] = now();
  out["host"] = bare(host);
  out["location"] = location;
  out["size"] = size;
  out["spacing"] = spacing;
  out["unit"] = truthy(unit_in) ? unit_in : Json("km");
  out["queue"] = queue;
  out["zoom"] = zoom;
  out["runs"] = std::move(runs);
  out["spent"] = std::round(R.spent * 1e4) / 1e4;
  out["cap"] = cap;
  out["errors"] = errors_of(R);
  out["pending"] = a.left.size();
  out["read"] = READ;
  keep(host, out, a.left);
  return out;
}

}  // namespace zelto::local
