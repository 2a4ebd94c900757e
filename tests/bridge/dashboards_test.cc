// The user's own dashboards ("dashboards get|put") over the real engine
// host: an empty list until the first write, the list as stored, ten at
// most, and every malformed list refused without touching what is kept.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine_process.h"

namespace zelto::testing {
namespace {
using nlohmann::json;

json dashboard(int n, json blocks = json::array({{{"b", "k-pages"}, {"size", 1}}})) {
  return {{"id", "d" + std::to_string(n)},
          {"name", "Mine " + std::to_string(n)},
          {"blocks", std::move(blocks)}};
}

json dashboards(int count) {
  json list = json::array();
  for (int i = 0; i < count; ++i) list.push_back(dashboard(i));
  return list;
}

TEST(Dashboards, AnEmptyListUntilPutThenTheListAsStoredUpToTen) {
  Engine engine;
  Answer none = engine.run({"dashboards", "get"});
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(json::parse(none.out), json::array());

  json ten = dashboards(10);
  ten[3]["later"] = "kept as given";
  ten[4]["blocks"] = {{{"b", "status-mix"}, {"size", 3}, {"group", "Blog"}}};
  Answer put = engine.run({"dashboards", "put"}, ten.dump());
  ASSERT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(json::parse(put.out), ten);
  EXPECT_EQ(json::parse(engine.run({"dashboards", "get"}).out), ten);
}

TEST(Dashboards, RefusesWhatItCannotKeepAndKeepsTheStoredList) {
  Engine engine;
  json kept = dashboards(2);
  ASSERT_EQ(engine.run({"dashboards", "put"}, kept.dump()).status, 0);
  json twin = dashboards(2);
  twin[1]["id"] = "d0";
  struct Case {
    const char* what;
    std::string input;
    const char* said;
  };
  const Case cases[] = {
      {"eleven dashboards", dashboards(11).dump(), "at most 10"},
      {"not a list", R"({"id": "d1"})", "one JSON list"},
      {"no JSON", "", "one JSON list"},
      {"a number as name", R"([{"id": "d1", "name": 3, "blocks": []}])", "text id and a text name"},
      {"no blocks", R"([{"id": "d1", "name": "A"}])", "list of blocks"},
      {"a width of 7", json::array({dashboard(1, {{{"b", "gsc"}, {"size", 7}}})}).dump(),
       "from 1 to 6"},
      {"a block without id", json::array({dashboard(1, {{{"size", 2}}})}).dump(), "text block id"},
      {"a page group as number",
       json::array({dashboard(1, {{{"b", "h1"}, {"size", 2}, {"group", 4}}})}).dump(),
       "must be a text"},
      {"two with one id", twin.dump(), "share the id"},
  };
  for (const Case& c : cases) {
    Answer a = engine.run({"dashboards", "put"}, c.input);
    EXPECT_EQ(a.status, 1) << c.what;
    EXPECT_NE(a.err.find(c.said), std::string::npos) << c.what << ": " << a.err;
    EXPECT_NE(a.err.find("were not changed"), std::string::npos) << c.what << ": " << a.err;
  }
  EXPECT_EQ(json::parse(engine.run({"dashboards", "get"}).out), kept);
}

}  // namespace
}  // namespace zelto::testing
