// The price kinds of a run with their labels, and DataForSEO's listed
// prices of each, as read on DFS_LIST_READ.
#include "dataforseo.h"

namespace zelto::dataforseo {

namespace {

constexpr std::string_view SITE_SEARCH = "Live search with the site: operator, 5 × $0.002";
constexpr std::string_view AI_ROUGH = "$0.0006 plus the model's cost, a rough figure of ours";

struct Listed {
  std::string_view kind;
  ListPrice price;
};

constexpr Listed DFS_LIST[] = {
    {"index-google", {0.01, SITE_SEARCH}},
    {"index-bing", {0.01, SITE_SEARCH}},
    {"copies", {0.02, "Live search, 20 results, quoted: 2 × 5 × $0.002 at most"}},
    {"brand", {0.002, "Live search, 10 results"}},
    {"business", {0.0054, "Google My Business Info, Live"}},
    {"ai-chatgpt", {0.03, AI_ROUGH}},
    {"ai-perplexity", {0.015, AI_ROUGH}},
    {"ai-overview",
     {0.003,
      // clang-format off
      "Live search, 10 results, with the AI Overview loaded: $0.002 plus the Overview's own charge, a rough figure of ours"}},
    // clang-format on
};

const std::string AI_OVERVIEW_LABEL =
    "Google searches with the AI Overview, " + std::to_string(AI_RUNS) + " per tracked search";

}  // namespace

const std::vector<PriceKind> DFS_KINDS = {
    {"index-google", "Google searches: is each key page indexed"},
    {"index-bing", "Bing searches: is each key page indexed"},
    {"copies", "Google searches for copies of each key page"},
    {"brand", "Google search for the brand"},
    {"business", "Google business listing"},
    {"ai-chatgpt", "ChatGPT answers to your prompts"},
    {"ai-perplexity", "Perplexity answers to your prompts"},
    {"ai-overview", AI_OVERVIEW_LABEL},
};

std::optional<ListPrice> list_price(std::string_view kind) {
  for (const auto& l : DFS_LIST) {
    if (l.kind == kind) return l.price;
  }
  return std::nullopt;
}

}  // namespace zelto::dataforseo
