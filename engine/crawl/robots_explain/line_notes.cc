// The walk over the lines: how a line is cut, which kind it is, and the
// notes for comments, lines without a colon, user-agent lines, rules before
// any user-agent line and the directives crawlers ignore.
//
// A group takes user-agent lines until an Allow or Disallow line; lines of
// other kinds neither open nor close it, so
//   User-agent: a
//   Crawl-delay: 5
//   User-agent: b
// is one group of a and b.
#include <algorithm>

#include "core/text.h"
#include "crawl/robots/robots.h"
#include "walk.h"

namespace zelto::robots_explain {

namespace {

constexpr std::size_t TEXT_CHARS = 500;

std::optional<std::string_view> lookup(
    const std::vector<std::pair<std::string_view, std::string_view>>& table, std::string_view key) {
  for (const auto& [k, v] : table)
    if (k == key) return v;
  return std::nullopt;
}

// The description of a known crawler, AI list first.
std::optional<std::string_view> known(const std::string& tok) {
  for (const auto* list : {&AI, &MAIN})
    for (const Crawler& c : *list)
      if (lower(c.name) == tok) return c.what;
  return std::nullopt;
}

void comment_note(std::string_view line0, Json& note) {
  note["tone"] = "none";
  note["say"] = strip(line0).starts_with("#") ? "Comment" : "";
}

void colonless_note(const std::string& line, Json& note) {
  auto words = split_whitespace(line);
  std::string word = words.empty() ? "" : lower(words[0]);
  std::optional<std::string_view> hint = lookup(TYPOS, word);
  if (!hint && (word == "user-agent" || word == "useragent")) hint = "User-agent";
  std::string say = "Not a rule: there is no colon, so crawlers ignore this line.";
  if (hint) say += " Did you mean " + std::string(*hint) + ": \u2026?";
  note["tone"] = "warn";
  note["say"] = say;
}

void user_agent_note(Walk& w, const std::string& val, Json& note) {
  w.tok = robots::product_token(val);
  if (!w.pending) {
    w.group.clear();
    w.names.clear();
  }
  w.group.push_back(w.tok.empty() ? val : w.tok);
  w.names.push_back(val);
  std::string say;
  if (w.tok == "*") {
    say = "Starts a group for every crawler that has no group of its own.";
  } else if (w.tok.empty()) {
    say = "No crawler matches " + curly_quoted(val) +
          ": a user-agent is a name of letters, digits, - and _ (RFC 9309).";
  } else {
    say = w.group.size() == 1 ? "Starts a group for " + val : "Adds " + val + " to the same group";
    if (auto what = known(w.tok)) say += " (" + std::string(*what) + ")";
    say += ".";
    if (w.group.size() == 2) say += " Consecutive user-agent lines share the rules that follow.";
  }
  note["tone"] = w.tok.empty() ? "warn" : "info";
  note["say"] = say;
  note["group"] = w.group;
  w.seen_ua = true;
  w.pending = true;
}

void other_note(std::string_view k, std::string_view say, Json& note) {
  note["tone"] = (k == "noindex" || k == "nofollow") ? "warn" : "info";
  note["say"] = std::string(say);
}

void unknown_note(const std::string& key, const std::string& k, Json& note) {
  std::string say = "Unknown directive " + curly_quoted(key) + ": crawlers ignore it.";
  if (auto hint = lookup(TYPOS, k)) say += " Did you mean " + std::string(*hint) + "?";
  note["tone"] = "warn";
  note["say"] = say;
}

// One line's note; the first kind that applies decides it.
Json line_note(const Prepared& p, Walk& w, std::size_t n, const std::string& line0) {
  Json note = Json::object();
  note["n"] = n;
  note["text"] = first_code_points(line0, TEXT_CHARS);
  const std::string line = strip(line0.substr(0, line0.find('#')));
  const auto colon = line.find(':');
  if (line.empty()) {
    comment_note(line0, note);
    return note;
  }
  if (colon == std::string::npos) {
    colonless_note(line, note);
    return note;
  }
  const std::string key = strip(line.substr(0, colon));
  const std::string val = strip(line.substr(colon + 1));
  const std::string k = lower(key);
  if (k == "user-agent") {
    user_agent_note(w, val, note);
  } else if ((k == "allow" || k == "disallow") && !w.seen_ua) {
    note["tone"] = "warn";
    note["say"] = "Ignored: a rule before any user-agent line belongs to no group.";
    w.pending = false;
  } else if (k == "allow" || k == "disallow") {
    w.pending = false;
    rule_note(p, w, k, val, note);
  } else if (k == "sitemap") {
    sitemap_note(p, w, val, note);
  } else if (auto say = lookup(OTHER, k)) {
    other_note(k, *say, note);
  } else {
    unknown_note(key, k, note);
  }
  return note;
}

}  // namespace

void walk_lines(const Prepared& p, Walk& w) {
  const std::vector<std::string> lines = splitlines(p.raw);
  w.lines = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    w.out_lines.push_back(line_note(p, w, i + 1, lines[i]));
}

}  // namespace zelto::robots_explain
