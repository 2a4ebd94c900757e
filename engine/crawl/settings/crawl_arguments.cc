// A property's effective settings as the words of a crawl job, the crawl
// words every front end sends (the window, the terminal command and the
// MCP server), and the run log notes for settings that lift the usual
// limits.
#include <algorithm>
#include <cmath>

#include "core/site.h"
#include "core/text.h"
#include "json_values.h"
#include "settings.h"

namespace zelto::settings {

namespace {

// What a crawl starts from before the crawl settings file: New Crawl's
// Settings › Crawl as it ships (the window's own starting values).
const char* const kStartingValues = R"({
  "rps": 3, "max_urls": 0, "from_sitemaps": true, "external": true,
  "lighthouse": true, "render": "g5", "agent": "zeltobot"
})";

// Switches: the option alone when the setting is true, in the order the
// window's crawl words have them (scope switches follow the limits below).
struct OptionOf {
  std::string_view key;
  std::string_view option;
};

const OptionOf kToolSwitches[] = {
    {"external", "--external"},
    {"lighthouse", "--lighthouse"},
};

// Scope limits and switches: the option and the number when above zero,
// or the option alone when true.
struct ScopeOption {
  std::string_view key;
  std::string_view option;
  bool limit;
};

const ScopeOption kScope[] = {
    {"drop_params", "--drop-params", false}, {"follow_nofollow", "--follow-nofollow", false},
    {"lowercase", "--lowercase", false},     {"max_url_length", "--max-url-length", true},
    {"max_query", "--max-query", true},      {"max_per_folder", "--max-per-folder", true},
};

// Render values that mean no rendering.
constexpr std::string_view kNoRender[] = {"off", "0", ""};

// A setting's value as a word: numbers in their shortest form (3, 2.5).
std::string word_of(const Json& v) {
  if (v.is_number()) return general_number(v.get<double>());
  return text_of(v);
}

void add(std::vector<std::string>& args, std::string_view option, const std::string& value) {
  args.push_back(std::string(option) + "=" + value);
}

// A limit's whole number, as the window takes it: cut toward zero.
std::int64_t whole(const Json& v) {
  if (v.is_number()) return static_cast<std::int64_t>(std::floor(v.get<double>()));
  return 0;
}

// A section folder as the crawl takes it: "/blog/".
std::string folder_of(std::string f) {
  if (!f.starts_with('/')) f.insert(f.begin(), '/');
  if (!f.ends_with('/')) f += '/';
  return f;
}

// The rendering the crawl asks for: "all" when every page is fetched with
// Chrome, "g5" for the old "100", else the setting ("off" for none).
std::string render_of(const Json& s) {
  if (truthy(member(s, "chrome"))) return "all";
  const Json& render = member(s, "render");
  std::string text = render.is_null() ? "off" : word_of(render);
  if (std::find(std::begin(kNoRender), std::end(kNoRender), text) != std::end(kNoRender))
    return "off";
  return text == "100" ? "g5" : text;
}

// The option a crawl word names: "--rps" of "--rps=2" and of "--rps".
std::string option_of(const std::string& word) {
  return word.substr(0, word.find('='));
}

// The rate as the job has it: a number, or the text of a command line.
std::string own_site_note(const Json& rate) {
  std::string rate_text = rate.is_null() ? text_of(Json(MAX_RPS)) : text_of(rate);
  return "Settings: own_site is on, so this crawl may fetch up to " + general_number(OWN_SITE_RPS) +
         " URLs per second (" + general_number(MAX_RPS) +
         " for a site that is not the user's own); its rate is " + rate_text + ".";
}

constexpr std::string_view kRobotsIgnoredNote =
    "Settings: robots is ignore, so this crawl does not obey robots.txt and also fetches the "
    "URLs it disallows.";

}  // namespace

const Json& starting_values() {
  static const Json values = loads(kStartingValues);
  return values;
}

Json crawl_settings(const Json& d, std::string_view host) {
  Json out = starting_values();
  const Json own = for_property(d, host);
  for (const auto& [key, value] : own.items()) out[key] = value;
  return out;
}

std::vector<std::string> bridge_args(std::string_view url, const Json& s) {
  std::vector<std::string> args{std::string(url)};
  const Json& rps = member(s, "rps");
  add(args, "--rps",
      rps.is_number() && rps.get<double>() > 0 ? word_of(rps) : general_number(MAX_RPS));
  add(args, "--max", std::to_string(std::max<std::int64_t>(0, whole(member(s, "max_urls")))));
  if (truthy(member(s, "ai_review"))) args.emplace_back("--ai-review");
  const Json& sections = member(s, "sections");
  if (whole(member(s, "sample")) > 0) {
    add(args, "--sample", std::to_string(whole(s["sample"])));
  } else if (sections.is_array() && !sections.empty()) {
    std::vector<std::string> folders;
    for (const Json& folder : sections) {
      if (truthy(folder)) folders.push_back(folder_of(text_of(folder)));
    }
    if (!folders.empty()) add(args, "--sections", join(folders, ","));
  }
  if (const std::string render = render_of(s); render != "off") add(args, "--render", render);
  for (const OptionOf& row : kToolSwitches) {
    if (truthy(member(s, row.key))) args.emplace_back(row.option);
  }
  const Json& agent = member(s, "agent");
  const std::string agent_text = truthy(agent) ? text_of(agent) : "zeltobot";
  if (agent_text != "zeltobot") add(args, "--agent", agent_text);
  if (agent_text == "custom" && truthy(member(s, "user_agent"))) {
    add(args, "--ua", strip(text_of(s["user_agent"])));
  }
  if (truthy(member(s, "chrome"))) args.emplace_back("--chrome");
  if (truthy(member(s, "from_sitemaps"))) args.emplace_back("--from-sitemaps");
  const Json& include = member(s, "include");
  if (include.is_array()) {
    for (const Json& pattern : include) {
      if (truthy(pattern)) add(args, "--include", strip(text_of(pattern)));
    }
  }
  if (whole(member(s, "max_depth")) != 0) add(args, "--max-depth", word_of(s["max_depth"]));
  for (const ScopeOption& row : kScope) {
    const Json& value = member(s, row.key);
    if (!row.limit && truthy(value)) args.emplace_back(row.option);
    if (row.limit && whole(value) != 0) add(args, row.option, word_of(value));
  }
  const Json& robots = member(s, "robots");
  if (robots == "draft") args.emplace_back("--robots-draft");
  if (robots == "ignore") args.emplace_back("--ignore-robots");
  // Only a rate above the usual ceiling needs the site marked as one's own.
  if (member(s, "own_site") == true && rps.is_number() && rps.get<double>() > MAX_RPS) {
    args.emplace_back("--own-site");
  }
  return args;
}

CrawlWords crawl_words(const Json& d, std::string_view url, const std::vector<std::string>& given) {
  CrawlWords out;
  out.settings = crawl_settings(d, site_of(url).address());
  out.words = bridge_args(url, out.settings);
  std::vector<std::string> options;  // each option the given words name, once
  for (const std::string& word : given) {
    const std::string option = option_of(word);
    if (word.starts_with("--") &&
        std::find(options.begin(), options.end(), option) == options.end())
      options.push_back(option);
  }
  for (const std::string& option : options) {
    std::vector<std::string> theirs, mine;
    for (std::size_t i = 1; i < out.words.size(); ++i) {
      if (option_of(out.words[i]) == option) theirs.push_back(out.words[i]);
    }
    for (const std::string& word : given) {
      if (word.starts_with("--") && option_of(word) == option) mine.push_back(word);
    }
    if (theirs == mine) continue;
    out.given.push_back(join(mine, " ") +
                        (theirs.empty() ? " (not in the crawl settings)"
                                        : " (the crawl settings give " + join(theirs, " ") + ")"));
  }
  // The given words replace the settings' words of the options they name.
  out.words.erase(std::remove_if(out.words.begin() + 1, out.words.end(),
                                 [&](const std::string& w) {
                                   return std::find(options.begin(), options.end(), option_of(w)) !=
                                          options.end();
                                 }),
                  out.words.end());
  out.words.insert(out.words.end(), given.begin(), given.end());
  return out;
}

std::vector<std::string> log_notes(const Json& s) {
  std::vector<std::string> notes;
  if (member(s, "own_site") == true) notes.push_back(own_site_note(member(s, "rps")));
  if (member(s, "robots") == "ignore") notes.emplace_back(kRobotsIgnoredNote);
  return notes;
}

std::vector<std::string> log_notes_for_args(const std::vector<std::string>& args) {
  Json s = Json::object();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--own-site") s["own_site"] = true;
    if (word == "--ignore-robots") s["robots"] = "ignore";
    if (word.starts_with("--rps=")) s["rps"] = word.substr(6);
    if (word == "--rps" && i + 1 < args.size()) s["rps"] = args[i + 1];
  }
  return log_notes(s);
}

}  // namespace zelto::settings
