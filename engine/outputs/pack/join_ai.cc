// The AI-visibility join: Bing AI citations and impressions on the pages a
// Bing AI row names, and the robots.txt verdicts of the AI crawlers on
// every HTML page, each with its summary in the pack.
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "core/text.h"
#include "crawl/robots/robots.h"
#include "pack.h"
#include "pack_steps.h"

namespace zelto::pack {

namespace {

// A Bing field read as a number: commas dropped as thousands separators,
// trailing "%" dropped before trimming; nullopt when it does not read.
std::optional<double> num(const Json* x) {
  std::string text;
  if (x && x->is_number()) {
    text = dumps(*x);
  } else if (x && x->is_string()) {
    text = x->get<std::string>();
  } else if (x && !x->is_null()) {
    return std::nullopt;  // true, false, lists and objects
  }
  std::string t;
  for (char c : text) {
    if (c != ',') t += c;
  }
  while (!t.empty() && t.back() == '%') t.pop_back();
  t = strip(t);
  std::string_view s = t;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

const Json* field(const Json& m, std::string_view k) {
  auto it = m.find(k);
  return it == m.end() ? nullptr : &*it;
}

// Bing AI rows by address: the key before "#", without trailing "/".
Json bing_rows(sql::Db& db) {
  Json m = Json::object();
  std::vector<sql::Row> rows;
  try {
    rows = db.query("SELECT key, data FROM source_rows WHERE source='bing' AND kind='ai_page'");
  } catch (const sql::DbError& e) {
    if (!operational(e)) throw;
  }
  for (const auto& r : rows) m[r[0].as_text()] = parse_data(r[1], "Bing AI");
  return m;
}

void bing(sql::Db& db, Json& pages, Json& d) {
  Json m = bing_rows(db);
  if (m.empty()) return;
  std::unordered_map<std::string, const Json*> by_address;
  for (const auto& [k, v] : m.items()) {
    by_address[without_trailing_slashes(std::string_view(k).substr(0, k.find('#')))] = &v;
  }
  for (auto& p : pages) {
    auto it = by_address.find(without_trailing_slashes(p["url"].get<std::string>()));
    if (it == by_address.end() || !truthy(it->second)) continue;
    const Json& data = *it->second;
    if (!data.is_object()) {
      throw Error(
          "A stored Bing AI row is not a record of fields; the crawl database is "
          "damaged. Import the Bing data again.");
    }
    const Json* cited = field(data, "citations");
    if (!truthy(cited)) cited = field(data, "citation count");
    if (!truthy(cited)) cited = field(data, "cited");
    if (auto v = num(cited)) p["bi_cited"] = static_cast<std::int64_t>(std::trunc(*v));
    for (const auto& [k, v] : data.items()) {
      if (k.find("impression") == std::string::npos) continue;
      if (auto n = num(&v)) p["bi_aiimpr"] = static_cast<std::int64_t>(std::trunc(*n));
      break;
    }
  }
  std::int64_t with = 0;
  bool impressions = false;
  for (const auto& p : pages) {
    with += p.contains("bi_cited") || p.contains("bi_aiimpr") ? 1 : 0;
    impressions = impressions || p.contains("bi_aiimpr");
  }
  d["bing_ai"] = Json{{"pages", with}, {"impressions", impressions}};
}

std::string robots_text(sql::Db& db) {
  try {
    auto row = db.query_one("SELECT value FROM settings WHERE key='robots_txt'");
    return row && !(*row)[0].is_null() ? (*row)[0].as_text() : "";
  } catch (const sql::DbError& e) {
    if (!operational(e)) throw;
    return "";
  }
}

void robots(sql::Db& db, Json& pages, Json& d, const std::vector<bool>& is_html) {
  std::string text = robots_text(db);
  if (text.empty()) return;
  robots::Robots rules = robots::Robots::from_setting(text);
  Json blocked = Json::object();
  for (const auto& a : AI_AGENTS) blocked[std::string(a.label)] = 0;
  std::int64_t html = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (!is_html[i]) continue;
    Json& p = pages[i];
    ++html;
    Json refused = Json::array();
    std::string url = p["url"].get<std::string>();
    for (const auto& a : AI_AGENTS) {
      if (rules.allowed(url, a.token)) continue;
      refused.push_back(a.label);
      blocked[std::string(a.label)] = blocked[std::string(a.label)].get<std::int64_t>() + 1;
    }
    if (!refused.empty()) p["ai_blocked"] = std::move(refused);
  }
  Json agents = Json::array();
  for (const auto& a : AI_AGENTS) agents.push_back(a.label);
  d["ai_robots"] = Json{{"agents", agents}, {"blocked", blocked}, {"html", html}};
}

}  // namespace

void join_ai(sql::Db& db, Json& pages, Json& d) {
  std::vector<bool> html;
  html.reserve(pages.size());
  for (const auto& p : pages) html.push_back(html_page(p));
  join_ai(db, pages, d, html);
}

void join_ai(sql::Db& db, Json& pages, Json& d, const std::vector<bool>& html) {
  bing(db, pages, d);
  robots(db, pages, d, html);
}

}  // namespace zelto::pack
