// The AI-visibility join: the robots.txt verdicts of the AI crawlers on
// every HTML page, with their summary in the pack (Bing AI Performance's
// citations come with the other connected sources, in join_search).
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "core/text.h"
#include "crawl/robots/robots.h"
#include "pack.h"
#include "pack_steps.h"

namespace zelto::pack {

namespace {

// Gives empty text when the setting has no row, holds NULL, or the query fails with an error that
// operational accepts; other database errors go on to the caller.
std::string robots_text(sql::Db& db) {
  try {
    auto row = db.query_one("SELECT value FROM settings WHERE key='robots_txt'");
    return row && !(*row)[0].is_null() ? (*row)[0].as_text() : "";
  } catch (const sql::DbError& e) {
    if (!operational(e)) throw;
    return "";
  }
}

// The flags in is_html run parallel to pages, one per index. Without robots.txt text neither the
// pages nor the summary change, so "ai_robots" is then absent.
void robots(sql::Db& db, Json& pages, Json& d, const std::vector<bool>& is_html) {
  std::string text = robots_text(db);
  if (text.empty()) return;
  robots::Robots rules = robots::Robots::from_setting(text);
  Json blocked = Json::object();
  // Starting each label at zero keeps agents that no page refuses in the summary.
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
      // Counts pages per agent: if one of three HTML pages refuses one agent, that label ends at
      // 1, "html" at 3, and only that page gets "ai_blocked".
      blocked[std::string(a.label)] = blocked[std::string(a.label)].get<std::int64_t>() + 1;
    }
    if (!refused.empty()) p["ai_blocked"] = std::move(refused);
  }
  Json agents = Json::array();
  for (const auto& a : AI_AGENTS) agents.push_back(a.label);
  d["ai_robots"] = Json{{"agents", agents}, {"blocked", blocked}, {"html", html}};
}

}  // namespace

// Works out the HTML flags from the page entries, which must therefore still hold what html_page
// reads; the other overload takes flags the caller already has.
void join_ai(sql::Db& db, Json& pages, Json& d) {
  std::vector<bool> html;
  html.reserve(pages.size());
  for (const auto& p : pages) html.push_back(html_page(p));
  join_ai(db, pages, d, html);
}

void join_ai(sql::Db& db, Json& pages, Json& d, const std::vector<bool>& html) {
  robots(db, pages, d, html);
}

}  // namespace zelto::pack
