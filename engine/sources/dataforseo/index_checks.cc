// Is each key page found by a site search on Google and on Bing? One row
// per page and engine: found, not found, or why there is no verdict.
#include "run_state.h"
#include "sources/client/source_names.h"

namespace zelto::dataforseo {

namespace {

constexpr int DEPTH = 10;

struct Engine {
  std::string_view name, path, kind;
};

constexpr Engine ENGINES[] = {
    {"google", "serp/google/organic/live/regular", "index-google"},
    {"bing", "serp/bing/organic/live/regular", "index-bing"},
};

std::string_view without_trailing_slashes(std::string_view u) {
  while (u.ends_with('/')) u.remove_suffix(1);
  return u;
}

Json verdict(const Json& res, const std::string& page) {
  std::string_view want = without_trailing_slashes(page);
  bool found = false;
  long long hidden = 0;
  for (const Json* item : result_items(res)) {
    std::string u = text_at(*item, "url");
    if (!u.empty() && without_trailing_slashes(u) == want) found = true;
    if (true_at(*item, "hidden")) ++hidden;
  }
  if (found || hidden == 0) return Json{{"found", found}};
  return Json{{"failed", "DataForSEO hid " + std::to_string(hidden) +
                             " result(s) as google.com/goto redirect links it could not resolve"}};
}

}  // namespace

void index_checks(RunState& r) {
  for (const auto& page : r.pages) {
    for (const auto& e : ENGINES) {
      Json task = r.search_task("site:" + page);
      task["depth"] = DEPTH;
      std::string name = std::string(e.name) + "-index-" + sources::page_name(page);
      Json res = r.paid.post(name, std::string(e.path), task, std::string(e.kind));
      std::string kind = "index_" + std::string(e.name);
      if (res.is_null()) {
        r.put(kind, page, Json{{"failed", r.failure(e.path)}});
        continue;
      }
      r.put(kind, page, verdict(res, page));
    }
  }
}

}  // namespace zelto::dataforseo
