// A site's icon as a data address: the first raster icon its newest crawl
// stored (favicon.ico, apple-touch-icon, an image named "icon"), else the
// icons its stored home page links to, then /favicon.ico, each asked once
// with a short time limit and a size cap. The type is taken from the bytes,
// never from the site's word, and SVG is never answered: markup from a
// site is not an image the window may show as is. No icon: {"icon": ""}.
#include <glib.h>

#include <set>

#include "core/errors.h"
#include "core/http.h"
#include "core/text.h"
#include "folders/bodies/bodies.h"
#include "icon_read.h"
#include "run_files.h"
#include "runs.h"

namespace zelto::runs {

namespace {

constexpr std::size_t MAX_ICON_BYTES = 256 * 1024;
constexpr double FETCH_SECONDS = 5;
constexpr int MAX_LINKED_ICONS = 4;
constexpr int MAX_REDIRECT_HOPS = 5;

// Raster types the window shows, by their content type's start.
constexpr const char* RASTER_TYPES[] = {"image/png",  "image/gif",    "image/jpeg",
                                        "image/webp", "image/x-icon", "image/vnd.microsoft.icon"};

std::string raster_type(const std::string& content_type) {
  for (const char* type : RASTER_TYPES) {
    if (content_type.rfind(type, 0) == 0) return type;
  }
  return "";
}

// The raster type of an image by its first bytes, or "".
std::string sniffed_type(const std::string& bytes) {
  auto starts = [&](std::string_view magic) { return bytes.compare(0, magic.size(), magic) == 0; };
  if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
  if (starts("\xFF\xD8\xFF")) return "image/jpeg";
  if (starts(std::string_view("\0\0\1\0", 4))) return "image/x-icon";
  if (starts("RIFF") && bytes.size() > 12 && bytes.compare(8, 4, "WEBP") == 0) return "image/webp";
  return "";
}

std::string data_address(const std::string& type, const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = "data:" + type + ";base64," + text;
  g_free(text);
  return out;
}

// The value of attribute `name` in one tag's text, or "".
std::string attribute(const std::string& tag, const std::string& name) {
  std::string lower_tag = ascii_lower(tag);
  std::size_t at = 0;
  while ((at = lower_tag.find(name + "=", at)) != std::string::npos) {
    bool starts_word = at > 0 && std::isspace(static_cast<unsigned char>(lower_tag[at - 1]));
    at += name.size() + 1;
    if (!starts_word || at >= tag.size()) continue;
    char quote = tag[at];
    if (quote == '"' || quote == '\'') {
      auto end = tag.find(quote, at + 1);
      return end == std::string::npos ? "" : tag.substr(at + 1, end - at - 1);
    }
    auto end = tag.find_first_of(" \t\n>", at);
    return tag.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
  return "";
}

// The page a start address landed on: its stored redirects followed (a
// site whose start address moves to "/en/" keeps its icons there), at most
// a few hops, never in a loop.
std::string landing_page(const fs::path& dir, const std::string& start) {
  sql::Db db = open_crawl_db(dir);
  std::string at = start;
  std::set<std::string> seen{at};
  for (int hop = 0; hop < MAX_REDIRECT_HOPS; ++hop) {
    auto row = db.query_one("SELECT status, redirect_to FROM responses WHERE url=?", {at});
    if (!row || (*row)[1].is_null()) break;
    const long long status = (*row)[0].is_null() ? 0 : (*row)[0].as_int();
    const std::string to = (*row)[1].as_text();
    if (status < 300 || status > 399 || to.empty()) break;
    std::string next = http::resolve_location(at, to);
    if (!next.starts_with("http://") && !next.starts_with("https://")) break;
    if (!seen.insert(next).second) break;
    at = std::move(next);
  }
  return at;
}

// Icons named by the stored home page of the run (where its start address
// landed), then /favicon.ico. Only the home page is read back: a large
// crawl's pages never are.
std::vector<std::string> icon_addresses(const fs::path& dir, const std::string& given) {
  std::vector<std::string> out;
  if (given.empty()) return out;
  const std::string start = landing_page(dir, given);
  StoredPages home(dir, start);
  if (auto html = home.urls().empty() ? std::nullopt : home.html(0)) {
    for (const std::string& href : linked_icons(*html)) {
      if (out.size() >= MAX_LINKED_ICONS) break;
      std::string address = http::resolve_location(start, href);
      if (address.starts_with("http://") || address.starts_with("https://")) {
        out.push_back(address);
      }
    }
  }
  out.push_back(http::resolve_location(start, "/favicon.ico"));
  return out;
}

std::string icon_of_run(const fs::path& dir) {
  sql::Db db = open_crawl_db(dir);
  bodies::RawBodies store(dir.string());
  std::string found;
  db.each(
      "SELECT content_type, body_hash FROM responses WHERE status = 200 AND "
      "(url LIKE '%favicon%' OR url LIKE '%apple-touch-icon%' OR url LIKE '%/icon%') AND "
      "coalesce(body_hash, '') <> '' ORDER BY (url LIKE '%favicon.ico%') DESC, url",
      {}, [&](const sql::Row& row) {
        if (raster_type(row[0].as_text()).empty()) return true;
        std::optional<std::string> body;
        try {
          body = store.get(row[1].as_text());
        } catch (const bodies::BodyError&) {
          return true;
        }
        if (!body || body->size() > MAX_ICON_BYTES || sniffed_type(*body).empty()) return true;
        found = data_address(sniffed_type(*body), *body);
        return false;
      });
  return found;
}

}  // namespace

std::vector<std::string> linked_icons(const std::string& html) {
  std::vector<std::string> out;
  std::string lower_html = ascii_lower(html);
  std::size_t at = 0;
  while ((at = lower_html.find("<link", at)) != std::string::npos) {
    auto end = lower_html.find('>', at);
    if (end == std::string::npos) break;
    std::string tag = html.substr(at, end - at);
    at = end;
    std::string rel = ascii_lower(attribute(tag, "rel"));
    if (rel.find("icon") == std::string::npos || rel.find("mask") != std::string::npos) continue;
    std::string href = strip(attribute(tag, "href"));
    if (!href.empty() && !href.starts_with("data:")) out.push_back(href);
  }
  return out;
}

std::string fetch_icon(const std::vector<std::string>& addresses) {
  http::ClientOptions options;
  options.timeout = FETCH_SECONDS;
  options.user_agent = "ZeltoBot/0.1 (+https://zelto.app/bot)";
  http::CurlClient client(options);
  for (const std::string& address : addresses) {
    http::Request request;
    request.url = address;
    request.timeout = FETCH_SECONDS;
    request.max_redirects = 3;
    request.max_body = MAX_ICON_BYTES;
    try {
      http::Response answer = client.send(request);
      if (answer.status != 200) continue;
      std::string type = sniffed_type(answer.body);
      if (!type.empty()) return data_address(type, answer.body);
    } catch (const Error&) {
    }
  }
  return "";
}

Json icon(const fs::path& runs, const std::string& host) {
  std::string key = host_key(host);
  Json all = sites(runs);
  for (const Json& s : all) {
    if (s["host"] != key) continue;
    for (const Json& crawl : s["crawls"]) {
      try {
        std::string found = icon_of_run(crawl_folder(runs, crawl["run"]));
        if (!found.empty()) return Json{{"icon", found}};
      } catch (const Error&) {
      }
    }
    const Json& newest = s["crawls"][0];
    std::vector<std::string> addresses;
    try {
      addresses = icon_addresses(crawl_folder(runs, newest["run"]), newest["start"]);
    } catch (const Error&) {
    }
    return Json{{"icon", fetch_icon(addresses)}};
  }
  return Json{{"icon", ""}};
}

}  // namespace zelto::runs
