// diagnose_crawl: the crawl diagnosis of a run folder behind the crawl's
// answer header, and whether its job still runs.
#include "crawl/diagnose/diagnose.h"
#include "crawl_access.h"
#include "jobs.h"
#include "tools.h"

namespace zelto::mcp {

namespace {

// An import was not crawled by Zelto: it has no speed, answers or refusals
// of its own to diagnose, only what the other crawler's export holds.
bool imported(const Json& entry) {
  return entry.is_object() && entry.value("kind", std::string()) == "import";
}

void say_import(Json& answer, const Json& entry) {
  answer["problems"] = Json::array();
  answer["verdict"] = "not diagnosed";
  answer["note"] = "This crawl " + entry.value("partial", std::string()) +
                   ": Zelto fetched none of its pages, so there is no crawl of its own to "
                   "diagnose (no speed, answers or refusals). Its figures cover only what the "
                   "export holds; crawl the site in Zelto to diagnose a crawl of it.";
}

}  // namespace

Json diagnose_crawl(Context& ctx, const Json& a) {
  fs::path dir = crawl_dir(ctx, a["crawl_id"]);
  const std::string id = a["crawl_id"].get<std::string>();
  Json answer;
  {
    auto db = db_of(ctx, a["crawl_id"]);
    answer = head(id, *db);
  }
  if (const Json entry = run_entry(dir); imported(entry)) {
    say_import(answer, entry);
    answer["running"] = false;
    return answer;
  }
  Json found = diagnose::diagnose(dir.string());
  for (auto it = found.begin(); it != found.end(); ++it) answer[it.key()] = it.value();
  bool running = !job_of(ctx, id).is_null();
  answer["running"] = running;
  if (running) answer["note"] = "The crawl is still running: this is what it shows so far.";
  return answer;
}

}  // namespace zelto::mcp
