// The Clarity step after a crawl: today's pull when it is due, then the
// merged window, the devices and the AI Visibility maps as the crawl's
// source rows, with one status line for the people reading the crawl.
#include <algorithm>
#include <cstdio>

#include "clarity.h"
#include "core/clock.h"
#include "core/reference.h"
#include "grouped.h"
#include "sources/client/source_store.h"
#include "window_state.h"

namespace zelto::clarity {

namespace {

constexpr std::string_view SOURCE = "clarity";

constexpr const char* CREATE =
    // clang-format off
    "CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT, fetched_at REAL)";
// clang-format on

void put_setting(sql::Db& db, const std::string& k, const std::string& v) {
  db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)", {k, v});
}

// Today's pull: what it read, or why it failed.
struct Pulled {
  std::string words;    // for the crawl's line, "" when today was read before
  std::string failure;  // Clarity's refusal, "" when the pull did not fail
};

Pulled pull_today(std::string_view host) {
  try {
    Json r = pull(host);
    if (r.contains("already")) return {};
    long days = r["days"].get<long>();
    return {"read " + std::to_string(days) + (days > 1 ? " days" : " day") + " from Clarity", ""};
  } catch (const ClarityError& e) {
    std::string why = e.what();
    while (!why.empty() && why.back() == '.') why.pop_back();
    return {"today's day not read (" + why + ")", why};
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

Json write_window(sql::Db& db, std::string_view host, const Json& ai) {
  WindowState w = merge_window(host);
  Json facts = {{"pages", w.size(Map::pages)},
                {"devices", w.size(Map::devices)},
                {"days", w.days},
                {"from", w.from},
                {"to", w.to},
                {"capped", w.capped}};
  if (w.size(Map::pages) == 0) return facts;
  db.execute(CREATE);
  db.execute("DELETE FROM source_rows WHERE source = 'clarity'");
  auto columns = db.columns("source_rows");
  bool stamped = std::find(columns.begin(), columns.end(), "fetched_at") != columns.end();
  const char* insert = stamped
                           ? "INSERT INTO source_rows(source, kind, key, data, fetched_at) "
                             "VALUES(?, ?, ?, ?, ?)"
                           : "INSERT INTO source_rows(source, kind, key, data) VALUES(?, ?, ?, ?)";
  double at = now();
  auto put = [&](const char* kind, const std::string& key, const Json& record) {
    sql::Params p = {"clarity", kind, key, dumps(record)};
    if (stamped) p.emplace_back(at);
    db.execute(insert, p);
  };
  // Each merged record is made, written and dropped in turn.
  w.each(Map::pages, [&](const std::string& k, const Merger& m) { put("page", k, m.result()); });
  w.each(Map::devices,
         [&](const std::string& k, const Merger& m) { put("device", k, m.result()); });
  if (ai.is_object()) {
    for (const char* kind : {"cited", "bots"}) {
      auto it = ai.find(kind);
      if (it == ai.end() || !it->is_object()) continue;
      for (const auto& [k, v] : it->items()) put(kind[0] == 'c' ? "cited" : "ai_bot", k, v);
    }
  }
  return facts;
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
  std::string host = bare_host(start);
  // Each read says again whether it failed.
  sources::forget_failure(db, SOURCE);
  sources::forget_parts(db, SOURCE);
  if (!token_for(host)) {
    put_setting(db, "source_clarity",
                "not connected: no Microsoft Clarity project is connected for " + host +
                    " (Settings, Connections)");
    db.commit();
    return Json{{"ok", false}, {"host", host}};
  }
  const Pulled today = pull_today(host);
  const std::string& words = today.words;
  Json ai = ai_kept(host);
  bool with_ai = ai.is_object() && !ai.empty();
  if (with_ai && ai.contains("bots") && ai["bots"].is_object()) {
    ai["bots"] = bots_on(ai["bots"], start);
  }
  Json w = write_window(db, host, with_ai ? ai : Json(nullptr));
  if (w["pages"] == 0 && !today.failure.empty()) {
    // The pull failed with no day archived: the crawl has none of
    // Clarity's visits, and says so as a failed read, whatever a kept file
    // adds after.
    sources::read_failed(db, SOURCE, sources::failed_read(db, SOURCE, today.failure));
    db.commit();
    return Json{{"ok", false}, {"host", host}, {"failed", today.failure}};
  }
  if (w["pages"] == 0) {
    put_setting(db, "source_clarity",
                "not connected: Microsoft Clarity has no visits archived for " + host + " yet (" +
                    (words.empty() ? "nothing read" : words) + ")");
    db.commit();
    return Json{{"ok", false}, {"host", host}, {"said", words}};
  }
  std::size_t pages = w["pages"].get<std::size_t>();
  long days = w["days"].get<long>();
  auto counted = [](std::size_t n, const char* one, const char* many) {
    return grouped(n) + " " + (n == 1 ? one : many);
  };
  std::string line = host + ": " + counted(pages, "page", "pages") + " with visits, " +
                     std::to_string(days) + (days == 1 ? " day (" : " days (") +
                     w["from"].get<std::string>() + " to " + w["to"].get<std::string>() + ")";
  if (!words.empty()) line += "; " + words;
  if (w["capped"].get<bool>()) line += "; Clarity's 1,000-row limit cut the least-visited pages";
  if (days < 7) line += "; only " + std::to_string(days) + " days archived so far";
  if (with_ai) {
    auto count = [&](const char* m) {
      return ai.contains(m) && ai[m].is_object() ? ai[m].size() : std::size_t{0};
    };
    line += "; AI Visibility " + ai.value("from", "") + " to " + ai.value("to", "") + ": " +
            counted(count("cited"), "page", "pages") + " cited in AI answers, " +
            counted(count("bots"), "URL", "URLs") + " requested by AI bots";
    Json said = ai.contains("said") && ai["said"].is_object() ? ai["said"] : Json::object();
    for (const auto& [k, v] : said.items()) {
      line += " (" + k + ": " + (v.is_string() ? v.get<std::string>() : dumps(v)) + ")";
    }
    put_setting(db, "source_clarity_ai",
                dumps(Json{{"from", ai.value("from", Json(nullptr))},
                           {"to", ai.value("to", Json(nullptr))},
                           {"said", said}}));
  }
  put_setting(db, "source_clarity", line);
  // The days archived before stand in for today's, which failed.
  if (!today.failure.empty())
    sources::part_outcome(db, SOURCE, "today", "today's pull", sources::part::KEPT,
                          today.failure + "; the " + std::to_string(days) +
                              (days == 1 ? " day" : " days") + " archived before are used");
  db.commit();
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return Json{{"ok", true}, {"host", host}, {"pages", pages}};
}

}  // namespace zelto::clarity
