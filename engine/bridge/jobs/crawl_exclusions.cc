// The every-crawl exclusions of the crawl settings file, added to a crawl
// the window starts, so that every crawl leaves them out whoever starts it.
#include "crawl_exclusions.h"

#include <algorithm>

#include "crawl/settings/settings.h"

namespace zelto::bridge {

std::vector<std::string> every_crawl_exclusions(const std::filesystem::path& data,
                                                const std::vector<std::string>& words) {
  const Json d = settings::load(data);
  std::vector<std::string> out;
  const auto& list = d["exclude"];
  if (!list.is_array()) return out;
  for (const auto& pattern : list) {
    if (!pattern.is_string() || pattern.get<std::string>().empty()) continue;
    std::string word = "--exclude=" + pattern.get<std::string>();
    bool given = std::find(words.begin(), words.end(), word) != words.end() ||
                 std::find(out.begin(), out.end(), word) != out.end();
    if (!given) out.push_back(word);
  }
  return out;
}

}  // namespace zelto::bridge
