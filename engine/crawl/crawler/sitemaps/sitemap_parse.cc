#include "sitemaps/sitemap_parse.h"

#include <cctype>
#include <cstring>
#include <memory>

#include "core/regex.h"
#include "core/text.h"
#include "sitemaps/sitemap_sax.h"

namespace zelto::crawl {

namespace {

// The entry elements of urlsets, indexes and feeds.
constexpr std::string_view kEntryNames[] = {"url", "sitemap", "item", "entry"};

bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
         c == ':';
}

// Whether the tag starting at `at` ("<" or "</" then a name) is an entry
// element's, by its local name.
bool entry_tag(std::string_view body, std::size_t at, bool closing) {
  std::size_t from = at + (closing ? 2 : 1);
  std::size_t end = from;
  while (end < body.size() && name_char(body[end])) ++end;
  if (end >= body.size()) return false;  // the name itself was cut
  std::string_view name = body.substr(from, end - from);
  if (auto colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
  for (std::string_view e : kEntryNames)
    if (name == e) return true;
  return false;
}

Sitemap read_text(std::string_view body, std::size_t keep) {
  Sitemap s;
  for (const auto& line : splitlines(repair_utf8(body))) {
    std::string u = strip(line);
    if (u.rfind("http://", 0) != 0 && u.rfind("https://", 0) != 0) continue;
    if (s.urls.size() < keep) s.urls.push_back(u);
    ++s.count;
  }
  if (s.count == 0) {
    s.kind = "unknown";
    s.error = "not a sitemap (neither XML, a feed nor one URL per line)";
  } else {
    s.kind = "text";
  }
  return s;
}

}  // namespace

std::size_t cut_entry_at(std::string_view body) {
  std::string_view head = body.substr(0, 4096);
  std::size_t first = head.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (first == std::string_view::npos || body[first] != '<') {
    auto end = body.find_last_of("\r\n");
    return end == std::string_view::npos ? 0 : end + 1;
  }
  // From the end back to the last entry tag: a closing one means the last
  // entry is whole; an opening one starts the entry the cut went through.
  std::size_t at = body.size();
  while (at > 0) {
    at = body.rfind('<', at - 1);
    if (at == std::string_view::npos) break;
    bool closing = at + 1 < body.size() && body[at + 1] == '/';
    if (entry_tag(body, at, closing)) return closing ? body.size() : at;
    if (at == 0) break;
  }
  return body.size();
}

std::string without_cut_entry(std::string_view body) {
  return std::string(body.substr(0, cut_entry_at(body)));
}

bool is_gzip(std::string_view b) {
  return b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0x1f &&
         static_cast<unsigned char>(b[1]) == 0x8b;
}

Gunzipped gunzip_sitemap(std::string_view b, std::size_t cap) {
  return gunzip(b, {.cap = cap, .every_member = false});
}

Sitemap parse_sitemap(std::string_view raw, std::string_view url, std::size_t keep) {
  std::string_view body = raw;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  // The first character past any white space tells XML from a text list;
  // only a body with nothing in its head needs a look at all of it.
  std::string head = lstrip(body.substr(0, 4096));
  if (head.empty()) head = lstrip(body);
  if (head.empty()) return {"empty", {}, {}, "", 0};
  if (head.front() != '<') return read_text(body, keep);
  Sitemap s;
  read_xml_sitemap(body, url, keep, s);
  return s;
}

std::vector<std::string> locs_of(std::string_view xml) {
  Sitemap s = parse_sitemap(xml);
  if (s.kind != "urlset" && s.kind != "index") return {};
  return s.urls;
}

std::vector<std::pair<std::string, std::string>> lastmods_of(std::string_view xml) {
  Sitemap s = parse_sitemap(xml);
  if (s.kind != "urlset" && s.kind != "index") return {};
  return s.lastmods;
}

bool html_answer(std::string_view content_type, std::string_view body, std::string* title) {
  std::string type = ascii_lower(strip(content_type.substr(0, content_type.find(';'))));
  std::string head = ascii_lower(strip(body.substr(0, 2048)));
  bool html = type == "text/html" || type == "application/xhtml+xml" ||
              head.rfind("<!doctype html", 0) == 0 || head.rfind("<html", 0) == 0;
  if (html && title) {
    static const Regex kTitle(R"(<title[^>]*>(.*?)</title>)", Regex::IGNORECASE | Regex::DOTALL);
    std::string start = repair_utf8(body.substr(0, 65536));
    auto m = kTitle.search(start);
    std::string words;
    if (m)
      for (const auto& w : split_whitespace(m->group(1))) words += (words.empty() ? "" : " ") + w;
    *title = words;
  }
  return html;
}

}  // namespace zelto::crawl
