// The note of an Allow or Disallow line inside a group: what it does, for
// whom, how many of the crawl's URLs its path matches, and the warnings for
// a whole-site block, a path without its leading "/" and blocked styles or
// scripts. The count is the rule's own: precedence between the rules of a
// group is the verdicts' business, not the line's.
#include <algorithm>

#include "core/numbers.h"
#include "walk.h"

namespace zelto::robots_explain {

namespace {

bool holds(const std::vector<std::string>& list, std::string_view entry) {
  return std::find(list.begin(), list.end(), entry) != list.end();
}

// "every crawler" for the * group alone, else the values as written.
std::string who_of(const Walk& w) {
  if (w.group.size() == 1 && w.group[0] == "*") return "every crawler";
  std::string who;
  for (const std::string& name : w.names) {
    if (name.empty()) continue;
    if (!who.empty()) who += ", ";
    who += name;
  }
  return who;
}

// The URLs a path covers, in words.
std::string how_of(const std::string& val) {
  const bool star = val.find('*') != std::string::npos;
  const bool end = val.ends_with("$");
  if (!star && !end) return "URLs whose path starts with " + val;
  std::string why;
  if (star) why = "* stands for any characters";
  if (end) why += std::string(why.empty() ? "" : ", ") + "$ marks the end of the URL";
  return "URLs that match " + val + " (" + why + ")";
}

}  // namespace

void rule_note(const Prepared& p, const Walk& w, std::string_view k, const std::string& val,
               Json& note) {
  const std::string who = who_of(w);
  const bool disallow = k == "disallow";
  if (val.empty()) {
    note["tone"] = "info";
    note["say"] = disallow ? "Disallow with nothing after it blocks nothing: " + who +
                                 " may fetch every URL this group does not block elsewhere."
                           : std::string("Allow with nothing after it matches nothing.");
    return;
  }
  std::string tone = "info";
  std::string say = disallow ? "Blocks " + how_of(val) + " for " + who + "."
                             : "Allows " + how_of(val) + " for " + who +
                                   ", even inside a blocked folder: the longest matching rule "
                                   "wins, and Allow wins a tie.";
  const bool whole = val == "/" || val == "/*";
  if (disallow && whole) {
    say = "Blocks the whole site for " + who + ".";
    const bool main =
        holds(w.group, "*") || holds(w.group, "googlebot") || holds(w.group, "bingbot");
    tone = main ? "bad" : "warn";
  }
  if (!disallow && whole)
    say = "Allows the whole site for " + who +
          ", except what a longer Disallow in this group blocks.";
  if (!val.starts_with("/") && !val.starts_with("*")) {
    say += " A path should start with / (Google): this one may not match what you expect.";
    tone = "warn";
  }
  if (disallow && !p.css_js.empty() && (holds(w.group, "*") || holds(w.group, "googlebot"))) {
    if (std::size_t styles = _matches(val, p.css_js)) {
      say += " It blocks " + format_thousands(static_cast<std::int64_t>(styles)) +
             " CSS or JavaScript files: Google needs them to render the pages.";
      tone = "warn";
    }
  }
  note["tone"] = tone;
  note["say"] = say;
  note["urls"] = _matches(val, p.paths);
  note["of"] = p.paths.size();
}

}  // namespace zelto::robots_explain
