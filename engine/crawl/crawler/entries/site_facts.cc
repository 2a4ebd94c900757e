// Facts about a site before its crawl, for the New Crawl sheet: the home
// page (its status, whether its text needs JavaScript, its words, its
// languages, bot protection in front of it, links to another live site),
// robots.txt, the platforms both show, and the XML Sitemaps with the count
// of the page addresses they list. Each request has one time limit; sitemap reading stops at a
// cap and at the total time, and says so ("sitemap_capped").
//
// The sitemap count uses the crawl's own sitemap reader, so the number a
// crawl later reports for the same sitemaps is the number shown here.
#include "site_facts_entry.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "address/url.h"
#include "core/c_text.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/http.h"
#include "core/json.h"
#include "core/site.h"
#include "core/text.h"
#include "crawl/access/access.h"
#include "crawl/platforms/platforms.h"
#include "driver/platform_seen.h"
#include "html/extract.h"
#include "html/page_facts.h"
#include "html/render_need.h"
#include "net/agents.h"
#include "net/identity.h"
#include "sitemaps/sitemaps.h"

namespace zelto::crawl {

namespace {

constexpr double REQUEST_SECONDS = 10;       // one request
constexpr double SITEMAP_SECONDS = 20;       // all sitemap reading together
constexpr std::size_t SITEMAP_CAP = 100000;  // listed addresses counted at most
constexpr std::size_t HOME_BYTES = 4 << 20;
constexpr std::size_t ROBOTS_BYTES = 512 << 10;
// Links to one other host that make it "likely the live site": at least
// this many, and at least as many as the home page's links to itself.
constexpr long long LIVE_SITE_LINKS = 3;

struct SiteAnswer {
  int status = 0;
  std::string url, body, error, content_type;
  access::HeaderPairs headers;
};

SiteAnswer get(http::CurlClient& client, const std::string& url, std::size_t max_body) {
  SiteAnswer f;
  f.url = url;
  http::Request r;
  r.url = url;
  r.timeout = REQUEST_SECONDS;
  r.max_body = max_body;
  r.truncate_body = true;
  r.headers.set("User-Agent", agent_for("zeltobot").ua);
  // The saved site access is for this site only: a redirect to another
  // host drops it.
  for (const auto& [name, value] : access::site_access_headers(site_key(url))) {
    r.headers.set(name, value);
    r.secret_headers.push_back(name);
  }
  try {
    http::Response a = client.send(r);
    f.status = a.status;
    f.url = a.url;
    f.body = std::move(a.body);
    f.headers = a.headers.items();
    f.content_type = a.headers.get("Content-Type").value_or("");
  } catch (const Error& e) {
    f.error = e.what();
  }
  return f;
}

std::string origin(const std::string& url) {
  SplitUrl s = split_url(url);
  return s.scheme + "://" + s.authority;
}

// The host of an address as core/site.h reads it (no port, user or "www.").
std::string host_key(const std::string& url) {
  try {
    return site_of(split_url(url).authority).host;
  } catch (const UrlError&) {
    return "";
  }
}

Json javascript_of(const PageRecord& page, const std::optional<Doc>& doc) {
  if (page.render_need == "javascript") return "needed";
  if (doc && app_root(doc->root())) return "framework";
  return "no";
}

// Returns the origin of the live site the home page links to most (see
// "links_elsewhere"), "" when it links to no such host.
std::string home_facts(Json& out, const SiteAnswer& home) {
  out["home"] = {{"url", home.url}, {"status", home.status}, {"error", home.error}};
  if (auto found = access::detect(home.status, home.headers, home.body)) {
    Json names = Json::array();
    if (found->vendor) names.push_back(*found->vendor);
    out["protection"] = {{"names", names},
                         {"blocked", home.status >= 400 || found->kind == "challenge" ||
                                         found->kind == "interactive"},
                         {"kind", found->kind}};
  }
  if (home.status < 200 || home.status >= 300 || !is_html_type(ascii_lower(home.content_type)))
    return "";
  std::optional<Doc> doc;
  std::string media = ascii_lower(strip(home.content_type.substr(0, home.content_type.find(';'))));
  PageRecord page = extract(home.url, home.body, media, home.content_type, {}, doc);
  out["javascript"] = javascript_of(page, doc);
  out["javascript_why"] = page.render_why;
  out["words"] = doc ? visible_words(doc->root()) : 0;

  std::set<std::string> languages;
  try {
    for (const auto& [lang, target] : page_facts(home.url, home.body, {}).hreflang) {
      if (!lang.empty() && ascii_lower(lang) != "x-default") languages.insert(lang);
    }
  } catch (const std::exception&) {
  }
  out["languages"] = Json(std::vector<std::string>(languages.begin(), languages.end()));

  std::string own = host_key(home.url);
  long long own_links = 0;
  std::map<std::string, long long> elsewhere;
  std::map<std::string, std::string> first_origin;
  for (const LinkRecord& link : page.links) {
    std::string h = host_key(link.target);
    if (h.empty()) continue;
    if (h == own) {
      ++own_links;
    } else {
      ++elsewhere[h];
      first_origin.emplace(h, origin(link.target));
    }
  }
  std::string best;
  for (const auto& [h, n] : elsewhere) {
    if (best.empty() || n > elsewhere[best]) best = h;
  }
  if (!best.empty() && elsewhere[best] >= LIVE_SITE_LINKS && elsewhere[best] >= own_links) {
    // Named as the first link writes it (with its port), so a rewriting
    // rule made from the name matches those links.
    SplitUrl first = split_url(first_origin[best] + "/");
    out["links_elsewhere"] = {{"host", ascii_lower(first.authority)},
                              {"links", elsewhere[best]},
                              {"own", own_links},
                              {"sitemaps", Json::array()}};
    return first_origin[best];
  }
  return "";
}

// The Sitemap lines of the live site's robots.txt, so the sheet can offer
// them with the rewriting rule: its sitemaps list the pages no link reaches.
void live_site_sitemaps(Json& out, http::CurlClient& client, const std::string& live) {
  if (live.empty() || !out["links_elsewhere"].is_object()) return;
  SiteAnswer robots = get(client, live + "/robots.txt", ROBOTS_BYTES);
  if (robots.status < 200 || robots.status >= 300) return;
  Json& maps = out["links_elsewhere"]["sitemaps"];
  for (const std::string& line : splitlines(robots.body)) {
    std::string t = strip(line);
    if (!ascii_lower(t).starts_with("sitemap:")) continue;
    std::string url = strip(t.substr(std::strlen("sitemap:")));
    if (url.starts_with("http://") || url.starts_with("https://")) maps.push_back(url);
  }
}

// Where the sheet says a sitemap file was found: robots.txt, the usual
// address, typed in, or the index that lists it.
std::string found_in(const SitemapFile& f) {
  if (f.source == "guessed") return "usual";
  return f.source;
}

// The platforms the home page's headers and text and robots.txt show, read
// as the crawl reads them (platform_seen.h): "platform" names the leading
// one ("" for none), "platforms" lists every one found.
void platform_facts(Json& out, const SiteAnswer& home, const std::string& robots_text) {
  std::string body;
  if (home.status == 200 && ascii_lower(home.content_type).find("html") != std::string::npos) {
    body = repair_utf8(std::string_view(home.body).substr(0, kPlatformBodyBytes));
  }
  try {
    platforms::Hits found = platforms::detect(
        home.headers, body, first_code_points_view(robots_text, kRobotsChars), home.url);
    Json list = Json::array();
    for (const platforms::Hit& hit : found) list.push_back(platforms::to_json(hit));
    out["platform"] = platforms::said(found);
    out["platforms"] = list;
  } catch (const std::exception&) {
    // An address the detection cannot split names no platform.
  }
}

void sitemap_facts(Json& out, const std::string& start, const std::string& robots_text,
                   bool robots_read) {
  double deadline = now() + SITEMAP_SECONDS;
  std::set<std::string> listed;
  bool capped = false;
  Json files = Json::array();
  Json each = Json::array();
  long long declared = 0, more = 0;
  for (const std::string& line : splitlines(robots_text)) {
    if (ascii_lower(strip(line)).starts_with("sitemap:")) ++declared;
  }
  SitemapOptions o;
  o.start = start;
  if (robots_read) o.robots_txt = robots_text;
  o.timeout = REQUEST_SECONDS;
  o.tries = 1;
  o.waits = {};
  o.say = [](std::string_view) {};
  o.stop = [&] { return capped || now() > deadline; };
  o.record = [&](const SitemapFile& f) {
    each.push_back({{"url", f.url},
                    {"final", f.final},
                    {"from", found_in(f)},
                    {"status", f.status},
                    {"error", f.error},
                    {"index", f.kind == "index"},
                    {"kind", f.kind},
                    {"urls", f.n_urls}});
    if (f.n_urls > 0 && f.kind != "index") files.push_back(f.url);
    if (!f.error.empty() && f.status == 0 && f.error.find("not fetched") != std::string::npos)
      ++more;
  };
  try {
    sitemap_urls(o, [&](const std::set<std::string>& urls) {
      for (const std::string& u : urls) {
        if (listed.size() >= SITEMAP_CAP) {
          capped = true;
          break;
        }
        listed.insert(u);
      }
    });
  } catch (const Halted&) {
    capped = true;  // the cap or the time ended the reading early
  }
  out["sitemaps"] = files;
  out["sitemap_urls"] = listed.size();
  out["sitemap_capped"] = capped;
  out["sitemap_files"] = each;
  out["sitemaps_declared"] = declared;
  out["sitemap_more"] = more;
}

// The XML Sitemaps are read through the crawler's identity, which sends the
// access the user saved for this site (its allow-list header, cookies and
// login) to this site only, as a crawl of it does: a site that lets only
// its own visitors in answers its sitemaps too.
void take_site_identity(const std::string& url) {
  Identity& id = crawl_identity();
  id.host = host_of(url);
  id.site = site_key(url);
  id.secret.clear();
  if (auto allow = access::allowlist_header(id.host)) id.secret.push_back(*allow);
  for (auto& header : access::site_access_headers(id.site)) id.secret.push_back(std::move(header));
}

}  // namespace

Json site_facts(const std::string& pick) {
  Json out = {{"pick", pick},
              {"platform", ""},
              {"platforms", Json::array()},
              {"javascript", "unknown"},
              {"words", 0},
              {"protection", nullptr},
              {"languages", Json::array()},
              {"links_elsewhere", nullptr}};
  http::ClientOptions options;
  options.user_agent = agent_for("zeltobot").ua;
  http::CurlClient client(options);

  SiteAnswer home = get(client, pick, HOME_BYTES);
  if (home.status == 0) {
    throw Error("The home page " + pick + " did not answer: " + home.error);
  }
  std::string live = home_facts(out, home);
  live_site_sitemaps(out, client, live);

  std::string robots_url = origin(home.url) + "/robots.txt";
  SiteAnswer robots = get(client, robots_url, ROBOTS_BYTES);
  bool robots_read = robots.status >= 200 && robots.status < 300;
  out["robots"] = {
      {"url", robots_url},
      {"status", robots.status},
      {"error", robots.status == 0 ? robots.error
                : robots_read      ? ""
                                   : "robots.txt answered " + std::to_string(robots.status)}};
  platform_facts(out, home, robots_read ? robots.body : "");
  take_site_identity(home.url);
  sitemap_facts(out, home.url, robots_read ? robots.body : "", robots_read || robots.status == 404);
  return out;
}

}  // namespace zelto::crawl

extern "C" char* zelto_site_facts(const char* pick, int* status) {
  return zelto::entry_answer(status,
                             "Reading the site failed for a reason the engine could not name.",
                             [&] { return zelto::crawl::site_facts(pick ? pick : "").dump(); });
}
