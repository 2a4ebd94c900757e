// Pages of kinds real sites serve: an inline SVG icon named by its own
// <title> is no title outside the head, and the server's 404 page, an
// error answer, is judged by no check of a page's markup.
#include <gtest/gtest.h>

#include "group_fixture.h"

namespace zelto::checks {
namespace {

using testing::evidence;
using testing::judge;
using zelto::testing::StoredCrawl;

const std::string O = "https://s.test";

TEST(RealPages, AnSvgIconsTitleStaysInItsIcon) {
  struct Row {
    const char* path;
    std::string html;
    std::string evidence;  // HT-034's, "" = passes
  } rows[] = {
      {"/icon",
       "<!DOCTYPE html><html lang=en><head><title>Docs</title></head><body><a href=/>"
       "<svg role=img><title>Home</title><path d=M0/></svg></a></body></html>",
       ""},
      {"/icon-in-head",
       "<!DOCTYPE html><html lang=en><head><title>Docs</title><svg><title>i</title></svg>"
       "</head><body></body></html>",
       ""},
      {"/late",
       "<!DOCTYPE html><html lang=en><head></head><body><svg><title>i</title></svg>"
       "<title>Late</title></body></html>",
       "title, meta or canonical parse outside <head>: title"},
  };
  StoredCrawl s(O + "/icon");
  for (const auto& r : rows) s.page({.url = O + r.path, .html = r.html});
  auto j = judge(s);
  for (const auto& r : rows) EXPECT_EQ(evidence(j, "HT-034", O + r.path), r.evidence) << r.path;
}

// A bare 404 page as servers write one: no doctype, no lang, no charset,
// no viewport. Each check that judged it before found a fault of the
// server's error page, not of a page of the site.
TEST(RealPages, ANotFoundPageGetsNoMarkupFindings) {
  const std::string bare =
      "<html><head><title>404 Not Found</title></head><body><center><h1>404 Not Found</h1>"
      "</center><hr><center>nginx</center></body></html>";
  struct Row {
    int status;
    bool judged;
  } rows[] = {{404, false}, {410, false}, {500, false}, {503, false}, {200, true}};
  for (const auto& r : rows) {
    StoredCrawl s(O + "/");
    s.page({.url = O + "/",
            .html = "<!DOCTYPE html><html lang=en><head><title>Home</title>"
                    "<meta name=viewport content='width=device-width'></head>"
                    "<body><p>x</p></body></html>"});
    s.page({.url = O + "/missing", .html = bare, .status = r.status});
    auto j = judge(s);
    for (const char* id : {"HT-036", "HT-017", "HT-010", "HT-040"}) {
      EXPECT_EQ(evidence(j, id, O + "/missing").empty(), !r.judged) << r.status << " " << id;
    }
  }
}

}  // namespace
}  // namespace zelto::checks
