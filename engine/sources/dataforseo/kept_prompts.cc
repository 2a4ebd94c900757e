// The AI prompts kept per site for DataForSEO runs, in the data folder:
// one JSON object of bare host to its prompts, replaced by rename.
#include <filesystem>

#include "core/errors.h"
#include "core/files.h"
#include "core/site.h"
#include "core/text.h"
#include "dataforseo.h"
#include "folders/paths/paths.h"
#include "sources/client/source_names.h"

namespace zelto::dataforseo {

namespace fs = std::filesystem;

namespace {

Json kept_file() {
  try {
    Json j = loads(read_file(prompts_file()));
    return j.is_object() ? j : Json::object();
  } catch (const std::exception&) {
    return Json::object();
  }
}

}  // namespace

std::string prompts_file() {
  return (fs::path(paths::data_dir()) / "dataforseo-prompts.json").string();
}

std::vector<std::string> kept_prompts(const std::string& host) {
  Json all = kept_file();
  std::vector<std::string> out;
  auto list = all.find(sources::bare_host(host));
  // Prompts kept under another spelling of the site are the site's too.
  if (list == all.end() && all.is_object()) {
    for (auto it = all.begin(); it != all.end(); ++it)
      if (same_site(it.key(), host)) list = it;
  }
  if (list == all.end() || !list->is_array()) return out;
  for (const auto& p : *list) {
    if (p.is_string() && !p.get_ref<const std::string&>().empty())
      out.push_back(p.get<std::string>());
  }
  return out;
}

std::string keep_prompts(const std::string& host, const std::string& text) {
  std::string key = sources::bare_host(host);
  if (key.empty()) {
    throw Error("Name the site whose DataForSEO prompts these are; no host was given.");
  }
  if (!is_valid_utf8(text)) {
    throw Error("The prompts are not UTF-8 text, so none were kept; type them again.");
  }
  Json list = Json::array();
  std::size_t given = 0;
  for (const auto& line : splitlines(text)) {
    std::string p = strip(line);
    if (p.empty()) continue;
    ++given;
    if (list.size() < MOST_PROMPTS) list.push_back(p);
  }
  Json all = kept_file();
  if (list.empty()) {
    all.erase(key);
  } else {
    all[key] = list;
  }
  try {
    fs::create_directories(fs::path(prompts_file()).parent_path());
    write_atomic(prompts_file(), dumps(all), 0600);
  } catch (const std::exception& e) {
    throw Error("Zelto could not keep the prompts in " + prompts_file() + " (" + e.what() +
                "); the earlier prompts stay.");
  }
  if (given <= MOST_PROMPTS) return "";
  return "Only the first " + std::to_string(MOST_PROMPTS) + " of your " + std::to_string(given) +
         " prompts are kept: a run asks at most " + std::to_string(MOST_PROMPTS) + ".";
}

}  // namespace zelto::dataforseo
