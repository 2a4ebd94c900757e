// The loading path checks: the main document's redirects (PE-006), the LCP
// image's discovery (PE-010, PE-019), preconnect advice (PE-018) and the
// longest chain of critical requests (PE-076).
#include "core/text.h"
#include "lighthouse.h"

namespace zelto::checks::lighthouse_group {

namespace {

// Checklist item key -> what it means when it fails, in this order.
const std::vector<std::pair<std::string, std::string>> LCP_REASONS = {
    {"requestDiscoverable", "not discoverable in the initial HTML (no <img> or preload there)"},
    {"priorityHinted", "no fetchpriority=high"},
    {"eagerlyLoaded", "has loading=lazy"},
};

// Text sought in a warning (lower-cased) -> the finding's wording, first match wins.
const std::vector<std::pair<std::string, std::string>> PRECONNECT_WARNINGS = {
    {"More than 4 `preconnect` connections", "more than 4 preconnect connections"},
    {"crossorigin", "unused preconnect (Lighthouse: check the crossorigin attribute)"},
    {"Unused preconnect", "unused preconnect"},
};

constexpr std::size_t kUrl = 80;
constexpr std::size_t kReasons = 200;
constexpr std::size_t kChainMin = 3;
constexpr std::size_t kChainNamed = 5;
constexpr std::size_t kLabel = 40;

bool failed(const Json& item) {
  const Json& v = field(item, "value");
  return v.is_boolean() && !v.get<bool>();
}

std::string label(const std::string& url) {
  const auto slash = url.rfind('/');
  const std::string last = slash == std::string::npos ? url : url.substr(slash + 1);
  return first_code_points(last.empty() ? url : last, kLabel);
}

// The details of the network dependency tree: its sections and its tree.
const Json& tree_details(const Json& A) {
  return field(field(A, "network-dependency-tree-insight"), "x");
}

}  // namespace

PageRule redirects(Crawl& c, const std::map<std::string, std::string>& fam) {
  auto judge = [&c, &fam](const std::string& url, const Json& A, const Json& report) -> Answer {
    const std::string requested = as_text(field(report, "requested"));
    const std::string main_doc = as_text(field(report, "main"));
    const std::string final_url = main_doc.empty() ? as_text(field(report, "final")) : main_doc;
    const Json& list = checklist(field(A, "document-latency-insight"));
    const bool by_checklist = failed(field(list, "noRedirects"));
    const bool moved = by_checklist || (!main_doc.empty() && !requested.empty() &&
                                        normalize(requested) != normalize(final_url));
    if (!moved) return Verdict{};
    auto f = fam.find(url);
    if (f != fam.end() && f->second == "start address") {
      const bool unlinked = c.inlinks_of(normalize(requested)) == 0;
      if (unlinked && c.html().count(normalize(final_url))) return Verdict{};
    }
    return Verdict{"the main document redirects: " + first_code_points(requested, kUrl) +
                   " ends on " + first_code_points(final_url, kUrl)};
  };
  return {judge, {}};
}

Answer lcp_lazy(const Json& A) {
  const Json& list = checklist(field(A, "lcp-discovery-insight"));
  if (failed(field(list, "eagerlyLoaded"))) return Verdict{"the LCP image has loading=lazy"};
  return Verdict{};
}

Answer lcp_found(const Json& A) {
  const Json& list = checklist(field(A, "lcp-discovery-insight"));
  std::string joined;
  for (const auto& [key, item] : list.items()) {
    if (!item.is_object() || !failed(item)) continue;
    std::string wording = key;
    for (const auto& [k, w] : LCP_REASONS)
      if (k == key) wording = w;
    joined += (joined.empty() ? "" : "; ") + wording;
  }
  if (joined.empty()) return Verdict{};
  return Verdict{"LCP image: " + first_code_points(joined, kReasons)};
}

Answer preconnect(const Json& A) {
  const Json& entry = field(A, "network-dependency-tree-insight");
  const Json& sections = field(tree_details(A), "items");
  std::vector<std::string> parts;
  if (sections.is_array()) {
    for (const Json& s : sections) {
      if (!typed(s, "list-section") ||
          as_text(field(s, "title")).find("andidate") == std::string::npos)
        continue;
      const Json& rows = field(field(s, "value"), "items");
      if (!rows.is_array() || rows.empty()) continue;
      const Json& first = rows[0];
      std::string name = as_text(field(first, "origin"));
      if (name.empty()) name = as_text(field(first, "url"));
      if (name.empty()) name = as_text(first);
      parts.push_back("preconnect candidate: " + first_code_points(name, kUrl));
      break;
    }
  }
  std::vector<std::string> warnings;
  if (field(entry, "w").is_array())
    for (const Json& w : field(entry, "w")) warnings.push_back(lower(as_text(w)));
  for (const Json& row : items(entry)) {
    const Json& subs = field(field(row, "subItems"), "items");
    if (!subs.is_array()) continue;
    for (const Json& sub : subs)
      if (sub.is_object()) warnings.push_back(lower(as_text(field(sub, "warning"))));
  }
  for (const auto& [sought, wording] : PRECONNECT_WARNINGS) {
    const std::string needle = lower(sought);
    bool hit = false;
    for (const std::string& w : warnings) hit = hit || w.find(needle) != std::string::npos;
    if (!hit) continue;
    parts.push_back("preconnect warning: " + wording);
    break;
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
  return Verdict{out};
}

Answer chain(const Json& A) {
  Json longest = Json::array();
  const Json& entries = field(tree_details(A), "items");
  if (entries.is_array())
    for (const Json& e : entries)
      if (typed(field(e, "value"), "network-tree")) {
        const Json& l = field(field(e, "value"), "longest");
        longest = l.is_array() ? l : Json::array();
      }
  if (longest.size() < kChainMin) return Verdict{};
  std::string names;
  for (std::size_t i = 0; i < longest.size() && i < kChainNamed; ++i)
    names += (i ? " > " : "") + label(as_text(longest[i]));
  return Verdict{"a chain of " + std::to_string(longest.size()) + " critical requests: " + names};
}

}  // namespace zelto::checks::lighthouse_group
