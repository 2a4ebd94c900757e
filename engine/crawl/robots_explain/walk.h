// What the explainer's steps share inside one call of explain: the values
// prepared from the input, and the state of the walk over the lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "crawl/robots/robots.h"
#include "robots_explain.h"

namespace zelto::robots_explain {

// Worked out once before the walk.
struct Prepared {
  std::string start;
  std::string host;  // host of start, lower case; "" without one
  bool unavailable = false;
  std::string raw;                  // the text explained, byte order marks removed
  std::vector<std::string> paths;   // canonical path (and query) of each URL on host
  std::vector<std::string> css_js;  // the paths that are stylesheets or scripts
  Json sitemaps = Json::object();
  robots::Robots rules;  // the rule record of raw, for the notes on groups
};

// The line walk's state; out_lines and declared become the result's lines
// and declared.
struct Walk {
  Json out_lines = Json::array();
  std::vector<std::string> group;  // crawler of each user-agent line of the group
  std::vector<std::string> names;  // value of each user-agent line, as written
  bool pending = true;             // the group still takes user-agent lines
  bool seen_ua = false;
  std::string tok;
  std::vector<std::string> declared;
  std::size_t lines = 0;  // how many lines raw was cut into
};

// The host name of an address: no user part, port or IPv6 brackets, lower
// case; "" when it has none. Throws zelto::Error for unbalanced brackets.
std::string host_name(std::string_view url);
// "“" + text + "”".
std::string curly_quoted(std::string_view text);

// Parts of the walk (line_notes.cc, rule_notes.cc, sitemap_notes.cc).
void walk_lines(const Prepared& p, Walk& w);
void rule_note(const Prepared& p, const Walk& w, std::string_view k, const std::string& val,
               Json& note);
void sitemap_note(const Prepared& p, Walk& w, const std::string& val, Json& note);

// After the walk (file_notes.cc).
void group_pass(const Prepared& p, Walk& w);
Json file_notes(const Input& in, const Prepared& p, const Walk& w);

}  // namespace zelto::robots_explain
