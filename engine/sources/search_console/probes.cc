// The status of pages Search Console lists that the crawl did not fetch:
// each asked once on the crawled host, redirects not followed, paced below
// three requests a second and one at a time, within the step budget.
#include <algorithm>
#include <cstdio>
#include <set>

#include "core/endpoints.h"
#include "core/numbers.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "search_console.h"
#include "sources/client/source_names.h"
#include "sources/client/source_store.h"

namespace zelto::gsc {

namespace {

constexpr double WAIT_SECONDS = 20;   // per connect and per wait for data
constexpr double WHOLE_SECONDS = 25;  // for one whole answer
// One pause of 0.34 seconds per page gives at most about 2.9 requests a second, before the time of
// the requests themselves.
constexpr double PACE_SECONDS = 0.34;
constexpr std::string_view PURPOSE = "search console page";

void say(const std::string& text) {
  std::printf("Google Search Console: %s\n", text.c_str());
  std::fflush(stdout);
}

// Falls back to the address itself, so addresses that normalize to nothing don't all compare equal
// as "".
std::string norm(const std::string& u) {
  std::string n = checks::normalize(u);
  return n.empty() ? u : n;
}

std::string site_host_of(const std::string& u) {
  std::string h = lower(http::host_of(u));
  return h.starts_with("www.") ? h.substr(4) : h;
}

// (status, Location) of one GET that follows no redirect; (0, "") when no
// answer came.
std::pair<int, std::string> status_of(const std::string& u) {
  http::ClientOptions o;
  o.ca_file = ca_file();
  http::CurlClient client(o);
  http::Request q;
  q.url = u;
  q.follow_redirects = false;
  q.headers.set("User-Agent", crawl::user_agent_text());
  q.idle_timeout = WAIT_SECONDS;
  q.max_body = 1;
  q.truncate_body = true;
  // The idle limit alone would let a server that sends a little at a time run on, so this deadline
  // bounds the whole request.
  double end = sources::monotonic() + WHOLE_SECONDS;
  q.should_stop = [end] { return sources::monotonic() >= end; };
  try {
    http::Response a = client.send(q);
    // A 2xx answer drops any Location header. Other answers keep it as sent, so a relative "/new"
    // stays relative, and a 404 without one gives "".
    if (a.status >= 200 && a.status < 300) return {a.status, ""};
    return {a.status, a.headers.get("Location").value_or("")};
  } catch (const http::RequestError&) {
    return {0, ""};
  }
}

}  // namespace

// Returns how many pages were asked, including those that gave no answer and are stored with
// status 0. Without a crawl or with a cap of 0 it only clears the earlier rows of this purpose.
std::size_t probe_listed(sql::Db& db, checks::Crawl* c, long long cap, const sources::Calls& calls,
                         const std::string& start, std::vector<std::string>& failed) {
  db.execute(
      "CREATE TABLE IF NOT EXISTS probes(url TEXT, status INT, redirect_to TEXT, purpose TEXT, "
      "content_type TEXT, body BLOB)");
  // The text must equal PURPOSE, which the insert below writes; otherwise rows of earlier runs
  // would pile up.
  db.execute("DELETE FROM probes WHERE purpose='search console page'");
  std::vector<std::string> unseen;
  if (c && cap > 0) {
    std::set<std::string> fetched;
    for (const auto& [u, r] : c->resp()) fetched.insert(norm(u));
    std::string host = site_host_of(start);
    db.each("SELECT key FROM source_rows WHERE source='gsc' AND kind='page' ORDER BY " +
                stored_number("clicks") + " DESC, " + stored_number("impressions") + " DESC, key",
            {}, [&](const sql::Row& r) {
              std::string u = r[0].as_text();
              // Both sides go through norm, so spellings that normalize alike count as fetched.
              // Skipped pages use up none of the cap.
              if (!fetched.contains(norm(u)) && site_host_of(u) == host) unseen.push_back(u);
              return static_cast<long long>(unseen.size()) < cap;
            });
  }
  // Ends the write transaction before the slow requests, so it is not held open while they run.
  db.commit();
  if (!unseen.empty()) {
    say("asking " + format_thousands(static_cast<std::int64_t>(unseen.size())) +
        " pages it lists that the crawl did not fetch for their status");
  }
  std::vector<std::tuple<std::string, int, std::string>> asked;
  for (const auto& u : unseen) {
    // Checked before each request; the pages already asked are still stored below. The setting is
    // written again from the whole list, which keeps the parts that failed earlier.
    if (calls.out_of_time()) {
      failed.push_back("probes");
      sources::setting(db, "source_gsc_failed", sources::join(failed, ","));
      break;
    }
    auto [st, to] = status_of(u);
    asked.emplace_back(u, st, to);
    calls.pause(PACE_SECONDS);
  }
  std::vector<sql::Params> rows;
  for (const auto& [u, st, to] : asked) rows.push_back({u, st, to, PURPOSE});
  db.execute_many("INSERT INTO probes(url, status, redirect_to, purpose) VALUES(?,?,?,?)", rows);
  return asked.size();
}

}  // namespace zelto::gsc
