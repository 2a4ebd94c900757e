// Pages whose JSON-LD names members a hostile site built to share one
// std::hash value are crawled and checked in about the time the same
// pages of ordinary names take, through the engine host: the crawl, the
// stored crawl's readers and the check groups read the blocks through the
// one JSON reader, whose members' index hashes with a key the site never
// sees. Before, four pages of 1.6 MB blocks took 15 s where the ordinary
// pages took 1 s, and each such page cost the site nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "colliding_names.h"
#include "demo_crawl.h"
#include "fixture_server.h"

namespace zelto {
namespace {

namespace fs = std::filesystem;

const fs::path kEngine = ZELTO_ENGINE_DIR;
constexpr int kPages = 4;
constexpr std::size_t kNames = 28000;

// A start page linking kPages product pages, each with one JSON-LD block
// of a Product whose additionalProperty names the given members.
void write_site(const fs::path& root, const std::vector<std::string>& names) {
  fs::create_directories(root);
  std::string links;
  for (int i = 0; i < kPages; ++i)
    links +=
        "<p><a href=\"/p" + std::to_string(i) + ".html\">Product " + std::to_string(i) + "</a></p>";
  std::ofstream(root / "index.html")
      << "<!doctype html><html lang=en><head><title>Shop</title></head><body>" << links
      << "</body></html>";
  std::string members;
  for (std::size_t i = 0; i < names.size(); ++i)
    members += (i ? ",\"" : "\"") + names[i] + "\":" + std::to_string(i % 7);
  for (int i = 0; i < kPages; ++i) {
    std::ofstream(root / ("p" + std::to_string(i) + ".html"))
        << "<!doctype html><html lang=en><head><title>Product " << i
        << "</title><script type=\"application/ld+json\">{\"@context\": "
           "\"https://schema.org\", \"@type\": \"Product\", \"name\": \"Tea\", "
           "\"additionalProperty\": {"
        << members << "}}</script></head><body><h1>Product " << i
        << "</h1><a href=\"/\">Shop</a></body></html>";
  }
}

// Seconds the site in `root` took to crawl and check.
double crawled_and_checked(const fs::path& root, const fs::path& home) {
  testkit::FixtureServer server;
  server.serve_folder(root);
  const auto start = std::chrono::steady_clock::now();
  testkit::DemoCrawl c =
      testkit::crawl_demo(kEngine, server.url("/"), server.port(), server.origin(), home);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(c.status, 0) << c.output;

  EXPECT_TRUE(fs::exists(c.run / "checks_summary.json")) << c.output;
  return seconds;
}

TEST(CollidingJsonLd, PagesOfNamesBuiltToCollideAreCrawledAndCheckedInTime) {
  const fs::path work =
      fs::temp_directory_path() / ("zelto-colliding-jsonld-" + std::to_string(::getpid()));
  fs::remove_all(work);
  write_site(work / "built", testkit::colliding_names("k", kNames));
  write_site(work / "ordinary", testkit::ordinary_names("k", kNames));
  ASSERT_EQ(fs::file_size(work / "built" / "p0.html"),
            fs::file_size(work / "ordinary" / "p0.html"));
  const double ordinary = crawled_and_checked(work / "ordinary", work / "home-ordinary");
  const double built = crawled_and_checked(work / "built", work / "home-built");
  EXPECT_LT(built / ordinary, testkit::kAtMostSlower)
      << "built to collide " << built << " s, ordinary " << ordinary << " s";
  fs::remove_all(work);
}

}  // namespace
}  // namespace zelto
