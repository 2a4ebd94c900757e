// The copies check: one sentence of each key page searched on Google as an
// exact phrase, and the pages of other sites that carry it, with the facts
// of the first five.
#include "crawl/stored_crawl/stored_crawl.h"
#include "run_state.h"
#include "sources/client/source_names.h"

namespace zelto::dataforseo {

namespace {

constexpr std::size_t COPIES_READ = 5;
constexpr int DEPTH = 20;

std::string page_text(checks::Crawl& c, const std::string& u) {
  auto body = c.raw(u);
  if (!body || body->empty()) return "";
  try {
    auto doc = checks::parse_html(*body, c.encoding(u, *body));
    return checks::body_text(doc, false);
  } catch (const std::exception&) {
    return "";
  }
}

bool copying(const Json& item, const std::string& host) {
  if (text_at(item, "type") != "organic" || true_at(item, "hidden")) return false;
  if (text_at(item, "url").empty()) return false;
  return text_at(item, "domain").find(host) == std::string::npos;
}

}  // namespace

void copies_check(RunState& r) {
  for (const auto& page : r.pages) {
    std::string text = page_text(*r.crawl, page);
    std::string sentence = searched_sentence(text);
    if (sentence.empty()) {
      r.put("copies", page, Json{{"no_sentence", true}});
      continue;
    }
    Json task = r.search_task("\"" + sentence + "\"");
    task["depth"] = DEPTH;
    Json res = r.paid.post("copies-" + sources::page_name(page), std::string(SERP_REGULAR), task,
                           "copies");
    if (res.is_null()) {
      r.put("copies", page, Json{{"failed", r.failure(SERP_REGULAR)}});
      continue;
    }
    auto sents = sentences(text);
    Json copies = Json::array();
    for (const Json* item : result_items(res)) {
      if (copies.size() >= COPIES_READ) break;
      if (!copying(*item, r.host)) continue;
      std::string url = text_at(*item, "url");
      Json entry{{"url", url}};
      append_members(entry, copy_facts(url, page, r.calls, sents));
      copies.push_back(std::move(entry));
    }
    r.put("copies", page,
          Json{{"sentence", sentence}, {"sentences", sents.size()}, {"copies", copies}});
  }
}

}  // namespace zelto::dataforseo
