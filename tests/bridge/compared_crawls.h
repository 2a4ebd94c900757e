// Crawls of one loopback site by the real engine host, read back as the
// window and the terminal compare them: the crawl's store, the flag
// comparison the window shows (issuediff) and the SEO gate of the terminal
// command. Shared by the tests of findings compared by the pages they
// stand on.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/sqlite.h"
#include "engine_process.h"
#include "fixture_server.h"
#include "job_records.h"

namespace zelto::testing {

// Seconds a late page waits, past the fetch timeout the engine is given.
inline constexpr double LATE = 4;

class ComparedCrawls : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.env()["ZELTO_LIGHTHOUSE"] = "off";
    engine.env()["ZELTO_FETCH_TIMEOUT"] = "1";
    engine.env()["ZELTO_BACKOFF_PERCENT"] = "1";
  }

  // A crawl of the site and of the pages its sitemap lists, as the window
  // crawls by default: a page is fetched whether or not the pages that
  // link to it answer.
  std::string crawl() {
    Answer a = engine.run({"crawl", site.url("/"), "--rps", "50", "--from-sitemaps"});
    EXPECT_EQ(a.status, 0) << a.out << a.err;
    return run_of(a.out);
  }

  // The site's robots.txt and a sitemap listing `paths`.
  void list_in_sitemap(const std::vector<std::string>& paths) {
    site.answer("/robots.txt", typed("text/plain", "User-agent: *\nAllow: /\nSitemap: " +
                                                       site.url("/sitemap.xml") + "\n"));
    std::string sitemap =
        "<?xml version='1.0' encoding='UTF-8'?><urlset "
        "xmlns='http://www.sitemaps.org/schemas/sitemap/0.9'>";
    for (const std::string& p : paths) sitemap += "<url><loc>" + site.url(p) + "</loc></url>";
    site.answer("/sitemap.xml", typed("application/xml", sitemap + "</urlset>"));
  }

  // An answer of the given type (a header named Content-Type would follow
  // the server's own text/html).
  static testkit::Answer typed(const std::string& type, std::string body) {
    testkit::Answer a = testkit::Answer::with_status(200, std::move(body));
    a.content_type = type;
    return a;
  }

  sql::Db db_of(const std::string& run) {
    return sql::Db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
  }

  std::string state_of(const std::string& run, const std::string& path) {
    auto row = db_of(run).query_one("SELECT state FROM urls WHERE url = ?", {site.url(path)});
    return row ? (*row)[0].as_text() : "";
  }

  std::set<std::string> flagged_by(const std::string& run, const std::string& check) {
    std::set<std::string> out;
    for (const sql::Row& r :
         db_of(run).query("SELECT DISTINCT url FROM findings WHERE check_id = ?", {check}))
      out.insert(r[0].as_text());
    return out;
  }

  std::string basis_of(const std::string& run, const std::string& check) {
    auto row = db_of(run).query_one("SELECT needs FROM checks_run WHERE check_id = ?", {check});
    return row ? (*row)[0].as_text() : "";
  }

  nlohmann::json diff(const std::string& now, const std::string& before) {
    Answer d = engine.run({"issuediff", "get", now + "\t" + before});
    EXPECT_EQ(d.status, 0) << d.err;
    return nlohmann::json::parse(d.out, nullptr, false);
  }

  // The SEO gate of `now` against `before`: its status and what it printed.
  std::pair<int, std::string> gate(const std::string& now, const std::string& before,
                                   std::vector<std::string> more = {}) {
    const std::filesystem::path zelto =
        std::filesystem::path(ZELTO_ENGINE_DIR) / ".." / "bin" / "zelto";
    auto env = engine.env();
    env["COLUMNS"] = "400";
    std::vector<std::string> words = {"check", now, "--baseline", before};
    words.insert(words.end(), more.begin(), more.end());
    JobProcess p(words, env, "", zelto.string());
    Answer a = p.finish(std::chrono::seconds(120));
    return {a.status, a.out + a.err};
  }

  testkit::FixtureServer site;
  Engine engine;
};

// What a comparison says of one check's flags set apart, by its entry in
// "set_apart" ([check, title, flags, why]): {flags, why}, {0, ""} when none.
inline std::pair<long long, std::string> apart_of(const nlohmann::json& d,
                                                  const std::string& check) {
  for (const nlohmann::json& e : d.value("set_apart", nlohmann::json::array()))
    if (e[0] == check) return {e[2].get<long long>(), e[3].get<std::string>()};
  return {0, ""};
}

}  // namespace zelto::testing
