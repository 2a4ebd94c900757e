// Google Analytics 4: the pull of one property's six reports into a crawl
// (runReport of the Data API, 100,000 rows a request, paged by rowCount).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/options.h"
#include "core/sqlite.h"
#include "sources/client/client.h"

namespace zelto::ga4 {

inline constexpr int LIMIT = 100000;

// Hosts of AI assistants, dots escaped, as one alternation.
inline constexpr std::string_view AI_SOURCES =
    R"(chatgpt\.com|chat\.openai\.com|perplexity\.ai|copilot\.microsoft\.com|)"
    R"(gemini\.google\.com|claude\.ai|you\.com|meta\.ai|chat\.deepseek\.com|grok\.com)";

// What every report request of one pull shares, and what reports note.
struct Context {
  const sources::Calls* calls = nullptr;
  std::string url;    // the runReport endpoint of the property
  http::Headers hdr;  // Authorization, or none when replaying
  std::string d0, d1;
  std::vector<std::string> failed;  // reports that got an error answer
  std::vector<std::string> lossy;   // one entry per page with rows grouped as (other)
};

// One answer row: the dimension values, and the metrics by name as doubles.
struct Row {
  std::vector<std::string> dims;
  std::vector<std::pair<std::string, double>> metrics;
};

// Asks one report to its end. Gives (rows, null), or (nothing, the error
// map) after noting the name in ctx.failed; the rows of earlier pages are
// dropped then. A malformed answer throws zelto::Error.
std::pair<std::optional<std::vector<Row>>, Json> report(Context& ctx, const std::string& name,
                                                        const std::vector<std::string>& dims,
                                                        const std::vector<std::string>& metrics,
                                                        const Json& filt = nullptr,
                                                        const Json& extra = nullptr);

// A GA4 page path as a URL of the crawled site (RFC 3986 resolution).
std::string page_url(const std::string& start, const std::string& path);

// The Analytics source of the sources command.
void ga4(sql::Db& db, const std::string& run, const Options& a, const sources::Calls& calls);

}  // namespace zelto::ga4
