// What one Google results page with the AI Overview loaded shows: whether
// the Overview came, the sources it cites, page one's results, videos and
// questions, and which of them are the site's own.
#include <set>

#include "core/text.h"
#include "run_state.h"
#include "sources/client/source_store.h"

namespace zelto::dataforseo {

namespace {

constexpr std::string_view HIDDEN = "hidden";  // a source Google hid
constexpr std::size_t SOURCES_KEPT = 50;
constexpr std::size_t RESULTS_KEPT = 20;
constexpr std::size_t QUESTIONS_KEPT = 10;
constexpr std::size_t OWN_KEPT = 10;
constexpr std::size_t QUESTION_CHARS = 200;

bool set_flag(const Json& o, const char* key) {
  auto v = o.find(key);
  return v != o.end() && sources::is_set(*v);
}

void collect_references(const Json& node, std::vector<std::string>& sources) {
  for (const auto& ref : list_at(node, "references")) {
    if (!ref.is_object()) continue;
    std::string u = text_at(ref, "url");
    if (!u.empty()) {
      sources.push_back(u);
    } else if (set_flag(ref, "hidden") ||
               text_at(ref, "goto_url").find(GOTO_MARK) != std::string::npos) {
      sources.emplace_back(HIDDEN);
    }
  }
}

Json first(const std::vector<std::string>& list, std::size_t n) {
  Json out = Json::array();
  for (std::size_t i = 0; i < list.size() && i < n; ++i) out.push_back(list[i]);
  return out;
}

Json own(const std::vector<std::string>& list, const std::string& host, bool skip_marker) {
  Json out = Json::array();
  for (const auto& u : list) {
    if (out.size() >= OWN_KEPT) break;
    if (skip_marker && u == HIDDEN) continue;
    if (site_host(u) == host) out.push_back(u);
  }
  return out;
}

}  // namespace

Json ai_overview_facts(const Json& res, const std::string& host) {
  bool shown = false;
  std::vector<std::string> sources, organic, videos, questions;
  for (const Json* item : result_items(res)) {
    std::string type = text_at(*item, "type");
    if (type == "ai_overview") {
      shown = true;
      collect_references(*item, sources);
      for (const auto& sub : list_at(*item, "items")) {
        if (sub.is_object()) collect_references(sub, sources);
      }
    } else if (type == "organic") {
      std::string u = text_at(*item, "url");
      if (!set_flag(*item, "hidden") && !u.empty()) organic.push_back(u);
    } else if (type == "video") {
      for (const auto& v : list_at(*item, "items")) {
        if (v.is_object() && !text_at(v, "url").empty()) videos.push_back(text_at(v, "url"));
      }
    } else if (type == "people_also_ask") {
      for (const auto& q : list_at(*item, "items")) {
        std::string t = q.is_object() ? text_at(q, "title") : "";
        if (!t.empty()) questions.push_back(first_code_points(t, QUESTION_CHARS));
      }
    }
  }
  std::vector<std::string> distinct;
  std::set<std::string> seen;
  for (auto& s : sources) {
    if (seen.insert(s).second) distinct.push_back(s);
  }
  std::vector<std::string> shown_urls = organic;
  shown_urls.insert(shown_urls.end(), videos.begin(), videos.end());
  return Json{{"shown", shown},
              {"sources", first(distinct, SOURCES_KEPT)},
              {"page_one", first(organic, RESULTS_KEPT)},
              {"videos", first(videos, RESULTS_KEPT)},
              {"paa", first(questions, QUESTIONS_KEPT)},
              {"own_page_one", own(shown_urls, host, false)},
              {"own_sources", own(distinct, host, true)}};
}

}  // namespace zelto::dataforseo
