// The request function's tries and wording, and the four providers' wire
// forms against loopback stand-ins: what each request carries, how the
// answer's rows become metrics records, and the failures each provider
// reports inside a successful answer.
#include <gtest/gtest.h>

#include "core/percent.h"
#include "provider_standins.h"
#include "sources/backlinks/backlinks.h"

namespace zelto::backlinks {

namespace testing {
// Gives the pairs in the order they were sent and keeps repeated names, which a map would lose;
// the Semrush test compares the whole list in order. A target without a question mark gives an
// empty list.
std::vector<std::pair<std::string, std::string>> query_of(const std::string& target) {
  std::vector<std::pair<std::string, std::string>> out;
  auto q = target.find('?');
  if (q == std::string::npos) return out;
  std::string rest = target.substr(q + 1);
  std::size_t start = 0;
  // The bound includes the end of the text, so an empty last part still counts: "a=1&" gives the
  // pair a, 1 and then an empty pair.
  while (start <= rest.size()) {
    auto amp = rest.find('&', start);
    std::string part =
        rest.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    // Cut at the first equals sign, so "a=b=c" gives the name "a" and the value "b=c"; a part
    // without one becomes a name with an empty value. Decoding comes after the cuts, so an encoded
    // & or = stays inside its value.
    auto eq = part.find('=');
    out.push_back({percent_decode(part.substr(0, eq), true),
                   percent_decode(eq == std::string::npos ? "" : part.substr(eq + 1), true)});
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return out;
}
}  // namespace testing

namespace {

using testing::Canned;
using testing::Providers;

// 429, 500, 502 and 503 are tried again, up to three requests with pauses of 5 and 10 seconds
// between them. 504, 404 and 401 end the call at the first answer, without a pause. The number of
// statuses in a case is also the number of requests expected.
TEST(BacklinksCall, TriesAgainAfterFixedPausesAndNamesTheHostOnly) {
  struct Case {
    std::vector<int> statuses;
    std::vector<double> pauses;
    const char* failure;  // "" when the call succeeds
  };
  const Case cases[] = {
      {{429, 429, 200}, {5, 10}, ""},
      {{503, 503, 503}, {5, 10}, "503 from 127.0.0.1: body 3"},
      {{500, 502, 200}, {5, 10}, ""},
      {{504}, {}, "504 from 127.0.0.1: body 1"},
      {{404}, {}, "404 from 127.0.0.1: body 1"},
      {{401}, {}, "401 from 127.0.0.1: body 1"},
  };
  for (const auto& k : cases) {
    Providers p;
    int turn = 0;
    p.paths["/x"] = [&](const testkit::ModelCall&) {
      int s = k.statuses[turn++];
      // `turn` has already moved on here, so the first body is "body 1". The message with "body 3"
      // shows that the last answer is reported and not the first.
      return Canned{s, s == 200 ? "fine" : "body " + std::to_string(turn)};
    };
    std::vector<double> paused;
    // Takes the place of the real wait: the seconds are noted and the test goes on at once.
    auto pause = [&](double s) { paused.push_back(s); };
    // The key is part of the address, as with providers that take it in the query, so a message
    // that quoted the whole address would give it away.
    std::string url = p.server.origin() + "/x?key=SECRETKEY";
    try {
      EXPECT_EQ(call(url, std::nullopt, {}, 60, pause), "fine");
      // Reached only when the call returned; a case that names a failure then fails here.
      EXPECT_STREQ(k.failure, "") << k.statuses[0];
    } catch (const JobEnd& e) {
      EXPECT_EQ(std::string(e.what()), k.failure);
      EXPECT_EQ(std::string(e.what()).find("SECRETKEY"), std::string::npos);
    }
    EXPECT_EQ(paused, k.pauses) << k.statuses[0];
    // The pauses alone would not show a request sent without one, so the requests are counted as
    // well.
    EXPECT_EQ(p.log().size(), k.statuses.size());
  }
}

// A call with a body is sent as POST and one without as GET, which is how the handler tells them
// apart.
TEST(BacklinksCall, SendsJsonHeadersAndCutsLongErrorBodies) {
  Providers p;
  p.paths["/x"] = [](const testkit::ModelCall& c) {
    return c.method == "POST" ? Canned{200, "ok \xff"} : Canned{418, std::string(1000, 'e')};
  };
  http::Headers h;
  h.set("accept", "text/csv");
  // The byte ff is not valid UTF-8 and comes back as the replacement character, ef bf bd, so the
  // text can go into JSON later. An empty object is still a body: "{}" is sent.
  EXPECT_EQ(call(p.server.origin() + "/x", Json::object(), h), "ok \xef\xbf\xbd");
  auto c = p.log().at(0);
  EXPECT_EQ(c.body, "{}");
  EXPECT_EQ(c.header("Content-Type"), "application/json");
  // The caller's own Accept header is the one that arrives, although it was set in lower case.
  EXPECT_EQ(c.header("Accept"), "text/csv");
  try {
    call(p.server.origin() + "/x");
    ADD_FAILURE();
  } catch (const JobEnd& e) {
    // The body of 1000 characters is cut to 300 in the message.
    EXPECT_EQ(std::string(e.what()), "418 from 127.0.0.1: " + std::string(300, 'e'));
  }
  EXPECT_EQ(p.log().at(1).header("Content-Type"), "") << "a GET has no body";
  // Nothing is expected to listen on this port, so no answer comes at all. That is tried again
  // too, but with 5 seconds both times, unlike the 5 and 10 after an error status.
  std::vector<double> paused;
  try {
    call("http://127.0.0.1:9/nothing?key=K", std::nullopt, {}, 2,
         [&](double s) { paused.push_back(s); });
    ADD_FAILURE();
  } catch (const JobEnd& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("no answer from 127.0.0.1: ")) << e.what();
  }
  EXPECT_EQ(paused, (std::vector<double>{5, 5}));
  // The space makes the host unusable. Even this failure, which is about the address itself, must
  // not repeat the address with its key.
  try {
    call("http://exa mple.test/x?key=SECRETKEY");
    ADD_FAILURE();
  } catch (const JobEnd& e) {
    EXPECT_EQ(std::string(e.what()).find("SECRETKEY"), std::string::npos) << e.what();
  }
}

// Neither answer has to name the address it is about, so the order of the rows is what ties them
// to the URLs asked.
TEST(BacklinksAdapters, AhrefsAndMozPairRowsWithTheAskedUrlsByPosition) {
  Providers p;
  p.paths[testing::AHREFS_PATH] = [](const testkit::ModelCall&) {
    return Canned{200, R"({"targets": [{"url": "x", "url_rating": 31.5, "backlinks": 9,
      "refdomains": 4}, {"backlinks": 1, "refdomains": 1}, {"url_rating": null}]})"};
  };
  // Five URLs asked and three rows answered: the first three URLs get a record and the other two
  // none. The "url" of the first row is "x", yet the record carries the address that was asked.
  Metrics a = ahrefs("AKEY", {"https://s.test/1", "https://s.test/2", "https://s.test/3",
                              "https://s.test/4", "https://s.test/5"});
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].first, "https://s.test/1");
  // The record renames url_rating to rating and has its own fixed order of keys, not that of the
  // answer.
  EXPECT_EQ(dumps(a[0].second), R"({"rating": 31.5, "refdomains": 4, "backlinks": 9})");
  EXPECT_EQ(a[1].second["rating"], nullptr);
  auto req = p.log().at(0);
  EXPECT_EQ(req.header("Authorization"), "Bearer AKEY");
  Json body = loads(req.body);
  EXPECT_EQ(body["select"], Json({"url", "url_rating", "backlinks", "refdomains"}));
  EXPECT_EQ(body["targets"][0],
            (Json{{"url", "https://s.test/1"}, {"mode", "exact"}, {"protocol", "both"}}));
  EXPECT_EQ(body["output"], "json");
  // A null list is read as no rows, not as a failure.
  p.paths[testing::AHREFS_PATH] = [](const testkit::ModelCall&) {
    return Canned{200, R"({"targets": null})"};
  };
  EXPECT_TRUE(ahrefs("AKEY", {"https://s.test/1"}).empty());

  // An empty error object beside a result counts as success, and the unknown field "extra" is not
  // carried over. A site whose metrics are null still keeps its place and its record; dropping it
  // would shift the rows after it to the wrong URLs.
  p.paths[testing::MOZ_PATH] = [](const testkit::ModelCall&) {
    return Canned{200, R"({"jsonrpc": "2.0", "error": {}, "result": {"results_by_site": [
      {"site_metrics": {"page_authority": 40, "domain_authority": 55, "spam_score": 1,
       "root_domains_to_page": 12, "pages_to_page": 300, "extra": 1}}, {"site_metrics": null}]}})"};
  };
  Metrics m = moz("MTOKEN", {"https://s.test/a", "https://s.test/b"});
  ASSERT_EQ(m.size(), 2u);
  // The shared names are filled from Moz's own: page_authority becomes rating,
  // root_domains_to_page refdomains and pages_to_page backlinks.
  EXPECT_EQ(dumps(m[0].second), R"({"rating": 40, "domain_authority": 55, "spam_score": 1, )"
                                R"("refdomains": 12, "backlinks": 300})");
  EXPECT_EQ(m[1].second["backlinks"], nullptr);
  // Sent again just to compare the ids of two requests.
  moz("MTOKEN", {"https://s.test/a"});
  auto calls = p.server.calls_to(testing::MOZ_PATH);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].header("x-moz-token"), "MTOKEN");
  Json rpc = loads(calls[0].body);
  EXPECT_EQ(rpc["method"], "data.site.metrics.fetch.multiple");
  EXPECT_EQ(rpc["params"]["data"]["site_queries"][1],
            (Json{{"query", "https://s.test/b"}, {"scope", "url"}}));
  // 36 characters is the length of a UUID written with its hyphens.
  EXPECT_EQ(rpc["id"].get<std::string>().size(), 36u);
  EXPECT_NE(rpc["id"], loads(calls[1].body)["id"]) << "a new id every request";
  // The status is 200, so `call` sees nothing wrong; the adapter has to find the error in the
  // body. The message of 300 characters is cut to 200.
  p.paths[testing::MOZ_PATH] = [](const testkit::ModelCall&) {
    return Canned{200, R"({"error": {"message": ")" + std::string(300, 'm') + R"("}})"};
  };
  try {
    moz("MTOKEN", {"https://s.test/a"});
    ADD_FAILURE();
  } catch (const JobEnd& e) {
    EXPECT_EQ(std::string(e.what()), "Moz: " + std::string(200, 'm'));
  }
}

TEST(BacklinksAdapters, MajesticMatchesTheEchoedItemsAndSemrushReadsItsText) {
  Providers p;
  p.paths[testing::MAJESTIC_PATH] = [](const testkit::ModelCall&) {
    return Canned{200, R"({"Code": "OK", "DataTables": {"Results": {"Data": [
      {"Item": "https://s.test/a/", "TrustFlow": 20, "CitationFlow": 30, "RefDomains": 5,
       "ExtBackLinks": 70}, {"Item": "", "TrustFlow": 1}]}}})"};
  };
  // Rows are matched by the address Majestic repeats, not by position: the row with an empty Item
  // is dropped, and the URL without a row gets no record. The record keeps the repeated spelling
  // with the slash at the end, so whoever stores it has to match it to the URL asked.
  Metrics j = majestic("MJ KEY/1", {"https://s.test/a", "https://s.test/b c"});
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0].first, "https://s.test/a/");
  EXPECT_EQ(dumps(j[0].second),
            R"({"rating": 20, "citation_flow": 30, "refdomains": 5, "backlinks": 70})");
  auto target = p.log().at(0).target;
  // Spaces become + and the slash %2F in the key and the items alike. `items` is the number of
  // itemN fields that follow, counted from 0.
  EXPECT_NE(target.find("?app_api_key=MJ+KEY%2F1&cmd=GetIndexItemInfo&items=2&datasource=fresh&"
                        "item0=https%3A%2F%2Fs.test%2Fa&item1=https%3A%2F%2Fs.test%2Fb+c"),
            std::string::npos)
      << target;
  p.paths[testing::MAJESTIC_PATH] = [](const testkit::ModelCall&) {
    return Canned{200, R"({"Code": "InvalidAPIKey"})"};
  };
  try {
    majestic("K", {"https://s.test/a"});
    ADD_FAILURE();
  } catch (const JobEnd& e) {
    // The answer has a code but no message, so the text ends after the colon and space.
    EXPECT_EQ(std::string(e.what()), "Majestic: InvalidAPIKey: ");
  }

  // One answer per URL. Columns are found by the header's names, not their order, and only the
  // first row after it counts, so the 99 is ignored. ERROR 50 at the very start means no links are
  // known and gives zeros. With a space in front it is not taken as that error and gives no
  // record, as does an empty answer. In the fifth, the empty ascore and the missing total become
  // 0.
  std::map<std::string, std::string> answers = {
      {"https://s.test/1", "ascore;total;domains_num\r\n12;300;45\r\n99;1;1\r\n"},
      {"https://s.test/2", "ERROR 50 :: nothing found"},
      {"https://s.test/3", " ERROR 50 :: nothing found"},
      {"https://s.test/4", ""},
      {"https://s.test/5", "domains_num;ascore\n7;\n"},
      {"https://s.test/6", "ERROR 120 :: WRONG KEY - ID PAIR"},
  };
  // Semrush is asked for one URL a request, so the handler looks up its answer by the target
  // parameter.
  p.paths[testing::SEMRUSH_PATH] = [&](const testkit::ModelCall& c) {
    for (const auto& [k, v] : testing::query_of(c.target))
      if (k == "target") return Canned{200, answers[v], "text/plain"};
    return Canned{400, ""};
  };
  Metrics s = semrush("SKEY", {"https://s.test/1", "https://s.test/2", "https://s.test/3",
                               "https://s.test/4", "https://s.test/5"});
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(dumps(s[0].second), R"({"rating": 12, "refdomains": 45, "backlinks": 300})");
  EXPECT_EQ(dumps(s[1].second), R"({"rating": 0, "refdomains": 0, "backlinks": 0})");
  EXPECT_EQ(s[2].first, "https://s.test/5");
  EXPECT_EQ(dumps(s[2].second), R"({"rating": 0, "refdomains": 7, "backlinks": 0})");
  auto q = testing::query_of(p.server.calls_to(testing::SEMRUSH_PATH).at(0).target);
  // Compared as a whole list, so an extra, missing or moved parameter fails the test.
  EXPECT_EQ(q, (std::vector<std::pair<std::string, std::string>>{
                   {"key", "SKEY"},
                   {"type", "backlinks_overview"},
                   {"target", "https://s.test/1"},
                   {"target_type", "url"},
                   {"export_columns", "ascore,total,domains_num"}}));
  // The first URL is answered well, but the error on the second ends the whole call; no partial
  // result is returned.
  try {
    semrush("SKEY", {"https://s.test/1", "https://s.test/6"});
    ADD_FAILURE();
  } catch (const JobEnd& e) {
    EXPECT_EQ(std::string(e.what()), "Semrush: ERROR 120 :: WRONG KEY - ID PAIR");
  }
}

}  // namespace
}  // namespace zelto::backlinks

namespace zelto::backlinks {
namespace {

using testing::Canned;
using testing::Providers;

// 9223372036854775807 is the largest signed 64-bit number and is still accepted; the 20-digit
// values pass it in either direction and get a message of their own. A leading plus is allowed,
// while "1e3" is refused and not read as 1 or 1000.
TEST(BacklinksSemrush, ACountTooLargeForANumberIsTheProvidersFault) {
  struct Case {
    const char* field;
    const char* failure;
  };
  const Case cases[] = {
      {"99999999999999999999",
       "Semrush: the answer holds the number 99999999999999999999, too "
       "large for a count of links."},
      {"-99999999999999999999",
       "Semrush: the answer holds the number -99999999999999999999, too "
       "large for a count of links."},
      {"9223372036854775807", ""},
      {"+12", ""},
      {"1e3", "Semrush: the answer holds \"1e3\" where a whole number belongs."},
  };
  for (const auto& k : cases) {
    Providers p;
    p.paths[testing::SEMRUSH_PATH] = [&](const testkit::ModelCall&) {
      // The value goes into the total column, which becomes backlinks; the other two columns hold
      // plain numbers, so a failure can come from this field alone.
      return Canned{200, std::string("ascore;total;domains_num\r\n1;") + k.field + ";2\r\n",
                    "text/plain"};
    };
    try {
      Metrics m = semrush("SKEY", {"https://s.test/1"});
      EXPECT_STREQ(k.failure, "") << k.field;
      ASSERT_EQ(m.size(), 1u);
      // stoll reads "+12" as 12, so the same check serves both accepted cases.
      EXPECT_EQ(m[0].second["backlinks"], std::stoll(k.field)) << k.field;
    } catch (const JobEnd& e) {
      EXPECT_EQ(std::string(e.what()), k.failure) << k.field;
    }
  }
}

}  // namespace
}  // namespace zelto::backlinks
