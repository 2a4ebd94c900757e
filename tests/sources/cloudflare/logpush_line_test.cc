// Logpush records as combined log lines, and the lines read back by the
// log reader as combined lines.
#include <gtest/gtest.h>

#include "../../folders/paths/scratch.h"
#include "core/errors.h"
#include "sources/cloudflare/cloudflare.h"
#include "sources/logformats/logformats.h"

namespace zelto::cloudflare {
namespace {

using zelto::testing::ScratchDir;
using zelto::testing::write_text;

const Json kRecord = {{"ClientIP", "66.249.66.1"},
                      {"ClientRequestHost", "www.Example.com:443"},
                      {"ClientRequestMethod", "GET"},
                      {"ClientRequestURI", "/shop/?q=tea"},
                      {"ClientRequestProtocol", "HTTP/2"},
                      {"EdgeResponseStatus", 200},
                      {"EdgeResponseBytes", 5120},
                      {"ClientRequestReferer", ""},
                      {"ClientRequestUserAgent", "Mozilla/5.0 (compatible; Googlebot/2.1)"},
                      {"EdgeStartTimestamp", "2025-03-04T03:00:00.987Z"},
                      {"CacheCacheStatus", "hit"}};

Json with(std::initializer_list<std::pair<const char*, Json>> changes) {
  Json r = kRecord;
  for (const auto& [k, v] : changes) {
    if (v.is_discarded())
      r.erase(k);
    else
      r[k] = v;
  }
  return r;
}

TEST(LogpushLine, WritesTheCombinedFormat) {
  struct Case {
    const char* why;
    Json rec;
    std::optional<std::string> line;
  } cases[] = {
      {"the site's host in another form", kRecord,
       "66.249.66.1 - - [04/Mar/2025:03:00:00 +0000] \"GET /shop/?q=tea HTTP/2\" 200 5120 \"-\" "
       "\"Mozilla/5.0 (compatible; Googlebot/2.1)\""},
      {"another host", with({{"ClientRequestHost", "shop.example.com"}}), std::nullopt},
      {"no host at all", with({{"ClientRequestHost", Json(Json::value_t::discarded)}}),
       std::nullopt},
      {"double quotes in the quoted fields",
       with({{"ClientRequestUserAgent", "a \"b\""},
             {"ClientRequestURI", "/\"x\""},
             {"ClientRequestReferer", "https://r.test/\""}}),
       "66.249.66.1 - - [04/Mar/2025:03:00:00 +0000] \"GET /%22x%22 HTTP/2\" 200 5120 "
       "\"https://r.test/%22\" \"a %22b%22\""},
      {"defaults",
       with({{"ClientRequestMethod", nullptr},
             {"ClientRequestProtocol", ""},
             {"ClientRequestURI", ""},
             {"ClientIP", nullptr},
             {"ClientRequestUserAgent", ""},
             {"EdgeResponseStatus", "404"},
             {"EdgeResponseBytes", 12.9}}),
       "- - - [04/Mar/2025:03:00:00 +0000] \"GET / HTTP/1.1\" 404 12 \"-\" \"-\""},
      {"an offset kept", with({{"EdgeStartTimestamp", "2025-03-04T05:00:00+02:00"}}),
       "66.249.66.1 - - [04/Mar/2025:05:00:00 +0200] \"GET /shop/?q=tea HTTP/2\" 200 5120 \"-\" "
       "\"Mozilla/5.0 (compatible; Googlebot/2.1)\""},
      {"no offset: UTC", with({{"EdgeStartTimestamp", "2025-03-04T03:00:00"}}),
       "66.249.66.1 - - [04/Mar/2025:03:00:00 +0000] \"GET /shop/?q=tea HTTP/2\" 200 5120 \"-\" "
       "\"Mozilla/5.0 (compatible; Googlebot/2.1)\""},
  };
  for (const auto& c : cases) EXPECT_EQ(line(c.rec, "example.com"), c.line) << c.why;
  EXPECT_TRUE(line(with({{"ClientRequestHost", Json(Json::value_t::discarded)}}), "").has_value());
}

TEST(LogpushLine, RefusesARecordOfTheSiteWithoutATimeOrNumbers) {
  for (const Json& rec :
       {with({{"EdgeStartTimestamp", Json(Json::value_t::discarded)}}),
        with({{"EdgeStartTimestamp", "yesterday"}}), with({{"EdgeResponseStatus", "2xx"}}),
        with({{"EdgeResponseBytes", Json::array({1})}})})
    EXPECT_THROW(line(rec, "example.com"), ParseError) << rec.dump();
  // Another host's record is never read further.
  EXPECT_FALSE(
      line(with({{"ClientRequestHost", "x.test"}, {"EdgeStartTimestamp", "bad"}}), "example.com"));
}

TEST(LogpushLine, IsReadBackAsCombinedLines) {
  ScratchDir dir;
  std::string text;
  for (const Json& rec : {kRecord, with({{"ClientRequestUserAgent", "a \"b\" c"}}),
                          with({{"EdgeStartTimestamp", "2025-03-04T05:00:00+02:00"}})})
    text += *line(rec, "example.com") + "\n";
  write_text(dir / "combined.log", text);
  logformats::Stats stats;
  logformats::Records records(dir / "combined.log", stats);
  logformats::Record r;
  std::vector<logformats::Record> got;
  while (records.next(r)) got.push_back(r);
  EXPECT_EQ(stats.bad, 0);
  EXPECT_EQ(stats.count("combined"), 3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].time, 1741057200.0);
  EXPECT_EQ(got[2].time, 1741057200.0);  // 05:00 at +02:00
  EXPECT_EQ(got[1].ua, "a %22b%22 c");
}

}  // namespace
}  // namespace zelto::cloudflare
