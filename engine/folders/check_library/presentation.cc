/*
 * Overwrites a check record's display fields with the library's wording. dress looks up the
 * library entry by the record's id and works in place on the caller's record; both sides are read
 * through text_of, so a missing or null field counts as empty text. awaits_input stands apart and
 * tests values handed to it.
 */
#include "presentation.h"

#include "categories.h"
#include "core/errors.h"
#include "core/regex.h"
#include "evidence.h"

namespace zelto::library {
namespace {

// A parenthesised remark naming the tool a limit was borrowed from.
const Regex& tool_mention() {
  // Compiled once and kept. "Title too long (60 by default)" loses the bracket and the space
  // before it, leaving "Title too long".
  static const Regex pattern(
      R"(\s*\((?:[^()]*\b(?:default|Siteimprove|Sitebulb|Screaming Frog|Conductor|Botify)\b[^()]*)\))");
  return pattern;
}

std::string entry_text(const Json& entry, const char* key) {
  return text_of(entry, key);
}

}  // namespace

std::string text_of(const Json& record, const char* key) {
  if (!record.is_object()) return "";
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return "";
  return it->is_string() ? it->get<std::string>() : dumps(*it);
}

Json& dress(Json& c, const Library& lib) {
  if (!c.is_object() || !c.contains("check_id"))
    throw Error(
        "A check record without \"check_id\" cannot be shown; the run pack that holds it is "
        "damaged.");
  const std::string cid = text_of(c, "check_id");
  const Json& e = lib.entry(cid);

  // The library's title wins, then the record's own, then the id; the tool remark is cut only from
  // a title the library did not supply.
  std::string title = entry_text(e, "title");
  if (title.empty()) {
    title = text_of(c, "title");
    if (title.empty()) title = cid;
    title = tool_mention().sub("", title);
  }
  c["title"] = title;
  c["means"] = entry_text(e, "means");
  c["fix"] = entry_text(e, "fix");
  std::string rule = entry_text(e, "rule");
  c["rule"] = rule;
  if (!rule.empty()) c["acceptance"] = rule;
  c["category"] = category_of(c, lib);
  std::string severity = entry_text(e, "severity");
  if (!severity.empty()) c["severity"] = severity;
  bool guess = e.contains("guess") && is_set(e["guess"]);
  c["guess"] = guess;
  // ai_note below reads the cleaned text, so this assignment has to come first.
  c["needs"] = clean_needs(text_of(c, "needs"));
  if (guess) c["ai_note"] = ai_note(c["needs"].get<std::string>());
  return c;
}

bool awaits_input(std::string_view state, std::optional<std::string_view> needs) {
  return state == "cant" && needs && needs->find(NO_INPUT) != std::string_view::npos;
}

}  // namespace zelto::library
