// A property's effective settings as the argument list of a crawl job, and
// the run log notes for settings that lift the usual limits.
#include <algorithm>

#include "json_values.h"
#include "settings.h"

namespace zelto::settings {

namespace {

struct OptionOf {
  std::string_view key;
  std::string_view option;
};

// Switches: the option alone when the setting is true.
const OptionOf kSwitches[] = {
    {"chrome", "--chrome"},
    {"from_sitemaps", "--from-sitemaps"},
    {"external", "--external"},
    {"lighthouse", "--lighthouse"},
    {"ai_review", "--ai-review"},
    {"drop_params", "--drop-params"},
    {"follow_nofollow", "--follow-nofollow"},
    {"lowercase", "--lowercase"},
    {"own_site", "--own-site"},
};

// Limits: the option and the number when the setting is above zero.
const OptionOf kLimits[] = {
    {"max_depth", "--max-depth"},
    {"max_url_length", "--max-url-length"},
    {"max_query", "--max-query"},
    {"max_per_folder", "--max-per-folder"},
};

// Render values that mean no rendering.
constexpr std::string_view kNoRender[] = {"off", "0", ""};

void add(std::vector<std::string>& args, std::string_view option, std::string value) {
  args.emplace_back(option);
  args.push_back(std::move(value));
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

std::vector<std::string> bridge_args(std::string_view url, const Json& s) {
  std::vector<std::string> args{std::string(url)};
  add(args, "--rps", s.contains("rps") ? text_of(s["rps"]) : text_of(Json(MAX_RPS)));
  add(args, "--max", s.contains("max_urls") ? text_of(s["max_urls"]) : "0");
  if (truthy(member(s, "sample"))) add(args, "--sample", text_of(s["sample"]));
  if (truthy(member(s, "sections"))) {
    std::vector<std::string> folders;
    for (const Json& folder : s["sections"]) folders.push_back(folder.get<std::string>());
    add(args, "--sections", join(folders, ","));
  }
  const Json& render = member(s, "render");
  std::string render_text = render.is_null() ? "off" : text_of(render);
  if (std::find(std::begin(kNoRender), std::end(kNoRender), render_text) == std::end(kNoRender)) {
    add(args, "--render", render_text);
  }
  const Json& agent = member(s, "agent");
  add(args, "--agent", truthy(agent) ? text_of(agent) : "zeltobot");
  if (agent == "custom" && truthy(member(s, "user_agent"))) {
    add(args, "--ua", text_of(s["user_agent"]));
  }
  for (const OptionOf& row : kSwitches) {
    if (truthy(member(s, row.key))) args.emplace_back(row.option);
  }
  const Json& include = member(s, "include");
  if (include.is_array()) {
    for (const Json& pattern : include) add(args, "--include", text_of(pattern));
  }
  for (const OptionOf& row : kLimits) {
    const Json& value = member(s, row.key);
    if (truthy(value)) add(args, row.option, text_of(value));
  }
  const Json& robots = member(s, "robots");
  if (robots == "ignore") args.emplace_back("--ignore-robots");
  if (robots == "draft") args.emplace_back("--robots-draft");
  return args;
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
