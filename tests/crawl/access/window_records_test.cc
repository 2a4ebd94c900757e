// The access records the window's page tests draw
// (ui/tests/fixtures/access-records.json) are the engine's own: each is
// what diagnose and describe make of a site's answer, so the page words
// the sentences the engine writes. WRITE_ACCESS_FIXTURE=1 writes the file
// anew after a change of the engine's texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "crawl/access/access.h"

namespace zelto::access {
namespace {

constexpr const char* kStart = "http://127.0.0.1:45241/";

struct Answer {
  const char* name;
  int status;
  HeaderPairs headers;
  const char* body;
  bool robots = false;
  const char* error = "";
};

// One answer of a site for each code the window words.
Json records() {
  const Answer answers[] = {
      {"not_found", 404, {}, ""},
      {"robots", 0, {}, "", true},
      {"unreachable", 0, {}, "", false, "no response before the timeout"},
      {"rate_limited", 429, {}, ""},
      {"geo", 403, {}, "<p>This shop is not available in your country.</p>"},
      {"challenge", 403, {{"cf-mitigated", "challenge"}}, ""},
      {"blocked", 403, {}, "<html><script src=\"https://js.datadome.co/tags.js\"></script></html>"},
      {"interactive", 403, {}, "<iframe src=\"https://geo.captcha-delivery.com/c\"></iframe>"},
      {"unavailable", 503, {}, "<h1>Back soon</h1>"},
      {"auth", 401, {}, ""},
      {"server_error", 500, {}, ""},
      {"refused", 403, {}, ""},
      {"refused_cdn", 403, {{"Server", "cloudflare"}}, ""},
  };
  Json out = Json::object();
  for (const Answer& a : answers) {
    Json d = diagnose(a.status, a.headers, a.body, "ZeltoBot", a.robots, a.error);
    d["url"] = kStart;
    d["pages"] = 7;
    d["pages_failed"] = 4;
    d["agent"] = "ZeltoBot";
    out[a.name] = describe(d, kStart);
  }
  return out;
}

TEST(WindowRecords, TheWindowsFixtureIsWhatTheEngineWrites) {
  const std::string file = std::string(ZELTO_UI_FIXTURES) + "/access-records.json";
  const Json made = records();
  if (const char* write = std::getenv("WRITE_ACCESS_FIXTURE"); write && std::string(write) == "1")
    std::ofstream(file) << made.dump(2) << "\n";
  std::ifstream in(file);
  ASSERT_TRUE(in) << file;
  std::stringstream text;
  text << in.rdbuf();
  const Json kept = Json::parse(text.str());
  for (const auto& [name, record] : made.items()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(record["code"], name == "refused_cdn" ? "refused" : name);
    EXPECT_EQ(kept[name], record);
  }
  EXPECT_EQ(kept.size(), made.size());
}

}  // namespace
}  // namespace zelto::access
