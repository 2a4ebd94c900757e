// The re-fetch of a stored crawl: the URLs are chosen and checked here,
// before anything is written, then fetched by the crawl itself (resumed with
// the list, so the run's identity, rate, fetch mode and robots rules hold)
// and the crawl's end writes the ledger again.
#include "refetch_job.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "address/url.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/json.h"
#include "driver/crawl.h"
#include "store/refetch_store.h"
#include "store/safe_out.h"
#include "store/store.h"

namespace zelto::crawl {

namespace {

namespace fs = std::filesystem;

// A refused set of URLs: status 2, nothing changed.
class Refused : public Error {
 public:
  using Error::Error;
};

std::string stored(Store& st, std::string_view key) {
  return st.setting(key).value_or("");
}

bool is_stored(Store& st, const std::string& url) {
  return st.db.query_one("SELECT 1 FROM urls WHERE url=?", {url}).has_value();
}

// The listed addresses as the crawl stores them, each once; an address of
// another site, or none at all, refuses the whole list.
std::vector<std::string> listed_urls(Store& st, const std::vector<std::string>& given,
                                     const std::string& site) {
  if (given.empty()) {
    throw Refused("No URL was given to re-fetch; give at least one address of " + site + ".");
  }
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const std::string& url : given) {
    std::optional<std::string> n = is_stored(st, url) ? url : normalize(url);
    bool ours = false;
    try {
      ours = n && same_site(*n, site);
    } catch (const UrlError&) {
    }
    if (!n) {
      throw Refused("\"" + url + "\" is not a web address the crawler can fetch; give full " +
                    "addresses of " + site + " beginning with http:// or https://.");
    }
    if (!ours) {
      throw Refused("\"" + url + "\" is not on " + site +
                    ", the site of this crawl; only its own URLs can be re-fetched.");
    }
    if (seen.insert(*n).second) out.push_back(*n);
  }
  return out;
}

struct Plan {
  CrawlArgs args;
  std::vector<std::string> unstored;  // listed addresses the crawl never met
};

// Everything that can refuse the re-fetch, read from the store without
// writing to it.
Plan plan(const fs::path& dir, std::string_view which, const std::vector<std::string>& given) {
  if (!fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Refused("The folder " + dir.string() + " holds no crawl to re-fetch.");
  }
  Store st(dir / "crawl.sqlite");
  Plan p;
  p.args.start = stored(st, "start");
  std::optional<std::string> start = normalize(p.args.start);
  if (!start) {
    throw Refused("The crawl in " + dir.string() +
                  " names no start address, so its URLs cannot be re-fetched; crawl the site "
                  "again instead.");
  }
  std::string site = split_url(*start).host.value_or("");
  std::vector<std::string> urls;
  if (which == "list") {
    urls = listed_urls(st, given, site);
    for (const auto& u : urls)
      if (!is_stored(st, u)) p.unstored.push_back(u);
  } else {
    if (!given.empty()) {
      throw Refused("Addresses are given only with the set \"list\"; \"" + std::string(which) +
                    "\" re-fetches the stored URLs in that state.");
    }
    try {
      urls = stored_urls_in(st, which);
    } catch (const Error& e) {
      throw Refused(e.what());
    }
  }
  p.args.out = dir;
  p.args.resume = true;
  p.args.refetch = std::move(urls);
  std::string rps = stored(st, "rps");
  char* end = nullptr;
  double rate = rps.empty() ? 0 : std::strtod(rps.c_str(), &end);
  if (rate > 0 && end && *end == '\0') p.args.rps = rate;
  std::string agent = stored(st, "agent");
  if (!agent.empty()) p.args.agent = agent;
  if (agent == "custom") p.args.custom_ua = stored(st, "user_agent");
  p.args.chrome = stored(st, "fetch") == "chrome";
  return p;
}

// Listed addresses the crawl never met join its queue as pages.
void add_unstored(const fs::path& dir, const std::vector<std::string>& urls) {
  if (urls.empty()) return;
  Store st(dir / "crawl.sqlite");
  for (const auto& u : urls) st.add_url(u, "html", 0, "list");
  st.db.commit();
}

// How many of the URLs got a new answer or failure since `since`.
long long refetched_since(const fs::path& dir, double since) {
  Store st(dir / "crawl.sqlite");
  long long n = st.db
                    .scalar(
                        "SELECT count(DISTINCT url) FROM ledger_events WHERE ts>=? AND state IN "
                        "('fetched','failed')",
                        {since})
                    .as_int();
  return n;
}

void answer(ZeltoCrawlHooks* hooks, const std::string& text) {
  std::snprintf(hooks->answer, sizeof hooks->answer, "%s", text.c_str());
}

}  // namespace

}  // namespace zelto::crawl

extern "C" int zelto_refetch_job(const char* run_dir, const char* which, const char* const* urls,
                                 std::size_t n, void (*begin)(void*, std::size_t),
                                 ZeltoCrawlHooks* hooks) {
  using namespace zelto::crawl;
  install_safe_out();
  try {
    std::vector<std::string> given(urls, urls + n);
    Plan p;
    try {
      p = plan(run_dir, which, given);
    } catch (const Refused& e) {
      answer(hooks, e.what());
      return 2;
    }
    p.args.own_signals = false;
    p.args.stop_asked = [hooks] { return hooks->stop_asked(hooks->ctx) != 0; };
    p.args.next_count = [hooks] { return hooks->next_count(hooks->ctx); };
    p.args.stop_words = [hooks] {
      char buf[256] = {0};
      hooks->stop_words(hooks->ctx, buf, sizeof buf);
      return std::string(buf);
    };
    double since = zelto::now();
    long long wanted = static_cast<long long>(p.args.refetch->size());
    if (begin) begin(hooks->ctx, p.args.refetch->size());
    std::string stopped;
    if (wanted > 0) {
      add_unstored(p.args.out, p.unstored);
      stopped = crawl(p.args).stopped;
    }
    zelto::Json j = zelto::Json::object();
    j["urls"] = wanted;
    j["refetched"] = wanted > 0 ? refetched_since(p.args.out, since) : 0;
    j["stopped"] = stopped;
    answer(hooks, zelto::dumps(j));
    return 0;
  } catch (const std::exception& e) {
    answer(hooks, std::string(e.what()));
    return 1;
  }
}
