// One fixture answer per rule and per vendor: the code, the vendor and the
// evidence the verdict names.
#include <gtest/gtest.h>

#include "zelto_access.h"

namespace zelto::access {
namespace {

// Feeds diagnose() a table of made-up answers and compares the verdict field by field, then checks
// the key order and the verdict that from_responses() draws from a JSON list of statuses. The rows
// in cases() fill Case by position, so a field added or moved here shifts the meaning of the rows.
// The input fields (status, headers, body, robots, error) go straight into the call; code, vendor,
// kind, evidence and next are what must come back. A row with a null code expects a JSON null
// instead of a verdict object.
struct Case {
  const char* what;
  // 0 means that no answer came; such rows expect "unreachable".
  int status;
  // Pairs rather than a map, because a name may occur twice and the order counts: with Server:
  // nginx before Server: cloudflare the evidence must not mention Cloudflare.
  HeaderPairs headers;
  std::string body;
  // When true it outranks the status: the first row has a 403 and still expects "robots", not
  // "refused".
  bool robots = false;
  // With status 0 this text becomes the evidence word for word; when it is empty the evidence is
  // "no response".
  std::string error;
  const char* code;  // nullptr: no verdict
  const char* vendor;
  const char* kind;
  // Compared exactly, including case. Page texts are quoted in lower case ("Attention Required! |
  // Cloudflare" gives "attention required! | cloudflare"), while a header has only its name
  // lowered: "header server: AkamaiGHost".
  const char* evidence;
  std::vector<std::string> next;
};

// Built once, on the first call. Several rows fix which rule wins when two could apply: a 429 with
// an X-DataDome header is "blocked" by DataDome, not "rate_limited", and Cloudflare's Server
// header alone leaves a 403 as "refused".
const std::vector<Case>& cases() {
  static const std::vector<Case> c = {
      {"robots first", 403, {}, "", true, "", "robots", nullptr, nullptr,
       "robots.txt disallows Tester", {"robots", "agent", "allowlist"}},
      {"no answer, error kept", 0, {}, "", false, "the domain does not resolve", "unreachable",
       nullptr, nullptr, "the domain does not resolve", {"check_url"}},
      {"no answer, no error", 0, {}, "", false, "", "unreachable", nullptr, nullptr,
       "no response", {"check_url"}},
      {"429 without vendor", 429, {{"Retry-After", "30"}}, "slow down", false, "",
       "rate_limited", nullptr, nullptr, "status code 429", {"slower", "allowlist"}},
      {"country page", 403, {}, "<p>This content is not available in your country.</p>", false,
       "", "geo", nullptr, "geo", "the page holds \"not available in your country\"", {"none"}},
      {"Cloudflare challenge page", 403, {{"Server", "cloudflare"}},
       "<html><title>Just a moment...</title><script "
       "src=\"/cdn-cgi/challenge-platform/h/b/orchestrate\"></script>",
       false, "", "challenge", "Cloudflare", "challenge",
       "the page holds \"/cdn-cgi/challenge-platform/\"", {"chrome", "allowlist"}},
      {"Cloudflare block page", 403, {{"Server", "cloudflare"}},
       "<title>Attention Required! | Cloudflare</title><div id=\"cf-error-details\">", false, "",
       "blocked", "Cloudflare", "block", "the page holds \"attention required! | cloudflare\"",
       {"chrome", "allowlist"}},
      {"Cloudflare mitigation header", 403, {{"cf-mitigated", "challenge"}}, "", false, "",
       "challenge", "Cloudflare", "challenge", "header cf-mitigated: challenge",
       {"chrome", "allowlist"}},
      {"DataDome captcha", 403, {{"X-DataDome", "protected"}},
       "<script src=\"https://ct.captcha-delivery.com/c.js\"></script>", false, "", "interactive",
       "DataDome", "interactive", "the page holds \"captcha-delivery.com\"",
       {"chrome", "allowlist"}},
      {"DataDome header", 403, {{"X-DataDome", "protected"}}, "", false, "", "blocked",
       "DataDome", "block", "header x-datadome: protected", {"chrome", "allowlist"}},
      {"PerimeterX press and hold", 403, {}, "<div id=\"px-captcha\">Press &amp; Hold</div>",
       false, "", "interactive", "PerimeterX (HUMAN)", "interactive",
       "the page holds \"px-captcha\"", {"chrome", "allowlist"}},
      {"PerimeterX cookie", 403, {{"Set-Cookie", "_pxhd=abc; path=/"}}, "", false, "", "blocked",
       "PerimeterX (HUMAN)", "block", "cookie _pxhd", {"chrome", "allowlist"}},
      {"Imperva incident", 403, {}, "Request unsuccessful. Incapsula incident ID: 123-456", false,
       "", "blocked", "Imperva", "block", "the page holds \"incapsula incident id\"",
       {"chrome", "allowlist"}},
      {"Imperva cookie", 403, {{"Set-Cookie", "incap_ses_123_456=xyz"}}, "", false, "",
       "blocked", "Imperva", "block", "cookie incap_ses_123_456", {"chrome", "allowlist"}},
      {"Akamai server", 403, {{"Server", "AkamaiGHost"}}, "Access Denied", false, "", "blocked",
       "Akamai", "block", "header server: AkamaiGHost", {"chrome", "allowlist"}},
      {"Akamai reference page", 403, {}, "Reference #18.1 https://errors.edgesuite.net/18.1",
       false, "", "blocked", "Akamai", "block", "the page holds \"errors.edgesuite.net\"",
       {"chrome", "allowlist"}},
      {"429 from a vendor", 429, {{"X-DataDome", "protected"}}, "", false, "", "blocked",
       "DataDome", "block", "header x-datadome: protected", {"chrome", "allowlist"}},
      {"503 maintenance", 503, {}, "<h1>Back Soon</h1> Scheduled MAINTENANCE", false, "",
       "unavailable", nullptr, nullptr, "status code 503, the HTML says \"back soon\"",
       {"retry"}},
      {"503 plain", 503, {}, "", false, "", "unavailable", nullptr, nullptr, "status code 503",
       {"retry"}},
      {"401", 401, {}, "", false, "", "auth", nullptr, nullptr,
       "status code 401: the server asks for a user name and password", {"auth"}},
      {"407", 407, {}, "", false, "", "auth", nullptr, nullptr,
       "status code 407: the server asks for a user name and password", {"auth"}},
      {"404", 404, {}, "", false, "", "not_found", nullptr, nullptr,
       "status code 404 on the start URL", {"check_url"}},
      {"410", 410, {}, "", false, "", "not_found", nullptr, nullptr,
       "status code 410 on the start URL", {"check_url"}},
      {"500", 500, {}, "", false, "", "server_error", nullptr, nullptr, "status code 500",
       {"retry"}},
      {"403 through Cloudflare's CDN", 403, {{"Server", "cloudflare"}, {"CF-RAY", "8a1-LHR"}},
       "Forbidden", false, "", "refused", nullptr, nullptr,
       "status code 403 through Cloudflare's CDN, with no Cloudflare block or challenge page",
       {"chrome", "agent", "allowlist"}},
      {"the first Server header decides", 403, {{"Server", "nginx"}, {"Server", "cloudflare"}},
       "", false, "", "refused", nullptr, nullptr,
       "status code 403, no bot protection named in the response",
       {"chrome", "agent", "allowlist"}},
      {"plain 403", 403, {}, "Forbidden", false, "", "refused", nullptr, nullptr,
       "status code 403, no bot protection named in the response",
       {"chrome", "agent", "allowlist"}},
      {"200 is fine", 200, {{"Server", "cloudflare"}}, "<p>hello</p>", false, "", nullptr,
       nullptr, nullptr, nullptr, {}},
      {"200 page that mentions a vendor", 200, {{"X-DataDome", "protected"}},
       "we use DataDome; not available in your country", false, "", nullptr, nullptr, nullptr,
       nullptr, {}},
      {"302", 302, {{"Location", "/a"}}, "", false, "", nullptr, nullptr, nullptr, nullptr, {}},
  };
  return c;
}

TEST(Diagnose, EachRuleAndVendor) {
  for (const Case& c : cases()) {
    // Adds the row's name to any failure below, since the line number is the same for the whole
    // table.
    SCOPED_TRACE(c.what);
    // "Tester" must come back in two places: in the robots evidence and under the "agent" key.
    Json d = diagnose(c.status, c.headers, c.body, "Tester", c.robots, c.error);
    // The 200 and 302 rows end here, before the null code could reach a std::string. One of them
    // holds both a DataDome header and the country phrase, so neither may count on a page that
    // answered 200.
    if (!c.code) {
      EXPECT_TRUE(d.is_null()) << d.dump();
      continue;
    }
    // A failure here leaves the whole test, so the later rows are not run; the lines below need an
    // object to read from.
    ASSERT_TRUE(d.is_object());
    EXPECT_EQ(d["code"], c.code);
    // A null pointer cannot become a JSON string, so a row without a vendor is compared with JSON
    // null. The kind works the same way.
    EXPECT_EQ(d["vendor"], c.vendor ? Json(c.vendor) : Json(nullptr));
    EXPECT_EQ(d["kind"], c.kind ? Json(c.kind) : Json(nullptr));
    EXPECT_EQ(d["evidence"], c.evidence);
    // Compared as an array, so the order of the suggestions counts as well as their number.
    EXPECT_EQ(d["next"], Json(c.next));
    EXPECT_EQ(d["status"], c.status);
    std::string code = c.code;
    // These are the two codes whose "next" list also suggests "agent"; for the others the key must
    // be absent, not null.
    EXPECT_EQ(d.contains("agent"), code == "robots" || code == "refused");
    if (d.contains("agent")) EXPECT_EQ(d["agent"], "Tester");
  }
}

// A plain 403 is used because "refused" carries the agent key, so all seven keys show up. The
// comparison holds only while Json keeps its keys in the order they were added.
TEST(Diagnose, KeysInTheirOrder) {
  Json d = diagnose(403, {}, "");
  std::vector<std::string> keys;
  for (auto& [k, v] : d.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"code", "vendor", "status", "kind", "evidence",
                                            "next", "agent"}));
  // The call names no agent, so this is the default one.
  EXPECT_EQ(d["agent"], "ZeltoBot");
}

TEST(FromResponses, MostFrequentStatusOrNothing) {
  EXPECT_TRUE(from_responses(Json::array()).is_null());
  // One 403 against one 200 is a tie, and it must give no verdict.
  EXPECT_TRUE(from_responses(Json::parse(R"([{"status":403},{"status":200}])")).is_null());
  // Two 429s outweigh the 403 although the 403 comes first.
  Json d = from_responses(Json::parse(R"([{"status":403},{"status":429},{"status":429}])"));
  EXPECT_EQ(d["code"], "rate_limited");
  // A status that is not a number counts as no answer.
  d = from_responses(Json::parse(R"([{"status":"failed"},{"status":null},{"status":404}])"));
  // "failed" and null count together as two missing answers, which beat the single 404.
  EXPECT_EQ(d["code"], "unreachable");
  EXPECT_EQ(d["evidence"], "no response");
  EXPECT_EQ(d["next"], Json({"check_url"}));
}

}  // namespace
}  // namespace zelto::access
