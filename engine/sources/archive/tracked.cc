// The tracked searches of a property: the list the user chose, their days
// read from Search Console in one request, and suggestions from the
// archived months.
#include <algorithm>
#include <set>

#include "archive.h"
#include "core/clock.h"
#include "core/endpoints.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "core/percent.h"
#include "core/text.h"
#include "folders/paths/paths.h"
#include "sources/google/google.h"
#include "sources/search_console/search_console.h"
#include "tracked.h"

namespace zelto::archive {

namespace fs = std::filesystem;

namespace {

// Search Console is about two days behind.
constexpr int LAG_DAYS = 3;
// The characters exact_searches_pattern escapes; the first one is the backslash itself.
constexpr std::string_view PATTERN_SPECIALS = "\\.^$|?*+()[]{}";

// Names the file after the site's archive folder, so the tracked searches and the months agree on
// what counts as one site.
fs::path tracked_file(const std::string& host) {
  // The months' folder check refuses a host that names no site.
  fs::path months = site_folder(Kind::gsc, host);
  return fs::path(paths::data_dir()) / "tracked" / (months.filename().string() + ".json");
}

// A file that is absent or cannot be read counts as nothing tracked yet. A file that reads but
// holds no JSON object is refused instead, so that tracked_put does not write over a damaged list.
Json stored(const std::string& host) {
  std::string text;
  fs::path file = tracked_file(host);
  if (!try_read_file(file, text)) return Json::object();
  Json t = try_parse_json(text);
  if (!t.is_object()) {
    throw Error("The tracked searches of " + site_name(host) + " (" + file.string() +
                ") are damaged; move the file aside and choose the searches again.");
  }
  return t;
}

void store(const std::string& host, const Json& t) {
  fs::path file = tracked_file(host);
  std::error_code ec;
  // An existing folder is no error; `ec` is set only when the folder cannot be made.
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    throw Error("Zelto could not make the folder " + file.parent_path().string() + " (" +
                ec.message() + "); check that the data folder can be written to.");
  }
  write_atomic(file, dumps(t));
}

std::vector<std::string> queries_of(const Json& t) {
  std::vector<std::string> out;
  for (const Json& q : t.value("queries", Json::array()))
    if (q.is_string()) out.push_back(q.get<std::string>());
  return out;
}

// The newest archived month's searches at positions 4 to 20, most
// impressions first, without the tracked ones.
Json suggestions(const std::string& host, const std::vector<std::string>& tracked) {
  std::set<std::string> have(tracked.begin(), tracked.end());
  std::vector<Json> rows;
  std::vector<Json> months = kept(Kind::gsc, host);
  // Goes from the newest month back and stops after the first month that yields a candidate, so an
  // older month serves only when the newer ones offer none.
  for (auto m = months.rbegin(); m != months.rend() && rows.empty(); ++m) {
    for (const Json& q : m->value("queries", Json::array())) {
      if (!q.is_array() || q.size() < 4 || !q[0].is_string() || !q[3].is_number()) continue;
      double pos = q[3].get<double>();
      std::string text = lower(q[0].get<std::string>());
      // Both ends of the range count. The tracked searches are stored in lower case, so the text
      // has to be lowered before this lookup.
      if (pos < SUGGEST_FROM || pos > SUGGEST_TO || have.contains(text)) continue;
      rows.push_back(Json{{"query", text}, {"position", pos}, {"impressions", q[2]}});
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
    return a["impressions"].get<double>() > b["impressions"].get<double>();
  });
  Json out = Json::array();
  for (std::size_t i = 0; i < rows.size() && i < SUGGEST_SHOWN; ++i) out.push_back(rows[i]);
  return out;
}

// Shared by get, put and pull so they answer alike. The suggestions are worked out anew from the
// list in `t`, so a search just tracked no longer appears among them; `read` is null until a first
// pull.
Json answer_of(const std::string& host, const Json& t) {
  std::vector<std::string> queries = queries_of(t);
  return Json{{"queries", queries},
              {"days", t.value("days", Json::array())},
              {"suggest", suggestions(host, queries)},
              {"max", TRACKED_MAX},
              {"read", t.value("read", Json(nullptr))},
              {"path", tracked_file(host).string()}};
}

std::string clean(const std::string& q) {
  return lower(std::string(strip(q)));
}

}  // namespace

// Joins the escaped searches into one anchored alternative: "c++" and "blue shoes" give
// ^(c\+\+|blue shoes)$. The group makes both anchors apply to each search; without it ^ would bind
// to the first and $ to the last. Escaping byte by byte leaves UTF-8 letters whole, as their bytes
// are not ASCII.
std::string exact_searches_pattern(const Json& queries) {
  std::string p = "^(";
  bool first = true;
  for (const Json& q : queries) {
    if (!q.is_string()) continue;
    if (!first) p += '|';
    first = false;
    for (char c : q.get<std::string>()) {
      if (PATTERN_SPECIALS.find(c) != std::string_view::npos) p += '\\';
      p += c;
    }
  }
  return p + ")$";
}

Json tracked_get(const std::string& host) {
  return answer_of(host, stored(host));
}

std::vector<std::string> tracked_queries(const std::string& host) {
  return queries_of(stored(host));
}

// Checks the whole list before touching the file, so a refused list changes nothing. An empty list
// is accepted and stops all tracking.
Json tracked_put(const std::string& host, const Json& input) {
  const Json list = input.is_object() ? input.value("queries", Json()) : input;
  if (!list.is_array()) {
    throw Error(
        "The tracked searches are sent as a list of texts, such as {\"queries\": [\"blue "
        "shoes\"]}.");
  }
  std::vector<std::string> queries;
  for (const Json& q : list) {
    if (!q.is_string()) throw Error("Each tracked search is a text; send the searches as texts.");
    std::string text = clean(q.get<std::string>());
    // Compared after trimming and lowering, so " Blue Shoes" and "blue shoes" count once towards
    // the limit; the first one keeps its place.
    if (!text.empty() && std::find(queries.begin(), queries.end(), text) == queries.end())
      queries.push_back(text);
  }
  if (queries.size() > TRACKED_MAX) {
    throw Error("A property tracks at most " + std::to_string(TRACKED_MAX) + " searches; " +
                std::to_string(queries.size()) + " were chosen, so remove " +
                std::to_string(queries.size() - TRACKED_MAX) + " and save again.");
  }
  // Edits the stored record rather than building a new one, so `read`, `from` and `to` of the last
  // pull survive.
  Json t = stored(host);
  // The days of searches still tracked stay until the next read.
  std::set<std::string> keep(queries.begin(), queries.end());
  Json days = Json::array();
  for (const Json& d : t.value("days", Json::array()))
    if (d.is_array() && d.size() >= 2 && d[1].is_string() && keep.contains(d[1].get<std::string>()))
      days.push_back(d);
  t["queries"] = queries;
  t["days"] = days;
  store(host, t);
  return answer_of(host, t);
}

Json tracked_pull(const std::string& host, const sources::Calls& calls, const std::string& today) {
  Json t = stored(host);
  std::vector<std::string> queries = queries_of(t);
  if (queries.empty()) {
    throw Error("No search is tracked for " + site_name(host) +
                " yet; choose the searches to track, then read them.");
  }
  Json choices = site_choices(host);
  std::string property = choices.value("gsc", "");
  // Without a chosen property the domain property of the site is asked.
  if (property.empty()) property = "sc-domain:" + site_name(host);
  gsc::Context ctx;
  ctx.calls = &calls;
  if (auto token = token_for(calls, choices, "Google Search Console"))
    ctx.hdr.set("Authorization", "Bearer " + *token);
  ctx.url = endpoint("GOOGLE_SEARCH_CONSOLE") + "/webmasters/v3/sites/" +
            percent_encode(property, "") + "/searchAnalytics/query";
  std::string day = today.empty() ? today_utc() : today;
  // Both days are included: from 30 June the range ends on 27 June and starts 89 days earlier, on
  // 30 March, which makes 90 days.
  ctx.d1 = add_days(day, -LAG_DAYS);
  ctx.d0 = add_days(ctx.d1, -(TRACKED_DAYS - 1));
  Json filter = Json::array({Json{{"dimension", "query"},
                                  {"operator", "includingRegex"},
                                  {"expression", exact_searches_pattern(queries)}}});
  auto [rows, error] = gsc::query(ctx, "tracked", Json::array({"date", "query"}), filter);
  // Thrown before `t` is changed or stored, so the file keeps its earlier days.
  if (!error.is_null()) {
    throw Error("Google Search Console " +
                google::failure_reason(error.value("code", Json("no answer"))) + " for " +
                property + "; the tracked searches keep the days read before.");
  }
  std::set<std::string> wanted(queries.begin(), queries.end());
  Json days = Json::array();
  for (const Json& r : rows) {
    const Json keys = r.value("keys", Json::array());
    if (keys.size() < 2 || !keys[0].is_string() || !keys[1].is_string()) continue;
    // Compared in the stored form; a row for a search not on the list is dropped.
    std::string q = lower(keys[1].get<std::string>());
    if (!wanted.contains(q)) continue;
    days.push_back(Json::array({keys[0], q, r.value("clicks", 0.0), r.value("impressions", 0.0),
                                r.value("position", Json(nullptr))}));
  }
  // Sorts by date alone; the order of searches within one day is not fixed.
  std::sort(days.begin(), days.end(),
            [](const Json& a, const Json& b) { return dumps(a[0]) < dumps(b[0]); });
  t["days"] = days;
  t["read"] = now();
  t["from"] = ctx.d0;
  t["to"] = ctx.d1;
  store(host, t);
  return answer_of(host, t);
}

}  // namespace zelto::archive
