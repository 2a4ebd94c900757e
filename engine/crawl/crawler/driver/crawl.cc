#include "crawl.h"

#include <signal.h>

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

#include "access_report.h"
#include "address/groups.h"
#include "address/page_family.h"
#include "address/rewrite.h"
#include "address/sampler.h"
#include "address/scope.h"
#include "address/url.h"
#include "common/constants.h"
#include "core/clock.h"
#include "core/digest.h"
#include "core/name_hash.h"
#include "core/numbers.h"
#include "core/page_noindex.h"
#include "core/text.h"
#include "crawl/access/access.h"
#include "crawl/robots/fetch_cut.h"
#include "crawl/robots/robots.h"
#include "crawl/url_account/url_account.h"
#include "crawl_compare.h"
#include "crawl_reports.h"
#include "crawl_watch.h"
#include "disk_full.h"
#include "folders/runlog/runlog.h"
#include "folders/runs/run_files.h"
#include "growth.h"
#include "html/charset.h"
#include "html/css_refs.h"
#include "html/extract.h"
#include "html/html.h"
#include "live_controls.h"
#include "net/agents.h"
#include "net/chrome_fetcher.h"
#include "net/external_check.h"
#include "net/fetch_limits.h"
#include "net/fetcher.h"
#include "net/file_probes.h"
#include "net/identity.h"
#include "net/online.h"
#include "net/origin_robots.h"
#include "net/site_probes.h"
#include "net/site_requests.h"
#include "options.h"
#include "platform_seen.h"
#include "refusal.h"
#include "resume_scope.h"
#include "sitemaps/sitemap_listed.h"
#include "sitemaps/sitemap_notice.h"
#include "sitemaps/sitemaps.h"
#include "store/finish.h"
#include "store/images.h"
#include "store/link_rows.h"
#include "store/refetch_store.h"
#include "store/safe_out.h"
#include "store/seen_urls.h"
#include "store/store.h"

namespace zelto::crawl {

namespace fs = std::filesystem;

namespace {

// The reasons of addresses the crawl does not fetch for what they are: a
// scheme other than http and https, an origin whose robots.txt got no
// answer.
constexpr const char* NOT_HTTP = "not http";
constexpr const char* ORIGIN_UNREACHABLE = "origin unreachable";

bool fetched_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https";
}

// Why robots.txt keeps url out. No answer to another origin's file: nothing
// is fetched there (RFC 9309 2.3.1.4), though no file kept the page out.
const char* robots_reason(OriginRobots& robots, const std::string& url) {
  return robots.unreachable(url) ? ORIGIN_UNREACHABLE : "robots";
}

constexpr long long kBatch = 16;
constexpr int kWorkers = 4;
// The settings row that keeps a crawl's choice to ignore robots.txt.
constexpr std::string_view ROBOTS_MODE = "robots_mode";
constexpr std::string_view ROBOTS_DRAFT = "robots_draft";
// The size of a robots.txt read only in its head ("0": not announced); the
// robots checks read it.
constexpr std::string_view ROBOTS_CUT = "robots_cut";

// Media types whose bodies are kept for the checks.
constexpr std::string_view kKeptTypes[] = {"text/",
                                           "application/xhtml",
                                           "application/xml",
                                           "application/json",
                                           "application/javascript",
                                           "application/ld+json"};

std::atomic<int> g_terms{0};
std::atomic<int> g_nexts{0};

void on_term(int) {
  g_terms.fetch_add(1);
}
void on_next(int) {
  g_nexts.fetch_add(1);
}

std::string media_type(const http::Headers& headers) {
  std::string raw = headers.get("Content-Type").value_or("");
  auto semi = raw.find(';');
  return ascii_lower(strip(raw.substr(0, semi)));
}

bool kept_type(std::string_view ctype) {
  return std::any_of(std::begin(kKeptTypes), std::end(kKeptTypes),
                     [&](std::string_view p) { return ctype.starts_with(p); });
}

// Why the page's robots meta or its X-Robots-Tag headers keep it out of
// the index, as the page's stored field ("" when nothing does).
std::string noindex_of(const PageRecord& page, const Fetched& f) {
  return noindex_reason(page.robots, f.headers.get_all("X-Robots-Tag"));
}

// A field of a tab-separated progress line: no tab or line break inside.
std::string field(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

// The page family of a parsed page, "unparsed" when it has no element tree.
std::string page_family(const std::string& url, const Doc& doc) {
  try {
    return sample_family_of_doc(url, doc.raw());
  } catch (const std::exception&) {
    return "unparsed";
  }
}

// The queue row of a URL about to be fetched, read alone or as the URL is
// marked "fetching".
constexpr std::string_view kQueueRow = "SELECT kind, depth, discovered_from FROM urls WHERE url=?";
constexpr std::string_view kMarkFetching =
    "UPDATE urls SET state='fetching' WHERE url=? RETURNING kind, depth, discovered_from";

// The kind a rewrite rule judges a link target by: a file by its
// extension, else a page.
std::string_view link_kind(std::string_view target) {
  return resource_ext_pattern().search(target) ? "resource" : "html";
}

// The host and the port an address gives ("127.0.0.1:9"), as a person
// checks where a site should answer.
std::string address_of(std::string_view url) {
  try {
    SplitUrl parts = split_url(url);
    std::string host = parts.host.value_or("");
    if (parts.bracketed) host = "[" + host + "]";
    return parts.port_text.empty() ? host : host + ":" + parts.port_text;
  } catch (const UrlError&) {
    return std::string(url);
  }
}

std::string origin_of(const std::string& url) {
  SplitUrl parts = split_url(url);
  return parts.scheme + "://" + parts.authority;
}

// The first folder of a path ("/blog/" for /blog/a/b), "/" for a root file.
std::string first_folder(const std::string& p) {
  auto slash = p.find('/', 1);
  return slash == std::string::npos ? "/" : p.substr(0, slash + 1);
}

enum class Ended { Empty, Cap, Halt, Next };
enum class Pick { Pages, All, Resources };

struct Work {
  std::string url;
  std::string kind;
  long long depth = 0;
  std::string src;
};

}  // namespace

std::atomic<int>& crawl_terms() {
  return g_terms;
}
std::atomic<int>& crawl_nexts() {
  return g_nexts;
}

void install_crawl_signals() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = on_term;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sa.sa_handler = on_next;
  sigaction(SIGUSR1, &sa, nullptr);
}

class Crawl {
 public:
  explicit Crawl(const CrawlArgs& a)
      : a_(a), acct_([](std::string_view u) { return address_group(u); }) {}

  CrawlEnd run();

 private:
  void open();
  void identify();
  bool read_robots();
  void note_cut_robots(const robots::Cut& cut);
  bool ignoring_robots();
  robots::Robots obeyed_rules(robots::Robots live);
  void probe_start();
  void seed();
  void sitemaps_early();
  SitemapPhase read_site_sitemaps();
  void links_phase();
  void sitemaps_phase();
  long long queue_listed_again();
  void listed_after_move_on();
  Ended drain_listed();
  void resources_phase();
  CrawlEnd end();
  long long end_sample();
  void queue_sample_rest();
  bool kept_out();
  std::string site_stop_sentence(const Json& d) const;
  std::string pages_so_far() const;
  void external_phase();
  void language_phase();
  const robots::Robots& start_rules();

  void add(const std::string& u, const std::string& kind, long long depth, const std::string& src,
           const std::string& skip = "", bool hold = false);
  void add(const Address& link, const std::string& kind, long long depth, const std::string& src,
           const std::string& skip = "", bool hold = false);
  void admit(const std::string& u, const Address* link, const std::string& kind, long long depth,
             const std::string& src, const std::string& skip, bool hold);
  void known_again(const std::string& url, const std::string& kind, const std::string& skip);
  void note_linked(std::string_view url);
  bool listed_only(const Work& w) const;
  void note_deeper(const std::string& address, const std::string& kind, long long depth,
                   const std::string& src);
  void keep_deeper();
  void enqueue(const Address& a, const std::string& kind, long long depth, const std::string& src,
               const std::string& skip, bool hold);
  bool page_fits(const std::string& path, long long depth);
  bool known_as_it_is(std::string_view u, std::string_view kind) const;
  Ended drain(Pick how);
  Ended drain_batches(Pick how);  // drain's loop; its last batches may wait uncommitted
  std::vector<std::string> choose(Pick how, long long n);
  void fetch_batch(const std::vector<std::string>& urls);
  void start_chrome();
  void fetch_in_browser(const std::vector<Work>& work);
  void settle(const Work& w, Fetched f, std::exception_ptr error);
  void keep_response(const Work& w, const Fetched& f);
  void keep_resources(const Work& w, const Fetched& f, const std::vector<std::string>& resources);
  void note_deep_style(const std::string& url, bool inline_style);
  void slowed(const std::string& why);
  void slow_start();
  void ask_favicon(const Work& w);
  bool on_site(const std::string& u, Address& target) const;
  void family_seen(const Work& w, const Fetched& f, const std::string& ctype,
                   const std::string& family);
  void stage(std::string_view name, std::string_view state, std::string_view detail = "",
             std::string_view files = "", std::string_view how = "");
  void print_q();
  long long hold_pages();
  void rescope();
  long long queued(std::string_view where);
  std::string limit_sentence();

  bool halted() {
    if (!halt_.load()) {
      bool asked = a_.own_signals ? g_terms.load() > 0 : (a_.stop_asked && a_.stop_asked());
      if (asked || (watch_ && watch_->tripped())) {
        user_halt_ = user_halt_ || asked;
        halt_.store(true);
      }
    }
    return halt_.load();
  }
  int nexts() const {
    return a_.own_signals ? g_nexts.load() : (a_.next_count ? a_.next_count() : 0);
  }
  bool moving_on() { return nexts() > next_base_; }
  void take_next() { next_base_ = nexts(); }
  bool capped() const { return cap_ > 0 && done_ >= cap_; }

  const CrawlArgs& a_;
  std::string start_, root_host_, origin_;
  std::unique_ptr<Store> st_;
  std::unique_ptr<Fetcher> fetcher_;
  std::unique_ptr<OriginRobots> robots_;   // per origin; the start origin's read first
  std::unique_ptr<ChromeFetcher> chrome_;  // with --chrome: every page through the browser
  Agent agent_;
  Acct acct_;
  Growth g_;
  DiskWatch disk_;
  std::unique_ptr<LiveControls> ctl_;
  std::unique_ptr<Sampler> sampler_;
  std::unique_ptr<CrawlWatch> watch_;
  std::unique_ptr<EarlierCrawl> cmp_;  // with --compare: the earlier crawl
  std::atomic<bool> halt_{false}, diskstop_{false};
  bool user_halt_ = false;
  bool deep_style_said_ = false;  // the note of a sheet nested past what is read was written
  std::string slow_;              // why the site's slowness stopped the crawl, when it did
  // The pages stored failed by a time-out since the site last answered.
  struct TimedOut {
    std::string url, kind;
    long long depth;
  };
  std::vector<TimedOut> timed_out_;
  Json blocked_ = Json::object();
  long long done_ = 0;          // pages fetched or failed, over the whole run folder
  std::size_t refetch_at_ = 0;  // how far the re-fetch list was handed out
  long long cap_ = 0;
  int next_base_ = 0;
  bool discover_ = true;  // false in watch mode: links are recorded, not queued
  bool follow_ = true;    // false once the user moved on from the links
  bool early_sitemaps_ = false;
  bool rescope_ = false;  // a resume whose scope options differ from the stored ones
  std::vector<std::string> sections_;
  std::map<std::string, long long> per_folder_;
  SeenUrls seen_;  // addresses the queue table is known to hold
  // Pages first queued from the XML sitemaps, and those of them a link
  // reached since: a page of the first and not the second was found only
  // in the sitemaps so far, which its URL line says.
  SeenUrls listed_, linked_;
  // Addresses of the site the depth limit kept out, as first met; kept in
  // the queue table as skipped "depth" when the crawl ends.
  struct Deeper {
    std::string kind, src;
    long long depth;
  };
  NameMap<Deeper> deeper_;
};

CrawlEnd Crawl::run() {
  take_next();  // a request that came before the crawl began is not for it
  open();
  platform_start(*st_, a_.resume);
  identify();
  if (!read_robots()) return end();
  if (!a_.resume && discover_) probe_start();
  seed();
  if (rescope_ && discover_) rescope();
  if (a_.from_sitemaps && discover_ && !halted()) sitemaps_early();
  links_phase();
  if (!discover_) {
    stage("sitemaps", "skipped");
  } else if (!early_sitemaps_) {
    sitemaps_phase();
  } else if (!follow_) {
    listed_after_move_on();
  }
  // A re-fetch fetches its list only, whatever else waits in the queue.
  if (!a_.refetch) resources_phase();
  return end();
}

void Crawl::open() {
  start_ = a_.start;
  if (std::string why = runs::start_refusal(start_); !why.empty()) throw Error(why);
  if (!normalize(start_)) {
    throw Error("The start address \"" + a_.start +
                "\" is not a web address the crawler can fetch; give a full address "
                "beginning with http:// or https://.");
  }
  start_ = *normalize(start_);
  root_host_ = host_of(start_);
  origin_ = origin_of(start_);
  fs::create_directories(a_.out);
  st_ = std::make_unique<Store>(a_.out / "crawl.sqlite");
  Store& st = *st_;
  if (a_.resume) {
    const std::optional<std::string> stored = st.setting("crawl_options");
    restore_options(stored);
    rescope_ = !a_.refetch && scope_differs(stored);
    if (!a_.refetch)
      st.db.execute(
          "UPDATE urls SET state='queued', reason=NULL WHERE state IN ('fetching','held')");
    done_ = st.db
                .scalar(
                    "SELECT count(*) FROM urls WHERE kind='html' AND state IN "
                    "('fetched','failed')")
                .as_int();
  }
  if (a_.rest) queue_sample_rest();
  if (!st.setting("started_at") || !a_.resume) st.setting("started_at", float_repr(now()));
  st.setting("start", start_);
  std::string mode = "full";
  if (a_.watch) {
    const char* kind = std::getenv("ZELTO_LIST_KIND");
    mode = kind && std::string_view(kind) == "list" ? "list" : "watch";
  } else if (a_.sample > 0) {
    mode = "sample";
  } else if (a_.sections) {
    mode = "sections";
  }
  if (!a_.resume || a_.rest || !st.setting("mode")) st.setting("mode", mode);
  if (mode == "sample") st.setting("sample", std::to_string(a_.sample));
  if (a_.sections) {
    for (const auto& s : *a_.sections) sections_.push_back(s.starts_with("/") ? s : "/" + s);
    std::string joined;
    for (const auto& s : sections_) joined += (joined.empty() ? "" : ",") + s;
    st.setting("sections", joined);
  } else if (auto stored = st.setting("sections"); a_.resume && stored && !stored->empty()) {
    std::size_t from = 0;
    while (from <= stored->size()) {
      auto comma = stored->find(',', from);
      std::string part = stored->substr(from, comma == std::string::npos ? comma : comma - from);
      if (!part.empty()) sections_.push_back(part);
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }
  st.setting("crawl_options", opts_json());
  st.setting("fetch", a_.chrome ? "chrome" : "http");
  if (!a_.refetch) {
    st.setting("stopped", "");
    st.setting("rps", float_repr(a_.rps));
  }
  discover_ = !a_.watch && !a_.refetch && !(a_.resume && (mode == "watch" || mode == "list"));
  if (a_.max_pages && *a_.max_pages > 0) cap_ = *a_.max_pages;
  if (OPTS.max_folder > 0) {
    st.db.each("SELECT url FROM urls WHERE kind='html'", {}, [&](const sql::Row& r) {
      ++per_folder_[first_folder(path_of(r[0].as_text()))];
      return true;
    });
  }
  st.db.commit();

  if (a_.resume) {
    double t = now();
    acct_.rebuild(st.db);
    emit("  URL Breakdown: " + format_thousands(acct_.n().total()) +
         " URLs read back from the crawl in " + format_fixed(now() - t, 1) + " s");
  }
  g_ = Growth::start();
  disk_ = DiskWatch::start();
  ctl_ =
      std::make_unique<LiveControls>(st, a_.out / "control.jsonl", root_host_,
                                     [this](const std::string& u, const std::string& k, long long d,
                                            const std::string& s) { add(u, k, d, s); });
  if (const char* live = std::getenv("ZELTO_LIVE"); live && *live) emit(options_line());
  if (a_.sample > 0) {
    sampler_ = std::make_unique<Sampler>(a_.sample);
    st.db.each("SELECT url FROM urls WHERE kind='html' AND state='queued' ORDER BY rowid", {},
               [&](const sql::Row& r) {
                 sampler_->add(r[0].as_text(), "html");
                 return true;
               });
  }
  if (a_.compare) {
    std::string why;
    cmp_ = EarlierCrawl::open(*a_.compare, a_.out, a_.resume, why);
    if (cmp_) {
      // Kept with the crawl: the crawl it was compared with stays its base
      // whatever crawls end later.
      st.setting("compared_with", cmp_->name());
      emit("@CHG\t" + std::to_string(cmp_->changed()) + "\t" + std::to_string(cmp_->added()));
    } else {
      emit("@NOCMP\t" + why);
    }
  }
  watch_ = std::make_unique<CrawlWatch>();
}

void Crawl::identify() {
  agent_ = agent_for(a_.agent, a_.custom_ua);
  Identity& req = crawl_identity();
  req.key = agent_.key;
  req.name = agent_.name;
  req.ua = agent_.ua;
  req.token = agent_.token;
  req.host = root_host_;
  req.site = site_key(start_);
  req.secret.clear();
  if (auto allow = access::allowlist_header(root_host_)) {
    runlog::mask_header_name(allow->first);
    req.secret.push_back(*allow);
  }
  // The site access the user saved for this site, read from the secret
  // store here (never from arguments or the environment); like the
  // allow-list header it goes to the crawled site only and is masked in
  // the run log.
  for (auto& header : access::site_access_headers(site_key(start_))) {
    runlog::mask_header_name(header.first);
    req.secret.push_back(std::move(header));
  }
  st_->setting("user_agent", agent_.ua);
  st_->setting("agent", agent_.key);
  fetcher_ = std::make_unique<Fetcher>(a_.rps, static_cast<double>(fetch_timeout()),
                                       Fetcher::OnChange{}, [this] { return halted(); });
  // Only the crawled site's own answers say whether it is up.
  fetcher_->home = site_of(start_);
  fetcher_->on_refusal = [](const Fetched& r) { return refusal_diagnosis(r); };
  fetcher_->on_retry = [this](const std::string& url, const std::string& reason) {
    st_->db.execute("INSERT INTO ledger_events VALUES(?,?,?,?)", {now(), url, "retry", reason});
  };
  if (a_.chrome) start_chrome();
}

// The browser for --chrome. One that cannot be had ends the crawl as a block.
void Crawl::start_chrome() {
  // The crawler's own agent says it comes through Chrome; others keep theirs.
  std::string ua = agent_.key == "zeltobot" ? agent_.ua + " Chrome" : agent_.ua;
  chrome_ = std::make_unique<ChromeFetcher>(a_.rps, static_cast<double>(fetch_timeout()),
                                            root_host_, ua, [this] { return halted(); });
  chrome_->use_loop(fetcher_->client());
  try {
    chrome_->start();
  } catch (const ChallengeStop& stop) {
    chrome_.reset();
    blocked_ = stop.diagnosis;
    blocked_["url"] = start_;
    halt_.store(true);
  }
}

// Reads robots.txt (again on a resume). False when the rules keep the crawl
// from its start address: the end is then recorded as a block.
bool Crawl::read_robots() {
  auto options = [this](const std::string& url) {
    robots::FetchOptions o;
    o.stop = [this] { return halted(); };
    o.headers = hdrs(url);
    o.timeout = static_cast<double>(fetch_timeout());
    // Its waits between tries are back-offs like a page's, scaled alike.
    for (double& wait : o.waits) wait = wait * static_cast<double>(backoff_percent()) / 100;
    return o;
  };
  auto read = [this, options](const std::string& url) {
    return robots::fetch(url, agent_.ua, options(url));
  };
  // Another origin's file is read aside, once, while the crawl goes on: a
  // closed port or a silent host costs its pages alone, not the crawl.
  auto aside = [this, options](const std::string& url) -> OriginRobots::Reading {
    robots::FetchOptions o = options(url);
    o.tries = 1;
    o.stop = [this] { return halt_.load(); };
    return [url, ua = agent_.ua, o] { return robots::fetch(url, ua, o); };
  };
  robots_ = std::make_unique<OriginRobots>(read, aside);
  std::string url = origin_ + "/robots.txt";
  robots::Cut cut;
  robots::Fetched got = robots::fetch(url, agent_.ua, options(url), cut);
  st_->setting("robots_txt", got.text);
  note_cut_robots(cut);
  platform_robots(got.text, start_);
  st_->setting("robots_status", got.status);
  st_->setting("robots_url", got.rules.final_url.empty() ? url : got.rules.final_url);
  st_->db.commit();
  robots_->put(start_, obeyed_rules(std::move(got.rules)));
  if (ignoring_robots()) return true;
  if (robots_->allowed(start_, agent_.token)) return true;
  Json d = got.text.starts_with(robots::UNAVAILABLE)
               ? robots_unreachable_record(*st_)
               : access::diagnose(0, {}, "", agent_.name, true);
  d["url"] = start_;
  blocked_ = d;
  halt_.store(true);
  return false;
}

// A robots.txt past what is read: its size is kept for the checks (the
// stored text is only its head) and the crawl says it read the head only.
void Crawl::note_cut_robots(const robots::Cut& cut) {
  if (!cut.cut) {
    st_->db.execute("DELETE FROM settings WHERE key=?", {std::string(ROBOTS_CUT)});
    return;
  }
  st_->setting(ROBOTS_CUT, static_cast<long long>(cut.size));
  const std::string size =
      cut.size ? " (" + format_thousands(static_cast<long long>(cut.size)) + " bytes)" : "";
  emit("@NOTE\trobots\trobots.txt is larger than 500 KiB" + size +
       ": the crawl read its first 500 KiB and obeys the rules there, as Google does; the rest "
       "is never read.");
}

// The rules the crawl obeys for the start origin: the live file's, or the
// draft the crawl was given (kept for a resume, which obeys it again). The
// draft is stored under its own key; robots_txt keeps the live file.
robots::Robots Crawl::obeyed_rules(robots::Robots live) {
  std::optional<std::string> draft = a_.robots_draft;
  if (!draft && a_.resume) draft = st_->setting(ROBOTS_DRAFT);
  if (!draft) return live;
  st_->setting(ROBOTS_DRAFT, *draft);
  st_->db.commit();
  emit(
      "@NOTE\trobots\tThis crawl obeys the draft robots.txt saved in robots.txt tester, as asked: "
      "it fetches what the draft allows. The checks still read the live robots.txt.");
  robots::Robots rules(*draft);
  rules.final_url = live.final_url;
  return rules;
}

// Whether this crawl sets robots.txt aside: asked for now, or by the crawl
// a resume continues (its database keeps the choice). Says so in a note,
// and keeps the choice for a later resume.
bool Crawl::ignoring_robots() {
  const bool ignore = a_.ignore_robots || (a_.resume && st_->setting(ROBOTS_MODE) == "ignore");
  if (!ignore) return false;
  robots_->set_aside();
  st_->setting(ROBOTS_MODE, "ignore");
  st_->db.commit();
  emit(
      "@NOTE\trobots\tThis crawl ignores robots.txt, as asked: it fetches the pages robots.txt "
      "disallows. The checks still read the live robots.txt.");
  return true;
}

// The start address's plain-http variant and TLS, once per crawl. A probe
// that fails is noted; it never ends the crawl.
void Crawl::probe_start() {
  try {
    probe_http(*st_, start_, a_.rps);
    probe_files(*st_, start_, start_rules(), a_.rps);
    probe_tls(*st_, start_);
    st_->db.commit();
  } catch (const std::exception& e) {
    emit("@NOTE\tprobe\tThe start address could not be probed: " + std::string(e.what()));
  }
}

void Crawl::seed() {
  if (a_.refetch) return;
  Store& st = *st_;
  if (a_.watch) {
    if (!a_.resume) {
      for (const auto& u : *a_.watch) {
        auto n = normalize(u);
        // Straight into the store: watched addresses are not found by the crawl.
        if (n) st.add_url(*n, "html", 0, "watch");
      }
    }
  } else {
    add(start_, "html", 0, "");
    for (const auto& s : sections_) add(origin_ + s, "html", 0, "section");
    if (a_.seeds) {
      for (const auto& u : *a_.seeds)
        add(moved(normalize(u).value_or(u), "html", root_host_), "html", 1, "list");
    }
  }
  st.db.commit();
}

// Reads the site's sitemaps (those robots.txt declares, the added ones and
// the fallbacks) into the crawl database, stopping when the crawl halts.
SitemapPhase Crawl::read_site_sitemaps() {
  SitemapOptions tuning;
  tuning.added = OPTS.sitemaps;
  tuning.fallbacks = OPTS.sitemap_fallbacks;
  tuning.robots_txt = st_->setting("robots_txt");
  tuning.robots = robots_.get();
  SitemapPhase r = read_sitemaps(
      *st_, start_, a_.rps, [this] { return halted(); }, tuning);
  sitemap_notice(*st_);
  return r;
}

void Crawl::sitemaps_early() {
  stage("sitemaps", "running");
  SitemapPhase r = read_site_sitemaps();
  if (r.halted) {
    stage("sitemaps", "stopped");
    return;
  }
  each_sitemap_listed(*st_, [this](const std::string& u) {
    add(moved(u, "html", root_host_), "html", 1, "sitemap");
  });
  st_->setting("sitemaps_early", "1");
  st_->db.commit();
  early_sitemaps_ = true;
  stage("sitemaps", "done", std::to_string(r.urls), std::to_string(r.files), "early");
}

void Crawl::links_phase() {
  if (halted()) {
    stage("links", "stopped");
    return;
  }
  const bool by_depth = OPTS.order == "depth";
  stage("links", "running", by_depth ? "depth" : "pages");
  emit("@PHASE\tCrawling\t" + std::string(discover_ ? "Following the links of " + address_of(start_)
                                                    : "Fetching the listed addresses"));
  Ended why = drain(by_depth ? Pick::All : Pick::Pages);
  if (why == Ended::Next) {
    take_next();
    follow_ = false;
    long long held = hold_pages();
    // The sitemaps were read before the links: the pages they list go on
    // being fetched, as the move on promises.
    if (early_sitemaps_) held -= queue_listed_again();
    stage("links", "held", std::to_string(held));
    emit("@PHASE\tSitemaps\tLinks no longer followed: " + format_thousands(held) +
         " queued pages are kept for a resumed crawl");
  } else if (why == Ended::Halt) {
    stage("links", "stopped");
  } else {
    stage("links", "done", by_depth ? "depth" : "pages");
  }
}

void Crawl::sitemaps_phase() {
  if (halted()) {
    st_->setting("sitemaps_not_read", std::string("the crawl was stopped ") +
                                          (blocked_.empty() ? "by the user" : "by the site") +
                                          " before its sitemaps were read");
    stage("sitemaps", "stopped");
    return;
  }
  stage("sitemaps", "running");
  emit("@PHASE\tSitemaps\tReading the XML sitemaps of " + address_of(start_));
  SitemapPhase r = read_site_sitemaps();
  if (r.halted) {
    stage("sitemaps", "stopped");
    return;
  }
  // The sitemaps' pages are fetched even when links are no longer followed:
  // a page held from the links goes back to the queue when a sitemap lists it.
  each_sitemap_listed(*st_, [this](const std::string& listed) {
    add(moved(listed, "html", root_host_), "html", 1, "sitemap");
  });
  if (!follow_) queue_listed_again();
  st_->db.commit();
  std::string urls = std::to_string(r.urls), files = std::to_string(r.files);
  stage("sitemaps", "running", urls, files);
  Ended why = drain_listed();
  if (why == Ended::Halt) {
    stage("sitemaps", "stopped", urls, files);
  } else {
    stage("sitemaps", "done", urls, files);
  }
}

// A held page that a sitemap lists goes back to the queue: the user asked
// for the sitemaps' pages next. Gives how many did.
long long Crawl::queue_listed_again() {
  long long n = 0;
  each_sitemap_listed(*st_, [&](const std::string& listed) {
    n += st_->db.execute("UPDATE urls SET state='queued', reason=NULL WHERE url=? AND state='held'",
                         {moved(listed, "html", root_host_)});
  });
  st_->db.commit();
  return n;
}

// A move on in a crawl that read its sitemaps before the links: the pages
// they list that no link reached yet, queued again as the links stopped,
// are fetched now; the rest stay held for a resume.
void Crawl::listed_after_move_on() {
  if (halted() || queued("kind='html'") == 0) return;
  emit("@PHASE\tSitemaps\tFetching the pages the XML Sitemaps of " + root_host_ +
       " list that no link reached");
  drain_listed();
}

// Fetches the pages the sitemaps listed. A move on asked now (say, chosen in
// a Stop dialog opened while the links were still followed) has nothing to
// move on to: the crawl is where it leads, so it keeps fetching the listed
// pages instead of holding them, and says so once.
Ended Crawl::drain_listed() {
  Ended why = drain(Pick::Pages);
  if (why != Ended::Next) return why;
  emit(
      "@NOTE\tmove\tThe crawl already fetches the pages its XML Sitemaps list: there is nothing "
      "to move on to, so it keeps fetching them.");
  while (why == Ended::Next) {
    take_next();
    why = drain(Pick::Pages);
  }
  return why;
}

void Crawl::resources_phase() {
  long long left = queued("kind<>'html'");
  if (halted()) {
    stage("resources", "stopped", left ? std::to_string(left) : "");
    return;
  }
  if (left == 0) {
    stage("resources", "done");
    return;
  }
  // A move on asked before the resources were told (the XML Sitemaps' one,
  // late) is not the skip of the files, which is asked only after this line.
  take_next();
  emit("@FILES\t" + std::to_string(left));
  stage("resources", "running");
  Ended why = drain(Pick::Resources);
  if (why == Ended::Next) {
    take_next();
    long long skipped = st_->db.execute(
        "UPDATE urls SET state='skipped', reason='resources skipped' WHERE state='queued' AND "
        "kind<>'html'");
    st_->db.execute("INSERT INTO ledger_events VALUES(?,?,?,?)",
                    {now(), "", "skipped",
                     "resources skipped by the user (" + std::to_string(skipped) + " URLs)"});
    st_->setting("resources_skipped", std::to_string(skipped));
    st_->db.commit();
    stage("resources", "skipped", std::to_string(skipped));
  } else if (why == Ended::Halt) {
    stage("resources", "stopped", std::to_string(queued("kind<>'html'")));
  } else {
    stage("resources", "done");
  }
}

// No page answered below 400 and the start address was refused or never
// answered: the site kept the crawler out at the door.
bool Crawl::kept_out() {
  Store& st = *st_;
  if (st.db
          .scalar("SELECT count(*) FROM responses r JOIN urls u ON u.url=r.url WHERE "
                  "u.kind='html' AND r.status<400")
          .as_int() > 0)
    return false;
  auto row = st.db.query_one(
      "SELECT u.state, coalesce(r.status,0) FROM urls u LEFT JOIN responses r ON r.url=u.url "
      "WHERE u.url=?",
      {start_});
  if (!row) return false;
  std::string state = (*row)[0].as_text();
  return state == "failed" ||
         (state == "fetched" && refused_status(static_cast<int>((*row)[1].as_int())));
}

// How far the crawl came, in the run list's count of the URLs fetched
// (every kind, failed ones too, as `zelto sites`, the Overview and the
// report give it): " after 207 URLs fetched", or nothing when no URL was.
std::string Crawl::pages_so_far() const {
  const long long urls = runs::urls_fetched(st_->db);
  return urls == 0 ? "" : " " + urls_fetched_words(urls);
}

std::string Crawl::site_stop_sentence(const Json& d) const {
  std::string code = d.value("code", std::string());
  // A site that never answered refused nothing: the stop is told as its
  // silence.
  if (code == "unreachable")
    return "because nothing answered at the site's address" + pages_so_far() + ": " +
           d.value("evidence", std::string("no answer")) +
           "; check that the site is running and that its address and port are right";
  std::string sentence = "by the site" + pages_so_far() + ": " +
                         d.value("evidence", std::string("the site refused the crawl"));
  if (!access::site_ended(code)) sentence += access::NO_SOLVING;
  return sentence;
}

void Crawl::external_phase() {
  Store& st = *st_;
  bool asked = a_.external && discover_;
  if (asked && !halted()) {
    check_external(st, root_host_, [this] { return halted(); });
  }
  st.setting("external", asked ? "yes" : "no");
}

void Crawl::language_phase() {
  const char* on = std::getenv("ZELTO_ACCEPT_LANGUAGE");
  if (on && std::string_view(on) == "0") return;
  if (!discover_ || halted() || !blocked_.empty() || sampler_) return;
  // Said as a stage of its own: the site is asked again after the last URL
  // was fetched, and a reader of the progress would see nothing move.
  stage("languages", "running", "");
  try {
    probe_languages(*st_, start_, start_rules(), fetcher_ ? fetcher_->rps() : a_.rps);
  } catch (const std::exception& e) {
    st_->setting("accept_language", "not tested: " + error_kind(e));
  }
  stage("languages", "done", "");
}

const robots::Robots& Crawl::start_rules() {
  static const robots::Robots allow_all;
  const robots::Robots* r = robots_ ? robots_->known(start_) : nullptr;
  return r ? *r : allow_all;
}

CrawlEnd Crawl::end() {
  Store& st = *st_;
  if (watch_) watch_->stop();
  if (chrome_) chrome_->close();
  // A re-fetch changes some answers of a crawl that already ended: the
  // crawl's own end (its account, off-site links, access verdict, stop and
  // time) stays.
  if (!a_.refetch && (!g_.found.empty() || !g_.got.empty())) grow_report(g_, acct_, st);
  if (!a_.refetch) external_phase();
  slow_start();
  std::string stopped;
  if (!blocked_.empty()) {
    stopped = site_stop_sentence(blocked_);
  } else if (diskstop_.load()) {
    stopped = disk_stop_sentence(runs::urls_fetched(st.db));
  } else if (!slow_.empty()) {
    stopped = "by the site's slowness" + pages_so_far() + ": " + slow_ +
              "; lower the crawl's speed, or raise the timeout (ZELTO_FETCH_TIMEOUT, now " +
              std::to_string(fetch_timeout()) + (fetch_timeout() == 1 ? " second" : " seconds") +
              "), and Resume continues it";
  } else if (halt_.load()) {
    std::string who = user_halt_ || !watch_ || !watch_->tripped()
                          ? (a_.stop_words ? a_.stop_words() : std::string("by the user"))
                          : watch_->reason();
    stopped = who + pages_so_far() + "; Resume continues it";
  }
  if (!a_.refetch) {
    st.setting("stopped", stopped);
    st.setting("capped", stopped.empty() && blocked_.empty() ? limit_sentence() : "");
    keep_deeper();
  }
  Json access = a_.refetch ? Json() : access_report(st, start_, start_rules(), blocked_);
  Json ended = blocked_;
  if (ended.empty() && !halt_.load() && !access.is_null() && kept_out()) {
    ended = access;
    st.setting("stopped", site_stop_sentence(ended));
  }
  language_phase();
  if (sampler_) st.setting("sample_result", sampler_->sample_result(end_sample()));
  if (!a_.refetch) st.setting("finished_at", float_repr(now()));
  st.db.commit();
  if (cmp_) cmp_->write(a_.out);
  finish(st, a_.out, start_, disk_stop());
  if (!ended.empty()) {
    std::string code = ended.value("code", std::string());
    std::string evidence = ended.value("evidence", std::string());
    if (code == "unreachable") {
      throw CrawlBlocked("Nothing answered at " + address_of(start_) + " (" + evidence +
                             "): check that the site is running and that its address and port "
                             "are right, then crawl again.",
                         access.is_null() ? ended : access);
    }
    throw CrawlBlocked("The crawl of " + address_of(start_) +
                           " stopped because the site refused it (" + evidence +
                           "); what was fetched is kept, and Resume continues once the site "
                           "lets the crawler in." +
                           (access::site_ended(code) ? "" : std::string(access::NO_SOLVING)),
                       access.is_null() ? ended : access);
  }
  return {done_, stopped};
}

// A sample that ran its course leaves the rest of the queue, of every kind,
// skipped with the reason "sample", and says how many in the ledger. A
// stopped sample keeps its queue for Resume. Answers how many were left.
long long Crawl::end_sample() {
  if (halt_.load()) return 0;
  Store& st = *st_;
  long long left =
      st.db.execute("UPDATE urls SET state='skipped', reason='sample' WHERE state='queued'");
  st.db.execute("INSERT INTO ledger_events VALUES(?,?,?,?)",
                {now(), "", "skipped", "sample: " + std::to_string(left) + " URLs left"});
  return left;
}

// Crawl the Rest of a sample: the URLs the sample's end left out are queued
// again and the crawl is a sample no more (its sample settings go; the mode
// becomes that of a crawl of the whole site). Refused on a crawl that is not
// a sample, which has no rest to crawl.
void Crawl::queue_sample_rest() {
  Store& st = *st_;
  if (st.setting("mode").value_or("") != "sample") {
    throw Error("The crawl in " + a_.out.string() +
                " is not a sample crawl, so it has no rest to crawl; resume it instead.");
  }
  const long long back = st.db.execute(
      "UPDATE urls SET state='queued', reason=NULL WHERE state='skipped' AND reason='sample'");
  st.db.execute("DELETE FROM settings WHERE key IN ('sample','sample_result')");
  st.db.execute("INSERT INTO ledger_events VALUES(?,?,?,?)",
                {now(), "", "queued",
                 "rest of the sample: " + std::to_string(back) + " URLs left out queued again"});
  emit("  Crawl the Rest: " + format_thousands(back) +
       " URLs the sample left out are queued again");
}

// --- the queue --------------------------------------------------------------

bool Crawl::page_fits(const std::string& path, long long depth) {
  if (depth <= 0) return true;
  if (!sections_.empty() && std::none_of(sections_.begin(), sections_.end(),
                                         [&](const std::string& s) { return path.starts_with(s); }))
    return false;
  return OPTS.max_folder <= 0 || per_folder_[first_folder(path)] < OPTS.max_folder;
}

void Crawl::add(const std::string& u, const std::string& kind, long long depth,
                const std::string& src, const std::string& skip, bool hold) {
  if (OPTS.no_discover) return;
  if (src != "sitemap") note_linked(u);
  admit(u, nullptr, kind, depth, src, skip, hold);
}

// A link already split: split again only when the scope rewrote it.
void Crawl::add(const Address& link, const std::string& kind, long long depth,
                const std::string& src, const std::string& skip, bool hold) {
  if (OPTS.no_discover) return;
  note_linked(link.text);
  if (known_as_it_is(link.text, kind)) return;
  admit(link.text, &link, kind, depth, src, skip, hold);
}

// A page the sitemaps listed that a link (or another way in) reached too.
void Crawl::note_linked(std::string_view url) {
  if (listed_.size() && listed_.contains(url)) linked_.add(url);
}

bool Crawl::listed_only(const Work& w) const {
  return w.kind == "html" && listed_.size() && listed_.contains(w.url) && !linked_.contains(w.url);
}

// The scope's answer for one found address: queued in its scoped form, or
// noted as kept out by the depth limit. link is u parsed, when the caller
// has it, so an address the scope leaves as it is is not parsed again.
void Crawl::admit(const std::string& u, const Address* link, const std::string& kind,
                  long long depth, const std::string& src, const std::string& skip, bool hold) {
  std::string address = scoped_address(u, kind);
  const std::string_view why = scope_refusal(address, kind, depth);
  if (why == "depth") return note_deeper(address, kind, depth, src);
  if (!why.empty()) return;
  if (link && address == link->text) return enqueue(*link, kind, depth, src, skip, hold);
  try {
    enqueue(parse_address(std::move(address)), kind, depth, src, skip, hold);
  } catch (const UrlError&) {
  }
}

// An address the depth limit keeps out: one of the site that the crawl
// would fetch (robots.txt, as far as it is known, allows it), and that no
// shorter path brought into the queue.
void Crawl::note_deeper(const std::string& address, const std::string& kind, long long depth,
                        const std::string& src) {
  if (deeper_.contains(address) || seen_.contains(address)) return;
  try {
    const Address a = parse_address(address);
    if (!same_site(a.parts, root_host_) || !fetched_scheme(a.parts.scheme)) return;
    if (kind == "html" && !page_fits(path_of(a.parts), depth)) return;
    const robots::Robots* rules = robots_->obeyed() ? robots_->known(address) : nullptr;
    if (rules && !rules->allowed(address, agent_.token)) return;
  } catch (const UrlError&) {
    return;
  } catch (const ParseError&) {
    return;
  }
  deeper_.emplace(address, Deeper{kind, src, depth});
}

// The URLs the depth limit kept out, in the queue table as skipped "depth"
// (a resume with a deeper limit queues them again), and the setting
// "deeper" saying they were kept: the run list counts them.
void Crawl::keep_deeper() {
  if (OPTS.max_depth <= 0) {
    // A resume without the limit: the count of an earlier run goes.
    if (st_->setting("deeper")) st_->db.execute("DELETE FROM settings WHERE key='deeper'");
    return;
  }
  // Stored in the order of their addresses: the index's own order changes
  // with its key from one run to the next.
  std::vector<const std::pair<const std::string, Deeper>*> in_order;
  in_order.reserve(deeper_.size());
  for (const auto& entry : deeper_) in_order.push_back(&entry);
  std::sort(in_order.begin(), in_order.end(),
            [](const auto* a, const auto* b) { return a->first < b->first; });
  for (const auto* entry : in_order) {
    const auto& [url, d] = *entry;
    st_->db.execute(
        "INSERT OR IGNORE INTO urls(url,kind,depth,discovered_from,state,reason) "
        "VALUES(?,?,?,?,'skipped','depth')",
        {url, d.kind, d.depth, d.src});
  }
  deeper_.clear();
  const long long kept =
      st_->db.scalar("SELECT count(*) FROM urls WHERE state='skipped' AND reason='depth'").as_int();
  st_->setting("deeper", std::to_string(kept));
}

// An address the queue holds whose scoping leaves it as it is, when nothing
// counts the links to known addresses (the sample, the image sample): adding
// it again would change nothing, so most links of a page cost one lookup
// instead of a split, a scoped copy, its path and the scope's tests (an
// address is split from its text as it stands, so one the queue holds is on
// the site).
bool Crawl::known_as_it_is(std::string_view u, std::string_view kind) const {
  if (sampler_ || (kind == "resource" && OPTS.sample_images > 0)) return false;
  if (kind == "html" && (OPTS.drop_params || OPTS.lower || !OPTS.rewrite.empty())) return false;
  return seen_.contains(u);
}

void Crawl::enqueue(const Address& a, const std::string& kind, long long depth,
                    const std::string& src, const std::string& skip, bool hold) {
  if (!same_site(a.parts, root_host_)) return;
  const std::string path = path_of(a.parts);
  if (kind == "html" && !page_fits(path, depth)) return;
  const std::string& w = a.text;
  if (seen_.contains(w)) return known_again(w, kind, skip);
  std::string why = skip;
  try {
    // A scheme the crawl never fetches needs no robots.txt.
    if (why.empty() && !fetched_scheme(a.parts.scheme)) why = NOT_HTTP;
    // Another origin's robots.txt is read aside from its first address on,
    // and obeyed when its first page is fetched.
    const robots::Robots* rules = why.empty() ? robots_->known(w) : nullptr;
    if (why.empty() && robots_->obeyed() && rules && !rules->allowed(w, agent_.token)) {
      why = robots_reason(*robots_, w);
    }
    if (why.empty() && robots_->obeyed() && !rules) robots_->read_aside(w);
  } catch (const ParseError&) {
    return;
  }
  const bool added = st_->add_url(w, kind, depth, src) > 0;
  seen_.add(w);
  if (!added) {
    // Kept out by the depth limit when an earlier run of this crawl met it
    // deeper: this shorter path brings it in.
    if (why.empty() && !hold)
      st_->db.execute(
          "UPDATE urls SET state='queued', reason=NULL, depth=? WHERE url=? AND "
          "state='skipped' AND reason='depth'",
          {depth, w});
    return known_again(w, kind, skip);
  }
  if (!why.empty()) {
    st_->db.execute("UPDATE urls SET state='skipped', reason=? WHERE url=?", {why, w});
  } else if (hold && kind == "html") {
    st_->db.execute("UPDATE urls SET state='held', reason='links no longer followed' WHERE url=?",
                    {w});
  }
  if (kind == "html" && OPTS.max_folder > 0) ++per_folder_[first_folder(path)];
  if (kind == "html" && src == "sitemap") listed_.add(w);
  g_.met(a, kind, depth);
  acct_.add(a.text, a.parts.path, a.parts.query, kind, depth, src);
  if (sampler_ && why.empty() && !hold) sampler_->add(w, kind);
}

// A link to an address the queue already holds. An image the image sample
// left out for one page is fetched once a kept page (or a stylesheet) uses
// it.
void Crawl::known_again(const std::string& url, const std::string& kind, const std::string& skip) {
  if (sampler_ && kind == "html") sampler_->ref(url);
  if (skip.empty() && kind == "resource" && OPTS.sample_images > 0 && IMG_RX.search(url)) {
    st_->db.execute(
        "UPDATE urls SET state='queued', reason=NULL WHERE url=? AND state='skipped' AND "
        "reason='sample'",
        {url});
  }
}

// A resume with changed scope options: the queue in line with them.
void Crawl::rescope() {
  Rescoped r = rescope_queue(*st_, [this](const std::string& u, const std::string& k, long long d,
                                          const std::string& s) { add(u, k, d, s); });
  st_->db.commit();
  emit("  Resumed with changed settings: " + format_thousands(r.aside) +
       " queued URLs set aside, " + format_thousands(r.back) + " queued again, " +
       format_thousands(r.found) + " found in the pages fetched so far");
}

long long Crawl::hold_pages() {
  long long n = st_->db.execute(
      "UPDATE urls SET state='held', reason='links no longer followed' WHERE state='queued' AND "
      "kind='html'");
  st_->db.commit();
  return n;
}

// The sentence a crawl that its URL limit ended keeps in its "capped"
// setting (the diagnosis names the limit with it), or "" when the limit did
// not end it: a limit reached with nothing left queued cut nothing.
std::string Crawl::limit_sentence() {
  if (!capped()) return "";
  const long long left = queued("1");
  if (left == 0) return "";
  return "the URL limit of " + format_thousands(cap_) + (cap_ == 1 ? " page" : " pages") +
         " ended the crawl with " + format_thousands(left) + (left == 1 ? " URL" : " URLs") +
         " still queued";
}

long long Crawl::queued(std::string_view where) {
  return st_->db.scalar("SELECT count(*) FROM urls WHERE state='queued' AND " + std::string(where))
      .as_int();
}

std::vector<std::string> Crawl::choose(Pick how, long long n) {
  if (a_.refetch) return next_refetch(*a_.refetch, refetch_at_, n);
  if (how == Pick::Resources) {
    std::vector<std::string> urls;
    st_->db.each(
        "SELECT url FROM urls WHERE state='queued' AND kind<>'html' ORDER BY depth, rowid LIMIT ?",
        {n}, [&](const sql::Row& r) {
          urls.push_back(r[0].as_text());
          return true;
        });
    return urls;
  }
  if (sampler_) {
    auto picks = sampler_->pick(n);
    if (how == Pick::All && static_cast<long long>(picks.size()) < n) {
      std::vector<std::string> files;
      st_->db.each(
          "SELECT url FROM urls WHERE state='queued' AND kind<>'html' ORDER BY depth, rowid "
          "LIMIT ?",
          {n - static_cast<long long>(picks.size())}, [&](const sql::Row& r) {
            picks.push_back(r[0].as_text());
            return true;
          });
    }
    return picks;
  }
  return st_->next_batch(n, how == Pick::Pages);
}

Ended Crawl::drain(Pick how) {
  Ended ended = drain_batches(how);
  st_->db.commit();
  return ended;
}

Ended Crawl::drain_batches(Pick how) {
  while (true) {
    ctl_->apply_controls();
    if (now() - g_.at >= g_.every) grow_report(g_, acct_, *st_);
    long long n = kBatch;
    if (how != Pick::Resources && cap_ > 0) n = std::min(n, cap_ - done_);
    if (n <= 0) return Ended::Cap;
    auto batch = choose(how, n);
    if (halted()) return Ended::Halt;
    if (moving_on()) return Ended::Next;
    if (batch.empty()) return Ended::Empty;
    // The disk is read only with more to fetch: a crawl that fetched every
    // URL is whole, whatever room its last batch left.
    disk_report(disk_, a_.out, *st_, halt_, diskstop_);
    if (halted()) return Ended::Halt;
    fetch_batch(batch);
    st_->commit_when_due();
    print_q();
  }
}

void Crawl::fetch_batch(const std::vector<std::string>& urls) {
  Store& st = *st_;
  std::vector<Work> work;
  for (const auto& url : urls) {
    const bool allowed = robots_->allowed(url, agent_.token);
    // A re-fetched URL keeps its state and earlier answer until the new
    // one is written, so a stop or a kill leaves it as it was. Any other
    // is marked in the same statement that reads its row.
    auto row = st.db.query_one(allowed && !a_.refetch ? kMarkFetching : kQueueRow, {url});
    if (!row) continue;
    if (!allowed) {
      st.set_state(url, "skipped", robots_reason(*robots_, url));
      continue;
    }
    work.push_back(Work{url, (*row)[0].as_text(), (*row)[1].as_int(), (*row)[2].as_text()});
  }
  if (chrome_) {
    fetch_in_browser(work);
    return;
  }

  std::size_t next = 0;
  int active = 0;
  std::exception_ptr failure;
  std::function<void()> launch = [&] {
    while (active < kWorkers && next < work.size()) {
      const Work* w = &work[next++];
      ++active;
      fetcher_->get(w->url, [&, w](Fetched f, std::exception_ptr e) {
        --active;
        try {
          settle(*w, std::move(f), e);
        } catch (...) {
          if (!failure) failure = std::current_exception();
        }
        // The next request starts on the loop's next turn, once the
        // finished transfer has handed its connection back for reuse.
        fetcher_->client().after(0, launch);
      });
    }
  };
  launch();
  fetcher_->client().run_until([&] { return active == 0 && next >= work.size(); });
  if (failure) std::rethrow_exception(failure);
}

// One page at a time through the browser's one tab.
void Crawl::fetch_in_browser(const std::vector<Work>& work) {
  for (const Work& w : work) {
    Fetched f;
    std::exception_ptr error;
    try {
      if (halted()) throw UserStop();
      f = chrome_->get(w.url, w.kind == "html" ? "html" : "resource");
    } catch (const Error&) {
      error = std::current_exception();
    }
    const bool render =
        a_.render_pages && !error && w.kind == "html" && f.status == 200 &&
        f.headers.get("Content-Type").value_or("").find("text/html") != std::string::npos;
    settle(w, std::move(f), error);
    if (render && chrome_ && !halted()) chrome_->render_here(w.url, st_->db);
  }
}

void Crawl::settle(const Work& w, Fetched f, std::exception_ptr error) {
  Store& st = *st_;
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const UserStop&) {
    } catch (const ChallengeStop& stop) {
      if (blocked_.empty()) blocked_ = stop.diagnosis.is_object() ? stop.diagnosis : Json::object();
      halt_.store(true);
    } catch (const SlowStop& stop) {
      if (slow_.empty()) slowed(stop.why);
    }
    // Not fetched: the URL waits for a resumed crawl.
    if (!a_.refetch) st.db.execute("UPDATE urls SET state='queued' WHERE url=?", {w.url});
    if (sampler_ && w.kind == "html") sampler_->retry(w.url);
    return;
  }
  if (!f.answered()) {
    if (a_.refetch) forget_fetch(st, w.url);
    st.set_state(w.url, "failed", f.error);
    if (f.error_kind == "ReadTimeout") timed_out_.push_back({w.url, w.kind, w.depth});
    acct_.fetched(w.url, w.kind, w.depth);
    if (w.kind == "html") ++done_;
    if (sampler_ && w.kind == "html") sampler_->seen(w.url);
    emit("@URL\tfailed\t\t" + std::to_string(static_cast<long long>(f.ms)) + "\t0\t" +
         std::to_string(w.depth) + "\t" + w.url + "\t" + field(f.error) + "\t\t\t" +
         (listed_only(w) ? "sitemap" : ""));
    return;
  }
  answer_heard(f, w.url);
  timed_out_.clear();
  keep_response(w, f);
}

void Crawl::keep_response(const Work& w, const Fetched& f) {
  Store& st = *st_;
  // Read before its own links are: a page that links to itself was still
  // found only in the sitemaps.
  const bool only_listed = listed_only(w);
  const std::string ctype = media_type(f.headers);
  const std::string content_type = f.headers.get("Content-Type").value_or("");
  PageRecord page;
  std::string family = "unparsed";  // the page family in sample mode, from extract's document
  const bool html = is_html_type(ctype);
  if (html) {
    try {
      std::optional<Doc> doc;
      page = extract(
          w.url, f.body, ctype, content_type, [this] { return halted(); }, doc);
      if (sampler_ && doc) family = page_family(w.url, *doc);
    } catch (const PageStopped&) {
      // Stopped while reading a large page: it waits for a resumed crawl.
      if (!a_.refetch) st.db.execute("UPDATE urls SET state='queued' WHERE url=?", {w.url});
      if (sampler_ && w.kind == "html") sampler_->retry(w.url);
      return;
    }
  }
  if (a_.refetch) forget_fetch(st, w.url);
  std::string hash = f.body.empty() ? "" : sha1_hex(f.body);
  if (!f.body.empty() && kept_type(ctype)) {
    st.keep_raw_body(hash, f.body);
  }
  st.db.execute(
      "INSERT OR REPLACE INTO responses(url,status,content_type,size,ms,redirect_to,body_hash,"
      "title,description,canonical,robots,h1,fetched_at,render_need,render_why,noindex) "
      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {w.url, f.status, ctype, static_cast<long long>(f.body.size()), static_cast<long long>(f.ms),
       f.redirect_to, hash, page.title, page.description, page.canonical, page.robots, page.h1,
       now(), page.render_need, page.render_why, noindex_of(page, f)});
  Json headers = Json::array();
  for (const auto& [k, v] : f.headers.items()) headers.push_back({k, v});
  st.db.execute("INSERT OR REPLACE INTO headers VALUES(?,?)", {w.url, dumps(headers)});

  const bool ok = f.status >= 200 && f.status < 300;
  if (ctype == "text/css" && f.status == 200 && !f.body.empty())
    page.resources = css_refs(w.url, f.body, &page.style_too_deep);
  if (ok && page.style_too_deep) note_deep_style(w.url, html);
  if (html && ok) {
    // A link to a former host that a rewrite rule brings into the site is
    // stored and followed as its rewritten address (without rules no link
    // moves, and none is searched or copied).
    if (!OPTS.rewrite.empty()) {
      for (auto& link : page.links)
        link.target = moved(link.target, link_kind(link.target), root_host_);
    }
    keep_link_rows(st.db, w.url, page.links);
    for (const auto& link : page.links) {
      // A known address was split and found on the site when first met.
      if (known_as_it_is(link.target, "html")) continue;
      Address target;
      if (!on_site(link.target, target)) {
        register_offsite(link.target);
        continue;
      }
      if (!discover_) continue;
      if (link.rel == "nofollow" && !OPTS.follow_nofollow) continue;
      if (OPTS.skip_positions.count(link.pos)) continue;
      add(target, "html", w.depth + 1, w.url, "", !follow_);
    }
    // The page's other languages and its AMP form are pages of the site
    // even when no link leads to them.
    for (const auto& alternate : page.alternates) {
      Address target;
      if (discover_ && on_site(moved(alternate, "html", root_host_), target))
        add(target, "html", w.depth + 1, w.url, "", !follow_);
    }
  }
  if (ok && (html || !page.resources.empty())) keep_resources(w, f, page.resources);
  if (ok && html && !page.names_icon) ask_favicon(w);
  if (!f.redirect_to.empty() && discover_) {
    // A redirect is not a click: its target keeps the depth of the address.
    add(moved(f.redirect_to, "html", root_host_), w.kind, w.depth, w.url, "",
        !follow_ && w.kind == "html");
    if (sampler_ && w.kind == "html") sampler_->moved(w.url);
  }
  st.set_state(w.url, "fetched", std::to_string(f.status));
  g_.got.add(grow_key(w.url, w.kind));
  acct_.fetched(w.url, w.kind, w.depth, f.status, ctype);
  if (w.kind == "html") ++done_;
  if (sampler_ && w.kind == "html" && f.redirect_to.empty()) family_seen(w, f, ctype, family);
  std::string change;
  if (cmp_) {
    alerts::PageRecord now_seen{
        f.status,           f.redirect_to, ctype,   page.title,
        page.canonical,     page.robots,   page.h1, static_cast<long long>(f.body.size()),
        noindex_of(page, f)};
    change = cmp_->seen(w.url, now_seen, [](const std::string& line) { emit(line); });
  }
  emit("@URL\t" + std::to_string(f.status) + "\t" + field(ctype) + "\t" +
       std::to_string(static_cast<long long>(f.ms)) + "\t" + std::to_string(f.body.size()) + "\t" +
       std::to_string(w.depth) + "\t" + w.url + "\t" + field(page.title) + "\t" + change + "\t" +
       field(page.render_need) + "\t" + (only_listed ? "sitemap" : ""));
}

// A start page that got no answer within the timeout on every try, the
// site having taken each connection (a read time-out), and no page that
// answered: the site runs but is slower than the timeout (a home page that
// answers after 25 s under a 3-second timeout), which is the slowness stop
// and its advice, never "Nothing answered at …".
void Crawl::slow_start() {
  if (a_.refetch || !slow_.empty() || halt_.load() || !blocked_.empty()) return;
  const bool timed_out = std::any_of(timed_out_.begin(), timed_out_.end(),
                                     [&](const TimedOut& t) { return t.url == start_; });
  if (!timed_out || !kept_out()) return;
  const long long seconds = fetch_timeout();
  slowed("the site took the connections, but its start page got no answer within the " +
         std::to_string(seconds) + "-second timeout on any try");
}

// The site's pages took longer than the timeout, over and over: the crawl
// stops as a user's stop would, and the pages that timed out since the
// site last answered go back to the queue for Resume, with the rest.
void Crawl::slowed(const std::string& why) {
  slow_ = why;
  halt_.store(true);
  if (a_.refetch) return;
  for (const TimedOut& t : timed_out_) {
    if (st_->db.execute("UPDATE urls SET state='queued' WHERE url=? AND state='failed'", {t.url}) ==
        0)
      continue;
    acct_.requeued(t.url, t.kind, t.depth);
    if (t.kind == "html") --done_;
  }
  timed_out_.clear();
}

// A style sheet (or a page's inline <style>) nested past what is read: the
// sheet's ledger says so, and the first of the crawl in a note.
void Crawl::note_deep_style(const std::string& url, bool inline_style) {
  const std::string sentence =
      too_deep_sentence(inline_style ? "An inline <style> of " + url : "The style sheet " + url);
  st_->db.execute("INSERT INTO ledger_events VALUES(?,?,?,?)", {now(), url, "note", sentence});
  if (deep_style_said_) return;
  deep_style_said_ = true;
  emit("@NOTE\tcss\t" + sentence);
}

// The resources a page or a stylesheet loads: a row each, and those of the
// site queued (images left out when the image sample passes the page over).
// A stylesheet's images are always fetched: the sample is not asked about a
// stylesheet, whose address says nothing of the pages that use it.
void Crawl::keep_resources(const Work& w, const Fetched& f,
                           const std::vector<std::string>& resources) {
  const bool images_kept = OPTS.sample_images <= 0 || media_type(f.headers) == "text/css" ||
                           sample_keeps(w.url, f.status);
  for (const auto& res : resources) {
    st_->db.execute("INSERT INTO resources(page,url) VALUES(?,?)", {w.url, res});
    if (known_as_it_is(res, "resource")) continue;
    Address target;
    if (!on_site(res, target)) {
      register_offsite(res);
      continue;
    }
    if (!discover_) continue;
    std::string skip = !images_kept && IMG_RX.search(res) ? "sample" : "";
    add(target, "resource", w.depth + 1, w.url, skip);
  }
}

// A page that names no icon has the browser ask for /favicon.ico at its
// origin: it is queued as a resource of the site (once, as any address),
// without a row of the page's resources, since the page does not name it.
void Crawl::ask_favicon(const Work& w) {
  if (!discover_) return;
  Address target;
  try {
    const SplitUrl page = split_url(w.url);
    if (!on_site(page.scheme + "://" + page.authority + "/favicon.ico", target)) return;
  } catch (const UrlError&) {
    return;
  }
  add(target, "resource", w.depth + 1, w.url, "");
}

// Splits u into target; true when it lies on the crawled site.
bool Crawl::on_site(const std::string& u, Address& target) const {
  try {
    target = parse_address(u);
    return same_site(target.parts, root_host_);
  } catch (const UrlError&) {
    return false;
  }
}

void Crawl::family_seen(const Work& w, const Fetched& f, const std::string& ctype,
                        const std::string& family) {
  if (f.status != 200 || !is_html_type(ctype)) {
    sampler_->seen(w.url);
    return;
  }
  sampler_->seen(w.url, family);
}

void Crawl::stage(std::string_view name, std::string_view state, std::string_view detail,
                  std::string_view files, std::string_view how) {
  // A stage that ended is in the database file before it is said, so a
  // kill after it loses none of it, even with the write-ahead log.
  if (state != "running") st_->checkpoint();
  std::string line =
      "@STAGE\t" + std::string(name) + "\t" + std::string(state) + "\t" + std::string(detail);
  if (!files.empty() || !how.empty()) line += "\t" + std::string(files);
  if (!how.empty()) line += "\t" + std::string(how);
  emit(line);
}

void Crawl::print_q() {
  std::string line = "@Q";
  for (auto v : st_->queue_figures()) line += "\t" + std::to_string(v);
  emit(line);
}

CrawlEnd crawl(const CrawlArgs& args) {
  if (args.own_signals) install_crawl_signals();
  try {
    Crawl run(args);
    return run.run();
  } catch (const Error& e) {
    if (disk_full(e, args.out)) throw Error(disk_full_sentence(args.out));
    throw;
  }
}

}  // namespace zelto::crawl
