// Each tracked search asked of Google several times with the AI Overview
// loaded, since the Overview can differ from one asking to the next.
#include "run_state.h"
#include "sources/client/source_names.h"

namespace zelto::dataforseo {

namespace {

constexpr int DEPTH = 10;
constexpr std::string_view REPLAY_SEARCHES = "searches.txt";

std::string searches_path(const RunState& r) {
  std::string given = r.a.get("searches");
  if (!given.empty()) return given;
  if (r.replay) return (*r.calls.recorded / REPLAY_SEARCHES).string();
  return "";
}

}  // namespace

void ai_overview(RunState& r) {
  auto searches = read_searches(searches_path(r));
  auto most = static_cast<std::size_t>(std::max<long long>(0, r.a.get_int("max_searches", 25)));
  if (searches.size() > most) searches.resize(most);
  r.searches_asked = searches.size();
  long long runs = r.a.get_int("ai_runs", AI_RUNS);
  for (const auto& q : searches) {
    for (long long n = 0; n < runs; ++n) {
      Json task = r.search_task(q);
      task["depth"] = DEPTH;
      task["load_async_ai_overview"] = true;
      std::string name = "aio-" + sources::page_name(q) + "-" + std::to_string(n);
      Json res = r.paid.post(name, std::string(SERP_ADVANCED), task, "ai-overview");
      Json row{{"query", q}, {"run", n}};
      if (res.is_null()) {
        row["failed"] = r.failure(SERP_ADVANCED);
      } else {
        append_members(row, ai_overview_facts(res, r.host));
      }
      r.put("ai_overview", q + "|" + std::to_string(n), row);
    }
  }
}

}  // namespace zelto::dataforseo
