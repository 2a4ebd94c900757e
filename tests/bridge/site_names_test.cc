// One site, one name: every module's helper that names a site gives the
// site identity of core/site.h for a table of spellings (ports, "www.",
// user information, case, an IDN, a trailing dot, IPv6), and what earlier
// versions stored under another spelling of a site is still found.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "core/json.h"
#include "core/site.h"
#include "crawl/access/access.h"
#include "folders/runs/run_files.h"
#include "folders/secrets/secrets.h"
#include "scratch_folder.h"
#include "share/share_files/share_files.h"
#include "sources/clarity/clarity.h"
#include "sources/client/source_names.h"
#include "sources/connect/connect.h"
#include "sources/dataforseo/dataforseo.h"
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
  }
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
