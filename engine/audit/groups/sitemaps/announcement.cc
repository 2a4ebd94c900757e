// How the site announces its sitemaps and what they may list: robots.txt
// Sitemap lines without scheme and host (XM-015), a site without any
// sitemap (XM-018), http URLs in the sitemaps of an https site (XM-016) and
// listed URLs outside the scope of the sitemap that lists them (XM-019).
//
// A Sitemap line is one whose part before "#", trimmed and lower-cased,
// begins "sitemap:"; its value is the rest of the whole line after the
// first colon, trimmed, so a comment after the URL stays in the value:
//
//   Sitemap: https://e.com/s.xml # main     value "https://e.com/s.xml # main"
//   Sitemap : https://e.com/s.xml           no Sitemap line (space before ":")
#include <set>

#include "core/text.h"
#include "core/url_split.h"
#include "crawl/robots/robots.h"
#include "sitemaps.h"

namespace zelto::checks::sitemaps_group {

namespace {

constexpr std::size_t kValueCut = 80;

std::string cut(std::string_view text, std::size_t n) {
  std::u32string u = to_u32(repair_utf8(text));
  if (u.size() > n) u.resize(n);
  return from_u32(u);
}

// "/robots.txt" against the start URL; "" without a start URL.
std::string robots_url(const std::string& start) {
  if (start.empty()) return "";
  try {
    UrlSplit p = url_split(start);
    return p.scheme + "://" + p.netloc + "/robots.txt";
  } catch (const Error&) {
    return "";
  }
}

}  // namespace

std::vector<std::string> sitemap_lines(std::string_view robots_txt) {
  std::vector<std::string> out;
  for (const std::string& line : splitlines(robots::strip_bom(robots_txt))) {
    const std::string field = lower(strip(line.substr(0, line.find('#'))));
    if (!field.starts_with("sitemap:")) continue;
    out.push_back(strip(line.substr(line.find(':') + 1)));
  }
  return out;
}

std::optional<Parts> parts_of(std::string_view url) {
  UrlSplit p;
  try {
    p = url_split(url);
  } catch (const Error&) {
    return std::nullopt;
  }
  Parts out;
  out.scheme = p.scheme;
  std::string hostinfo =
      p.netloc.substr(p.netloc.rfind('@') == std::string::npos ? 0 : p.netloc.rfind('@') + 1);
  std::string port_text;
  if (hostinfo.starts_with('[')) {
    const std::size_t close = hostinfo.find(']');
    if (close == std::string::npos) return std::nullopt;
    out.host = hostinfo.substr(1, close - 1);
    const std::string rest = hostinfo.substr(close + 1);
    if (rest.starts_with(':')) port_text = rest.substr(1);
  } else {
    const std::size_t colon = hostinfo.find(':');
    out.host = hostinfo.substr(0, colon);
    if (colon != std::string::npos) port_text = hostinfo.substr(colon + 1);
  }
  out.host = lower(out.host);
  if (!port_text.empty()) {
    if (port_text.size() > 5 || port_text.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    const int port = std::stoi(port_text);
    if (port > 65535) return std::nullopt;
    out.port = port;
  }
  return out;
}

Final relative_lines(Crawl& c, const std::vector<std::string>& lines) {
  const std::string where = robots_url(c.start());
  Final out{{}, static_cast<std::int64_t>(lines.size()), 0, "robots.txt"};
  for (const std::string& v : lines) {
    bool relative = true;
    try {
      UrlSplit p = url_split(v);
      relative = p.scheme.empty() || p.netloc.empty();
    } catch (const Error&) {
      // A host in brackets that holds no address: no usable absolute URL.
    }
    if (relative) {
      out.findings.push_back({where, "Sitemap line without scheme and host: " + cut(v, kValueCut)});
    }
  }
  return out;
}

// An import holds no sitemap file of its own: what its grade read of the
// live site's sitemaps decides, and an import not graded cannot tell.
Final imported_sitemaps(Crawl& c) {
  const std::string read = c.setting("grade_sitemap_urls");
  if (read.empty()) return {{}, 0, 1, "sitemaps (an import holds none; its grade reads them)"};
  Final out{{}, 1, 0, "the import's grade: sitemaps of the live site"};
  if (read == "0") {
    out.findings.push_back({normalize(c.start()),
                            "the import's grade found no sitemap URL in robots.txt, at "
                            "/sitemap.xml or /sitemap_index.xml"});
  }
  return out;
}

Final no_sitemap(Crawl& c, const Frame& f, const std::vector<std::string>& lines) {
  if (!f.unread.empty()) return f.no_table();
  if (!f.kept || partial_crawl(c)) return {{}, 0, 1, "sitemaps (full crawls only)"};
  if (c.setting("mode") == "import") return imported_sitemaps(c);
  Final out{{}, 1, 0, "robots.txt + sitemaps"};
  if (!lines.empty()) return out;
  for (const auto& r : f.files)
    if (r.status == 200 && r.error.empty()) return out;
  out.findings.push_back(
      {normalize(c.start()),
       "no Sitemap line in robots.txt, nothing at /sitemap.xml or /sitemap_index.xml"});
  return out;
}

// On a site served over plain http the check has nothing to judge: the
// sitemaps were read and no URL is left unchecked, so the check does not
// apply there (it would otherwise read as waiting for a sitemap).
Final http_on_https(Crawl& c, const Frame& f) {
  if (!f.kept) return {{}, 0, f.listed(), "sitemaps of an https site"};
  if (!c.start().starts_with("https://")) return {{}, 0, 0, "sitemaps of an https site"};
  Final out{{}, f.listed(), 0, "sitemaps"};
  for (const auto& e : f.entries.entries) {
    if (e.url.starts_with("http://")) {
      out.findings.push_back({e.url, "http URL in " + f.first(e) + " of an https site"});
    }
  }
  return out;
}

Final off_scope(Crawl& c, const Frame& f, const std::vector<std::string>& lines) {
  if (!f.kept) return f.no_table();
  const std::set<std::string> values(lines.begin(), lines.end());
  std::set<std::string> declared = values;
  for (const auto& r : f.files)
    if (values.count(r.source)) declared.insert(r.url);
  const std::optional<Parts> st = c.start().empty() ? std::nullopt : parts_of(c.start());
  // Each sitemap split once; a URL that cannot be split lies outside
  // every sitemap's scope.
  std::vector<std::optional<Parts>> sitemap_parts;
  sitemap_parts.reserve(f.entries.sitemaps.size());
  for (const auto& s : f.entries.sitemaps) sitemap_parts.push_back(parts_of(s));
  auto outside = [&](std::uint32_t i, const std::optional<Parts>& u) {
    if (u && st && *u == *st && declared.count(f.entries.sitemaps[i])) return false;
    const auto& s = sitemap_parts[i];
    return !s || !u || !(*s == *u);
  };
  Final out{{}, f.listed(), 0, "sitemaps"};
  for (const auto& e : f.entries.entries) {
    if (!e.url.starts_with("http://") && !e.url.starts_with("https://")) continue;
    const std::optional<Parts> u = parts_of(e.url);
    for (std::uint32_t i : e.in) {
      if (!outside(i, u)) continue;
      out.findings.push_back({e.url, "in " + f.entries.sitemaps[i] + ", another host or protocol"});
      break;
    }
  }
  return out;
}

}  // namespace zelto::checks::sitemaps_group
