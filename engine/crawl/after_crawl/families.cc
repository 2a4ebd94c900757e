// Host variants, mobile alternates and the key file: the requests that say
// how the site answers away from the crawl's own path.
#include <algorithm>
#include <set>

#include "core/json.h"
#include "core/text.h"
#include "core/url_split.h"
#include "crawl/crawler/crawler.h"
#include "families.h"

namespace zelto::fetch {

namespace {

// Alternate links of crawled pages.
constexpr std::size_t kAlternateLimit = 50;
// Counted in bytes of the undecoded page, while the two cuts below count characters.
constexpr std::size_t kTextRead = 200000;
constexpr std::size_t kHrefCut = 500;
constexpr std::size_t kContentTypeCut = 200;

const Regex& rel_pattern() {
  // The quote is optional, but alternate has to be the first word of the value.
  static const Regex rx(R"(rel\s*=\s*["']?alternate)", Regex::IGNORECASE);
  return rx;
}
const Regex& media_pattern() {
  static const Regex rx(R"(\bmedia\s*=)", Regex::IGNORECASE);
  return rx;
}
const Regex& hreflang_pattern() {
  static const Regex rx("hreflang", Regex::IGNORECASE);
  return rx;
}
const Regex& href_pattern() {
  static const Regex rx(R"(href\s*=\s*["']([^"']+))", Regex::IGNORECASE);
  return rx;
}

// Cuts by code point and not by byte, so the cut never lands inside a multi-byte character. Broken
// UTF-8 is repaired first because the text is converted to UTF-32 for the count.
std::string cut_chars(const std::string& text, std::size_t n) {
  std::u32string u = to_u32(repair_utf8(text));
  if (u.size() > n) u.resize(n);
  return from_u32(u);
}

// The encoding is looked up with the whole body, while only the head is decoded. When either step
// throws, the bytes are read as repaired UTF-8, so a page with a bad encoding is still searched
// for links.
std::string decoded_head(checks::Crawl& c, const std::string& url, const std::string& body) {
  std::string head = body.substr(0, kTextRead);
  try {
    return crawl::decode_bytes(head, c.encoding(url, body));
  } catch (const std::exception&) {
    return repair_utf8(head);
  }
}

std::string host_name(const std::string& url) {
  try {
    return ascii_lower(crawl::split_url(url).host.value_or(""));
  } catch (const std::exception&) {
    return "";
  }
}

// Asks one alternate, robots.txt and the address guard first.
ProbeResult ask_alternate(Step& s, const std::string& url) {
  // A non-empty answer is the reason for refusing. It becomes the body of the result, and the host
  // gets no request at all, not even for robots.txt, which is why this check comes first.
  std::string why = s.guard.refuse(host_name(url));
  if (!why.empty()) {
    ProbeResult r;
    r.body = why;
    return r;
  }
  const robots::Robots& rules = rules_of_origin(s, origin_of(url));
  bool allowed = false;
  try {
    allowed = rules.allowed(url, crawl::user_agent_text());
  } catch (const std::exception&) {
    allowed = true;  // get turns the unsplittable address into a failed row
  }
  if (!allowed) return disallowed();
  return get(s.client, s.pacer, url, true, mobile_user_agent());
}

}  // namespace

std::string origin_of(const std::string& url) {
  try {
    UrlSplit p = url_split(url);
    return p.scheme + "://" + p.netloc;
  } catch (const std::exception&) {
    return url;
  }
}

// The cache keeps only the parsed rules. A caller that passes status or text therefore causes a
// new fetch even for a known origin, and its rules replace the cached ones. The returned reference
// points into the map, where later inserts do not move it, but a new fetch of the same origin
// changes what it refers to.
const robots::Robots& rules_of_origin(Step& s, const std::string& origin, std::string* status,
                                      std::string* text) {
  auto it = s.host_rules.find(origin);
  if (it != s.host_rules.end() && !status && !text) return it->second;
  const std::string url = origin + "/robots.txt";
  // This request does not go through get, so it has to take its own turn with the pacer;
  // robots.txt and the page asked after it then keep the gap between them.
  s.pacer.wait(url);
  robots::FetchOptions fo;
  fo.client = &s.client;
  fo.sleep = s.clock.sleep;
  robots::Fetched f = robots::fetch(url, crawl::user_agent_text(), fo);
  if (status) *status = f.status;
  if (text) *text = f.text;
  return s.host_rules.insert_or_assign(origin, std::move(f.rules)).first->second;
}

void host_variant_family(Step& s, const std::vector<std::string>& hosts) {
  for (const std::string& origin : variants(s.start, hosts)) {
    const std::string url = origin + "/robots.txt";
    ProbeResult r = get(s.client, s.pacer, url);
    store(s.db, url, r.status, r.redirect, HOST_VARIANT, r.ctype, r.body);
  }
  std::string joined;
  for (const std::string& v : variants(s.start, hosts)) joined += (joined.empty() ? "" : ",") + v;
  s.db.execute("INSERT OR REPLACE INTO settings VALUES('host_variants', ?)", {joined});
}

void mobile_alternate_family(Step& s, checks::Crawl& c) {
  std::set<std::string> asked;
  std::vector<std::string> pages(c.html().begin(), c.html().end());
  // Sorted so that the limit falls on the same pages whenever the crawl holds the same ones.
  std::sort(pages.begin(), pages.end());
  for (const std::string& page : pages) {
    // Tested between pages, so the links of the page in hand are all handled first: with 49 asked,
    // a page with three new ones brings the count to 52.
    if (asked.size() >= kAlternateLimit) break;
    auto body = c.raw(page);
    if (!body || body->empty()) continue;
    const std::string text = decoded_head(c, page, *body);
    for (const Match& m : alternate_pattern().finditer(text)) {
      const std::string tag = m.group();
      // A link with both rel alternate and a media attribute counts as a mobile page. One with
      // hreflang names a language version and is passed over, even if it has media too.
      if (!rel_pattern().test(tag) || !media_pattern().test(tag) || hreflang_pattern().test(tag))
        continue;
      auto href = href_pattern().search(tag);
      if (!href) continue;
      const std::string written = strip(href->group(1));
      auto url = crawl::normalize(written, page);
      if (!url || url->empty()) continue;
      if (asked.count(*url) || host_name(*url) == s.start_host) continue;
      // Noted before the request, so an address that is refused, disallowed or failing is not
      // asked again from another page and still counts toward the limit and the stored total.
      asked.insert(*url);
      ProbeResult r = ask_alternate(s, *url);
      Json head = Json::object();
      head["desktop"] = page;
      head["href"] = cut_chars(written, kHrefCut);
      head["content_type"] = cut_chars(r.full_ctype, kContentTypeCut);
      // The head goes in front because store keeps the first CAP bytes: a long page loses its end
      // and not the record of where the link was found.
      std::string row = dumps(head) + "\n" + r.body;
      store(s.db, *url, r.status, r.redirect, MOBILE_ALTERNATE, r.ctype, row);
    }
  }
  s.db.execute("INSERT OR REPLACE INTO settings VALUES('mobile_alternates', ?)",
               {std::to_string(asked.size())});
}

void key_file_family(Step& s, const robots::Robots& rules, const std::string& key) {
  std::string url;
  try {
    UrlSplit p = url_split(s.start);
    // Built from scheme and network location alone, so a start page under /shop/ with the key
    // abcd1234 still gives /abcd1234.txt at the root.
    url = p.scheme + "://" + p.netloc + "/" + key + ".txt";
  } catch (const std::exception&) {
    url = s.start;
  }
  // Stays true when the rules cannot judge the address; get then turns a failure into a result
  // that can be stored.
  bool allowed = true;
  try {
    allowed = rules.allowed(url, crawl::user_agent_text());
  } catch (const std::exception&) {
  }
  ProbeResult r = allowed ? get(s.client, s.pacer, url, true) : disallowed();
  store(s.db, url, r.status, r.redirect, KEY_FILE, r.ctype, r.body);
  s.db.execute("INSERT OR REPLACE INTO settings VALUES('indexnow_key', ?)", {key});
}

}  // namespace zelto::fetch
