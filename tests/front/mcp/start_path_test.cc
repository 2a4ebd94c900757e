// The pages tool's path_prefix on a crawl the engine host made of a site on
// 127.0.0.1 whose start address has a path of its own: the prefix is a path
// from the site's root, whatever the start address holds after its host.
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/json.h"
#include "demo_crawl.h"
#include "fixture_server.h"
#include "front/mcp/mcp.h"

namespace zelto::mcp_test {
namespace {

namespace fs = std::filesystem;

// Both arguments go into the HTML unescaped, which lets `links` carry ready-made anchors.
std::string page(const std::string& title, const std::string& links) {
  return "<!DOCTYPE html><html lang=en><head><title>" + title + "</title></head><body><h1>" +
         title + "</h1>" + links + "</body></html>";
}

// Crawls a three-page site, then calls the tools directly in this process, without a server in
// between. In the start address index.html is a folder name, not a file, so the path in front of
// the pages is several segments deep.
TEST(PagesUnderAStartPath, APathPrefixIsAPathFromTheSitesRoot) {
  testkit::FixtureServer server;
  server.answer("/ref/index.html/x/",
                testkit::Answer::html(page("Reference",
                                           "<a href=\"/ref/index.html/x/a.html\">a</a>"
                                           "<a href=\"/ref/index.html/x/b/c.html\">c</a>")));
  server.answer("/ref/index.html/x/a.html", testkit::Answer::html(page("A", "")));
  server.answer("/ref/index.html/x/b/c.html", testkit::Answer::html(page("C", "")));
  const fs::path home =
      fs::temp_directory_path() / ("zelto-mcp-start-path-" + std::to_string(::getpid()));
  // Clears what an earlier process with the same pid may have left, since the test counts on
  // finding exactly one crawl below.
  fs::remove_all(home);
  testkit::DemoCrawl crawl = testkit::crawl_demo(ZELTO_ENGINE_DIR, server.url("/ref/index.html/x/"),
                                                 server.port(), server.origin(), home);
  ASSERT_EQ(crawl.status, 0) << crawl.output;

  mcp::Context c;
  c.here = ZELTO_ENGINE_DIR "/app";
  c.runs = home / "runs";
  c.data = home / "data";
  Json crawls = mcp::call_tool(c, "list_crawls", Json::object());
  // Has to stop the test on failure, because the next line takes element 0.
  ASSERT_EQ(crawls.size(), 1u) << crawls.dump();
  const std::string id = crawls[0]["crawl_id"].get<std::string>();
  const std::string root = server.origin();
  // The prefix is compared as text, not by folder, so "ref/index.html/x/a", which also lacks its
  // leading slash, finds a.html. "/ref/" finds all three pages. "/x/" finds none: it occurs inside
  // each path but begins none, and would match everything if it were joined to /ref/index.html.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"/ref/index.html/x/b/", {root + "/ref/index.html/x/b/c.html"}},
      {"ref/index.html/x/a", {root + "/ref/index.html/x/a.html"}},
      {"/ref/",
       {root + "/ref/index.html/x/", root + "/ref/index.html/x/a.html",
        root + "/ref/index.html/x/b/c.html"}},
      {"/x/", {}},
  };
  for (const auto& [prefix, want] : cases) {
    Json answer = mcp::call_tool(c, "pages", {{"crawl_id", id}, {"path_prefix", prefix}});
    std::vector<std::string> got;
    for (const Json& p : answer["pages"]) got.push_back(p["url"]);
    // Vectors compare in order, so the tool must also list the pages in the order written above.
    EXPECT_EQ(got, want) << prefix << ": " << answer.dump();
    // The explanation has to be there exactly when the list is empty, and absent otherwise.
    EXPECT_EQ(answer.contains("why_none"), want.empty()) << prefix;
  }
  EXPECT_EQ(mcp::call_tool(c, "pages", {{"crawl_id", id}, {"path_prefix", "/x/"}})["why_none"],
            "No page of this crawl has an address that starts with " + root +
                "/x/ (path_prefix is a path from the site's root, compared with its letter "
                "case).");
  fs::remove_all(home);
}

}  // namespace
}  // namespace zelto::mcp_test
