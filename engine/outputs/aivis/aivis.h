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

#include <cstdint>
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
// What the summary's "ai_checks" (`a`) says of the AI Search checks that
// did not run: "2 more need a source whose read failed on this crawl
// (DataForSEO); 3 more need a connection or a setting this crawl did not
// have."; "" when every one ran. Its "not_run_failed" counts those an
// outside source's failed read left not checkable ("failed_sources" names
// the sources), present only when there are any.
std::string not_run_words(const Json& a);
// Of a pack whose rendering gave up on pages (its "rendering": tried,
// failed), the sentence the rendering block says beside its counts, which
// judge those pages on the HTML the server sends alone; "" otherwise. A
// summary's "rendering" carries it as "gave_up" when it is not empty.
std::string gave_up_sentence(const Json& pack);
// The same from the number of findings of each check id, for a pack whose
// findings were read apart; its own "findings" are not read.
Json summary(const Json& pack, const std::map<std::string, std::int64_t>& found);
// The same with the pages given one at a time by pages (each a page entry
// as the pack lists them, in its order) instead of the pack's own list.
using PageSource = std::function<void(const std::function<void(const Json&)>&)>;
Json summary(const Json& pack, const std::map<std::string, std::int64_t>& found,
             const PageSource& pages);

// Empty as the summary reads optional values: missing, null, false, 0, "",
// [] and {}.
bool empty(const Json* v);
// The text form the summary prints: a text itself, anything else as printed
// (200 -> "200"); "" for a missing or null value.
std::string text_form(const Json* v);
// The text form of a value that is not empty, else "".
std::string text_or_empty(const Json* v);

// The counts of the summary's rendering block, taken one page at a time:
// the HTML pages (status 200, text/html), those with a render need, by
// need, and by page group.
class RenderCounts {
 public:
  // Counts a page as an HTML page when it is one, and as judged when it
  // also has a render need; gives that need ("" when it is not counted so).
  std::string judge(const Json* content_type, const Json* status, const Json* render_need);
  // Counts a judged page of render need `need` under its page group
  // (`group`, "Other pages" when that is empty).
  void group(const std::string& group, const std::string& need);
  // {"html", "judged", "server", "partial", "javascript", "groups"}, the
  // group rows by their pages, most first.
  Json take() const;

 private:
  struct Group {
    std::string name;
    std::int64_t server = 0, partial = 0, javascript = 0, all = 0;
  };
  std::int64_t html_ = 0, judged_ = 0;
  std::map<std::string, std::int64_t> by_need_;
  std::vector<Group> groups_;
  std::map<std::string, std::size_t> group_at_;
};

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
