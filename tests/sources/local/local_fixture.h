// A scratch data folder and secrets file for the Local SEO tools, and
// recorded DataForSEO answers written as a replayed run reads them
// (<folder>/local-<name>.json).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/files.h"
#include "core/json.h"
#include "scratch_folder.h"
#include "sources/local/local.h"

namespace zelto::local::testing {

namespace fs = std::filesystem;

class LocalFolder : public ::testing::Test {
 public:
  void SetUp() override {
    setenv("ZELTO_DATA", (dir / "data").c_str(), 1);
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    unsetenv("ZELTO_NO_PAID");
    WAIT = 0;
  }
  void TearDown() override {
    WAIT = 90;
    unsetenv("ZELTO_DATA");
    unsetenv("ZELTO_SECRETS_FILE");
  }
  // A recorded answer of the call `name` in the folder `sub` of the scratch.
  fs::path record(const std::string& sub, const std::string& name, const Json& answer) {
    fs::create_directories(dir / sub);
    std::ofstream(dir / sub / ("local-" + name + ".json")) << dumps(answer);
    return dir / sub;
  }
  Json file(const std::string& host, const std::string& name) {
    return loads(read_file(dir / "data" / "local" / host / name));
  }
  fs::path dir = testkit::scratch_folder("zelto-local", "t");
};

inline Json envelope(const Json& tasks, double cost = 0) {
  return Json{{"status_code", 20000}, {"status_message", "Ok."}, {"cost", cost}, {"tasks", tasks}};
}

// One maps answer: the listings in order, each {"title", "domain"}.
inline Json maps_result(const std::vector<std::pair<std::string, std::string>>& listings) {
  Json items = Json::array();
  int rank = 1;
  for (const auto& [title, domain] : listings) {
    items.push_back(Json{{"type", "maps_search"},
                         {"rank_group", rank},
                         {"rank_absolute", rank},
                         {"title", title},
                         {"domain", domain}});
    ++rank;
  }
  return Json{{"keyword", "tea"}, {"items", items}};
}

}  // namespace zelto::local::testing
