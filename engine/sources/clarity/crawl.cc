// The Clarity step after a crawl: today's pull when it is due, then the
// merged window, the devices and the AI Visibility maps as the crawl's
// source rows, with one status line for the people reading the crawl.
#include <cstdio>

#include "core/clock.h"
#include "core/reference.h"
#include "grouped.h"
#include "zelto_clarity.h"

namespace zelto::clarity {

namespace {

constexpr const char* CREATE =
    "CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT, "
    "fetched_at REAL)";

void put_setting(sql::Db& db, const std::string& k, const std::string& v) {
  db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)", {k, v});
}

std::string pull_words(std::string_view host) {
  try {
    Json r = pull(host);
    if (r.contains("already")) return "";
    long days = r["days"].get<long>();
    return "read " + std::to_string(days) + (days > 1 ? " days" : " day") + " from Clarity";
  } catch (const ClarityError& e) {
    return std::string("today's day not read (") + e.what() + ")";
  }
}

// The AI bot paths as page keys of the crawl's site.
Json bots_on(const Json& bots, const std::string& start) {
  Json out = Json::object();
  for (const auto& [k, v] : bots.items()) {
    out[k.starts_with("/") ? page_key(resolve_reference(k, start)) : k] = v;
  }
  return out;
}

}  // namespace

void write_rows(sql::Db& db, const Json& pages, const std::string& line, const Json& devices,
                const Json& ai) {
  db.execute(CREATE);
  db.execute("DELETE FROM source_rows WHERE source = 'clarity'");
  auto columns = db.columns("source_rows");
  bool stamped = std::find(columns.begin(), columns.end(), "fetched_at") != columns.end();
  double at = now();
  std::vector<sql::Params> rows;
  auto add = [&](const char* kind, const Json& map) {
    if (!map.is_object()) return;
    for (const auto& [k, v] : map.items()) {
      sql::Params p = {"clarity", kind, k, dumps(v)};
      if (stamped) p.emplace_back(at);
      rows.push_back(std::move(p));
    }
  };
  add("page", pages);
  add("device", devices);
  if (ai.is_object()) {
    add("cited", ai.value("cited", Json(nullptr)));
    add("ai_bot", ai.value("bots", Json(nullptr)));
  }
  db.execute_many(stamped ? "INSERT INTO source_rows(source, kind, key, data, fetched_at) "
                            "VALUES(?, ?, ?, ?, ?)"
                          : "INSERT INTO source_rows(source, kind, key, data) VALUES(?, ?, ?, ?)",
                  rows);
  put_setting(db, "source_clarity", line);
}

Json crawl(const std::filesystem::path& run) {
  std::filesystem::path file = run / "crawl.sqlite";
  if (!std::filesystem::exists(file)) {
    throw Error("The run folder " + run.string() +
                " holds no crawl database; crawl the site first.");
  }
  sql::Db db(file, {.busy_timeout = 30, .create = false});
  auto start_row = db.query_one("SELECT value FROM settings WHERE key = 'start'");
  std::string start = start_row ? (*start_row)[0].as_text() : "";
  std::string host = host_of(start);
  if (!token_for(host)) {
    put_setting(db, "source_clarity",
                "not connected: no Microsoft Clarity project is connected for " + host +
                    " (Settings, Connections)");
    db.commit();
    return Json{{"ok", false}, {"host", host}};
  }
  std::string words = pull_words(host);
  Json w = window(host);
  if (w["pages"].empty()) {
    put_setting(db, "source_clarity",
                "not connected: Microsoft Clarity has no visits archived for " + host + " yet (" +
                    (words.empty() ? "nothing read" : words) + ")");
    db.commit();
    return Json{{"ok", false}, {"host", host}, {"said", words}};
  }
  std::size_t pages = w["pages"].size();
  long days = w["days"].get<long>();
  std::string line = host + ": " + grouped(pages) + " pages with visits, " + std::to_string(days) +
                     " days (" + w["from"].get<std::string>() + " to " +
                     w["to"].get<std::string>() + ")";
  if (!words.empty()) line += "; " + words;
  if (w["capped"].get<bool>()) line += "; Clarity's 1,000-row limit cut the least-visited pages";
  if (days < 7) line += "; only " + std::to_string(days) + " days archived so far";
  Json ai = ai_kept(host);
  if (ai.is_object() && !ai.empty()) {
    auto count = [&](const char* m) {
      return ai.contains(m) && ai[m].is_object() ? ai[m].size() : std::size_t{0};
    };
    line += "; AI Visibility " + ai.value("from", "") + " to " + ai.value("to", "") + ": " +
            grouped(count("cited")) + " pages cited in AI answers, " + grouped(count("bots")) +
            " URLs requested by AI bots";
    Json said = ai.contains("said") && ai["said"].is_object() ? ai["said"] : Json::object();
    for (const auto& [k, v] : said.items()) {
      line += " (" + k + ": " + (v.is_string() ? v.get<std::string>() : dumps(v)) + ")";
    }
    put_setting(db, "source_clarity_ai",
                dumps(Json{{"from", ai.value("from", Json(nullptr))},
                           {"to", ai.value("to", Json(nullptr))},
                           {"said", said}}));
    if (ai.contains("bots") && ai["bots"].is_object()) ai["bots"] = bots_on(ai["bots"], start);
  } else {
    ai = nullptr;
  }
  write_rows(db, w["pages"], line, w["devices"], ai);
  db.commit();
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return Json{{"ok", true}, {"host", host}, {"pages", pages}};
}

}  // namespace zelto::clarity
