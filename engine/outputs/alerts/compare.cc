// The comparison of two crawls over a watch list: page rules, the drop of
// inlinks between watched pages, and the site-wide findings, completeness
// and sitemap rules. It reads both crawls and writes nothing to them (the
// watch list lives in each connection's temporary table).
#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "alerts.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/name_hash.h"
#include "core/numbers.h"
#include "core/page_noindex.h"
#include "core/text.h"
#include "folders/check_library/check_library.h"

namespace zelto::alerts {

namespace {

// The connection's temporary watch table: one row per entry, in order.
constexpr std::string_view kWatchTable =
    "CREATE TEMP TABLE IF NOT EXISTS alert_watch(pos INTEGER PRIMARY KEY, url TEXT)";

// Crawl modes that fetch a list of addresses and read no sitemaps: their
// ledger's sitemap count is no measure of the site's sitemaps.
constexpr std::array<std::string_view, 2> kNoSitemapModes = {"watch", "list"};
// The mode whose sitemap count holds only the URLs of its sections.
constexpr std::string_view kSectionsMode = "sections";

using Counts = NameMap<std::int64_t>;

// A lookup that adds no entry: a key the map lacks counts as 0, which lets the two crawls' maps be
// compared key by key.
std::int64_t count_of(const Counts& m, const std::string& k) {
  auto it = m.find(k);
  return it == m.end() ? 0 : it->second;
}

// Links with an empty rel from a watched page, counted per watched target.
Counts inlinks(sql::Db& db, const NameSet& wset) {
  Counts out;
  db.each("SELECT src, dst FROM links WHERE rel='' AND src IN (SELECT url FROM temp.alert_watch)",
          {}, [&](const sql::Row& r) {
            std::string dst = r[1].as_text();
            // The query limits only the source page; the target is limited here. Each matching row
            // adds one, so a page linking twice to the same target through two rows counts twice.
            if (wset.count(dst)) ++out[dst];
            return true;
          });
  return out;
}

// The stored responses of the watched pages.
NameMap<PageRecord> watched_records(sql::Db& db) {
  NameMap<PageRecord> out;
  // Column 0 is the URL, so the record starts at column 1, with the noindex value following the
  // RECORD_COLUMNS. The IN test returns a response once even when the watch list repeats its URL.
  db.each("SELECT r.url, " + std::string(RECORD_COLUMNS) + ", " + noindex_sql(db, "r") +
              " FROM responses r WHERE r.url IN (SELECT url FROM temp.alert_watch)",
          {}, [&](const sql::Row& r) {
            out.emplace(r[0].as_text(), record_of(r, 1));
            return true;
          });
  return out;
}

struct UrlState {
  std::string state, reason;
};

// Read for the current crawl alone, to tell a page that could not be fetched from one that the
// crawl has no final answer on.
NameMap<UrlState> watched_states(sql::Db& db) {
  NameMap<UrlState> out;
  db.each("SELECT url, state, reason FROM urls WHERE url IN (SELECT url FROM temp.alert_watch)", {},
          [&](const sql::Row& r) {
            out[r[0].as_text()] = {r[1].as_text(), r[2].as_text()};
            return true;
          });
  return out;
}

// Each check's findings on the watched pages that the other crawl's check
// read too, with the pages each finding stands on: a page one crawl did
// not read (it timed out, it answered an error) grows no count.
Counts finding_counts(sql::Db& db, const library::Reads& mine, const library::Reads& other) {
  // The caller runs this once for each crawl with mine and other swapped, so both counts rest on
  // pages that both crawls' checks read.
  Counts out;
  db.each("SELECT check_id, url FROM findings WHERE url IN (SELECT url FROM temp.alert_watch)", {},
          [&](const sql::Row& r) {
            const std::string id = r[0].as_text();
            if (mine.read_basis(id, r[1].as_text(), other)) ++out[id];
            return true;
          });
  return out;
}

// An unreadable file, broken JSON and JSON that is not an object each stop the comparison with a
// sentence naming the ledger. The object test matters because the callers look members up by key.
Json read_ledger(const std::filesystem::path& run) {
  std::filesystem::path file = run / "ledger.json";
  Json doc;
  try {
    doc = loads(read_file(file));
  } catch (const ParseError& e) {
    throw Error("The crawl ledger " + file.string() + " is not valid JSON (" + e.what() +
                "); run that crawl again so it writes a new one.");
  } catch (const FileError&) {
    throw Error("The crawl ledger " + file.string() +
                " cannot be read; the comparison needs a crawl that finished.");
  }
  if (!doc.is_object()) {
    throw Error("The crawl ledger " + file.string() +
                " is not a JSON object; run that crawl again so it writes a new one.");
  }
  return doc;
}

// For members the comparison cannot do without: an absent or non-numeric value throws instead of
// passing as 0, which would look like a real drop.
double number_of(const Json& ledger, const char* key, const std::filesystem::path& run) {
  auto it = ledger.find(key);
  if (it == ledger.end() || !it->is_number()) {
    throw Error("The crawl ledger of " + run.string() + " has no number under \"" + key +
                "\"; run that crawl again so it writes a complete ledger.");
  }
  return it->get<double>();
}

// A ledger without a mode, or with null, counts as "full". A value that is not text is turned into
// its JSON form, so modes can still be compared and named in messages.
std::string mode_of(const Json& ledger) {
  auto it = ledger.find("mode");
  if (it == ledger.end() || it->is_null()) return "full";
  return it->is_string() ? it->get<std::string>() : it->dump();
}

bool reads_no_sitemaps(const std::string& mode) {
  return std::find(kNoSitemapModes.begin(), kNoSitemapModes.end(), mode) != kNoSitemapModes.end();
}

// Why the sitemap counts of two crawls of these modes cannot be compared,
// or the empty text when they can.
std::string sitemap_gap(const std::string& previous, const std::string& current) {
  // These tests come before the comparison of modes, so two "list" crawls are not comparable
  // either, although their modes match.
  if (reads_no_sitemaps(current))
    return "the current crawl is a " + current + " crawl, which reads no sitemaps";
  if (reads_no_sitemaps(previous))
    return "the previous crawl is a " + previous + " crawl, which reads no sitemaps";
  // True when exactly one of the two is a sections crawl: "full" against "sections" gives a
  // reason, while "sections" against "sections" can be compared.
  if ((previous == kSectionsMode) != (current == kSectionsMode)) {
    return "previous crawl mode " + previous + ", current " + current +
           ": a sections crawl counts only the sitemap URLs of its sections";
  }
  return "";
}

// Holds the state of a single comparison. It keeps references to both crawls and the watch list,
// which must outlive it, and run() moves the result out, so an object serves for one run. The time
// is taken once at construction, so all events of a comparison carry the same "ts".
class Comparer {
 public:
  Comparer(checks::Crawl& P, checks::Crawl& C, const std::vector<std::string>& watch,
           const std::string& crawl_id)
      : P_(P), C_(C), watch_(watch), crawl_id_(crawl_id), ts_(now()) {}

  Comparison run() {
    // The order matters: the queries below read temp.alert_watch on their own connection, inlinks
    // needs wset_ filled, and page() needs the states and both inlink counts.
    load_watch(P_.db, watch_);
    load_watch(C_.db, watch_);
    wset_.insert(watch_.begin(), watch_.end());
    states_ = watched_states(C_.db);
    in_p_ = inlinks(P_.db, wset_);
    in_c_ = inlinks(C_.db, wset_);
    auto rp = watched_records(P_.db), rc = watched_records(C_.db);
    for (const auto& u : watch_) page(u, rp, rc);
    findings();
    ledgers();
    // The stable sort keeps events with the same rule and URL in the order they were raised, so
    // the same findings give the same sequence.
    std::stable_sort(out_.events.begin(), out_.events.end(), [](const Json& a, const Json& b) {
      const auto &ra = a["rule"].get_ref<const std::string&>(),
                 &rb = b["rule"].get_ref<const std::string&>();
      if (ra != rb) return ra < rb;
      return a["url"].get_ref<const std::string&>() < b["url"].get_ref<const std::string&>();
    });
    // out_ is a member, so without the move the return would copy all events and coverage.
    return std::move(out_);
  }

 private:
  // Adds the event only; page() and vanished() record the coverage of a URL themselves, and the
  // site-wide events leave no coverage entry.
  void ev(const std::string& rule, const std::string& url, const Json& before, const Json& after,
          const std::string& evidence) {
    out_.events.push_back(make_event(crawl_id_, rule, url, before, after, evidence, ts_));
  }

  // The key is a watched URL or a "site:" name for a site-wide rule, so both kinds share one
  // coverage object.
  void not_comparable(const std::string& key, const std::string& reason) {
    out_.coverage[key] = Json{{"state", "not_comparable"}, {"reason", reason}};
  }

  // A URL without an earlier response has nothing to compare with, and one without a current
  // response goes to vanished(). Only a URL with both reaches the page rules, and it ends as
  // "changed" with the rules that fired or as "unchanged".
  void page(const std::string& u, const NameMap<PageRecord>& rp, const NameMap<PageRecord>& rc) {
    auto p = rp.find(u);
    if (p == rp.end()) return not_comparable(u, "not fetched in the previous crawl");
    auto c = rc.find(u);
    if (c == rc.end()) return vanished(u, p->second);
    Json fired = Json::array();
    for (const auto& ch : page_changes(u, p->second, c->second)) {
      ev(ch.rule, u, ch.before, ch.after, ch.text);
      fired.push_back(ch.rule);
    }
    std::int64_t before = count_of(in_p_, u), after = count_of(in_c_, u);
    const PageRecord &pr = p->second, &cr = c->second;
    bool html = cr.ctype.is_string() && cr.ctype.get<std::string>().starts_with("text/html");
    // Both responses must be 200 and the current one HTML, so an error page is left to the other
    // rules. The floor of 4 keeps tiny counts quiet: 4 to 1 fires because 1 is below 2, 4 to 2
    // does not, and 3 to 0 does not either.
    if (pr.status == 200 && cr.status == 200 && html && before >= 4 &&
        static_cast<double>(after) < static_cast<double>(before) * INLINK_DROP) {
      ev("inlinks", u, before, after, "inlinks from the watched pages dropped by more than half");
      fired.push_back("inlinks");
    }
    if (fired.empty()) {
      out_.coverage[u] = Json{{"state", "unchanged"}};
    } else {
      out_.coverage[u] = Json{{"state", "changed"}, {"rules", fired}};
    }
  }

  // A missing response alone proves nothing, as the crawl may not have got to the page. Only the
  // states "failed" and "skipped" raise the event; a URL with another state or no row is not
  // comparable.
  void vanished(const std::string& u, const PageRecord& p) {
    auto s = states_.find(u);
    if (s == states_.end() || (s->second.state != "failed" && s->second.state != "skipped")) {
      return not_comparable(u, "not in the current crawl");
    }
    // The strip drops the blank left after the colon when the reason is empty.
    ev("vanished", u, p.status, strip(s->second.state + ": " + s->second.reason),
       "fetched before, not reachable now");
    out_.coverage[u] = Json{{"state", "changed"}, {"rules", Json::array({"vanished"})}};
  }

  void findings() {
    auto runs_p = P_.db.scalar("SELECT count(*) FROM checks_run").as_int();
    auto runs_c = C_.db.scalar("SELECT count(*) FROM checks_run").as_int();
    // Without this test, a crawl on which no checks ran would count as having no findings, and the
    // other crawl's findings would look new or gone.
    if (runs_p == 0 || runs_c == 0) {
      return not_comparable("site:findings", "checks ran on " + std::to_string(runs_p) + " and " +
                                                 std::to_string(runs_c) + " crawls of the 2");
    }
    const library::Reads reads_p = library::reads_of(P_.db), reads_c = library::reads_of(C_.db);
    Counts a_map = finding_counts(P_.db, reads_p, reads_c),
           b_map = finding_counts(C_.db, reads_c, reads_p);
    // The union of both sides is needed because a check with findings only in the current crawl is
    // missing from a_map. The set also gives the ids a fixed order.
    std::set<std::string> ids;
    for (const auto& [k, _] : a_map) ids.insert(k);
    for (const auto& [k, _] : b_map) ids.insert(k);
    const auto& lib = library::shared();
    for (const auto& id : ids) {
      // Checks the library marks as guesses raise no event, however far their counts move.
      if (lib.is_guess(id)) continue;
      std::int64_t a = count_of(a_map, id), b = count_of(b_map, id);
      // More than 10% growth is needed: 20 to 22 stays quiet, and 20 to 23 fires as "+15%".
      // Testing a > 0 first also protects the division in the evidence text.
      if (a > 0 && static_cast<double>(b) > static_cast<double>(a) * (1 + FINDINGS_UP)) {
        ev("findings", "check:" + id, a, b,
           "findings of " + id + " on the watched pages up by " +
               signed_percent(static_cast<double>(b - a) / static_cast<double>(a)));
      } else if (a == 0 && b >= 3) {
        // Growth from zero has no ratio, so a fixed floor applies: 2 new findings raise nothing, 3
        // do.
        ev("findings", "check:" + id, 0, b,
           id + ": " + std::to_string(b) + " new findings on the watched pages");
      }
    }
  }

  // Completeness and sitemaps have separate conditions: a mode difference rules out the
  // completeness comparison but not always the sitemap one, so "full" against another mode that
  // reads sitemaps still has its sitemap counts compared.
  void ledgers() {
    Json lp = read_ledger(P_.run()), lc = read_ledger(C_.run());
    std::string mp = mode_of(lp), mc = mode_of(lc);
    if (mp == mc) {
      double before = number_of(lp, "completeness_score", P_.run());
      double after = number_of(lc, "completeness_score", C_.run());
      // The drop is in absolute points of the score: from 0.98, a score of 0.95 fires because it
      // is below 0.96, and 0.97 does not.
      if (after < before - COMPLETENESS_DROP) {
        // The ledger's own values go into the event rather than the converted doubles, so they
        // keep their stored number type.
        ev("completeness", "site", lp["completeness_score"], lc["completeness_score"],
           "completeness score dropped");
      }
    } else {
      not_comparable("site:completeness", "previous crawl mode " + mp + ", current " + mc);
    }
    if (std::string gap = sitemap_gap(mp, mc); !gap.empty())
      return not_comparable("site:sitemap", gap);
    auto sp = lp.find("sitemap_urls"), sc = lc.find("sitemap_urls");
    // Unlike the completeness score, this count is optional: when either ledger lacks it, the rule
    // is passed over with no event and no coverage entry.
    if (sp == lp.end() || sc == lc.end() || !sp->is_number() || !sc->is_number()) return;
    double before = sp->get<double>(), after = sc->get<double>();
    // A previous count of 0 is left out because the percentage divides by it. From 1000 URLs, 950
    // stays quiet, while 940 fires and reads "lost 6%".
    if (before != 0 && after < before * (1 - SITEMAP_LOSS)) {
      std::string pct = format_fixed((1 - after / before) * 100, 0);
      ev("sitemap", "site", *sp, *sc, "the sitemaps lost " + pct + "% of their URLs");
    }
  }

  checks::Crawl& P_;
  checks::Crawl& C_;
  const std::vector<std::string>& watch_;
  std::string crawl_id_;
  double ts_;
  NameSet wset_;
  NameMap<UrlState> states_;
  Counts in_p_, in_c_;
  Comparison out_;
};

}  // namespace

// The rules whose events get the severity "fail". Any other rule, such as inlinks, findings or
// sitemap, gives "review", so a new rule is "review" until it is added here.
const std::set<std::string, std::less<>> FAIL = {"status", "vanished", "noindex_gained",
                                                 "canonical_away", "completeness"};

Json make_event(const std::string& crawl_id, const std::string& rule, const std::string& url,
                const Json& before, const Json& after, const std::string& evidence, double ts) {
  Json e = Json::object();
  e["crawl_id"] = crawl_id;
  e["rule"] = rule;
  e["url"] = url;
  e["before"] = before;
  e["after"] = after;
  e["evidence"] = evidence;
  e["severity"] = FAIL.count(rule) ? "fail" : "review";
  e["ts"] = ts;
  return e;
}

void load_watch(sql::Db& db, const std::vector<std::string>& watch) {
  db.execute(kWatchTable);
  // The table lives as long as the connection, so a second load must empty it first or the old
  // list would stay in the queries. An empty list then matches no page.
  db.execute("DELETE FROM temp.alert_watch");
  std::vector<sql::Params> rows;
  rows.reserve(watch.size());
  for (const auto& u : watch) rows.push_back({u});
  // pos is left to SQLite, which numbers the rows upwards from 1 in the emptied table, and so
  // keeps the order of the list and its repeats.
  db.execute_many("INSERT INTO temp.alert_watch(url) VALUES(?)", rows);
  db.commit();
  // SQLite takes the schema name on the index, not on the table after ON. On a first load the
  // index is built after the rows are in, which saves updating it for each insert.
  db.execute("CREATE INDEX IF NOT EXISTS temp.alert_watch_url ON alert_watch(url)");
}

Comparison compare(checks::Crawl& P, checks::Crawl& C, const std::vector<std::string>& watch,
                   const std::string& crawl_id) {
  return Comparer(P, C, watch, crawl_id).run();
}

}  // namespace zelto::alerts
