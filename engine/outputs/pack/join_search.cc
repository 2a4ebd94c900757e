// The search join: what Search Console, Google Analytics, Microsoft
// Clarity and Bing AI Performance stored in the crawl, copied onto the pages whose address a stored
// row matches, with their summaries, through the run folders' one reader of
// connected data (the window's crawl data reads the same).
#include "folders/runs/connected.h"
#include "pack.h"

namespace zelto::pack {

void join_search(sql::Db& db, Json& pages, Json& d) {
  runs::Connected connected(db);
  if (!connected.holds_rows()) return;
  for (auto& p : pages) connected.add_to(p);
  const std::pair<const char*, Json> summaries[] = {{"gsc", connected.gsc()},
                                                    {"gsc_queries", connected.gsc_queries()},
                                                    {"gsc_inspected", connected.gsc_inspected()},
                                                    {"ga4", connected.ga4()},
                                                    {"clarity", connected.clarity()},
                                                    {"bing_ai", connected.bing_ai()}};
  for (const auto& [member, summary] : summaries) {
    if (!summary.is_null()) d[member] = summary;
  }
  d["connected_sums"] = connected.sums();
}

}  // namespace zelto::pack
