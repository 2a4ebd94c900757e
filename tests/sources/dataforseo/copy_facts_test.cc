// The facts of a copying page, read live from the fixture server (through
// the names of dfs_standin.h) or from a replay copy.
#include <gtest/gtest.h>

#include "core/files.h"
#include "dfs_standin.h"
#include "fixture_server.h"
#include "scratch_folder.h"
#include "sources/client/source_names.h"

namespace zelto::dataforseo {
namespace {

namespace fs = std::filesystem;
using testing::quick_calls;
using testkit::Answer;

const std::string ORIGINAL = "https://example.com/shoes";
const std::vector<std::string> SENTS = {"hand made leather shoes for the city.",
                                        "every pair is stitched by one cobbler."};

struct CopyFacts : ::testing::Test {
  testkit::FixtureServer server;
  void SetUp() override { setenv(COPY_LOOPBACK, "1", 1); }
  std::string at(const std::string& host, const std::string& path) const {
    return "http://" + host + ":" + std::to_string(server.port()) + path;
  }
  Json facts(const std::string& path, const std::string& host = "copier.test") {
    return copy_facts(at(host, path), ORIGINAL, quick_calls(), SENTS);
  }
};

TEST_F(CopyFacts, ReadsTheDirectivesCanonicalLinkBackAndSharedSentences) {
  struct Case {
    const char* name;
    Answer answer;
    Json want;  // fetched, noindex, canonical (as a path on the server), links_back, shared
  };
  auto page = [](std::string head, std::string body) {
    return Answer::html("<html><head>" + head + "</head><body>" + body + "</body></html>");
  };
  const std::string text =
      "<p>Hand made   leather SHOES for the city. Every pair is stitched "
      "by one\ncobbler.</p>";
  std::vector<Case> cases;
  cases.push_back({"plain", page("", text), {true, false, "", false, 2}});
  cases.push_back({"meta",
                   page(R"(<meta name="GoogleBot" content="NOINDEX, follow">)", ""),
                   {true, true, "", false, 0}});
  cases.push_back({"other bot",
                   page(R"(<meta name="bingbot" content="noindex">)", ""),
                   {true, false, "", false, 0}});
  cases.push_back(
      {"two metas",
       page(R"(<meta name="robots" content="index"><meta name="robots" content="noindex">)", ""),
       {true, true, "", false, 0}});
  cases.push_back({"semicolon",
                   page(R"(<meta name="robots" content="index;follow">)", ""),
                   {true, false, "", false, 0}});
  cases.push_back(
      {"headers",
       page("", "").header("X-Robots-Tag", "nofollow").header("X-Robots-Tag", "noindex"),
       {true, true, "", false, 0}});
  cases.push_back({"named none",
                   page("", "").header("X-Robots-Tag", "otherbot: none"),
                   {true, true, "", false, 0}});
  cases.push_back({"canonical",
                   page(R"(<link rel="Canonical" href="../orig?a=1">)", ""),
                   {true, false, "/orig?a=1", false, 0}});
  cases.push_back({"empty canonical",
                   page(R"(<link rel="CANONICAL" href="">)", ""),
                   {true, false, "", false, 0}});
  cases.push_back({"two-word rel",
                   page(R"(<link rel="canonical x" href="/c">)", ""),
                   {true, false, "", false, 0}});
  cases.push_back({"links back",
                   page("", R"(<a href="https://example.com/shoes//">x</a>)"),
                   {true, false, "", true, 0}});
  cases.push_back({"relative back",
                   page("", R"(<a href="/shoes">x</a><a href="http://example.com/shoes">y</a>)"),
                   {true, false, "", false, 0}});
  cases.push_back({"not found", Answer::html("<p>gone</p>", 404), {false}});
  cases.push_back({"server error", Answer::html("<p>oops</p>", 500), {false}});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string path = "/c" + std::to_string(i) + "/page";
    server.answer(path, cases[i].answer);
    Json got = facts(path);
    const Json& w = cases[i].want;
    Json want{{"fetched", w[0]}};
    if (w[0] == true) {
      std::string canon = w[2].get<std::string>();
      want["noindex"] = w[1];
      want["canonical"] = canon.empty() ? "" : at("copier.test", canon);
      want["links_back"] = w[3];
      want["shared"] = w[4];
    }
    EXPECT_EQ(got, want) << cases[i].name;
  }
}

TEST_F(CopyFacts, FollowsRedirectsButResolvesTheCanonicalAgainstTheFirstAddress) {
  server.answer("/from/a", Answer::redirect("/to/b", 301));
  server.answer("/to/b", Answer::html(R"(<link rel="canonical" href="c">)"));
  EXPECT_EQ(facts("/from/a")["canonical"], at("copier.test", "/from/c"));
  for (int i = 0; i < 6; ++i)
    server.answer("/loop" + std::to_string(i), Answer::redirect("/loop" + std::to_string(i + 1)));
  server.answer("/loop6", Answer::html("<p>far</p>"));
  EXPECT_EQ(facts("/loop0"), Json({{"fetched", false}})) << "six redirects are too many";
  EXPECT_EQ(facts("/loop1")["fetched"], true) << "five are followed";
}

TEST_F(CopyFacts, AsksOnlyPublicAddressesOverHttpOrHttps) {
  server.answer("/p", Answer::html("<p>x</p>"));
  server.answer("/to-private", Answer::redirect(at("private.test", "/p")));
  auto before = server.requests().size();
  EXPECT_EQ(facts("/p", "private.test"), Json({{"fetched", false}}));
  EXPECT_EQ(facts("/to-private"), Json({{"fetched", false}})) << "every hop is tested";
  EXPECT_EQ(server.requests().size(), before + 1) << "only the first hop of the redirect was asked";
  unsetenv(COPY_LOOPBACK);
  EXPECT_EQ(facts("/p"), Json({{"fetched", false}})) << "loopback only for tests";
  EXPECT_EQ(facts("/p", "127.0.0.1"), Json({{"fetched", false}}));
  EXPECT_EQ(server.requests().size(), before + 1);
  EXPECT_EQ(copy_facts("ftp://copier.test/p", ORIGINAL, quick_calls()), Json({{"fetched", false}}));
}

TEST_F(CopyFacts, ReadsOnlyTheFirstTwoMillionBytes) {
  std::string body =
      "<p>" + std::string(2'000'100, 'x') + "</p><link rel=\"canonical\" href=\"/c\">";
  server.answer("/big", Answer::html(body));
  Json got = facts("/big");
  EXPECT_EQ(got["fetched"], true);
  EXPECT_EQ(got["canonical"], "");
}

TEST_F(CopyFacts, AReplayReadsTheCopyAndNeverTheNetwork) {
  fs::path dir = testkit::scratch_folder("dfs-copy", "replay");
  std::string url = at("copier.test", "/kept");
  server.answer("/kept", Answer::html("<p>live</p>").header("X-Robots-Tag", "noindex"));
  write_atomic(dir / ("copy-" + sources::safe(url) + ".html"),
               "<p>Every pair is stitched by one cobbler.</p>");
  auto calls = quick_calls(dir);
  Json got = copy_facts(url, ORIGINAL, calls, SENTS);
  EXPECT_EQ(got, Json({{"fetched", true},
                       {"noindex", false},
                       {"canonical", ""},
                       {"links_back", false},
                       {"shared", 1}}))
      << "no header in a replay";
  EXPECT_EQ(copy_facts(at("copier.test", "/missing"), ORIGINAL, calls, SENTS),
            Json({{"fetched", false}}));
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace zelto::dataforseo
