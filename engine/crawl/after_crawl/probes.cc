// The pieces every family shares: the purposes, the row writer, the host
// variant list and the checks on what the command line hands in.
#include <algorithm>
#include <set>

#include "after_crawl.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"

namespace zelto::fetch {

const std::vector<std::string> PURPOSES = {
    std::string(HOST_VARIANT),  std::string(MOBILE_ALTERNATE), std::string(KEY_FILE),
    std::string(RESOURCE_HOST), std::string(RENDERED_AGAIN),   std::string(IMAGE_LICENSE),
};

const std::string& mobile_user_agent() {
  static const std::string ua = crawl::user_agent_text() + " (Linux; Android 14; Mobile)";
  return ua;
}

const Regex& alternate_pattern() {
  static const Regex rx(R"(<link\b[^>]*>)", Regex::IGNORECASE);
  return rx;
}

// The body is cut at CAP bytes, whatever the caller joined into it. An empty body leaves the value
// at its default instead of storing an empty blob.
void store(sql::Db& db, const std::string& url, long long status, const std::string& redirect,
           std::string_view purpose, const std::string& ctype, std::string_view body) {
  sql::Value b;
  if (!body.empty()) b = sql::Blob{std::string(body.substr(0, CAP))};
  db.execute("INSERT INTO probes VALUES(?,?,?,?,?,?)",
             {url, status, redirect, std::string(purpose), ctype, b});
}

std::vector<std::string> variants(const std::string& start, const std::vector<std::string>& extra) {
  crawl::SplitUrl s = crawl::split_url(start);
  const std::string scheme = ascii_lower(s.scheme);
  std::string host = ascii_lower(s.host.value_or(""));
  if (s.bracketed) host = "[" + host + "]";
  long port_number = 0;
  // At most six digits are accepted, which keeps stol from overflowing or throwing. An empty,
  // non-numeric or zero port leaves the origin without one.
  if (!s.port_text.empty() && s.port_text.size() < 7 &&
      std::all_of(s.port_text.begin(), s.port_text.end(),
                  [](char c) { return c >= '0' && c <= '9'; }))
    port_number = std::stol(s.port_text);
  const std::string port = port_number > 0 ? ":" + std::to_string(port_number) : "";
  const std::string other = scheme == "https" ? "http" : "https";
  const std::string twin = host.starts_with("www.") ? host.substr(4) : "www." + host;
  std::set<std::string> names = {host, twin};
  std::vector<std::string> out;
  for (const std::string& sc : {scheme, other}) {
    for (const std::string& name : names) {
      if (sc == scheme && name == host) continue;
      out.push_back(sc + "://" + name + port);
    }
  }
  for (const std::string& e : extra) {
    // Blank entries are skipped. Closing slashes are removed below because host_variant_family
    // appends /robots.txt to each origin.
    if (strip(e).empty()) continue;
    std::string v = e;
    while (!v.empty() && v.back() == '/') v.pop_back();
    out.push_back(v);
  }
  // Removes duplicates but keeps the first place of each, so an extra host that repeats a derived
  // variant adds no second request.
  std::vector<std::string> unique;
  for (auto& v : out) {
    if (std::find(unique.begin(), unique.end(), v) == unique.end()) unique.push_back(v);
  }
  return unique;
}

// The key becomes part of a file name in an address, and these characters need no escaping there.
bool valid_key(std::string_view key) {
  if (key.size() < 8 || key.size() > 128) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

std::vector<std::string> split_hosts(std::string_view text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  // Reaching the end sets from to one past the size, which stops the loop. With "a,,b" the pieces
  // are "a", an empty one that is dropped, and "b"; an empty text gives an empty list.
  while (from <= text.size()) {
    std::size_t at = text.find(',', from);
    if (at == std::string_view::npos) at = text.size();
    std::string piece(text.substr(from, at - from));
    if (!strip(piece).empty()) out.push_back(piece);
    from = at + 1;
  }
  return out;
}

}  // namespace zelto::fetch
