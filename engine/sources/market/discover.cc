// Competitor discovery: candidates from the site's own competitor list, its
// known competitors' lists and the first results pages of its searches,
// merged per domain, scored and ranked; stored answers are reused for 30
// days, so a discovery that needs no paid request needs no login either.
#include <algorithm>
#include <memory>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/text.h"
#include "market.h"
#include "sources/client/source_store.h"

namespace zelto::market {

namespace {

// Collects candidate domains from three sources into one record each, then scores and ranks them.
// Discovery carries the shared state: the candidates in by, the largest shared count per source in
// tops, and a Run that is made only when a request is needed. The site's own list and the seeds'
// lists come first, because their number of candidates decides whether results pages are asked at
// all. Scoring has to wait until tops is complete, since each count is divided by its source's
// largest.
constexpr std::size_t SEEDS = 5;
constexpr std::size_t SEARCHES = 6;
constexpr std::size_t FEW_CANDIDATES = 7;  // more than this: no results pages are asked
constexpr std::size_t ERROR_LINES = 10;
constexpr double CACHE_SECONDS = 2592000;  // 30 days

// True only for a real subdomain: "shop.example.com" lies under "example.com", but "example.com"
// itself and "myexample.com" do not.
bool suffix_of(const std::string& d, std::string_view parent) {
  return d.size() > parent.size() + 1 && d.ends_with(parent) &&
         d[d.size() - parent.size() - 1] == '.';
}

Json shared_of(const Json& record) {
  auto s = record.find("shared");
  return s != record.end() && !s->is_null() ? *s : Json(0);
}

double as_number(const Json& v) {
  return v.is_number() ? v.get<double>() : 0.0;
}

struct Discovery {
  std::string host;
  Json mk;
  // Held by reference, so the arguments must outlive this object; discover keeps it as a local.
  const DiscoverArgs& a;
  std::unique_ptr<Run> R;
  bool cached = true;
  Json by = Json::object();
  Json tops = Json::object();
  std::vector<std::string> exclusion;

  // Made on first use, because constructing a Run can end the request when no login is stored. If
  // stored answers cover everything, R stays null.
  Run& runner() {
    if (!R) R = std::make_unique<Run>(a.cap, a.recorded);
    return *R;
  }

  Json comps_of(const std::string& d) {
    if (!a.fresh) {
      Json s = suggested(d, std::nullopt, 30, mk);
      // A stored empty list is a valid answer too and is not asked for again.
      if (s.is_object() && s.contains("found") && !s["found"].is_null()) return s["found"];
    }
    cached = false;
    Run& r = runner();
    // competitors gives an empty list both for a failed call and for no results. Only an unchanged
    // error count tells them apart, and only then is the answer stored, so a failure isn't kept as
    // "no competitors".
    std::size_t before = r.error_count();
    Json answer = competitors(r, d, mk, 20);
    if (r.error_count() == before) suggested(d, answer, 30, mk);
    return answer;
  }

  // Gives the candidate's record, made on first sight. Details from f fill only fields that are
  // still null, so the first source with a value wins.
  Json& entry(const std::string& d, const Json& f = nullptr) {
    if (!by.contains(d))
      by[d] = Json{{"domain", d},
                   {"shared", 0},
                   {"avg_position", nullptr},
                   {"etv", nullptr},
                   {"keywords", nullptr},
                   {"why", {{"own", 0}, {"seeds", Json::object()}, {"searches", Json::array()}}}};
    Json& e = by[d];
    if (f.is_object() && !f.empty()) {
      for (const char* k : {"avg_position", "etv", "keywords"}) {
        auto v = f.find(k);
        if (e[k].is_null() && v != f.end() && !v->is_null()) e[k] = *v;
      }
    }
    return e;
  }

  // Keeps the largest count seen under key, which later stands for a full point from that source.
  void raise_top(const std::string& key, const Json& count) {
    double c = as_number(count);
    if (!tops.contains(key) || as_number(tops[key]) < c) tops[key] = count;
  }
};

std::string domain_of(const Json& record) {
  auto d = record.find("domain");
  return bare(d != record.end() && d->is_string() ? std::optional<std::string>(*d) : std::nullopt);
}

}  // namespace

// Rules out a domain as a candidate. Both directions are tested against the host, so neither its
// subdomains nor its parent domain is offered as a competitor.
bool _off(const std::string& d, const std::string& host, const std::vector<std::string>& skip) {
  if (d.empty() || d == host) return true;
  if (std::find(skip.begin(), skip.end(), d) != skip.end()) return true;
  if (listed_in(GIANTS, d) || listed_in(RETAIL, d) || listed_in(DIRECTORIES, d)) return true;
  if (suffix_of(d, host) || suffix_of(host, d)) return true;
  for (auto set : {&GIANTS, &DIRECTORIES})
    for (std::string_view g : *set)
      if (suffix_of(d, g)) return true;
  return false;
}

Json discover(const std::string& host_in, const DiscoverArgs& a) {
  Discovery x{.host = bare(host_in), .mk = nullptr, .a = a};
  const std::string& host = x.host;
  x.mk = settings(host);
  std::vector<std::string> seeds;
  for (const std::string& s : a.seeds) {
    std::string b = bare(s);
    if (!b.empty() && b != host) seeds.push_back(b);
  }
  if (seeds.size() > SEEDS) seeds.resize(SEEDS);
  for (const std::string& s : a.skip) x.exclusion.push_back(bare(s));
  // The seeds are known competitors already, so they are excluded from the suggestions while their
  // own lists are still used.
  x.exclusion.insert(x.exclusion.end(), seeds.begin(), seeds.end());

  Json own = x.comps_of(host);
  long long own_kept = 0;
  for (const Json& r : own) {
    std::string d = domain_of(r);
    if (_off(d, host, x.exclusion)) continue;
    ++own_kept;
    Json& e = x.entry(d, r);
    // Only the site's own list sets shared; a candidate found just through seeds or searches keeps
    // 0 and loses ties in the ranking.
    e["shared"] = shared_of(r);
    e["why"]["own"] = shared_of(r);
    x.raise_top("own", shared_of(r));
  }
  for (const std::string& s : seeds) {
    for (const Json& r : x.comps_of(s)) {
      std::string d = domain_of(r);
      if (_off(d, host, x.exclusion)) continue;
      Json& e = x.entry(d, r);
      e["why"]["seeds"][s] = shared_of(r);
      x.raise_top(s, shared_of(r));
    }
  }

  std::vector<std::string> searches;
  for (const std::string& q : a.searches) {
    std::string t = strip(q);
    if (!t.empty() && std::find(searches.begin(), searches.end(), t) == searches.end())
      searches.push_back(t);
  }
  if (searches.size() > SEARCHES) searches.resize(SEARCHES);
  std::vector<std::string> answered;
  if (x.by.size() <= FEW_CANDIDATES && !searches.empty()) {
    auto file = std::filesystem::path(folder(host)) / "serp-suggest.json";
    Json cache = read_json(file);
    if (!cache.is_object()) cache = Json::object();
    Json market =
        cache.contains("market") && cache["market"].is_object() ? cache["market"] : Json::object();
    // A cache without a time counts as written at 0, which makes it far too old and forces a new
    // one.
    double age = now() - as_number(cache.value("at", Json(0)));
    bool other_place =
        market.contains("location_code") && market["location_code"] != x.mk["location_code"];
    // The whole cache is replaced at once. Its time is set only here, so a search added later
    // shares the first one's age and expires with it.
    if (a.fresh || age > CACHE_SECONDS || other_place || !cache.contains("by") ||
        !cache["by"].is_object())
      cache = Json{{"at", now()}, {"market", x.mk}, {"by", Json::object()}};
    for (const std::string& q : searches) {
      if (!cache["by"].contains(q)) {
        x.cached = false;
        Json sites = serp_sites(x.runner(), q, x.mk);
        // A failed search is neither stored nor added to answered, so it can be asked again next
        // time and doesn't lower the scores below.
        if (sites.is_null()) continue;
        cache["by"][q] = sites;
      }
      answered.push_back(q);
      for (const Json& dj : cache["by"][q]) {
        std::string d = dj.is_string() ? dj.get<std::string>() : "";
        if (!_off(d, host, x.exclusion)) x.entry(d)["why"]["searches"].push_back(q);
      }
    }
    write_json(file, cache);
  }

  std::vector<Json> ranking;
  for (auto& [d, e] : x.by.items()) {
    double own_part = 0, seed_part = 0, search_part = 0;
    double top_own = x.tops.contains("own") ? as_number(x.tops["own"]) : 0;
    if (top_own != 0) own_part = as_number(e["why"]["own"]) / top_own;
    for (auto& [s, c] : e["why"]["seeds"].items()) {
      double top = x.tops.contains(s) ? as_number(x.tops[s]) : 0;
      // If a seed's largest count is 0, being on its list is still worth half a point.
      seed_part += top != 0 ? as_number(c) / top : 0.5;
    }
    if (!answered.empty())
      search_part = static_cast<double>(e["why"]["searches"].size()) / answered.size();
    // The own list and the searches give up to one point each, and so does every seed. With 30 of
    // a top 60, 20 of a seed's top 40 and 3 of 6 searches, the score is 0.5 + 0.5 + 0.5 = 1.5.
    e["score"] = round_half_even(own_part + seed_part + search_part, 4);
    ranking.push_back(e);
  }
  // Scores were rounded to four decimals first, so smaller differences count as ties and go to the
  // larger shared count.
  std::stable_sort(ranking.begin(), ranking.end(), [](const Json& l, const Json& r) {
    double ls = as_number(l["score"]), rs = as_number(r["score"]);
    if (ls != rs) return ls > rs;
    return as_number(l["shared"]) > as_number(r["shared"]);
  });
  // A negative n becomes 0 and gives an empty list; without this the cast to size_t would ask for
  // a huge size.
  long long n = std::max(0LL, a.n);
  if (static_cast<long long>(ranking.size()) > n) ranking.resize(static_cast<std::size_t>(n));

  std::vector<std::string> errors;
  if (x.R) errors = x.R->errors_copy();
  if (errors.size() > ERROR_LINES) errors.resize(ERROR_LINES);
  return Json{
      {"found", Json(ranking)},
      {"spent", x.R ? round_half_even(x.R->spent, 4) : 0.0},
      {"errors", Json(errors)},
      {"at", now()},
      {"cached", x.cached},
      {"sources", {{"own", own_kept}, {"seeds", Json(seeds)}, {"searches", Json(answered)}}}};
}

}  // namespace zelto::market
