// robots explain RUN: the robots.txt of a stored crawl explained line by
// line, with what 17 crawlers may fetch of the URLs the crawl found. The
// input is the user's draft; an empty input explains the file the crawl
// read. Nothing is sent to the site.
//
// The answer is the explanation record followed by `of` ("draft" or
// "live") and `robots_url`, the address the crawl read robots.txt from.
#include <filesystem>

#include "core/errors.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "crawl/robots_explain/robots_explain.h"
#include "folders/paths/paths.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

fs::path explained_run(const std::string& run) {
  fs::path dir = paths::run_folder(engine_folders().runs, run);
  if (run.empty() || run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run +
                "\" whose robots.txt could be explained; open a stored crawl.");
  }
  return dir;
}

std::optional<std::string> setting(sql::Db& db, std::string_view key) {
  auto row = db.query_one("SELECT value FROM settings WHERE key = ?", {std::string(key)});
  if (!row) return std::nullopt;
  return (*row)[0].maybe_text();
}

// Sitemap address -> [status, URLs read, error], as the crawl stored them.
Json sitemap_results(sql::Db& db) {
  Json out = Json::object();
  if (!db.has_table("sitemaps")) return out;
  db.each("SELECT url, status, n_urls, error FROM sitemaps", {}, [&](const sql::Row& row) {
    Json status = row[1].is_null() ? Json() : Json(row[1].as_int());
    out[row[0].as_text()] = Json::array({status, row[2].as_int(), row[3].as_text()});
    return true;
  });
  return out;
}

}  // namespace

std::string answer_robots_explain(const Words& args, const std::string& input) {
  action_of("robots", args, {"explain"});
  if (args.size() < 2) {
    throw UsageError("The robots explain request needs the run folder name.",
                     "usage: bridge robots explain RUN");
  }
  const fs::path dir = explained_run(args[1]);
  sql::Db db(dir / "crawl.sqlite", {.read_only = true, .create = false});
  const bool draft = !strip(input).empty();
  robots_explain::Input in;
  in.text = draft ? std::optional<std::string>(input) : setting(db, "robots_txt");
  db.each("SELECT url FROM urls ORDER BY rowid", {}, [&](const sql::Row& row) {
    in.urls.push_back(row[0].as_text());
    return true;
  });
  in.sitemaps = sitemap_results(db);
  // A draft was never answered by the site: only the live file has a status.
  if (auto status = setting(db, "robots_status"); status && !draft) in.status = *status;
  in.start = setting(db, "start").value_or("");
  Json out = robots_explain::explain(in);
  out["of"] = draft ? "draft" : "live";
  out["robots_url"] = setting(db, "robots_url").value_or("");
  return dumps(out);
}

}  // namespace zelto::bridge
