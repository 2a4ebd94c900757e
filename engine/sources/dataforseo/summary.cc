// The run's summary line and the status of its AI answers, then the prices
// learned from its calls, kept once the rows are committed.
#include <cstdio>

#include "core/errors.h"
#include "core/numbers.h"
#include "run_state.h"
#include "sources/client/source_store.h"

namespace zelto::dataforseo {

namespace {

constexpr std::string_view AI_PATHS = "ai_optimization/";

std::string summary_line(const RunState& r) {
  auto most = static_cast<std::size_t>(std::max<long long>(0, r.a.get_int("max_prompts", 20)));
  std::size_t asked = std::min(r.prompts.size(), most);
  return r.brand + ", " + std::to_string(r.pages.size()) + " key pages, " + std::to_string(asked) +
         " prompts, " + std::to_string(r.searches_asked) + " tracked searches x " +
         std::to_string(r.a.get_int("ai_runs", AI_RUNS)) + " with the AI Overview, $" +
         format_fixed(r.paid.spent, 2) + " spent";
}

// "chat_gpt: M; perplexity: M", in the order the paths first failed.
std::string ai_failures(const RunState& r) {
  std::string out;
  for (const auto& [path, message] : r.paid.errors.items()) {
    if (!path.starts_with(AI_PATHS)) continue;
    std::string rest = path.substr(AI_PATHS.size());
    std::string engine = rest.substr(0, rest.find('/'));
    out += (out.empty() ? "" : "; ") + engine + ": " +
           (message.is_string() ? message.get<std::string>() : message.dump());
  }
  return out;
}

// "chat_gpt,perplexity": the engines whose answers failed, by word, in the
// order their paths first failed; the checks read it as a field.
std::string ai_failed_engines(const RunState& r) {
  std::string out;
  for (const auto& [path, message] : r.paid.errors.items()) {
    if (!path.starts_with(AI_PATHS)) continue;
    std::string rest = path.substr(AI_PATHS.size());
    std::string engine = rest.substr(0, rest.find('/'));
    if (("," + out + ",").find("," + engine + ",") == std::string::npos)
      out += (out.empty() ? "" : ",") + engine;
  }
  return out;
}

std::string ai_status(const RunState& r) {
  if (r.prompts.empty()) return "no prompts";
  std::string failed = ai_failures(r);
  if (r.answered > 0)
    return std::to_string(r.answered) + " answers" + (failed.empty() ? "" : " (" + failed + ")");
  return "failed: " + (failed.empty() ? std::string("DataForSEO returned no answer text") : failed);
}

}  // namespace

void summary(RunState& r) {
  sources::setting(r.db, "source_dataforseo", summary_line(r));
  sources::setting(r.db, "source_dataforseo_ai", ai_status(r));
  sources::setting(r.db, "source_dataforseo_ai_failed", ai_failed_engines(r));
  if (r.replay) return;
  // The paid rows are kept first: a price file that cannot be written
  // costs the next estimates their learned prices, never this run's rows.
  r.db.commit();
  try {
    dfs_costs_keep(r.paid.costs);
  } catch (const Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
}

}  // namespace zelto::dataforseo
