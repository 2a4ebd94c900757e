// A site connected the way a person connects it in Connections, in the
// engine's own folders: Google signed in (the Google stand-in answers for
// Search Console, URL Inspection and Analytics 4), the site's Analytics
// property chosen, and a Bing Webmaster Tools key whose account lists the
// site (the Bing stand-in). Shared by the tests of the recheck and of the
// crawl job, which read the same sources.
#pragma once

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>

#include "../sources/bing/bing_standin.h"
#include "core/endpoints.h"
#include "core/files.h"
#include "engine_process.h"
#include "fixture_server.h"
#include "google_standin_process.h"
#include "sources/bing/bing.h"
#include "sources/google/google.h"

namespace zelto::testing {

// The small site both tests crawl: a home page linking twelve pages.
inline void serve_small_site(testkit::FixtureServer& server) {
  std::string links;
  for (int i = 0; i < 12; ++i) links += "<a href='/p" + std::to_string(i) + "'>p</a>";
  server.answer("/", testkit::Answer::html("<title>Home</title>" + links));
  for (int i = 0; i < 12; ++i) {
    server.answer(
        "/p" + std::to_string(i),
        testkit::Answer::html("<title>Page " + std::to_string(i) + "</title><a href='/'>home</a>"));
  }
}

// Every outside address of the engine a closed loopback port unless a
// stand-in takes it.
inline void loopback_only(Engine& engine) {
  testkit::loopback_only_endpoints();
  for (const auto& e : ENDPOINTS) {
    std::string name = "ZELTO_ENDPOINT_" + std::string(e.name);
    engine.env()[name] = std::getenv(name.c_str());
  }
}

struct ConnectedSources {
  std::unique_ptr<testkit::GoogleStandIn> google;
  bing::testing::BingStandIn bing;
  // More of the Search Console stand-in's set-up ("inspect_fail",
  // "inspect_status"), read when it starts.
  nlohmann::json gsc_more = nlohmann::json::object();

  // Starts (or starts again) the Google stand-in, its Search Console
  // reports made of the site's pages, each Analytics report answered after
  // `ga4_delay` seconds, and `faults` (its FAULTS.json list) scripted.
  void start_google(Engine& engine, const testkit::FixtureServer& server, double ga4_delay = 0,
                    const nlohmann::json& faults = nlohmann::json::array()) {
    google.reset();
    write_atomic(engine.root() / "faults.json", faults.dump());
    nlohmann::json gsc = gsc_more;
    gsc["page_base"] = server.origin();
    write_atomic(engine.root() / "gsc.json", gsc.dump());
    write_atomic(engine.root() / "ga4.json",
                 nlohmann::json{{"rows", {{"landingPage/sessionDefaultChannelGroup", 12}}},
                                {"delay", ga4_delay}}
                     .dump());
    google = std::make_unique<testkit::GoogleStandIn>(
        engine.root() / "google",
        std::vector<std::string>{"--gsc", (engine.root() / "gsc.json").string(), "--ga4",
                                 (engine.root() / "ga4.json").string(), "--refresh-token",
                                 "refresh-1", "--faults",
                                 (engine.root() / "faults.json").string()});
    for (const char* name : {"GOOGLE_OAUTH", "GOOGLE_SEARCH_CONSOLE", "GOOGLE_URL_INSPECTION",
                             "GOOGLE_ANALYTICS_DATA"}) {
      engine.env()["ZELTO_ENDPOINT_" + std::string(name)] = google->base();
    }
    engine.env()["ZELTO_CA_FILE"] = google->ca().string();
  }

  void connect(Engine& engine, const testkit::FixtureServer& server, double ga4_delay = 0,
               const nlohmann::json& faults = nlohmann::json::array()) {
    setenv("ZELTO_DATA", engine.data().c_str(), 1);
    setenv("ZELTO_RUNS", engine.runs().c_str(), 1);
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    engine.env()["ZELTO_SECRETS_FILE"] = "1";
    start_google(engine, server, ga4_delay, faults);
    google::google_store_write(nlohmann::ordered_json{{"accounts",
                                                       {{"me@example.com",
                                                         {{"client_id", "c"},
                                                          {"client_secret", "s"},
                                                          {"refresh_token", "refresh-1"},
                                                          {"email", "me@example.com"}}}}},
                                                      {"default", "me@example.com"}});
    std::string site = server.origin().substr(7);
    write_atomic(
        engine.runs() / "_connections.json",
        nlohmann::json{{"sites", {{site, {{"gsc", ""}, {"ga4", "123"}, {"account", ""}}}}}}.dump());
    bing.sites["B1"] = zelto::Json{{"d", {{{"Url", server.url("/")}}}}};
    bing.stats["GetPageStats"] =
        zelto::Json{{"d",
                     {{{"Query", server.url("/p1")}, {"Clicks", 4}, {"Impressions", 40}},
                      {{"Query", server.url("/p2")}, {"Clicks", 1}, {"Impressions", 12}}}}};
    bing.stats["GetQueryStats"] =
        zelto::Json{{"d", {{{"Query", "shoes"}, {"Clicks", 1}, {"Impressions", 9}}}}};
    bing::bing_keys_write({zelto::Json{{"name", "main"}, {"key", "B1"}}});
    engine.env()["ZELTO_ENDPOINT_BING_WEBMASTER"] = bing.server.origin();
  }
};

}  // namespace zelto::testing
