// JSON objects, CSV rows and W3C lines as records: the exact names before
// names in another case, nested Google Cloud fields, statuses in every
// notation, and IIS's "+" against CloudFront's double percent-encoding.
#include <gtest/gtest.h>

#include "sources/logformats/logformats.h"

namespace zelto::logformats {
namespace {

Json obj(const char* text) {
  return loads(text);
}

TEST(FromObj, PicksEachFieldByItsNamesExactFirst) {
  struct Case {
    const char* object;
    const char* ip;  // nullptr: not a record
    const char* why;
  } cases[] = {
      {R"({"ClientIP":"1.1.1.1","remote_addr":"2.2.2.2","url":"/","status":200,"ua":"x"})",
       "1.1.1.1", "the earlier name wins"},
      {R"({"ClientIP":"","client_ip":"9.9.9.9","url":"/","status":200,"ua":"x"})", "9.9.9.9",
       "empty text counts as missing"},
      {R"({"CLIENT_IP":"3.3.3.3","url":"/","status":200,"ua":"x"})", "3.3.3.3",
       "found without regard to case"},
      {R"({"Remote_Addr":"4.4.4.4","remote_ip":"5.5.5.5","url":"/","status":200,"ua":"x"})",
       "5.5.5.5", "an exact name beats an earlier name in another case"},
      {R"({"httpRequest":{"remoteIp":"6.6.6.6","requestUrl":"/","status":200,"userAgent":"x"}})",
       "6.6.6.6", "dotted names reach into nested objects"},
      {R"({"HTTPREQUEST":{"remoteIp":"6.6.6.6","requestUrl":"/","status":200,"userAgent":"x"}})",
       nullptr, "the nested keys keep their case"},
      {R"({"httpRequest.remoteIp":"7.7.7.7","url":"/","status":200,"ua":"x"})", nullptr,
       "a flat key is no path"},
      {R"({"ip":"1.1.1.1","url":"/","status":200})", nullptr, "no user agent"},
      {R"({"ip":"1.1.1.1","url":"/","status":200,"ua":""})", nullptr, "empty user agent"},
      {R"({"ip":"1.1.1.1","url":"http://[::1/","status":200,"ua":"x"})", nullptr,
       "a URL the split refuses"},
  };
  for (const auto& c : cases) {
    auto r = from_obj(obj(c.object));
    ASSERT_EQ(r.has_value(), c.ip != nullptr) << c.why;
    if (r) {
      EXPECT_EQ(r->ip, c.ip) << c.why;
    }
  }
}

TEST(FromObj, ReadsStatusesAsWholeNumbers) {
  struct Case {
    const char* status;
    std::optional<std::int64_t> code;
  } cases[] = {
      {R"("200")", 200},
      {"200", 200},
      {R"("200.0")", 200},
      {"404.9", 404},
      {R"("2e2")", 200},
      {R"(" 200.9 ")", 200},
      {"true", 1},
      {R"("-")", std::nullopt},
      {R"("OK")", std::nullopt},
      {R"("NaN")", std::nullopt},
      {R"("inf")", std::nullopt},
      {R"("")", std::nullopt},
      {"[200]", std::nullopt},
  };
  for (const auto& c : cases) {
    std::string text =
        std::string(R"({"ip":"1.1.1.1","url":"/","ua":"x","status":)") + c.status + "}";
    auto r = from_obj(obj(text.c_str()));
    ASSERT_EQ(r.has_value(), c.code.has_value()) << c.status;
    if (r) {
      EXPECT_EQ(r->status, *c.code) << c.status;
    }
  }
}

TEST(FromObj, BuildsPathHostAndRequest) {
  struct Case {
    const char* object;
    const char* path;
    const char* host;
    const char* request;
  } cases[] = {
      {R"({"ip":"a","url":"/p","query_string":"-","status":200,"ua":"x"})", "/p", "", " /p "},
      {R"({"ip":"a","url":"/p","query_string":"a=1","status":200,"ua":"x"})", "/p?a=1", "",
       " /p?a=1 "},
      {R"({"ip":"a","url":"/p","query_string":"?a=1","status":200,"ua":"x"})", "/p?a=1", "",
       " /p?a=1 "},
      {R"({"ip":"a","url":"/p?x=1","query_string":"a=1","status":200,"ua":"x"})", "/p?x=1", "",
       " /p?x=1 "},
      {R"({"ip":"a","request":"GET /r HTTP/1.1","status":200,"ua":"x"})", "/r", "",
       " GET /r HTTP/1.1 "},
      {R"({"ip":"a","method":"GET","url":"/a","protocol":"HTTP/2","status":200,"ua":"x"})", "/a",
       "", "GET /a HTTP/2"},
      {R"({"ip":"a","url":"https://Shop.Example/a","status":200,"ua":"x"})", "/a", "shop.example",
       " /a "},
      {R"({"ip":"a","host":"given","url":"https://shop.example/a","status":200,"ua":"x"})", "/a",
       "given", " /a "},
  };
  for (const auto& c : cases) {
    auto r = from_obj(obj(c.object));
    ASSERT_TRUE(r) << c.object;
    EXPECT_EQ(r->path, c.path) << c.object;
    EXPECT_EQ(r->host, c.host) << c.object;
    EXPECT_EQ(r->request, c.request) << c.object;
    EXPECT_FALSE(r->time) << "no time key gives no time";
  }
}

const std::vector<std::string> kIis = {"date",      "time",          "c-ip",
                                       "cs-method", "cs-uri-stem",   "cs-uri-query",
                                       "sc-status", "cs(user-agent)"};

TEST(W3c, ReadsSpaceAndTabSeparatedLines) {
  struct Case {
    std::vector<std::string> fields;
    const char* line;
    const char* ua;  // nullptr: not a record
    const char* why;
  } cases[] = {
      {kIis, "2024-05-01 10:00:00 1.2.3.4 GET /a - 200 Mozilla/5.0+(compatible;+Googlebot/2.1)",
       "Mozilla/5.0 (compatible; Googlebot/2.1)", "IIS writes + for a space"},
      {kIis, "2024-05-01 10:00:00 1.2.3.4 GET /a - 200 a%20b", "a%20b",
       "nothing is decoded in a space-separated line"},
      {kIis, "2024-05-01\t10:00:00\t1.2.3.4\tGET\t/a\t-\t200\ta%2520b+c", "a b+c",
       "CloudFront encodes twice and keeps +"},
      {kIis, "2024-05-01 10:00:00 1.2.3.4 GET /a - 200 x ", nullptr, "a trailing space"},
      {kIis, "2024-05-01 10:00:00 1.2.3.4 GET  /a - 200 x", nullptr, "two spaces"},
      {kIis, "2024-05-01 10:00:00 1.2.3.4 GET /a - 200.0 x", nullptr, "a fraction"},
      {kIis, "2024-05-01 10:00:00 1.2.3.4 GET /a - - x", nullptr, "no status"},
      {kIis, "2024-05-01 10:00:00 1.2.3.4 GET /a - 200 ", nullptr, "an empty user agent"},
      {{"c-ip", "sc-status", "cs(user-agent)", "cs(useragent)"},
       "1.2.3.4 200  ",
       "",
       "a declared second user-agent field counts even when empty"},
  };
  for (const auto& c : cases) {
    auto r = w3c(c.fields, c.line);
    ASSERT_EQ(r.has_value(), c.ua != nullptr) << c.why;
    if (r) {
      EXPECT_EQ(r->ua, c.ua) << c.why;
    }
  }
}

TEST(W3c, BuildsPathTimeHostAndRequest) {
  auto r = w3c(kIis, "2024-05-01 10:00:00 1.2.3.4:55 GET /a q=1 404 x");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->path, "/a?q=1");
  EXPECT_EQ(*r->time, 1714557600.0);
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->ip, "1.2.3.4");
  EXPECT_EQ(r->request, "GET /a?q=1 ");

  auto bare = w3c({"c-ip", "sc-status", "cs(user-agent)", "cs(host)", "x-host-header",
                   "cs-protocol-version", "cs-version"},
                  "1.2.3.4 200 x h1 h2 HTTP/2.0 HTTP/1.1");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->path, "/");
  EXPECT_FALSE(bare->time) << "no date field";
  EXPECT_EQ(bare->host, "h1");
  EXPECT_EQ(bare->request, " / HTTP/2.0") << "no method field leaves a leading space";
}

}  // namespace
}  // namespace zelto::logformats
