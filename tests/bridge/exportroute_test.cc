// The export folder of each property and portfolio ("exportroute get|put")
// over the real engine host: routes set and dropped, the folder a host's
// exports go to (its own, else its portfolio's), and every malformed change
// refused without touching what is kept.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine_process.h"

namespace zelto::testing {
namespace {
using nlohmann::json;

// Runs one request and parses its stdout. A non-zero status fails the test without stopping it,
// and text that is not JSON gives a discarded value instead of an exception.
json answer(Engine& engine, std::vector<std::string> words, const std::string& input = "") {
  Answer a = engine.run(words, input);
  EXPECT_EQ(a.status, 0) << a.err;
  return json::parse(a.out, nullptr, false);
}

TEST(ExportRoutes, AHostTakesItsOwnFolderElseItsPortfoliosElseNone) {
  Engine engine;
  EXPECT_EQ(answer(engine, {"exportroute", "get"}), json({{"routes", json::object()}}));
  json record{
      {"folders",
       {{{"id", "f1"}, {"name", "Client"}, {"sites", {"www.shop.example", "blog.example"}}}}}};
  // The temporary stream closes at the end of this statement, so the record is written out before
  // the next engine process starts.
  std::ofstream(engine.runs() / "_projects.json") << record.dump();
  json put = answer(engine, {"exportroute", "put"},
                    json{{"routes",
                          {{"portfolio:f1", "/srv/exports/client"},
                           {"property:shop.example", "gdrive:ann@example.com"}}}}
                        .dump());
  EXPECT_EQ(put["routes"].size(), 2u);
  struct Case {
    const char* host;
    const char* path;
  };
  const Case cases[] = {
      {"shop.example", "gdrive:ann@example.com"},
      {"WWW.Shop.example", "gdrive:ann@example.com"},
      {"blog.example", "/srv/exports/client"},
      {"other.example", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(answer(engine, {"exportroute", "get", c.host})["path"], c.path) << c.host;

  // A null value drops the key, while portfolio:f1, which this put does not name, stays.
  answer(engine, {"exportroute", "put"}, R"({"routes": {"property:shop.example": null}})");
  EXPECT_EQ(answer(engine, {"exportroute", "get", "shop.example"})["path"], "/srv/exports/client")
      << "a dropped route inherits its portfolio's again";
}

// A site with a port is one route whatever its spelling; the routes an
// older window kept under the run-folder key are read as the same site, the
// later one winning, and another port is another site.
TEST(ExportRoutes, OneSiteIsOneRouteUnderItsAddress) {
  Engine engine;
  std::ofstream(engine.data() / "export-routes.json")
      << R"({"routes": {"property:127.0.0.1_45939": "/srv/old", "property:127.0.0.1:45939": "/srv/new", "property:127.0.0.1_40737": "/srv/other"}})";
  json kept = answer(engine, {"exportroute", "get"});
  // Port 45939 is stored under two spellings and the colon one comes later, so /srv/new is kept.
  // The single 40737 entry only changes its key to the colon form.
  EXPECT_EQ(kept["routes"], json({{"property:127.0.0.1:45939", "/srv/new"},
                                  {"property:127.0.0.1:40737", "/srv/other"}}));
  for (const char* host : {"127.0.0.1:45939", "127.0.0.1_45939", "http://127.0.0.1:45939/x"})
    EXPECT_EQ(answer(engine, {"exportroute", "get", host})["path"], "/srv/new") << host;
  // The address without a port is a different site from both stored ones, so no route is found.
  EXPECT_EQ(answer(engine, {"exportroute", "get", "127.0.0.1"})["path"], "");
  json put = answer(engine, {"exportroute", "put"},
                    R"({"routes": {"property:127.0.0.1_45939": "/srv/put"}})");
  // The underscore key replaces the value under the colon key instead of adding a third route;
  // 40737 is not named and stays.
  EXPECT_EQ(put["routes"], json({{"property:127.0.0.1:45939", "/srv/put"},
                                 {"property:127.0.0.1:40737", "/srv/other"}}));
  // Dropped under one spelling and looked up under the other; no portfolio exists here to fall
  // back on.
  answer(engine, {"exportroute", "put"}, R"({"routes": {"property:127.0.0.1:45939": null}})");
  EXPECT_EQ(answer(engine, {"exportroute", "get", "127.0.0.1_45939"})["path"], "");
}

TEST(ExportRoutes, RefusesWhatItCannotKeepAndKeepsTheStoredRoutes) {
  Engine engine;
  // The reply to this put is the reference for the last check, so put must answer in the same form
  // as get.
  json kept =
      answer(engine, {"exportroute", "put"}, R"({"routes": {"property:a.example": "/tmp/x"}})");
  struct Case {
    const char* what;
    const char* input;
    const char* said;
  };
  const Case cases[] = {
      {"a relative folder", R"({"routes": {"property:a.example": "exports"}})", "full path"},
      {"an empty folder", R"({"routes": {"property:a.example": ""}})", "full path"},
      {"a bare gdrive:", R"({"routes": {"property:a.example": "gdrive:"}})", "full path"},
      {"an unknown key", R"({"routes": {"site:a.example": "/tmp/y"}})", "not a route key"},
      {"a number", R"({"routes": {"property:a.example": 3}})", "full path"},
      {"no routes", R"({"property:a.example": "/tmp/y"})", "one JSON object"},
      {"no JSON", "", "one JSON object"},
  };
  // The cases share one engine, so the single comparison after the loop covers them all.
  for (const Case& c : cases) {
    Answer a = engine.run({"exportroute", "put"}, c.input);
    EXPECT_EQ(a.status, 1) << c.what;
    EXPECT_NE(a.err.find(c.said), std::string::npos) << c.what << ": " << a.err;
    EXPECT_NE(a.err.find("were not changed"), std::string::npos) << c.what << ": " << a.err;
  }
  EXPECT_EQ(answer(engine, {"exportroute", "get"}), kept);
}

}  // namespace
}  // namespace zelto::testing
