#include "sitemaps/sitemaps.h"

#include <cmath>
#include <deque>
#include <memory>

#include "address/url.h"
#include "common/constants.h"
#include "common/crawl_options.h"
#include "core/http.h"
#include "core/http_head.h"
#include "core/numbers.h"
#include "core/text.h"
#include "crawl/robots/robots.h"
#include "net/identity.h"
#include "net/online.h"
#include "net/origin_robots.h"
#include "net/site_requests.h"
#include "sitemaps/sitemap_parse.h"
#include "store/safe_out.h"
#include "store/seen_urls.h"

namespace zelto::crawl {

namespace {

// Where a site's sitemaps are looked for when robots.txt names none.
const char* const kGuessed[] = {"/sitemap_index.xml", "/sitemap.xml"};
constexpr double kMaxRetryAfter = 60;

// Why a sitemap got no answer, the reason said once: a reason that is
// itself "no response …" is not put after "no response:" again.
std::string no_response_text(const std::string& failure, int tries) {
  std::string why = zelto_access_reason(failure);
  if (why.rfind("no response", 0) != 0) why = "no response: " + why;
  return why + " after " + tries_text(tries);
}

struct Wanted {
  std::string url;
  std::string source;
  bool from_index = false;  // listed by an index: an index here is not opened
};

struct Fetch {
  std::optional<http::Response> answer;
  std::string failure;   // when no answer came
  std::string answered;  // when the answer that came could not be read: why
  int tries = 0;
};

std::string entry_form(const std::string& listed) {
  auto n = normalize(listed);
  return n && !n->empty() ? *n : listed;
}

double wait_for(const SitemapOptions& o, int i, const http::Response* answer) {
  double table = o.waits.empty() ? 0 : o.waits[std::min<std::size_t>(i, o.waits.size() - 1)];
  if (!answer) return table;
  if (auto ra = answer->headers.get("Retry-After")) {
    char* end = nullptr;
    std::string v = strip(*ra);
    double s = std::strtod(v.c_str(), &end);
    if (!v.empty() && end == v.c_str() + v.size() && std::isfinite(s))
      return std::max(table, std::min(s, kMaxRetryAfter));
  }
  return table;
}

class Reader {
 public:
  explicit Reader(const SitemapOptions& o) : o_(o) {
    sleep_ = o.sleep ? o.sleep : http::real_timing().sleep;
    say_ = o.say ? o.say : [](std::string_view line) { emit(line); };
    http::ClientOptions co = crawl_client_options(o.timeout);
    co.cookies = no_cookies();
    client_ = std::make_unique<http::CurlClient>(co);
  }
  ~Reader() { client_->close(); }

  void run(const std::function<void(const std::set<std::string>&)>& yield) {
    OriginRobots& book = robots_book();
    const robots::Robots& rules = book.for_url(o_.start);
    std::deque<Wanted> queue;
    // robots.txt may name as many sitemaps as it likes; as many as an
    // index may list are read.
    std::size_t declared = std::min(rules.sitemaps.size(), o_.max_children);
    if (rules.sitemaps.size() > declared) {
      say_("@NOTE\tsitemap\tThe robots.txt of " + o_.start + " names " +
           format_thousands(static_cast<long long>(rules.sitemaps.size())) +
           " sitemaps; only the first " + format_thousands(static_cast<long long>(declared)) +
           " were read.");
    }
    const std::string robots_url =
        rules.final_url.empty() ? http::resolve_location(o_.start, "/robots.txt") : rules.final_url;
    for (std::size_t i = 0; i < declared; ++i)
      queue.push_back({declared_address(rules.sitemaps[i], robots_url), "robots.txt"});
    for (const auto& u : o_.added) queue.push_back({u, "added"});
    if (rules.sitemaps.empty()) {
      for (const char* path : kGuessed)
        queue.push_back({http::resolve_location(o_.start, path), "guessed"});
      for (const auto& f : o_.fallbacks)
        queue.push_back({http::resolve_location(o_.start, f), "guessed"});
    }
    while (!queue.empty()) {
      Wanted w = std::move(queue.front());
      queue.pop_front();
      if (!seen_.insert(w.url).second) continue;
      if (o_.stop && o_.stop()) throw Halted();
      SitemapFile file = read_one(w, book);
      if (o_.record) o_.record(file);
      file.lastmods = {};
      if (file.kind == "index" && !w.from_index) queue_children(w.url, queue);
      if (file.kind != "index") {
        // Recorded: the entries move into the pages.
        std::set<std::string> pages;
        for (std::size_t i = 0; i < file.entries.size(); ++i) {
          std::string& entry = file.entries[i];
          if (normal_[i] && !resource_ext_pattern().search(entry)) pages.insert(std::move(entry));
        }
        file.entries = {};
        if (!pages.empty()) yield(pages);
      }
    }
  }

 private:
  // A Sitemap line should give a full address. One that lacks a scheme or a
  // host ("Sitemap: /sitemap.xml") is read against the robots.txt address
  // that named it, as search engines read it, and a note says so:
  //   "/sitemap.xml" in https://e.com/robots.txt is https://e.com/sitemap.xml
  std::string declared_address(const std::string& value, const std::string& robots_url) {
    if (!http::host_of(value).empty()) return value;
    std::string address = http::resolve_location(robots_url, value);
    say_("@NOTE\tsitemap\tThe robots.txt at " + robots_url + " names the sitemap \"" + value +
         "\", which is not an absolute address; it is read as " + address + ".");
    return address;
  }

  // The crawl's rules per origin, or a book of the reader's own: the start
  // origin's from the stored robots.txt, any other read when first needed.
  OriginRobots& robots_book() {
    if (o_.robots) return *o_.robots;
    own_robots_ = std::make_unique<OriginRobots>([this](const std::string& url) {
      robots::FetchOptions fo;
      fo.sleep = sleep_;
      fo.stop = o_.stop;
      fo.headers = hdrs(url);
      polite(o_.rps, sleep_);
      return robots::fetch(url, crawl_identity().ua, fo);
    });
    if (o_.robots_txt) own_robots_->put(o_.start, robots::Robots::from_setting(*o_.robots_txt));
    return *own_robots_;
  }

  bool on_site(const std::string& url) const {
    try {
      auto host = split_url(o_.start).host;
      return host && same_site(url, *host);
    } catch (const UrlError&) {
      return false;
    }
  }

  // The sitemaps an index lists, up to max_children: those on the site are
  // queued, the others recorded as not fetched.
  void queue_children(const std::string& index, std::deque<Wanted>& queue) {
    std::vector<std::string> children;
    for (const auto& child : listed_)
      if (child.rfind("http://", 0) == 0 || child.rfind("https://", 0) == 0)
        children.push_back(child);
    if (children.size() > o_.max_children) {
      say_("@NOTE\tsitemap\tThe sitemap index " + index + " lists " +
           format_thousands(std::max(listed_count_, static_cast<long long>(children.size()))) +
           " sitemaps; only the first " +
           format_thousands(static_cast<long long>(o_.max_children)) + " were read.");
      children.resize(o_.max_children);
    }
    for (auto& child : children) {
      if (on_site(child)) {
        queue.push_back({std::move(child), index, true});
      } else if (seen_.insert(child).second && o_.record) {
        SitemapFile off;
        off.url = child;
        off.source = index;
        off.error = std::string(OFF_SITE);
        o_.record(off);
      }
    }
  }

  // Says so when a sitemap lists more than the max_urls addresses it kept.
  void note_urls_cap(const std::string& url, const Sitemap& s) {
    if (s.kind == "index" || s.count <= static_cast<long long>(o_.max_urls)) return;
    say_("@NOTE\tsitemap\tThe sitemap " + url + " lists " + format_thousands(s.count) +
         " addresses; only the first " + format_thousands(static_cast<long long>(o_.max_urls)) +
         " were read.");
  }

  Fetch fetch(const std::string& url, bool retry_html) {
    http::Request request;
    request.url = url;
    request.headers = hdrs(url, {{"Accept", std::string(ACCEPT_XML)}});
    request.secret_headers = secret_names();
    request.max_body = o_.max_bytes;
    request.truncate_body = true;
    request.max_redirects = 10;
    request.timeout = o_.timeout;
    // A stop ends a sitemap that answers slowly at once, not at its timeout.
    if (o_.stop) request.should_stop = o_.stop;
    Fetch f;
    for (int i = 0; i < o_.tries; ++i) {
      if (o_.stop && o_.stop()) throw Halted();
      f.tries = i + 1;
      const bool last = i == o_.tries - 1;
      polite(o_.rps, sleep_);
      std::string why;
      try {
        f.answer = client_->send(request);
        f.failure.clear();
      } catch (const http::RequestError& e) {
        if (e.kind() == "Stopped") throw Halted();
        f.answer.reset();
        f.failure = e.kind() + ": " + e.what();
        // An answer the client could not read comes the same way again.
        if (http::site_answered(e)) {
          f.answered = e.what();
          return f;
        }
        why = zelto_access_reason(e.what());
      }
      if (f.answer) {
        int s = f.answer->status;
        if (s == 429 || s >= 500)
          why = "status " + std::to_string(s);
        else if (retry_html && s >= 200 && s < 300 &&
                 html_answer(f.answer->headers.get("Content-Type").value_or(""), f.answer->body))
          why = "an HTML page instead of a sitemap";
        else
          return f;
      }
      if (last) return f;
      double wait = wait_for(o_, i, f.answer ? &*f.answer : nullptr);
      say_("  Sitemap " + url + ": " + why + "; trying again in " + format_fixed(wait, 0) +
           " s (try " + std::to_string(i + 2) + " of " + std::to_string(o_.tries) + ")");
      sleep_(wait);
    }
    return f;
  }

  SitemapFile read_one(const Wanted& w, OriginRobots& book) {
    listed_.clear();
    listed_count_ = 0;
    SitemapFile file;
    file.url = w.url;
    file.source = w.source;
    if (!book.allowed(w.url, crawl_identity().token)) {
      file.error = "disallowed by robots.txt for " + crawl_identity().token + ", not fetched";
      return file;
    }
    Fetch f = fetch(w.url, w.source != "guessed");
    if (!f.answer && !f.answered.empty()) {
      file.error = f.answered;
      return file;
    }
    if (!f.answer) {
      file.error = no_response_text(f.failure, f.tries);
      return file;
    }
    http::Response& r = *f.answer;
    file.final = r.url.empty() ? w.url : r.url;
    file.status = r.status;
    file.content_type = r.headers.get("Content-Type").value_or("");
    if (r.status < 200 || r.status >= 300) {
      file.error = "status " + std::to_string(r.status);
      if (r.status == 429 || r.status >= 500) file.error += " after " + tries_text(f.tries);
      return file;
    }
    // The body is held once: the answer's, or in its place what it inflates to.
    std::string body = std::move(r.body);
    bool cut = r.truncated;
    if (is_gzip(body)) {
      try {
        Gunzipped g = gunzip_sitemap(body, o_.max_bytes);
        body = std::move(g.data);
        cut = cut || g.cut;
      } catch (const GzipError& e) {
        file.size = static_cast<long long>(body.size());
        file.error = std::string("not a readable gzip file: ") + e.what();
        return file;
      }
    }
    file.size = static_cast<long long>(body.size());
    if (cut) {
      say_("@NOTE\tsitemap\tThe sitemap " + w.url + " is larger than " +
           format_thousands(static_cast<long long>(o_.max_bytes - 1)) +
           " bytes; only the addresses within its first " +
           format_thousands(static_cast<long long>(o_.max_bytes - 1)) + " bytes were read.");
      body.resize(cut_entry_at(body));
    }
    std::string title;
    if (html_answer(file.content_type, body, &title)) {
      file.error = "an HTML page" + (title.empty() ? "" : " titled \u201c" + title + "\u201d") +
                   " (" + (file.content_type.empty() ? "no content type" : file.content_type) +
                   ", " + format_thousands(file.size) + " bytes) instead of a sitemap, " +
                   tries_text(f.tries);
      return file;
    }
    Sitemap s = parse_sitemap(body, w.url, o_.max_urls);
    body = std::string();
    file.kind = s.kind;
    file.n_urls = s.count;
    note_urls_cap(w.url, s);
    file.error = s.error;
    // A cut file ends mid-way: that is why it is not well-formed.
    if (cut && file.error.rfind("not well-formed", 0) == 0) file.error.clear();
    listed_count_ = s.count;
    if (s.kind == "index") {
      listed_ = std::move(s.urls);
      return file;
    }
    // The addresses and lastmod pairs become their entry forms in place, so
    // a long file is held once; normal_ keeps which entries are normalised
    // addresses (the others are kept as written).
    normal_.assign(s.urls.size(), false);
    for (std::size_t i = 0; i < s.urls.size(); ++i) {
      auto n = normalize(s.urls[i]);
      normal_[i] = n && !n->empty();
      if (normal_[i]) s.urls[i] = std::move(*n);
    }
    file.entries = std::move(s.urls);
    for (auto& lastmod : s.lastmods) lastmod.first = entry_form(lastmod.first);
    file.lastmods = std::move(s.lastmods);
    return file;
  }

  const SitemapOptions& o_;
  std::function<void(double)> sleep_;
  std::function<void(std::string_view)> say_;
  std::unique_ptr<http::CurlClient> client_;
  std::unique_ptr<OriginRobots> own_robots_;
  std::set<std::string> seen_;
  std::vector<std::string> listed_;  // the sitemaps the index just read lists (its first max_urls)
  std::vector<bool> normal_;         // of the entries of the file just read: normalised or not
  long long listed_count_ = 0;       // and how many it lists in all
};

void store_file(Store& st, const SitemapFile& f) {
  st.db.execute(
      "INSERT OR REPLACE INTO sitemaps(url,status,content_type,size,kind,n_urls,error,source) "
      "VALUES(?,?,?,?,?,?,?,?)",
      {f.url, f.status, f.content_type, f.size, f.kind, f.n_urls, f.error, f.source});
  // A row at a time: a file of 50,000 entries makes no second copy of them.
  const sql::Value sitemap(f.url);
  for (const auto& e : f.entries)
    st.db.execute("INSERT INTO sitemap_entries VALUES(?,?)", {sitemap, e});
  for (const auto& [u, lm] : f.lastmods)
    st.db.execute("INSERT INTO sitemap_lastmod VALUES(?,?,?)", {sitemap, u, lm});
}

}  // namespace

void sitemap_urls(const SitemapOptions& options,
                  const std::function<void(const std::set<std::string>&)>& yield) {
  Reader reader(options);
  reader.run(yield);
}

SitemapPhase read_sitemaps(Store& st, const std::string& start, double rps,
                           std::function<bool()> stop, SitemapOptions tuning) {
  st.db.execute("DELETE FROM sitemaps");
  st.db.execute("DELETE FROM sitemap_entries");
  st.db.execute("DELETE FROM sitemap_lastmod");
  st.db.execute("DELETE FROM settings WHERE key IN ('sitemaps_not_read','sitemap_error')");
  SitemapPhase phase;
  SitemapOptions o = std::move(tuning);
  o.start = start;
  o.rps = rps;
  o.stop = std::move(stop);
  if (!o.robots_txt) o.robots_txt = st.setting("robots_txt");
  if (o.added.empty()) o.added = OPTS.sitemaps;
  if (o.fallbacks.empty()) o.fallbacks = OPTS.sitemap_fallbacks;
  o.record = [&](const SitemapFile& f) {
    store_file(st, f);
    ++phase.files;
  };
  SeenUrls all;  // the distinct pages listed, as digests
  try {
    sitemap_urls(o, [&](const std::set<std::string>& pages) {
      for (const auto& page : pages) all.add(page);
    });
  } catch (const Halted&) {
    st.setting("sitemaps_not_read",
               "the crawl was stopped by the user while its sitemaps were read");
    phase.halted = true;
  }
  phase.urls = static_cast<long long>(all.size());
  st.db.commit();
  return phase;
}

}  // namespace zelto::crawl
