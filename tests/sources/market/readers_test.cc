// The readers of the data API over recorded answers, and the pure rules
// they share: names and folders, result domains, AI Overview citations,
// the tracked-search record, competitor filtering, ranked rows, backlink
// summaries, exclusion and keyword gaps.
#include <gtest/gtest.h>

#include <limits>

#include "core/files.h"
#include "folders/secrets/secrets.h"
#include "market_standin.h"
#include "sources/market/market.h"

namespace zelto::market {
namespace {

using testing::DataFolder;
using testing::envelope;
using testing::Reply;

const Json MK = {{"location_code", 2840}, {"language_code", "en"}, {"name", "United States"}};

// A Run that answers every request from files written by the test.
struct Recorded {
  DataFolder data;
  std::filesystem::path dir;
  explicit Recorded(const std::string& name) : data(name), dir(data.dir / "rec") {
    std::filesystem::create_directories(dir);
  }
  void answer(const std::string& name, const Json& result, double cost = 0.01) {
    write_atomic(dir / ("mkt-" + name + ".json"),
                 dumps(envelope({.cost = cost, .result = result}, nullptr)));
  }
};

TEST(MarketNames, BareAndSafeForms) {
  struct Case {
    const char* in;
    const char* bare;
  };
  const Case bares[] = {
      {"  HTTPS://WWW.Example.COM:8443/path?q=1 ", "example.com"},
      {"wwwexample.com", "wwwexample.com"},  // no dot after the three letters
      {"www.www.example.com", "www.example.com"},
      {"ftp://files.example.com/x", "ftp"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& k : bares) EXPECT_EQ(bare(k.in), k.bare) << k.in;
  EXPECT_EQ(bare(std::nullopt), "");
  EXPECT_EQ(safe("Best Running Shoes, 2025!"), "best-running-shoes-2025");
  EXPECT_EQ(safe("?!  "), "");
  EXPECT_EQ(safe("a" + std::string(58, 'b') + " tail").size(), 59u)
      << "the cut at 60 leaves a hyphen that goes";
}

TEST(MarketNames, FolderOfOneSiteWhateverItsFormAndNeverOutside) {
  DataFolder data("folders");
  EXPECT_EQ(folder("example.com"), folder("https://www.example.com/shop"));
  EXPECT_EQ(std::filesystem::path(folder("ex ample\u00e9.com")).filename(), "example.com");
  EXPECT_EQ(std::filesystem::path(folder(std::string(300, 'a'))).filename().string().size(), 253u);
  for (const char* bad : {"", "..", "https://../", ".", "\u00e9\u00e9"})
    EXPECT_THROW(folder(bad), Error) << "\"" << bad << "\" names no site";
  EXPECT_FALSE(std::filesystem::exists(data.dir / "market" / ".." / "x"));
}

TEST(MarketSettings, StoresTheChosenMarketAndKeepsOtherKeys) {
  DataFolder data("settings");
  EXPECT_EQ(settings("a.com"), MK);
  EXPECT_FALSE(std::filesystem::exists(folder("a.com") + "/settings.json"));
  EXPECT_EQ(settings("a.com", Json{{"location_code", 2826}, {"language_code", "en"}})["name"],
            "United Kingdom");
  EXPECT_EQ(settings("a.com", Json{{"location_code", 2756}}),
            (Json{{"location_code", 2756}, {"language_code", "en"}, {"name", "Switzerland"}}));
  settings("a.com", Json{{"location_code", 0}, {"language_code", ""}});
  EXPECT_EQ(read_file(folder("a.com") + "/settings.json"),
            R"({"location_code": 2756, "language_code": "en"})");
  EXPECT_EQ(settings("b.com", Json{{"location_code", "2826"}})["location_code"], 2826);
  EXPECT_EQ(settings("c.com", Json{{"location_code", 1234}}),
            (Json{{"location_code", 1234}, {"language_code", "en"}, {"name", "location 1234"}}));
  EXPECT_THROW(settings("d.com", Json{{"location_code", "near me"}}), Error);
  // A code past any whole number is refused as a text that is none.
  for (const Json& past : {Json(1e300), Json("99999999999999999999"), Json(-1e19)})
    EXPECT_THROW(settings("f.com", Json{{"location_code", past}}), Error) << past.dump();
  EXPECT_FALSE(std::filesystem::exists(folder("f.com") + "/settings.json"));
  write_atomic(folder("e.com") + "/settings.json", "{broken");
  EXPECT_EQ(settings("e.com"), MK);
}

TEST(MarketResults, ResultDomainReadsGoogleRedirectsByTheirBreadcrumb) {
  using P = std::pair<std::string, std::string>;
  struct Case {
    Json item;
    P want;
  };
  const Case cases[] = {
      {{{"domain", "WWW.Shop.com"}, {"url", "https://www.shop.com/a"}},
       {"shop.com", "https://www.shop.com/a"}},
      {{{"url", "https://blog.shop.com:8080/x"}},
       {"blog.shop.com", "https://blog.shop.com:8080/x"}},
      {Json::object(), {"", ""}},
      {{{"domain", "google.com"}, {"url", "https://google.com/maps"}},
       {"google.com", "https://google.com/maps"}},
      {{{"domain", "google.com"},
        {"url", "https://google.com/goto?x=1"},
        {"breadcrumb", "  https://real.com \u203a shoes "}},
       {"real.com \u203a shoes", "https://real.com \u203a shoes"}},
      {{{"domain", "google.com"}, {"url", "https://google.com/goto?x"}, {"breadcrumb", "real.com"}},
       {"", ""}},
      {{{"domain", "google.com"}, {"url", "https://google.com/GOTO?x"}},
       {"google.com", "https://google.com/GOTO?x"}},
      {{{"domain", "google.de"}, {"url", "https://google.de/goto?x"}},
       {"google.de", "https://google.de/goto?x"}},
  };
  for (const auto& k : cases) EXPECT_EQ(result_domain(k.item), k.want) << k.item.dump();
}

TEST(MarketResults, TrackedSearchCreditsDomainsAndCountsCitations) {
  Recorded rec("serp");
  Json items = Json::array({
      {{"type", "paid"}, {"domain", "a.com"}, {"rank_group", 1}},
      {{"type", "organic"},
       {"domain", "blog.a.com"},
       {"url", "https://blog.a.com/1"},
       {"rank_group", 2}},
      {{"type", "organic"}, {"domain", "a.com"}, {"url", "https://a.com/2"}, {"rank_group", 3}},
      {{"type", "organic"},
       {"domain", "notb.com"},
       {"url", "https://notb.com/"},
       {"rank_group", 4}},
      {{"type", "organic"}, {"domain", "c.com"}, {"url", "https://c.com/"}},
      {{"type", "ai_overview"},
       {"items",
        {{{"references",
           {{{"domain", "www.b.com"}, {"url", "https://b.com/x"}},
            {{"domain", "b.com"}, {"url", "https://b.com/x"}},
            {{"domain", ""}, {"url", "https://nope.com"}},
            {{"domain", "z.com"}, {"url", "https://z.com/"}}}}}}}},
      {{"type", "ai_overview"},
       {"references", {{{"domain", "sub.a.com"}, {"url", "https://sub.a.com/"}}}}},
  });
  rec.answer("serp-running-shoes", Json::array({{{"items", items}}}));
  setenv("ZELTO_NO_PAID", "1", 1);
  market::Run R(2, rec.dir);
  Json s = serp(R, "running shoes", MK, {"c.com", "a.com", "blog.a.com", "b.com"});
  EXPECT_EQ(s, (Json{{"keyword", "running shoes"},
                     {"positions",
                      {{"a.com", {{"position", 2}, {"url", "https://blog.a.com/1"}}},
                       {"blog.a.com", {{"position", 2}, {"url", "https://blog.a.com/1"}}},
                       {"c.com", {{"position", nullptr}, {"url", "https://c.com/"}}}}},
                     {"aio", true},
                     {"aio_cites", {"a.com", "b.com"}},
                     {"aio_sources", 3}}));
  EXPECT_TRUE(serp(R, "not recorded", MK, {"a.com"}).is_null());
  rec.answer("serp-empty", Json::array());
  EXPECT_EQ(serp(R, "empty", MK, {})["aio_sources"], 0);
  unsetenv("ZELTO_NO_PAID");
}

TEST(MarketReaders, CompetitorsRankedAndBacklinksFromTheirAnswers) {
  Recorded rec("readers");
  Json comp_items = Json::array({
      {{"domain", "https://WWW.Site.com/x"}, {"intersections", 90}},
      {{"domain", "blog.site.com"}, {"intersections", 80}},
      {{"domain", "amazon.com"}, {"intersections", 70}},
      {{"domain", "shop.amazon.com"}, {"intersections", 60}},
      {{"domain", "mysite.com"},
       {"avg_position", 4.5},
       {"full_domain_metrics", {{"organic", {{"etv", 12.5}, {"count", 40}}}}}},
      {{"domain", ""}},
  });
  rec.answer("competitors-site-com", Json::array({{{"items", comp_items}}}));
  Json ranked_items = Json::array({
      {{"keyword_data",
        {{"keyword", "shoes"},
         {"keyword_info", {{"search_volume", 0}, {"cpc", 1.5}}},
         {"keyword_properties", {{"keyword_difficulty", 30}}}}},
       {"ranked_serp_element",
        {{"serp_item", {{"rank_group", 3}, {"url", "https://site.com/s"}, {"etv", 12.345678}}}}}},
      {{"keyword_data", {{"keyword", ""}}}},
      {{"keyword_data", {{"keyword", "boots"}}}},
  });
  rec.answer(
      "ranked-site-com",
      Json::array(
          {{{"metrics",
             {{"organic", {{"count", 12}, {"etv", 1234.56}, {"pos_1", 3}, {"pos_4_10", 7}}}}},
            {"items", ranked_items}}}));
  rec.answer("backlinks-site-com", Json::array({{{"rank", 300},
                                                 {"backlinks", 10},
                                                 {"referring_domains", 4},
                                                 {"referring_main_domains", 3},
                                                 {"extra", 1}}}));
  setenv("ZELTO_NO_PAID", "1", 1);
  market::Run R(2, rec.dir);
  Json c = competitors(R, "site.com", MK, std::nullopt);
  ASSERT_EQ(c.size(), 2u) << c.dump();
  EXPECT_EQ(c[0], (Json{{"domain", "shop.amazon.com"},
                        {"shared", 60},
                        {"avg_position", nullptr},
                        {"etv", nullptr},
                        {"keywords", nullptr}}));
  EXPECT_EQ(c[1], (Json{{"domain", "mysite.com"},
                        {"shared", 0},
                        {"avg_position", 4.5},
                        {"etv", 12.5},
                        {"keywords", 40}}));
  EXPECT_EQ(competitors(R, "site.com", MK, 0).size(), 0u);
  Json r = ranked(R, "site.com", MK);
  EXPECT_EQ(r["total"], 12);
  EXPECT_EQ(r["etv"], 1234.6);
  EXPECT_EQ(r["top3"], 3);
  EXPECT_EQ(r["top10"], 10);
  ASSERT_EQ(r["rows"].size(), 2u);
  EXPECT_EQ(r["rows"][0], (Json{{"keyword", "shoes"},
                                {"volume", 0},
                                {"kd", 30},
                                {"cpc", 1.5},
                                {"position", 3},
                                {"url", "https://site.com/s"},
                                {"etv", 12.35}}));
  EXPECT_EQ(r["rows"][1]["etv"], 0.0);
  EXPECT_EQ(
      dumps(backlinks(R, "site.com")),
      R"({"rank": 300, "backlinks": 10, "referring_domains": 4, "referring_main_domains": 3, )"
      R"("broken_backlinks": null, "referring_domains_nofollow": null})");
  EXPECT_TRUE(ranked(R, "other.com", MK).is_null());
  EXPECT_EQ(R.errors.back(), "ranked-other-com: DataForSEO did not answer");
  unsetenv("ZELTO_NO_PAID");
}

TEST(MarketReaders, AnswersOfAnotherShapeNameNoSiteAndNoSearch) {
  Recorded rec("shapes");
  // Result items whose site is named by other than a text.
  rec.answer("serp-odd",
             Json::array({{{"items",
                            {{{"type", "organic"}, {"domain", 5}, {"url", 7}},
                             {{"type", "organic"},
                              {"domain", "a.com"},
                              {"url", "https://a.com/"},
                              {"rank_group", 4}},
                             {{"type", "ai_overview"},
                              {"references",
                               {{{"domain", 5}, {"url", "https://five.com/"}},
                                {{"domain", {"a.com"}}, {"url", "https://a.com/"}},
                                {{"domain", "a.com"}, {"url", "https://a.com/x"}}}}}}}}}));
  // Ranked searches named by a number, at a position in words, and a count
  // in words.
  rec.answer("ranked-odd-com",
             Json::array({{{"metrics", {{"organic", {{"pos_1", "many"}, {"pos_2_3", 2}}}}},
                           {"items",
                            {{{"keyword_data", {{"keyword", 5}}}},
                             {{"keyword_data", {{"keyword", "boots"}}},
                              {"ranked_serp_element", {{"serp_item", {{"rank_group", "3"}}}}}},
                             {{"keyword_data", {{"keyword", "shoes"}}},
                              {"ranked_serp_element", {{"serp_item", {{"rank_group", 8}}}}}}}}}}));
  setenv("ZELTO_NO_PAID", "1", 1);
  market::Run R(2, rec.dir);
  Json s = serp(R, "odd", MK, {"a.com", "five.com"});
  EXPECT_EQ(s["positions"], (Json{{"a.com", {{"position", 4}, {"url", "https://a.com/"}}}}));
  EXPECT_EQ(s["aio_cites"], Json::array({"a.com"}));
  EXPECT_EQ(s["aio_sources"], 1);
  Json r = ranked(R, "odd.com", MK);
  EXPECT_EQ(r["top3"], 2) << "a count in words counts as none";
  ASSERT_EQ(r["rows"].size(), 2u);
  EXPECT_EQ(r["rows"][0]["keyword"], "boots");
  EXPECT_EQ(r["rows"][0]["position"], nullptr);
  EXPECT_EQ(gaps_of(Json{{"rows", Json::array()}}, Json{{"rival.com", r}}),
            (Json::array({{{"keyword", "shoes"},
                           {"volume", nullptr},
                           {"kd", nullptr},
                           {"competitors", {{"rival.com", 8}}}}})));
  unsetenv("ZELTO_NO_PAID");
}

// Counts of positions that no count can be (the least 64-bit integer, whose
// sum with another overflowed; one past what a JSON number holds exactly; a
// fraction), as DataForSEO's stand-in on loopback answers them, refuse the
// domain's ranked searches with a sentence, as a failed call does; the
// largest count there can be is read.
TEST(MarketReaders, PositionCountsThatAreNoCountRefuseTheAnswer) {
  struct Case {
    const char* what;
    Json pos_1;
    const char* shown;  // as the sentence gives it; "" when read
  };
  const Case cases[] = {
      {"the least 64-bit integer", Json(std::numeric_limits<std::int64_t>::min()),
       "-9223372036854775808"},
      {"one below zero", Json(-1), "-1"},
      {"past any whole number", Json(1e300), "1e+300"},
      {"one past 2^53", Json((1LL << 53) + 1), "9007199254740993"},
      {"a fraction", Json(2.5), "2.5"},
      {"the largest count", Json(1LL << 53), ""},
  };
  DataFolder data("counts");
  secrets::secret_set(DATAFORSEO_ITEM, "me@x.com:pa55", "Zelto DataForSEO login");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::MarketStandIn dfs;
    dfs.paths[std::string(RANKED_PATH)] = [&](const Json&) {
      return Reply{
          .result = Json::array({{{"metrics", {{"organic", {{"pos_1", c.pos_1}, {"pos_2_3", 2}}}}},
                                  {"items", Json::array()}}})};
    };
    market::Run R(2);
    const std::string domain = "site.com";
    Json r = ranked(R, domain, MK);
    ASSERT_EQ(dfs.log().size(), 1u) << "one call, answered";
    if (!*c.shown) {
      ASSERT_TRUE(r.is_object()) << dumps(R.errors);
      EXPECT_EQ(r["top3"], (1LL << 53) + 2);
      EXPECT_TRUE(R.errors.empty());
      continue;
    }
    EXPECT_TRUE(r.is_null()) << dumps(r);
    ASSERT_EQ(R.errors.size(), 1u);
    EXPECT_EQ(R.errors.back(),
              "ranked-site-com: DataForSEO gave site.com a count of searches at "
              "its positions (pos_1) of " +
                  std::string(c.shown) + ", which is no count; its ranked searches were left out.");
  }
}

TEST(MarketCompetitors, ExclusionTest) {
  struct Case {
    const char* d;
    bool off;
  };
  const std::vector<std::string> skip = {"skip.com"};
  const Case cases[] = {
      {"", true},
      {"site.co.uk", true},
      {"a.site.co.uk", true},
      {"co.uk", true},
      {"uk", true},
      {"mysite.co.uk", false},
      {"skip.com", true},
      {"a.skip.com", false},
      {"youtube.com", true},
      {"m.youtube.com", true},
      {"kroger.com", true},
      {"x.kroger.com", false},
      {"apps.apple.com", true},
      {"Site.co.uk", false},  // the caller brings domains to bare form
  };
  for (const auto& k : cases) EXPECT_EQ(_off(k.d, "site.co.uk", skip), k.off) << k.d;
  EXPECT_EQ(GIANTS.size(), 27u);
  EXPECT_EQ(RETAIL.size(), 102u);
  EXPECT_EQ(DIRECTORIES.size(), 32u);
}

TEST(MarketGaps, SearchesCompetitorsRankForInTheTopTwentyAndTheSiteNotAtAll) {
  auto row = [](const char* k, Json pos, Json vol = nullptr) {
    return Json{{"keyword", k}, {"volume", vol}, {"kd", 5}, {"position", pos}};
  };
  Json mine{{"rows", {row("Shoes", 90)}}};
  Json theirs{{"b.com",
               {{"rows",
                 {row("shoes", 1, 900), row("boots", 20, 100), row("hats", 21, 50),
                  row("caps", 0, 50), row("socks", nullptr, 50), row("laces", 4)}}}},
              {"c.com", {{"rows", {row("Boots", 7, 999), row("belts", 2, 100)}}}},
              {"d.com", nullptr}};
  Json g = gaps_of(mine, theirs);
  EXPECT_EQ(
      g, (Json{{{"keyword", "boots"},
                {"volume", 100},
                {"kd", 5},
                {"competitors", {{"b.com", 20}, {"c.com", 7}}}},
               {{"keyword", "belts"}, {"volume", 100}, {"kd", 5}, {"competitors", {{"c.com", 2}}}},
               {{"keyword", "laces"},
                {"volume", nullptr},
                {"kd", 5},
                {"competitors", {{"b.com", 4}}}}}));
  EXPECT_EQ(gaps_of(nullptr, Json::object()), Json::array());
  EXPECT_EQ(gaps_of(nullptr, theirs).size(), 4u) << "a null site makes every qualifying row a gap";
}

}  // namespace
}  // namespace zelto::market
