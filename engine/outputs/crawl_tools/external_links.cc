// The links from a crawl's HTML pages to other sites (`external get RUN`),
// from its `links` table and, when the crawl checked external URLs, its
// `external` table (one row per external URL asked).
//
// A link is external when its target is an http(s) address the crawl did
// not list among its own URLs. Each external URL gets a result kind:
//   unchecked  the crawl did not ask it;
//   refused    401, 403, 429 or 999 (automated requests turned away);
//   not_found  404 or 410 (after any redirects);
//   timeout    no answer in time;
//   error      any other 4xx or 5xx, or no answer;
//   redirect   a 3xx that ended in a 2xx;
//   success    a 2xx at once;
// and a type from its final content type: html, image, download (PDF,
// archives, audio, video, octet streams), other, or unknown when unchecked.
// Its depth is the smallest crawl depth of the pages linking it.
// {"csv": 1} on standard input writes every external link as a CSV file to
// the downloads folder instead and answers {"file"}.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/csv.h"
#include "core/errors.h"
#include "core/name_hash.h"
#include "core/site.h"
#include "core/sqlite.h"
#include "core/url_split.h"
#include "crawl_tools.h"
#include "folders/bodies/bodies.h"
#include "folders/runs/runs.h"

namespace zelto::crawltools {

namespace {

constexpr std::size_t kMaxLinks = 20000;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The host of a link target as core/site.h reads it: lower case, without
// user information, port or one leading "www."; "" without "://".
std::string bare_host(const std::string& url) {
  if (url.find("://") == std::string::npos) return "";
  try {
    return site_of(url_split(url).netloc).host;
  } catch (const Error&) {
    return "";
  }
}

struct Checked {
  std::int64_t status = 0, final_status = 0, hops = 0;
  std::string final_url, error, type;
};

std::string kind_of(const Checked* c) {
  if (!c) return "unchecked";
  std::int64_t s = c->final_status ? c->final_status : c->status;
  std::string e = lower(c->error);
  if (s == 401 || s == 403 || s == 429 || s == 999) return "refused";
  if (s == 404 || s == 410) return "not_found";
  if (!s && (e.find("timed out") != std::string::npos || e.find("timeout") != std::string::npos))
    return "timeout";
  if (!s || s >= 400) return "error";
  if (c->status >= 300 && c->status < 400) return "redirect";
  return s < 300 ? "success" : "error";
}

std::string type_of(const Checked* c) {
  if (!c) return "unknown";
  std::string t = lower(c->type);
  if (t.rfind("text/html", 0) == 0 || t.rfind("application/xhtml", 0) == 0) return "html";
  if (t.rfind("image/", 0) == 0) return "image";
  for (const char* d : {"application/pdf", "application/zip", "application/x-", "audio/", "video/",
                        "application/octet-stream", "application/vnd."}) {
    if (t.rfind(d, 0) == 0) return "download";
  }
  return t.empty() ? "unknown" : "other";
}

bool has_word(const std::string& rel, const char* word) {
  return (" " + lower(rel) + " ").find(std::string(" ") + word + " ") != std::string::npos;
}

}  // namespace

Json external_links(const fs::path& run_dir, const Json& input) {
  if (!fs::is_regular_file(run_dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run_dir.filename().string() +
                "\" on this computer; open a stored crawl.");
  }
  sql::Db db = bodies::ro(run_dir.string());
  const std::string site = runs::host_of_run(run_dir);
  std::string site_host = site;
  for (char& c : site_host)
    if (c == '_') c = ':';  // a site key names its port after "_"
  site_host = bare_host("http://" + site_host);
  NameSet own;
  NameMap<std::int64_t> depth;
  db.each("SELECT url, depth FROM urls", {}, [&](const sql::Row& r) {
    own.insert(r[0].as_text());
    if (!r[1].is_null()) depth[r[0].as_text()] = r[1].as_int();
    return true;
  });
  NameSet html;
  db.each("SELECT url FROM responses WHERE lower(coalesce(content_type, '')) LIKE 'text/html%'", {},
          [&](const sql::Row& r) {
            html.insert(r[0].as_text());
            return true;
          });
  NameMap<Checked> checked;
  const bool asked =
      db.has_table("external") && db.scalar("SELECT count(*) FROM external").as_int() > 0;
  if (asked) {
    db.each(
        "SELECT url, coalesce(status, 0), coalesce(final_status, 0), coalesce(hops, 0), "
        "coalesce(final_url, ''), coalesce(error, ''), coalesce(content_type, '') FROM external",
        {}, [&](const sql::Row& r) {
          checked[r[0].as_text()] = {r[1].as_int(),  r[2].as_int(),  r[3].as_int(),
                                     r[4].as_text(), r[5].as_text(), r[6].as_text()};
          return true;
        });
  }
  struct Url {
    std::set<std::string> pages;
    std::int64_t links = 0, nofollow = 0, sponsored = 0, ugc = 0, depth = -1;
    std::string anchor;
  };
  std::map<std::string, Url> urls;
  struct Link {
    std::string dst, src, anchor, rel;
  };
  std::vector<Link> links;
  std::int64_t insecure = 0;
  db.each("SELECT src, dst, coalesce(anchor, ''), coalesce(rel, '') FROM links", {},
          [&](const sql::Row& r) {
            std::string dst = r[1].as_text(), src = r[0].as_text();
            std::string l = lower(dst.substr(0, 8));
            if (!(l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0)) return true;
            if (own.count(dst) || !html.count(src) || bare_host(dst) == site_host) return true;
            Url& u = urls[dst];
            u.pages.insert(src);
            ++u.links;
            std::string rel = r[3].as_text();
            u.nofollow += has_word(rel, "nofollow");
            u.sponsored += has_word(rel, "sponsored");
            u.ugc += has_word(rel, "ugc");
            if (u.anchor.empty()) u.anchor = r[2].as_text();
            auto d = depth.find(src);
            if (d != depth.end() && (u.depth < 0 || d->second < u.depth)) u.depth = d->second;
            auto c = checked.find(dst);
            if (l.rfind("http://", 0) == 0 && c != checked.end() &&
                lower(c->second.final_url).rfind("https://", 0) == 0 &&
                bare_host(c->second.final_url) == bare_host(dst)) {
              ++insecure;
            }
            links.push_back({dst, src, r[2].as_text(), rel});
            return true;
          });
  if (input.is_object() && input.value("csv", 0) == 1) {
    std::string text =
        csv_row({"External URL", "Linking HTML Page", "Anchor Text", "rel", "Result"});
    for (const Link& k : links) {
      auto c = checked.find(k.dst);
      text += csv_row(
          {k.dst, k.src, k.anchor, k.rel, kind_of(c == checked.end() ? nullptr : &c->second)});
    }
    Json saved = runs::save_download("external-links-" + site + ".csv", text);
    return Json{{"file", saved["path"]}};
  }
  Json url_rows = Json::array(), kinds = Json::object(), types = Json::object(),
       depths = Json::object();
  std::map<std::string, Json> domains;
  std::set<std::string> linking;
  std::int64_t subdomains = 0;
  for (const auto& [url, u] : urls) {
    auto it = checked.find(url);
    const Checked* c = it == checked.end() ? nullptr : &it->second;
    std::string kind = kind_of(c), type = type_of(c);
    kinds[kind] = kinds.value(kind, 0) + 1;
    types[type] = types.value(type, 0) + 1;
    std::string d = std::to_string(u.depth < 0 ? 0 : u.depth);
    if (!depths.contains(d)) depths[d] = Json::object();
    depths[d][kind] = depths[d].value(kind, 0) + 1;
    for (const auto& p : u.pages) linking.insert(p);
    std::string h = bare_host(url);
    if (!site_host.empty() && h != site_host && h.size() > site_host.size() &&
        h.ends_with("." + site_host)) {
      ++subdomains;
    }
    url_rows.push_back(
        Json{{"url", url},
             {"kind", kind},
             {"status", c && c->status ? Json(c->status) : Json(nullptr)},
             {"final_status", c && c->final_status ? Json(c->final_status) : Json(nullptr)},
             {"final_url", c ? c->final_url : ""},
             {"type", type},
             {"pages", u.pages.size()},
             {"links", u.links},
             {"nofollow", u.nofollow},
             {"sponsored", u.sponsored},
             {"ugc", u.ugc},
             {"depth", u.depth < 0 ? Json(nullptr) : Json(u.depth)},
             {"anchor", u.anchor},
             {"error", c ? c->error : ""}});
    Json& dom = domains[h];
    if (dom.is_null()) {
      dom = Json{{"domain", h},  {"urls", 0},     {"links", 0},    {"pages", 0},     {"broken", 0},
                 {"refused", 0}, {"redirect", 0}, {"nofollow", 0}, {"sponsored", 0}, {"ugc", 0}};
    }
    dom["urls"] = dom["urls"].get<int>() + 1;
    dom["links"] = dom["links"].get<std::int64_t>() + u.links;
    dom["pages"] = dom["pages"].get<std::int64_t>() + static_cast<std::int64_t>(u.pages.size());
    if (kind == "not_found" || kind == "error" || kind == "timeout")
      dom["broken"] = dom["broken"].get<int>() + 1;
    if (kind == "refused") dom["refused"] = dom["refused"].get<int>() + 1;
    if (kind == "redirect") dom["redirect"] = dom["redirect"].get<int>() + 1;
    dom["nofollow"] = dom["nofollow"].get<std::int64_t>() + u.nofollow;
    dom["sponsored"] = dom["sponsored"].get<std::int64_t>() + u.sponsored;
    dom["ugc"] = dom["ugc"].get<std::int64_t>() + u.ugc;
  }
  Json domain_rows = Json::array();
  for (auto& [h, d] : domains) domain_rows.push_back(std::move(d));
  Json link_rows = Json::array();
  for (const Link& k : links) {
    if (link_rows.size() >= kMaxLinks) break;
    auto c = checked.find(k.dst);
    link_rows.push_back(Json{{"dst", k.dst},
                             {"src", k.src},
                             {"anchor", k.anchor},
                             {"rel", k.rel},
                             {"kind", kind_of(c == checked.end() ? nullptr : &c->second)}});
  }
  return Json{{"host", site_host},
              {"checked", asked},
              {"total", url_rows.size()},
              {"kinds", kinds},
              {"types", types},
              {"link_total", links.size()},
              {"pages_linking", linking.size()},
              {"subdomains", subdomains},
              {"insecure", insecure},
              {"depth", depths},
              {"urls", url_rows},
              {"domains", domain_rows},
              {"links", link_rows}};
}

}  // namespace zelto::crawltools
