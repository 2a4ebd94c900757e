// A site's history across its stored crawls (`history get HOST`), read
// from each run folder alone, oldest crawl first:
//   robots    each distinct robots.txt text the crawls read, in order of first
//             appearance: {at (first seen), last (last seen), crawls, status,
//             text}; a crawl whose robots.txt could not be read counts as a
//             version with no text and its reason as the status;
//   sitemaps  one entry per crawl: {at, files, urls (listed in all files),
//             failed (files that answered other than 200 or did not parse)},
//             or {at, not_read} when the crawl read no sitemap;
//   changes   between each two consecutive crawls, for the URLs both fetched:
//             status, title, description, h1, canonical and robots (blanks
//             collapsed), each {at (the later crawl), url, field, before,
//             after}; at most kMaxChanges are listed, `changes_total` counts
//             them all;
//   pairs     the consecutive pairs compared: {at, shared}.
// Crawls still running are left out.
#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

#include "core/errors.h"
#include "core/name_hash.h"
#include "core/sqlite.h"
#include "crawl_tools.h"
#include "folders/bodies/bodies.h"
#include "folders/runs/runs.h"

namespace zelto::crawltools {

namespace {

constexpr std::size_t kMaxChanges = 5000;
const char* const kFields[] = {"status", "title", "description", "h1", "canonical", "robots"};

std::string collapse(const std::string& s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

struct Crawl {
  fs::path dir;
  double at = 0;
};

std::string setting(sql::Db& db, const char* key) {
  auto row = db.query_one("SELECT value FROM settings WHERE key = ?", {key});
  return row && !row->at(0).is_null() ? row->at(0).as_text() : "";
}

Json status_of(const std::string& s) {
  std::size_t n = 0;
  while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n]))) ++n;
  if (n == 3 && (s.size() == 3 || !std::isalnum(static_cast<unsigned char>(s[3]))))
    return std::stoi(s.substr(0, 3));
  return s.empty() ? Json(nullptr) : Json(s);
}

using Facts = NameMap<std::array<std::string, 6>>;

Facts facts_of(sql::Db& db) {
  Facts out;
  db.each(
      "SELECT url, coalesce(status, ''), coalesce(title, ''), coalesce(description, ''), "
      "coalesce(h1, ''), coalesce(canonical, ''), coalesce(robots, '') FROM responses",
      {}, [&](const sql::Row& r) {
        auto& f = out[r[0].as_text()];
        for (int i = 0; i < 6; ++i) f[i] = collapse(r[i + 1].as_text());
        return true;
      });
  return out;
}

Json sitemaps_of(sql::Db& db, double at) {
  if (!db.has_table("sitemaps") || db.scalar("SELECT count(*) FROM sitemaps").as_int() == 0) {
    return Json{{"at", at}, {"not_read", "This crawl read no XML sitemap."}};
  }
  auto row = db.query_one(
      "SELECT count(*), coalesce(sum(n_urls), 0), coalesce(sum(CASE WHEN coalesce(status, 0) <> "
      "200 OR coalesce(error, '') <> '' THEN 1 ELSE 0 END), 0) FROM sitemaps");
  return Json{{"at", at},
              {"files", (*row)[0].as_int()},
              {"urls", (*row)[1].as_int()},
              {"failed", (*row)[2].as_int()}};
}

}  // namespace

Json history(const fs::path& runs, const std::string& host) {
  Json site = runs::site(runs, host);
  std::vector<Crawl> crawls;
  for (const Json& c : site.value("crawls", Json::array())) {
    if (c.value("state", std::string()) == "running" || !c.contains("run")) continue;
    fs::path dir = runs / c["run"].get<std::string>();
    if (!fs::is_regular_file(dir / "crawl.sqlite")) continue;
    crawls.push_back({dir, c.value("started_at", 0.0)});
  }
  std::sort(crawls.begin(), crawls.end(),
            [](const Crawl& a, const Crawl& b) { return a.at < b.at; });
  Json robots = Json::array(), sitemaps = Json::array(), changes = Json::array(),
       pairs = Json::array();
  std::map<std::string, std::size_t> version_of;
  std::size_t total = 0;
  Facts before;
  bool have_before = false;
  for (const Crawl& c : crawls) {
    sql::Db db = bodies::ro(c.dir.string());
    std::string text = setting(db, "robots_txt");
    std::string status = setting(db, "robots_status");
    auto it = version_of.find(text);
    if (it == version_of.end()) {
      version_of.emplace(text, robots.size());
      robots.push_back(Json{{"at", c.at},
                            {"last", c.at},
                            {"crawls", 1},
                            {"status", status_of(status)},
                            {"text", text.rfind("unavailable", 0) == 0 ? "" : text}});
    } else {
      Json& v = robots[it->second];
      v["last"] = c.at;
      v["crawls"] = v["crawls"].get<int>() + 1;
    }
    sitemaps.push_back(sitemaps_of(db, c.at));
    Facts now = facts_of(db);
    if (have_before) {
      std::size_t shared = 0;
      for (const auto& [url, f] : now) {
        auto old = before.find(url);
        if (old == before.end()) continue;
        ++shared;
        for (int i = 0; i < 6; ++i) {
          if (old->second[i] == f[i]) continue;
          ++total;
          if (changes.size() < kMaxChanges) {
            changes.push_back(Json{{"at", c.at},
                                   {"url", url},
                                   {"field", kFields[i]},
                                   {"before", old->second[i]},
                                   {"after", f[i]}});
          }
        }
      }
      pairs.push_back(Json{{"at", c.at}, {"shared", shared}});
    }
    before = std::move(now);
    have_before = true;
  }
  return Json{{"robots", robots},
              {"sitemaps", sitemaps},
              {"changes", changes},
              {"changes_total", total},
              {"pairs", pairs}};
}

}  // namespace zelto::crawltools
