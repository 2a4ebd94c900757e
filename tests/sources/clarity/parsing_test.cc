// Clarity's parsing: page keys and merged records checked against python3
// (urllib.parse and round) on the same inputs, the cell readers, and a
// live insights answer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "sources/clarity/clarity.h"
#include "url_split_reference.h"

namespace zelto::clarity {
namespace {

// python3 running `body` on the JSON list in a file; its printed JSON.
Json python(const std::string& body, const Json& input) {
  auto dir = std::filesystem::temp_directory_path();
  std::string tag = std::to_string(::getpid());
  auto in = dir / ("zelto-clarity-" + tag + ".json");
  auto py = dir / ("zelto-clarity-" + tag + ".py");
  std::ofstream(in) << dumps(input);
  std::ofstream(py) << "import json,re,sys\nfrom urllib.parse import urlsplit,parse_qsl,urlencode\n"
                    << body;
  std::string cmd = "python3 '" + py.string() + "' '" + in.string() + "'";
  std::string text;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[65536];
    for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, got);
    ::pclose(p);
  }
  std::filesystem::remove(in);
  std::filesystem::remove(py);
  return loads(text);
}

constexpr const char* PY_PAGE_KEY = R"(
T=re.compile(r'^(utm_[a-z]+|gclid|gbraid|wbraid|fbclid|msclkid|dclid|yclid|mc_cid|mc_eid|_ga|_gl|ref|srsltid)$',re.I)
def key(u):
  s=(u or '').strip()
  if not re.match(r'https?://',s,re.I): return ''
  try: p=urlsplit(s)
  except ValueError: return None
  q=[(k,v) for k,v in parse_qsl(p.query,keep_blank_values=True) if not T.match(k)]
  k=p.scheme.lower()+'://'+p.netloc.lower()+(p.path or '/')
  return k+('?'+urlencode(q) if q else '')
print(json.dumps([key(u) for u in json.load(open(sys.argv[1]))]))
)";

TEST(ClarityPageKey, MatchesPythonsUrllib) {
  if (!testkit::have_python3()) GTEST_SKIP() << "python3 is not installed";
  const std::vector<std::string> urls = {
      "HTTPS://WWW.Shop.Example/Blog/Post/?utm_source=x&b=2&a=1#top",
      "https://shop.example",
      "https://shop.example?x=1",
      "https://shop.example/a/",
      "http://shop.example:80/",
      "https://shop.example/p?a=&b",
      "https://shop.example/p?x=1&&x=2",
      "https://shop.example/p?a=1;b=2",
      "https://shop.example/p?UTM_Campaign=x&REF=y&gclid=z",
      "https://shop.example/p?utm=1&utm_=2&utm_source2=3&referrer=4&_gac=5&_ga=6",
      "https://shop.example/p?q=a b&r=%7e&s=a%2fb&t=a(b)",
      "https://shop.example/p?x=%zz&y=%ff",
      "https://shop.example/p?r=caf\u00e9",
      "https://shop.example/p?ref%0A=1",
      "https://shop.example/%7euser/./a//b;v=1",
      "https://shop.example/a#b?c",
      "https://shop.example/a?b#c",
      "https://shop.example/?",
      "HTTPS://B\u00dcCHER.example/",
      "http://",
      "http://?x=1",
      "  https://shop.example/x  ",
      "https://sh\top.example/x",
      "/pricing",
      "shop.example/pricing",
      "//shop.example/",
      "ftp://shop.example/",
      "",
      "http://[::1]/x",
      "https://user:PW@Shop.Example:8443/Path?utm_medium=m&keep=K%20k",
  };
  Json ref = python(PY_PAGE_KEY, Json(urls));
  ASSERT_EQ(ref.size(), urls.size());
  for (std::size_t i = 0; i < urls.size(); ++i) {
    EXPECT_EQ(page_key(urls[i]), ref[i].get<std::string>()) << urls[i];
  }
}

TEST(ClarityPageKey, RefusesBrokenBrackets) {
  for (const char* u : {"http://[::1/", "http://[127.0.0.1]/"}) {
    EXPECT_THROW(page_key(u), Error) << u;
  }
}

// Python's merge of the same day records, written from the rules of the
// merged record with round(x, 2).
constexpr const char* PY_MERGE = R"(
C=['sessions','bot_sessions','users','dead','rage','quickback','excessive','script_errors','error_clicks']
A=['scroll','engagement','active']
S=['dead','rage','quickback','excessive','script_errors','error_clicks']
def merge(days):
  o={}
  for f in C: o[f]=sum((d.get(f) or 0) for d in days)
  w=lambda d:(d.get('sessions') or 1)
  for f in A:
    h=[d for d in days if d.get(f) is not None]
    if h: o[f]=round(sum(d[f]*w(d) for d in h)/sum(w(d) for d in h),2)
  s=o['sessions']
  for n in S:
    f=n+'_pct'; h=[d for d in days if d.get(f) is not None]
    if h: o[f]=round(sum(d[f]*w(d) for d in h)/sum(w(d) for d in h),2)
    elif s: o[f]=round(min(100.0,100.0*o[n]/s),2)
  o['friction']=round(o.get('dead_pct',0)+o.get('rage_pct',0)+o.get('quickback_pct',0),2) if s else None
  o['days']=len(days)
  return o
print(json.dumps([merge(c) for c in json.load(open(sys.argv[1]))]))
)";

TEST(ClarityMerge, MatchesPythonsRound) {
  if (!testkit::have_python3()) GTEST_SKIP() << "python3 is not installed";
  Json cases = Json::parse(R"([
    [],
    [{"sessions": 100, "scroll": 40}, {"sessions": 300, "scroll": 80}],
    [{"engagement": 30}, {"sessions": 10, "engagement": 60}],
    [{"sessions": 100, "dead_pct": 10}, {"sessions": 300, "dead_pct": 20, "dead": 999}],
    [{"sessions": 200, "dead": 30, "rage": 250}],
    [{"sessions": 0, "dead_pct": 4}],
    [{"sessions": 8, "scroll": 0.125}, {"sessions": 8, "scroll": 0.125}],
    [{"sessions": 1, "scroll": 2.675, "quickback": 1}],
    [{"sessions": 3, "rage": 1, "title": 7}, {"sessions": null, "rage": null, "active": 12.5}],
    [{"sessions": 7, "dead": 1, "rage": 1, "quickback": 1}, {"sessions": 9, "excessive": 2}]
  ])");
  Json ref = python(PY_MERGE, cases);
  ASSERT_EQ(ref.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::vector<Json> days(cases[i].begin(), cases[i].end());
    Json ours = merge(days);
    // Compared as numbers: Python sums whole counts to integers, the
    // records here hold doubles.
    ASSERT_EQ(ours.size(), ref[i].size()) << dumps(ours) << " vs " << dumps(ref[i]);
    for (const auto& [k, v] : ref[i].items()) {
      ASSERT_TRUE(ours.contains(k)) << k;
      if (v.is_null()) {
        EXPECT_TRUE(ours[k].is_null()) << k;
      } else {
        EXPECT_EQ(ours[k].get<double>(), v.get<double>()) << "case " << i << " " << k;
      }
    }
  }
}

TEST(ClarityCells, ReadsNumbersAsExportsWriteThem) {
  struct Case {
    Json cell;
    std::optional<double> want;
  };
  const Case cases[] = {
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {0, 0.0},
      {true, 1.0},
      {"0", 0.0},
      {"12.5%", 12.5},
      {"12,5 %", 12.5},
      {"1,234", 1234.0},
      {"1,234,567.5", 1234567.5},
      {"1,2345", 1.2345},
      {"1.234,5", std::nullopt},
      {"1,234s", 1.234},
      {"1 234", 1234.0},
      {"1\u202f234,5", 1234.5},
      {"1\u00a0234", std::nullopt},
      {"1:02:03", 3723.0},
      {"02:03", 123.0},
      {"100:00", 6000.0},
      {"1:2", std::nullopt},
      {"1:02:03.5", std::nullopt},
      {"12s", 12.0},
      {"350 ms", 350.0},
      {"2m30s", std::nullopt},
      {"1e3", 1000.0},
      {"5e", 5.0},
      {"n/a", std::nullopt},
      {"(1,234)", std::nullopt},
      {"-1,234", -1234.0},
      {"+5", 5.0},
  };
  for (const auto& c : cases) EXPECT_EQ(num(c.cell), c.want) << dumps(c.cell);
  EXPECT_EQ(low(Json("Avg. Scroll Depth (%)")), "avgscrolldepth");
  EXPECT_EQ(low(Json("Total sessions 2")), "totalsessions");
  EXPECT_EQ(low(Json(42)), "");
  Json row = Json::parse(R"({"Sessions": "", "Total sessions": "1,204"})");
  EXPECT_EQ(first(row, {"sessions", "totalsessions"}), 1204.0);
  EXPECT_EQ(first(Json::parse(R"({"Page views": 12, "PageViews": 15})"), {"pageviews"}), 15.0);
}

TEST(ClarityParse, FoldsBlocksIntoPageRecords) {
  Json answer = Json::parse(R"([
    {"metricName": "DeadClickCount", "information": [
      {"Url": "https://s.example/a?utm_source=x", "subTotal": "4", "sessionsCount": 50,
       "sessionsWithMetricPercentage": 8},
      {"Url": "https://s.example/a", "subTotal": 1, "sessionsWithMetricPercentage": 2},
      {"Url": "https://s.example/only", "subTotal": 2, "sessionsCount": 40}]},
    {"metricName": "Traffic", "information": [
      {"Url": "https://s.example/a", "totalSessionCount": "60", "distantUserCount": 55}]},
    {"metricName": "EngagementTime", "information": [
      {"Url": "https://s.example/a", "activeTime": 20, "totalTime": 45}]},
    {"metricName": "PopularPages", "information": [{"URL": "https://s.example/p"}]},
    {"information": null}
  ])");
  Parsed p = parse(answer);
  EXPECT_EQ(dumps(p.pages),
            R"({"https://s.example/a": {"sessions": 60.0, "users": 55.0, "dead": 5.0, )"
            R"("engagement": 45.0, "active": 20.0, "dead_pct": 2.0}, )"
            R"("https://s.example/only": {"sessions": 40.0, "dead": 2.0}, )"
            R"("https://s.example/p": {}})");
  EXPECT_EQ(dumps(p.fields["?"]), "[]");
  EXPECT_EQ(dumps(p.fields["Traffic"]), R"(["Url", "distantUserCount", "totalSessionCount"])");
}

TEST(ClarityParse, KeysDeviceRowsByPageAndDevice) {
  Json answer = Json::parse(R"([{"metricName": "Traffic", "information": [
      {"URL": "https://s.example/a", "Device": " Mobile ", "sessionsCount": 3},
      {"URL": "https://s.example/a", "Device": "PC", "sessionsCount": 5},
      {"URL": "https://s.example/b", "Device": "", "sessionsCount": 1}]}])");
  Parsed p = parse(answer);
  Json keys = Json::array();
  for (const auto& [k, v] : p.pages.items()) keys.push_back(k);
  EXPECT_EQ(dumps(keys),
            R"(["https://s.example/a|mobile", "https://s.example/a|pc", "https://s.example/b"])");
}

TEST(ClarityAiParse, SumsCitationsAndBotRequests) {
  Json cited = Json::parse(R"([
      {"pageUrl": "HTTPS://S.example/a?gclid=1", "citationCount": 3, "totalCitationCount": 5},
      {"pageUrl": "https://s.example/a#x", "citationCount": 2, "totalCitationCount": "n/a"},
      {"pageUrl": "/relative", "citations": 9},
      {"Page URL": "https://s.example/zero", "count": 0}])");
  Json bots = Json::parse(R"([
      {"path": "blog/", "count": 4, "percentage": "10%", "statusCode": 404},
      {"path": "//blog/", "count": 1, "statusCode": ""},
      {"path": "HTTPS://s.example/x", "count": 1},
      {"name": "https://s.example/n", "requests": 2, "status": "200"},
      {"path": "/no-count"}])");
  EXPECT_EQ(dumps(ai_parse(cited, bots)),
            R"({"cited": {"https://s.example/a": {"citations": 7.0}, )"
            R"("https://s.example/zero": {"citations": 0.0}}, )"
            R"("bots": {"/blog/": {"requests": 5.0, "share": 10.0, "status": 404}, )"
            R"("/HTTPS://s.example/x": {"requests": 1.0}, )"
            R"("https://s.example/n": {"requests": 2.0, "status": "200"}}})");
  Json on_site = ai_parse(Json::array(), Json::parse(R"([{"path": "a?utm_source=z", "count": 1}])"),
                          "https://s.example/blog/post");
  EXPECT_EQ(dumps(on_site["bots"]), R"({"https://s.example/blog/a": {"requests": 1.0}})");
}

}  // namespace
}  // namespace zelto::clarity
