// The AI visibility summary: a crawl's run pack turned into the record the
// all-flags workbook's Rendering and AI Visibility tab and the client
// report's section draw from. It answers from what the crawl, the audit and
// the AI bot view already stored:
//
//   rendering  how much of each HTML page (status 200, text/html) the server
//              sends in the HTML, over the crawl and per page template;
//   agents     what robots.txt lets each AI agent take and what it is served
//              (copied from bot_view.json);
//   ai_checks  how the check library's "AI Search" checks fared.
//
//   Json s = aivis::summary(pack);
//   for (const auto& a : s["agents"]) use(aivis::robots_word(a), aivis::served_word(a));
//
// The summary reads nothing but its argument and the check library
// (<engine>/app/checks/library.json), read at most once per process; a
// missing or broken library gives no AI Search checks. A missing identifying
// key (an agent's "name", a check's or a finding's "check_id", the "url" of
// a listed page) fails the whole summary with a sentence.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"

namespace zelto::aivis {

// Render need code -> label, in order.
extern const std::vector<std::pair<std::string, std::string>> RENDER;
extern const std::map<std::string, std::string> SAY;

// The summary record: "rendering", "agents", "robots_only", "checked_on",
// "sampled", "ai_checks", in that order. Group rows hold five values, page
// rows four and flag rows three.
Json summary(const Json& pack);
// The same from the number of findings of each check id, for a pack whose
// findings were read apart; its own "findings" are not read.
Json summary(const Json& pack, const std::map<std::string, std::int64_t>& found);
// The same with the pages given one at a time by pages (each a page entry
// as the pack lists them, in its order) instead of the pack's own list.
using PageSource = std::function<void(const std::function<void(const Json&)>&)>;
Json summary(const Json& pack, const std::map<std::string, std::int64_t>& found,
             const PageSource& pages);

// "No HTML page", "Allowed", "Partly blocked" or "Blocked" from a record's
// robots_of and robots_allowed.
std::string robots_word(const Json& record);
// "Not checked", "Full page", "Not always" or "Never the page" from an
// agent record's sampled and gets_page.
std::string served_word(const Json& agent);

// The check library's "checks" map, read once per process (tests point
// the reader at another file before the first summary).
const Json& library();
void library_file_for_tests(const std::filesystem::path& file);

}  // namespace zelto::aivis
