// explain: the values prepared from the input, the walk, the notes on the
// file and the verdicts of the 17 crawlers.
//
// A URL counts for the site when its host, in lower case and without port,
// is the start address's host: "https://Shop.example:8443/x" counts for
// https://shop.example/, "https://www.shop.example/x" does not.
#include <unordered_map>

#include "core/regex.h"
#include "core/text.h"
#include "core/url_split.h"
#include "crawl/robots/robots.h"
#include "walk.h"

namespace zelto::robots_explain {

namespace {

// A stylesheet or script: .css, .js or .mjs ending the path or the text
// before the query ("/p?file=a.js" counts, "/a.jsp" and "/a.js/x" do not).
const Regex& css_js_pattern() {
  static const Regex re(R"(\.(css|js|mjs)(\?|$))", Regex::IGNORECASE);
  return re;
}

// The form in which a URL's path and query are matched against rules.
std::string canonical_path(const UrlSplit& parts) {
  std::string path = robots::match_text(parts.path.empty() ? "/" : parts.path);
  if (!parts.query.empty()) path += "?" + robots::match_text(parts.query);
  return path;
}

Prepared prepare(const Input& in) {
  Prepared p;
  p.start = in.start;
  p.host = in.start.empty() ? "" : host_name(in.start);
  const std::string text = in.text.value_or("");
  p.unavailable = text.starts_with(robots::UNAVAILABLE.substr(0, robots::UNAVAILABLE.size() - 1));
  p.raw = p.unavailable ? "" : robots::strip_bom(text);
  p.rules = robots::Robots(p.raw);
  for (const std::string& url : in.urls) {
    UrlSplit parts = url_split(url);
    if (host_name(url) != p.host) continue;
    p.paths.push_back(canonical_path(parts));
  }
  for (const std::string& path : p.paths)
    if (css_js_pattern().search(path)) p.css_js.push_back(path);
  if (in.sitemaps.is_object()) p.sitemaps = in.sitemaps;
  return p;
}

// The 17 verdicts. Crawlers that fall to the same rules (every crawler the
// file leaves to the * group, say) share one count over the URLs.
Json verdicts(const Input& in, const Prepared& p) {
  const robots::Robots rb = robots::Robots::from_setting(in.text.value_or(""));
  std::vector<const std::string*> site_urls;
  for (const std::string& url : in.urls)
    if (host_name(url) == p.host) site_urls.push_back(&url);
  const std::string home = p.start.empty() ? "https://" + p.host + "/" : p.start;

  std::unordered_map<const robots::RuleList*, std::size_t> counted;
  Json out = Json::array();
  std::vector<Crawler> all = MAIN;
  all.insert(all.end(), AI.begin(), AI.end());
  for (const Crawler& c : all) {
    const robots::RuleList* rules = &rb.rules_for(c.name);
    auto it = counted.find(rules);
    if (it == counted.end()) {
      std::size_t blocked = 0;
      for (const std::string* url : site_urls)
        if (!rb.allowed(*url, c.name)) ++blocked;
      it = counted.emplace(rules, blocked).first;
    }
    Json v = Json::object();
    v["crawler"] = std::string(c.name);
    v["what"] = std::string(c.what);
    v["own_group"] = rb.group(robots::product_token(c.name)) != nullptr;
    v["home"] = rb.allowed(home, c.name);
    v["blocked"] = it->second;
    v["of"] = p.paths.size();
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace

std::string host_name(std::string_view url) {
  std::string netloc = url_split(url).netloc;
  auto at = netloc.rfind('@');
  if (at != std::string::npos) netloc = netloc.substr(at + 1);
  std::string host;
  if (netloc.starts_with("[")) {
    auto close = netloc.find(']');
    host = netloc.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  } else {
    host = netloc.substr(0, netloc.find(':'));
  }
  return lower(host);
}

std::string curly_quoted(std::string_view text) {
  return "\u201c" + std::string(text) + "\u201d";
}

std::size_t _matches(std::string_view pattern, const std::vector<std::string>& paths) {
  const robots::Pattern rx = robots::compile_rule(pattern);
  std::size_t n = 0;
  for (const std::string& path : paths)
    if (rx.match(path)) ++n;
  return n;
}

Json explain(const Input& in) {
  const Prepared p = prepare(in);
  Walk w;
  walk_lines(p, w);
  group_pass(p, w);
  Json result = Json::object();
  result["file"] = file_notes(in, p, w);
  result["lines"] = std::move(w.out_lines);
  result["crawlers"] = verdicts(in, p);
  result["source"] = std::string(GOOGLE);
  result["declared"] = w.declared;
  return result;
}

}  // namespace zelto::robots_explain
