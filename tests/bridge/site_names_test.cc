// One site, one name: every module's helper that names a site gives the
// site identity of core/site.h for a table of spellings (ports, "www.",
// user information, case, an IDN, a trailing dot, IPv6), each site keeps
// its data imports, Local SEO records and Cloudflare days apart from the
// other sites on its host, and what earlier versions stored under another
// spelling of a site is still found.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "core/json.h"
#include "core/site.h"
#include "core/sqlite.h"
#include "crawl/access/access.h"
#include "folders/runs/run_files.h"
#include "folders/secrets/secrets.h"
#include "scratch_folder.h"
#include "share/share_files/share_files.h"
#include "sources/clarity/clarity.h"
#include "sources/client/source_names.h"
#include "sources/cloudflare/cloudflare.h"
#include "sources/connect/connect.h"
#include "sources/dataforseo/dataforseo.h"
#include "sources/dataimport/dataimport.h"
#include "sources/local/local.h"
#include "sources/search_console/search_console.h"

namespace zelto {
namespace {

namespace fs = std::filesystem;

// Each spelling, the site it names as people read it.
struct Spelling {
  const char* given;
  const char* site;
};
const Spelling SPELLINGS[] = {
    {"http://127.0.0.1:41801/", "127.0.0.1:41801"},
    {"http://127.0.0.1:41802/a?b#c", "127.0.0.1:41802"},
    {"http://127.0.0.1/", "127.0.0.1"},
    {"https://WWW.Shop.Example/Shop", "shop.example"},
    {"https://shop.example:443/", "shop.example"},
    {"https://user:secret@shop.example:8443/p", "shop.example:8443"},
    {"https://shop.example./a", "shop.example"},
    {"https://B\xc3\xbc"
     "cher.Example/",
     "b\xc3\xbc"
     "cher.example"},
    {"http://[0:0::1]:8080/", "[::1]:8080"},
};

class SiteNames : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testkit::scratch_folder("zelto-site-names", "names");
    fs::create_directories(root_ / "data");
    ::setenv("ZELTO_DATA", (root_ / "data").c_str(), 1);
    ::setenv("ZELTO_SECRETS_FILE", "1", 1);
    ::setenv("ZELTO_RUNS", (root_ / "data" / "runs").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_;
};

TEST_F(SiteNames, EveryHelperNamesASiteAsCoreDoes) {
  for (const Spelling& s : SPELLINGS) {
    const Site site = site_of(s.given);
    ASSERT_EQ(site.address(), s.site) << s.given;
    EXPECT_EQ(clarity::bare_host(s.given), s.site) << "Clarity, " << s.given;
    EXPECT_EQ(clarity::bare(s.site), s.site) << "Clarity, " << s.site;
    EXPECT_EQ(clarity::site_key(s.given), site.key()) << "Clarity's folder, " << s.given;
    EXPECT_EQ(sources::bare_host(s.given), s.site) << "source names, " << s.given;
    EXPECT_EQ(share::bare_host(Json(s.given)), s.site) << "share files, " << s.given;
    EXPECT_EQ(runs::host_key(s.given), site.key()) << "run folders, " << s.given;
    EXPECT_EQ(access::site_access_item(s.given), std::string("site_access:") + s.site)
        << "site access, " << s.given;
    EXPECT_EQ(folder_names(s.given).front(), site.key()) << "a new folder, " << s.given;
    EXPECT_EQ(cloudflare::host_key(s.given), site.key()) << "Cloudflare, " << s.given;
    EXPECT_EQ(cloudflare::cache_dir(s.given), root_ / "data" / "cloudflare" / site.key())
        << "Cloudflare's days, " << s.given;
    EXPECT_EQ(local::folder(s.given), root_ / "data" / "local" / site.key())
        << "Local SEO, " << s.given;
  }
}

// A crawl folder of the site at `start`, as the import reads it.
fs::path crawl_of(const fs::path& runs, const std::string& name, const std::string& start) {
  const fs::path folder = runs / name;
  fs::create_directories(folder);
  sql::Db db(folder / "crawl.sqlite");
  db.script("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT)");
  db.execute("INSERT INTO settings VALUES ('start', ?)", {start});
  db.commit();
  return folder;
}

std::vector<std::string> import_ids(const Json& kept) {
  std::vector<std::string> ids;
  for (const Json& meta : kept) ids.push_back(meta.value("id", ""));
  return ids;
}

// Two sites on one host, 127.0.0.1:41801 and 127.0.0.1:41802: a report
// imported for one is listed by the window's name of that site and never
// applied to the other's crawl; the same for their Local SEO records and
// Cloudflare's days. What an earlier version kept under the host alone
// stays with every site on the host.
TEST_F(SiteNames, SitesOnOneHostKeepTheirImportsRecordsAndDaysApart) {
  const fs::path imports = root_ / "data" / "imports";
  fs::create_directories(imports / "127.0.0.1" / "earlier");
  std::ofstream(imports / "127.0.0.1" / "earlier" / "meta.json")
      << R"({"id": "earlier", "file": "old.csv", "added": 1, "sources": []})";
  const fs::path runs = root_ / "runs";
  const fs::path one = crawl_of(runs, "one", "http://127.0.0.1:41801/");
  const fs::path two = crawl_of(runs, "two", "http://127.0.0.1:41802/");
  std::ofstream(root_ / "Pages.csv") << "Top pages,Clicks,Impressions,CTR,Position\n"
                                        "http://127.0.0.1:41801/a,7,70,10%,2.5\n";
  const std::string id = dataimport::add(one.string(), (root_ / "Pages.csv").string())["id"];
  EXPECT_EQ(import_ids(dataimport::kept("127.0.0.1_41801")),
            (std::vector<std::string>{"earlier", id}))
      << "the window lists a site's imports by its key";
  EXPECT_EQ(import_ids(dataimport::kept("http://127.0.0.1:41802/")),
            std::vector<std::string>{"earlier"});
  EXPECT_EQ(import_ids(dataimport::kept("127.0.0.1")), std::vector<std::string>{"earlier"});
  EXPECT_EQ(dataimport::apply(two.string()), Json::object()) << "another site's report";

  local::save("127.0.0.1_41801", "listings.json", Json{{"locations", Json::array()}});
  EXPECT_EQ(local::load("127.0.0.1:41802", "listings.json", nullptr), nullptr) << "another port";
  EXPECT_TRUE(local::load("http://127.0.0.1:41801/", "listings.json", nullptr).is_object());
  fs::create_directories(root_ / "data" / "local" / "shop.example");
  std::ofstream(root_ / "data" / "local" / "shop.example" / "grid.json") << R"({"grids": [1]})";
  EXPECT_EQ(local::load("shop.example:8443", "grid.json", nullptr), Json({{"grids", {1}}}))
      << "kept under the host alone by an earlier version";

  fs::create_directories(root_ / "data" / "cloudflare" / "127.0.0.1");
  std::ofstream(root_ / "data" / "cloudflare" / "127.0.0.1" / "combined.log") << "earlier\n";
  EXPECT_TRUE(fs::exists(cloudflare::cache_dir("127.0.0.1:41801") / "combined.log"));
  EXPECT_NE(cloudflare::cache_dir("127.0.0.1:41801"), cloudflare::cache_dir("127.0.0.1:41802"));
  const Json state = {{"127.0.0.1", {{"zone", "old"}}}, {"127.0.0.1_41802", {{"zone", "own"}}}};
  EXPECT_EQ(cloudflare::entry_name(state, "http://127.0.0.1:41801/"), "127.0.0.1");
  EXPECT_EQ(cloudflare::entry_name(state, "127.0.0.1:41802"), "127.0.0.1_41802");
  EXPECT_EQ(cloudflare::entry_name(Json::object(), "127.0.0.1:41801"), "127.0.0.1_41801");
  auto record = [](const char* host) {
    return Json{{"ClientRequestHost", host}, {"EdgeStartTimestamp", "2026-01-02T03:04:05Z"}};
  };
  const std::string site = cloudflare::host_key("127.0.0.1:41801");
  EXPECT_TRUE(cloudflare::line(record("127.0.0.1:41801"), site).has_value());
  EXPECT_FALSE(cloudflare::line(record("127.0.0.1:41802"), site).has_value()) << "another port";
  EXPECT_TRUE(cloudflare::line(record("www.shop.example"), "shop.example").has_value());
}

// A site on a port kept its Clarity token and days under its host alone,
// the DataForSEO prompts and the site access under spellings that name the
// same site: each is found by the site's own name.
TEST_F(SiteNames, WhatEarlierVersionsKeptUnderAnotherSpellingIsFound) {
  ASSERT_TRUE(clarity::tokens_change([](std::vector<Json> list) {
    list.push_back(Json{{"name", "Old"}, {"key", "old-token"}, {"host", "127.0.0.1"}});
    return list;
  }));
  const fs::path earlier = root_ / "data" / "clarity" / "127.0.0.1";
  fs::create_directories(earlier);
  std::ofstream(earlier / "2026-01-02.json") << R"({"date": "2026-01-02", "pages": {}})";

  auto token = clarity::token_for("127.0.0.1:41801");
  ASSERT_TRUE(token.has_value());
  EXPECT_EQ(token->value("key", ""), "old-token");
  EXPECT_EQ(clarity::day_files("127.0.0.1:41801"), std::vector<std::string>{"2026-01-02.json"});
  EXPECT_EQ(clarity::day_files("127.0.0.1"), std::vector<std::string>{"2026-01-02.json"})
      << "the host's own site keeps its days";
  // A token connected for one port is that site's alone.
  ASSERT_TRUE(clarity::tokens_change([](std::vector<Json> list) {
    list.push_back(Json{{"name", "New"}, {"key", "new-token"}, {"host", "127.0.0.1:41802"}});
    return list;
  }));
  EXPECT_EQ(clarity::token_for("http://127.0.0.1:41802/")->value("key", ""), "new-token");
  EXPECT_EQ(clarity::token_for("127.0.0.1")->value("key", ""), "old-token");

  std::ofstream(dataforseo::prompts_file())
      << R"({"shop.example:443": ["best tea shop"], "u@other.example": ["other"]})";
  EXPECT_EQ(dataforseo::kept_prompts("https://shop.example/"),
            std::vector<std::string>{"best tea shop"});
  EXPECT_EQ(dataforseo::kept_prompts("other.example"), std::vector<std::string>{"other"});

  ASSERT_TRUE(secrets::secret_set("site_access:shop.example:443",
                                  R"({"headers": {"X-Team": "blue"}})", "test"));
  // Search Console months kept under the site's address are the site's,
  // asked for by its key as the window names it.
  const fs::path months = root_ / "data" / "gsc" / "127.0.0.1:41801";
  fs::create_directories(months);
  EXPECT_EQ(gsc::archive_folder("127.0.0.1_41801"), months);
  EXPECT_EQ(gsc::archive_folder("127.0.0.1:41802"), fs::path()) << "another port";

  // The window keeps a site's Connections choices under its key, an
  // earlier record under its address: every reader finds them by the site.
  fs::create_directories(root_ / "data" / "runs");
  std::ofstream(connect::sites_path())
      << R"({"sites": {"127.0.0.1_41801": {"gsc": "sc-domain:127.0.0.1"},)"
      << R"( "shop.example:8443": {"ga4": "properties/7"}}})";
  EXPECT_EQ(connect::site_choices("http://127.0.0.1:41801/").value("gsc", ""),
            "sc-domain:127.0.0.1");
  EXPECT_TRUE(connect::site_choices("127.0.0.1:41802").empty()) << "another port";
  EXPECT_EQ(connect::site_choices("https://www.shop.example:8443/").value("ga4", ""),
            "properties/7");

  // Asked as it was saved, the access is found; saved again, it is kept
  // under the site's own name, which the crawler asks for.
  const Json view = access::site_access_view("Shop.Example:443");
  EXPECT_EQ(view["host"], "shop.example") << view.dump();
  ASSERT_EQ(view["headers"], Json::array({"X-Team"})) << view.dump();
  access::site_access_put(
      "Shop.Example:443",
      Json{{"headers", view["header_lines"]}, {"user", "ann"}, {"password", "pw"}});
  EXPECT_FALSE(secrets::secret_get("site_access:shop.example:443").has_value());
  EXPECT_EQ(access::site_access_headers("https://www.shop.example/").size(), 2u)
      << "the header and the login";
}

}  // namespace
}  // namespace zelto
