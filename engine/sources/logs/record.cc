// The third stage of a log analysis: the logs.json record the log checks,
// the run pack and the window read, and the summary printed after it.
#include <algorithm>
#include <cmath>

#include "analysis.h"
#include "core/clock.h"
#include "core/name_hash.h"
#include "crawl/crawler/crawler.h"
#include "sources/ranges/ranges.h"

namespace zelto::logs {
namespace {

// Caps only the file names written to the record.
constexpr std::size_t kFilesKept = 50;
// Caps the rows written, not the counts: with 2,500 orphans, "count" says 2500 while "listed" says
// 2000.
constexpr std::size_t kOrphansListed = 2000;

// A missing time and a time of 0 both become null, which summary_of later words as "none".
Json time_text(const std::optional<double>& t) {
  return t && *t != 0 ? Json(time_words(*t)) : Json();
}
// Rounds down to whole seconds, so 1700000000.9 gives 1700000000; a missing time gives 0, not null
// as in time_text.
std::int64_t whole(const std::optional<double>& t) {
  return t ? static_cast<std::int64_t>(std::floor(*t)) : 0;
}

// The map as a JSON object in its order. Its keys are distinct, so each
// member is appended: `out[k]` would look each key up from the object's
// first member, and the figures of 100,000 URLs would cost 5 billion
// comparisons.
template <typename V, typename F>
Json object_of(const Ordered<V>& map, F&& value) {
  // Must start as an object: get_ref on a null value would throw, and an empty map should come out
  // as {} and not as null.
  Json out = Json::object();
  auto& members = out.get_ref<Json::object_t&>();
  members.reserve(map.items.size());
  for (const auto& [k, v] : map.items) members.emplace_back(k, value(v));
  return out;
}

Json counts(const Ordered<std::int64_t>& map) {
  return object_of(map, [](std::int64_t n) { return n; });
}

// Operators outside LISTS are skipped, since their lists play no part in the verdicts. A field the
// status lacks is written as null, so each entry has the same four keys.
Json lists_behind() {
  Json out = Json::array();
  for (const auto& e : ranges::status()) {
    if (!LISTS.contains(e["operator"].get<std::string>())) continue;
    Json entry;
    for (const char* k : {"list", "operator", "dated", "copy"})
      entry[k] = e.contains(k) ? e[k] : Json();
    out.push_back(entry);
  }
  return out;
}

// The lists the run could not read, each with why; their operators' bots
// are judged by the log checks only where the read lists prove them.
Json unread_lists(const Reading& r) {
  Json out = Json::array();
  for (const auto& u : r.unread)
    out.push_back({{"list", u.list},
                   {"operator", u.operator_name},
                   {"copy", u.missing ? "missing" : "unreadable"},
                   {"why", u.why}});
  return out;
}

// The two visit figures differ on purpose: "crawl_urls_visited" counts the bot's URLs whatever the
// crawl got from them, while "html200_visited" counts only those the crawl stored as HTML answered
// 200.
Json bot_entry(const BotFigures& b, const NameMap<bool>& h200) {
  std::int64_t html = 0;
  // contains adds 1 or 0, so the count can't exceed the number of URLs visited.
  for (const auto& [url, _] : b.urls) html += h200.contains(url);
  return {{"name", b.name},
          {"who", who(b.name)},
          {"verified", b.verified},
          {"not_verified", b.not_verified},
          {"refused_429", b.refused_429},
          {"refused_403", b.refused_403},
          {"refused", b.refused_429 + b.refused_403},
          {"answers", counts(b.answers)},
          {"unverified_answers", counts(b.unverified_answers)},
          {"crawl_urls_visited", b.urls.size()},
          {"html200_visited", html},
          {"html200_of", h200.size()},
          {"first_visit", time_text(b.first)},
          {"last_visit", time_text(b.last)},
          {"last_ts", whole(b.last)},
          {"last_refused", time_text(b.last_refused)}};
}

// Reads the counters that read_records kept, by the same key spelling. "requests" already includes
// the refused ones, so the three figures must not be added up.
Json others(const std::map<std::string, std::int64_t>& other) {
  auto n = [&](const std::string& k) {
    auto it = other.find(k);
    // A counter that was never raised has no key, and the map is const, so a missing key is read
    // as 0 instead of being inserted.
    return it == other.end() ? std::int64_t{0} : it->second;
  };
  Json out;
  for (const char* group : {"other bots", "browsers"}) {
    std::string g = group;
    std::string key = g;
    // Only the output key gets the underscore: "other bots" is written as "other_bots" but still
    // looked up with its space.
    std::replace(key.begin(), key.end(), ' ', '_');
    out[key] = {{"requests", n(g)}, {"refused_429", n(g + " 429")}, {"refused_403", n(g + " 403")}};
  }
  return out;
}

// `of` is the number of distinct HTML 200 pages, passed in by build_record so that it agrees with
// the bots' "html200_of".
Json never_visited(const Reading& r, const Figures& f, std::size_t of) {
  std::vector<std::pair<std::string, std::int64_t>> never;
  for (const auto& url : r.html200) {
    const auto* bots = f.per_url.find(url);
    // A null pointer means no bot has an entry for the page; a page other bots visited still
    // counts as never visited when Googlebot isn't among them.
    if (bots && bots->find("Googlebot")) continue;
    auto it = r.inl.find(url);
    never.emplace_back(url, it == r.inl.end() ? 0 : it->second);
  }
  // Most linked first, then by URL, so that equal counts come out in the same order on every run:
  // b with 3 links, a with 3 and c with 9 become c, a, b.
  std::sort(never.begin(), never.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  Json urls = Json::array();
  for (const auto& [url, n] : never) urls.push_back({url, n});
  return {{"bot", "Googlebot"}, {"count", never.size()}, {"of", of}, {"urls", urls}};
}

// Rows are plain arrays read by position: URL, kind, visits, bot names, status, last. The sort
// below relies on places 2 and 0, so a new column belongs at the end.
Json orphans(const Figures& f) {
  std::vector<Json> rows;
  std::int64_t served = 0;
  for (const auto& [url, o] : f.asked.items) {
    // A copy, because the figures are const and the names are sorted for a steady text.
    auto bots = o.bots;
    std::sort(bots.begin(), bots.end());
    std::string names;
    for (const auto& b : bots) names += (names.empty() ? "" : ", ") + b;
    bool file = crawl::resource_ext_pattern().test(url);
    rows.push_back({url, file ? "file" : "page", o.visits, names, o.status, o.last});
    served += o.ok;
  }
  // Must come before the cut at kOrphansListed, so that the rows dropped are the least visited
  // ones.
  std::sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
    return a[2] != b[2] ? a[2].get<std::int64_t>() > b[2].get<std::int64_t>()
                        : a[0].get<std::string>() < b[0].get<std::string>();
  });
  Json urls = Json::array();
  for (std::size_t i = 0; i < rows.size() && i < kOrphansListed; ++i) urls.push_back(rows[i]);
  // "count" and "served" cover all rows, also those past the cut. "of" adds the URLs with per-URL
  // figures to the asked ones, so the share is of everything in both groups.
  return {{"count", rows.size()},
          {"served", served},
          {"of", f.asked.size() + f.per_url.size()},
          {"urls", urls},
          {"listed", urls.size()}};
}

Json daily(const Figures& f) {
  Json out = Json::object();
  for (const auto& [day, bots] : f.daily)
    out[day] = object_of(bots, [](const Ordered<std::int64_t>& c) { return counts(c); });
  return out;
}

// first_seen holds one time per path, so a path counts once, on the day of that time. Text order
// of "2024-03-05" days is calendar order, so the map also sorts them; a day without new paths has
// no entry.
Json new_urls_daily(const Figures& f) {
  std::map<std::string, std::int64_t> per_day;
  for (const auto& [path, t] : f.first_seen.items) ++per_day[local_day(t)];
  Json out = Json::object();
  for (const auto& [day, n] : per_day) out[day] = n;
  return out;
}

}  // namespace

// Takes the finished Reading and Figures and changes neither. The key names are a contract with
// the record's readers, summary_of among them.
Json build_record(const std::filesystem::path& run, const std::filesystem::path& log,
                  const Reading& r, const Figures& f, bool use_dns) {
  // Used as a set: the keys drop repeated URLs, so its size, not that of r.html200, is the number
  // of pages the shares are taken of.
  NameMap<bool> h200;
  for (const auto& url : r.html200) h200[url] = true;
  Json bots = Json::array();
  std::int64_t verified = 0, matched = 0;
  for (const auto& b : f.bots) {
    bots.push_back(bot_entry(b, h200));
    verified += b.verified;
  }
  // The inner function also adds up `matched` as it goes, so this must run before the record below
  // reads that sum.
  Json per_url = object_of(f.per_url, [&](const Ordered<std::array<std::int64_t, 3>>& by_bot) {
    return object_of(by_bot, [&](const std::array<std::int64_t, 3>& t) {
      matched += t[0];
      return Json{t[0], t[1], t[2]};
    });
  });
  Json files = Json::array();
  for (std::size_t i = 0; i < r.files.size() && i < kFilesKept; ++i) files.push_back(r.files[i]);
  auto other_hosts = r.other.contains("other hosts") ? r.other.at("other hosts") : 0;
  // A path ending in "/" has an empty filename, so "/runs/abc/" is cut to "/runs/abc" to give the
  // id "abc". The size test leaves a lone "/" alone.
  auto path_text = run.string();
  while (path_text.size() > 1 && path_text.back() == '/') path_text.pop_back();
  // "requests" is worked out from the line counts: 1,000 lines with 20 not read and 30 repeats
  // give 950, and requests to other hosts are still among them.
  Json record = {
      {"crawl_id", std::filesystem::path(path_text).filename().string()},
      {"site", r.start},
      {"file", log.filename().string()},
      {"read_on", time_words(now())},
      {"window",
       {{"first", time_text(r.first)},
        {"last", time_text(r.last)},
        {"first_ts", whole(r.first)},
        {"last_ts", whole(r.last)}}},
      {"lines", r.lines},
      {"not_combined_format", r.bad},
      {"not_read", r.bad},
      {"formats", r.formats},
      {"files", files},
      {"other_hosts", other_hosts},
      {"repeats", r.dup},
      {"requests", r.lines - r.bad - r.dup},
      {"how", std::string(use_dns ? HOW_RDNS : HOW)},
      {"reverse_dns", use_dns},
      {"lists", lists_behind()},
      {"unread_lists", unread_lists(r)},
      {"bots", bots},
      {"others", others(r.other)},
      {"per_url", per_url},
      {"matched", matched},
      {"verified", verified},
      {"never_visited", never_visited(r, f, h200.size())},
      {"orphans", orphans(f)},
      {"daily", daily(f)},
      {"new_urls_daily", new_urls_daily(f)},
      {"googlebot_revisits", revisits(f.visits_of, r.first, r.last)},
  };
  // The key exists only when a list could not be read, so readers must test for it, as summary_of
  // does.
  if (!r.unread.empty()) record["lists_note"] = unread_note(r.unread);
  // Set last so that it includes the building of the record; 12.34 seconds become 123.4, then 123,
  // then 12.3.
  record["seconds"] = std::round((now() - r.t0) * 10) / 10;
  return record;
}

// Built from the record alone, so the printed figures can't differ from the written ones.
Json summary_of(const Json& record) {
  const Json& w = record["window"];
  auto text = [](const Json& v) { return v.is_string() ? v.get<std::string>() : "none"; };
  Json bots = Json::object();
  for (const auto& b : record["bots"]) {
    // Gives, for example, "refused 3 of 120 verified (8 not verified), 45 of 60 HTML 200 pages
    // visited".
    bots[b["name"].get<std::string>()] =
        "refused " + std::to_string(b["refused"].get<std::int64_t>()) + " of " +
        std::to_string(b["verified"].get<std::int64_t>()) + " verified (" +
        std::to_string(b["not_verified"].get<std::int64_t>()) + " not verified), " +
        std::to_string(b["html200_visited"].get<std::int64_t>()) + " of " +
        std::to_string(b["html200_of"].get<std::int64_t>()) + " HTML 200 pages visited";
  }
  const Json& nv = record["never_visited"];
  const Json& o = record["orphans"];
  Json out = {{"window", text(w["first"]) + " to " + text(w["last"])},
              {"requests", record["requests"]},
              {"seconds", record["seconds"]},
              {"bots", bots},
              {"others", record["others"]},
              {"never_visited", std::to_string(nv["count"].get<std::int64_t>()) + " of " +
                                    std::to_string(nv["of"].get<std::int64_t>())},
              {"orphans", std::to_string(o["count"].get<std::int64_t>()) + " of " +
                              std::to_string(o["of"].get<std::int64_t>()) + " (" +
                              std::to_string(o["served"].get<std::int64_t>()) + " answered 200)"}};
  if (record.contains("lists_note")) out["lists_note"] = record["lists_note"];
  return out;
}

}  // namespace zelto::logs
