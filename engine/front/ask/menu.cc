// The side of the question box that faces the model: the instruction, the
// list under it, the answer schema and the check of every answer.
#include "ask.h"
#include "core/regex.h"
#include "core/text.h"

namespace zelto::ask {

// Writes what the model is told and checks what it sends back. menu_text puts the list under these
// rules and schema limits the pick to its ids; check then tests the answer against the items
// again, whatever the model was told. A pick that is not listed becomes "none" and a part not
// found in the question becomes empty, each with a reason in refused. All three need the same
// list, or valid picks are refused.
const std::string RULES =
    R"(You are the question box of Zelto, a website crawler. The user asks about the crawl in plain words. You do not answer in words: you choose the ONE item of the list below that shows the answer in the window, and the window does the rest.
)"
    R"(
)"
    R"(How to choose:
)"
    R"(- Pick the item whose tab and filter show exactly what was asked. A check (an ID like ON-037) beats a plain tab when the question names a problem: "too long", "missing", "duplicate", "too short".
)"
    R"(- When the question names one AI assistant (ChatGPT, Claude, Perplexity, Meta) or one bot (Googlebot, Bingbot, GPTBot), pick the item for that one.
)"
    R"(- Questions about what AI assistants may take or get go to the AI bots items; questions about what the real bots did (visits, refusals, never visited) go to the Logs items.
)"
    R"(- If the question asks for something no item shows, choose a "gap" item when one fits, else "none".
)"
    R"(
)"
    R"(part: the words of the question that limit it to a part of the site (a section or folder) or to a kind of page, copied exactly; empty when the question is about the whole site, which is most of the time. Never put the problem, the tab or the bot there.
)"
    R"(
)"
    R"(Examples (not from this site):
)"
    R"("pages with no meta description" -> {"pick": "desc:c:ON-018", "part": ""}
)"
    R"("empty h1 tags in the tools section" -> {"pick": "h1:c:ON-003", "part": "tools section"}
)"
    R"("is Bingbot coming to the site?" -> {"pick": "logs:Bingbot", "part": ""}
)"
    R"("what can Perplexity take from us" -> {"pick": "bots:Perplexity", "part": ""}
)"
    R"("duplicate titles on product pages" -> {"pick": "titles:c:DU-006", "part": "product pages"}
)"
    R"(
)"
    R"(The list, one item per line, id then what it shows:
)";

std::string menu_text(const Json& items) {
  std::string lines;
  bool first = true;
  for (const auto& it : items) {
    // The line break goes before each item but the first, because RULES already ends with one. A
    // missing id or text is written as empty.
    lines += (first ? "" : "\n") + it.value("id", std::string()) + " | " +
             it.value("text", std::string());
    first = false;
  }
  return RULES + lines + "\nnone | nothing in the window answers this question";
}

Json schema(const std::vector<std::string>& ids) {
  Json e = Json::array();
  for (const auto& id : ids) e.push_back(id);
  // "none" is added here and as the last line of menu_text, so the model can decline, and the enum
  // has a value even for an empty list.
  e.push_back("none");
  return Json{
      {"type", "object"},
      {"properties", {{"pick", {{"type", "string"}, {"enum", e}}}, {"part", {{"type", "string"}}}}},
      {"required", Json::array({"pick", "part"})},
      {"additionalProperties", false}};
}

std::string copied(const Json* words, const std::string& question) {
  // Strips spaces and quotes at both ends, and closing punctuation at the end only: a quoted
  // "Tools section?" becomes Tools section.
  static const Regex EDGES(
      "^[\\s\"'\u201c\u201d\u2018\u2019]+|[\\s\"'\u201c\u201d\u2018\u2019?.!,]+$");
  std::string w = words && words->is_string() ? words->get<std::string>() : std::string();
  std::string rest = EDGES.sub("", w);
  // The comparison ignores case and accepts any run of characters in the question, not just whole
  // words. What is returned keeps the model's capitals, not the question's.
  if (!rest.empty() && lower(question).find(lower(rest)) != std::string::npos) return rest;
  return "";
}

Json check(const Json& raw_in, const std::string& question, const Json& items) {
  // An answer that is not an object is treated as an empty one, so it ends as "none" with a
  // refusal instead of an exception.
  const Json raw = raw_in.is_object() ? raw_in : Json::object();
  auto member = [&](const char* k) -> const Json* {
    auto it = raw.find(k);
    // A null member counts as missing. The pointer leads into raw, the local copy, and holds only
    // while that copy lives.
    return it == raw.end() || it->is_null() ? nullptr : &*it;
  };
  const Json* pick = member("pick");
  std::string picked = pick && pick->is_string() ? pick->get<std::string>() : std::string();
  bool listed = false;
  for (const auto& it : items) {
    if (pick && pick->is_string() && it.value("id", std::string()) == picked) listed = true;
  }
  const Json* part_in = member("part");
  std::string part = copied(part_in, question);
  Json out = {{"pick", listed ? picked : std::string("none")},
              {"part", part},
              {"sure", member("sure") ? *member("sure") : Json(nullptr)},
              {"refused", Json::array()}};
  // Comparing with the final pick lets a model's own "none" through without a refusal, though it
  // is not among the items. An unlisted id differs from the "none" put in its place, and a missing
  // or non-string pick is refused by the first two tests.
  if (!(pick && pick->is_string() && out["pick"] == picked))
    out["refused"].push_back("an item not on the list");
  std::string said = part_in && part_in->is_string() ? part_in->get<std::string>() : std::string();
  // A blank part is a valid answer and is not refused. If the model says "blog" and the question
  // has no such word, part is empty and the reason is recorded.
  if (!strip(said).empty() && part.empty()) out["refused"].push_back("words not in the question");
  return out;
}

}  // namespace zelto::ask
