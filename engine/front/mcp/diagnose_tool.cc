// diagnose_crawl: the crawl diagnosis of a run folder behind the crawl's
// answer header, and whether its job still runs.
#include "crawl/diagnose/diagnose.h"
#include "crawl_access.h"
#include "jobs.h"
#include "tools.h"

namespace zelto::mcp {

Json diagnose_crawl(Context& ctx, const Json& a) {
  fs::path dir = crawl_dir(ctx, a["crawl_id"]);
  const std::string id = a["crawl_id"].get<std::string>();
  Json answer;
  {
    auto db = db_of(ctx, a["crawl_id"]);
    answer = head(id, *db);
  }
  Json found = diagnose::diagnose(dir.string());
  for (auto it = found.begin(); it != found.end(); ++it) answer[it.key()] = it.value();
  bool running = !job_of(ctx, id).is_null();
  answer["running"] = running;
  if (running) answer["note"] = "The crawl is still running: this is what it shows so far.";
  return answer;
}

}  // namespace zelto::mcp
