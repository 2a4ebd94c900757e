// The market run of one site: competitors, the ranked searches of every
// domain, the tracked searches with their AI Overviews, backlink summaries
// and keyword gaps, on three worker pools (4, 5, 4) one after another; the
// snapshot latest.json, one history line, and the summary of the snapshot.
#include <algorithm>
#include <cstdio>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/text.h"
#include "market.h"
#include "pool.h"
#include "sources/client/source_store.h"

namespace zelto::market {

namespace {

constexpr std::size_t RANKED_WORKERS = 4, SERP_WORKERS = 5, BACKLINK_WORKERS = 4;
constexpr std::size_t TRACKED = 25;
constexpr std::size_t SNAPSHOT_ROWS = 200;
constexpr std::size_t SNAPSHOT_ERRORS = 40;

double volume_order(const Json& r) {
  auto v = r.find("volume");
  return v != r.end() && v->is_number() ? -v->get<double>() : 0.0;
}

Json member(const Json& o, const char* k) {
  if (!o.is_object()) return nullptr;
  auto v = o.find(k);
  return v == o.end() ? Json(nullptr) : *v;
}

bool contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// The tracked searches: the caller's first, then the site's own searches by
// volume, 25 at most.
std::vector<std::string> tracked_searches(const std::vector<std::string>& given, const Json& mine) {
  std::vector<std::string> out;
  for (const std::string& s : given) {
    std::string t = strip(s);
    if (!t.empty() && !contains(out, t)) out.push_back(t);
  }
  if (out.size() > TRACKED) out.resize(TRACKED);
  std::vector<Json> rows;
  for (const Json& r : mine["rows"]) rows.push_back(r);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Json& l, const Json& r) { return volume_order(l) < volume_order(r); });
  for (const Json& r : rows) {
    if (out.size() >= TRACKED) break;
    std::string k = r["keyword"].get<std::string>();
    if (!contains(out, k)) out.push_back(k);
  }
  return out;
}

Json domain_record(const Json& r_in, const Json& b_in, const std::string& d, const Json& serps) {
  Json r = r_in.is_object() ? r_in : Json::object();
  Json b = b_in.is_object() ? b_in : Json::object();
  Json refs = member(b, "referring_main_domains");
  if (!sources::is_set(refs)) refs = member(b, "referring_domains");
  return Json{{"keywords", member(r, "total")},
              {"top3", member(r, "top3")},
              {"top10", member(r, "top10")},
              {"etv", member(r, "etv")},
              {"backlinks", member(b, "backlinks")},
              {"referring_domains", refs},
              {"rank", member(b, "rank")},
              {"aio_cited", aio_cited(d, serps)},
              {"top10_tracked", top10_tracked(d, serps)}};
}

Json history_line(const Json& snap, const std::string& host) {
  Json serp = Json::object();
  for (const Json& s : snap["serp"]) {
    Json mine = member(s["positions"], host.c_str());
    const Json& cites = s["aio_cites"];
    bool cited = std::find(cites.begin(), cites.end(), Json(host)) != cites.end();
    serp[s["keyword"].get<std::string>()] = {
        {"p", member(mine, "position")}, {"aio", s["aio"]}, {"cited", cited}};
  }
  return Json{{"at", snap["at"]},
              {"market", snap["market"]["location_code"]},
              {"domains", snap["domains"]},
              {"serp", serp},
              {"spent", snap["spent"]}};
}

}  // namespace

void print_line(const std::string& s) {
  std::string line = s + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

long long aio_cited(const std::string& d, const Json& records) {
  long long n = 0;
  for (const Json& r : records)
    for (const Json& c : r["aio_cites"])
      if (c == Json(d)) {
        ++n;
        break;
      }
  return n;
}

long long top10_tracked(const std::string& d, const Json& records) {
  long long n = 0;
  for (const Json& r : records) {
    Json p = member(member(r["positions"], d.c_str()), "position");
    if (p.is_number() && p.get<double>() != 0 && p.get<double>() <= 10) ++n;
  }
  return n;
}

long long aio_count(const Json& records) {
  long long n = 0;
  if (!records.is_array()) return 0;
  for (const Json& r : records)
    if (member(r, "aio") == Json(true)) ++n;
  return n;
}

Json run(const std::string& host_in, const RunArgs& a) {
  std::string host = bare(host_in);
  Json mk = settings(host);
  Run R(a.cap, a.recorded);
  auto say = [&](const std::string& s) { a.progress("@MARKET\t" + s); };

  std::vector<std::string> listed;
  for (const std::string& c : a.comps) {
    std::string b = bare(c);
    if (!b.empty() && b != host) listed.push_back(b);
  }
  Json found = Json::array();
  if (a.discover > 0) {
    say("Finding the competitors");
    Json comps = competitors(R, host, mk, a.discover + static_cast<long long>(listed.size()));
    for (const Json& c : comps) {
      if (static_cast<long long>(found.size()) >= a.discover) break;
      if (!contains(listed, c["domain"].get<std::string>())) found.push_back(c);
    }
  }
  std::vector<std::string> doms{host};
  doms.insert(doms.end(), listed.begin(), listed.end());
  for (const Json& f : found) doms.push_back(f["domain"].get<std::string>());

  say("Reading the searches of " + std::to_string(doms.size()) + " domains");
  auto ranked_list =
      in_pool(doms, RANKED_WORKERS, [&](const std::string& d) { return ranked(R, d, mk); });
  Json ranks = Json::object();
  for (std::size_t i = 0; i < doms.size(); ++i) ranks[doms[i]] = ranked_list[i];
  Json mine = ranks[host];
  if (!sources::is_set(mine)) mine = Json{{"rows", Json::array()}};

  auto searches = tracked_searches(a.searches, mine);
  say("Checking " + std::to_string(searches.size()) +
      " searches on Google, with their AI Overviews");
  auto serp_list =
      in_pool(searches, SERP_WORKERS, [&](const std::string& q) { return serp(R, q, mk, doms); });
  Json serps = Json::array();
  for (Json& s : serp_list)
    if (!s.is_null()) serps.push_back(std::move(s));

  say("Reading backlinks");
  auto links_list =
      in_pool(doms, BACKLINK_WORKERS, [&](const std::string& d) { return backlinks(R, d); });
  Json links = Json::object();
  for (std::size_t i = 0; i < doms.size(); ++i) links[doms[i]] = links_list[i];

  Json theirs = Json::object();
  for (const std::string& d : doms)
    if (d != host) theirs[d] = ranks[d];
  Json gaps = gaps_of(mine, theirs);

  Json domains = Json::object(), ranked_rows = Json::object();
  for (const std::string& d : doms) {
    if (domains.contains(d)) continue;
    domains[d] = domain_record(ranks[d], links[d], d, serps);
    Json rows = member(ranks[d], "rows");
    if (!rows.is_array()) rows = Json::array();
    if (rows.size() > SNAPSHOT_ROWS) rows.erase(rows.begin() + SNAPSHOT_ROWS, rows.end());
    ranked_rows[d] = rows;
  }
  auto errors = R.errors_copy();
  if (errors.size() > SNAPSHOT_ERRORS) errors.resize(SNAPSHOT_ERRORS);
  double spent = R.spent;
  Json snap{{"host", host},          {"at", now()},
            {"market", mk},          {"listed", listed},
            {"found", found},        {"domains", domains},
            {"ranked", ranked_rows}, {"serp", serps},
            {"gaps", gaps},          {"spent", round_half_even(spent, 4)},
            {"cap", a.cap},          {"errors", errors}};
  auto dir = std::filesystem::path(folder(host));
  write_json(dir / "latest.json", snap);
  append_line(dir / "history.jsonl", history_line(snap, host));
  say("Done: $" + format_fixed(spent, 2) + " spent");
  return summary(snap);
}

Json summary(const Json& snap) {
  std::string host = member(snap, "host").get<std::string>();
  Json competitors_list = Json::array();
  Json domains = member(snap, "domains");
  if (domains.is_object())
    for (const auto& [d, rec] : domains.items())
      if (d != host) competitors_list.push_back(d);
  Json me = member(domains, host.c_str());
  auto list_or_empty = [&](const char* k) {
    Json v = member(snap, k);
    return v.is_array() ? v : Json::array();
  };
  return Json{{"host", host},
              {"at", member(snap, "at")},
              {"market", member(snap, "market")},
              {"competitors", competitors_list},
              {"found", list_or_empty("found")},
              {"me", sources::is_set(me) ? me : Json::object()},
              {"gaps", static_cast<long long>(list_or_empty("gaps").size())},
              {"searches", static_cast<long long>(list_or_empty("serp").size())},
              {"aio", aio_count(list_or_empty("serp"))},
              {"spent", member(snap, "spent")},
              {"errors", list_or_empty("errors")}};
}

}  // namespace zelto::market
