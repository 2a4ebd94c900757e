// Calls against a JSON service on 127.0.0.1: which answers are tried again
// and after which pauses, what each failure becomes, the replay folder and
// the step budget, and one client shared by several threads.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "core/files.h"
#include "model_server.h"
#include "scratch_folder.h"
#include "sources/client/client.h"

namespace zelto::sources {
namespace {

using testkit::ModelCall;
using testkit::ModelReply;
using testkit::ModelServer;

// A service answering a scripted list of replies in order (the last one
// again once the list is used up).
class Script {
 public:
  explicit Script(std::vector<ModelReply> replies)
      : replies_(std::move(replies)), server_([this](const ModelCall&) {
          std::lock_guard lock(mu_);
          ModelReply r = replies_[std::min(at_, replies_.size() - 1)];
          ++at_;
          return r;
        }) {}
  std::string url(const std::string& path = "/v1/q") const { return server_.origin() + path; }
  std::vector<ModelCall> calls() const { return server_.calls(); }

 private:
  std::mutex mu_;
  std::vector<ModelReply> replies_;
  std::size_t at_ = 0;
  ModelServer server_;
};

// A client whose pauses are noted instead of slept.
struct Noted {
  std::vector<double> pauses;
  Calls make(CallsOptions o = {}) {
    o.pause = [this](double s) { pauses.push_back(s); };
    return Calls(std::move(o));
  }
};

ModelReply status(int s, std::string body = R"({"error": {"code": 1, "message": "busy"}})") {
  return ModelReply::json(std::move(body), s);
}

// An answer whose Content-Length promises more than it sends.
ModelReply cut_reply() {
  ModelReply r = ModelReply::json(R"({"rows": [)");
  r.declared = 4096;
  return r;
}

TEST(Calls, TriesAgainOnlyAfterPassingFailures) {
  struct Case {
    const char* why;
    std::vector<ModelReply> replies;
    std::size_t requests;
    std::vector<double> pauses;
    Json code;  // null: the success came back
  };
  const Case cases[] = {
      {"two 503s, then a success",
       {status(503), status(503), ModelReply::json(R"({"rows": []})")},
       3,
       {2, 6},
       nullptr},
      {"404 is final at once", {status(404)}, 1, {}, 404},
      {"403 is final at once", {status(403)}, 1, {}, 403},
      {"429 once, then a success",
       {status(429), ModelReply::json(R"({"ok": 1})")},
       2,
       {2},
       nullptr},
      {"503 three times: the third answer", {status(503)}, 3, {2, 6}, 503},
      {"500, 502, 504 are passing", {status(500), status(502), status(504)}, 3, {2, 6}, 504},
      {"a list is no JSON object, and asking again brings it again",
       {ModelReply::json("[1, 2]")},
       1,
       {},
       "no answer"},
      {"an empty body is no JSON", {ModelReply::json("")}, 1, {}, "no answer"},
      {"garbage is an answer: one try",
       {ModelReply::json("<html>Bad Gateway")},
       1,
       {},
       "no answer"},
      {"a transfer cut off mid-answer is asked again, as a timeout is",
       {cut_reply()},
       3,
       {2, 6},
       "no answer"},
      {"cut once, then a success",
       {cut_reply(), ModelReply::json(R"({"ok": 1})")},
       2,
       {2},
       nullptr},
      {"an answer object with a retried code",
       {ModelReply::json(R"({"error": {"code": 503, "message": "x"}})"),
        ModelReply::json(R"({"d": 1})")},
       2,
       {2},
       nullptr},
      {"an error member that is no object is given as it is",
       {ModelReply::json(R"({"error": "odd"})")},
       1,
       {},
       nullptr},
  };
  for (const auto& c : cases) {
    Script service(c.replies);
    Noted noted;
    Calls calls = noted.make();
    auto answer = calls.json("x", service.url());
    ASSERT_TRUE(answer) << c.why;
    EXPECT_EQ(service.calls().size(), c.requests) << c.why;
    EXPECT_EQ(noted.pauses, c.pauses) << c.why;
    EXPECT_EQ(error_code(*answer), c.code) << c.why << ": " << dumps(*answer);
  }
}

TEST(Calls, ErrorAnswersCarryTheStatusAndTheBodysStart) {
  // 299 ASCII bytes, then "é" (two bytes) cut at byte 300: one U+FFFD.
  std::string body = std::string(299, 'a') + "\xc3\xa9" + std::string(50, 'b');
  Script service({status(404, body)});
  Calls calls = Noted().make();
  Json a = *calls.json("x", service.url());
  EXPECT_EQ(a, error_answer(404, std::string(299, 'a') + "\xef\xbf\xbd"));
}

// An unanswered call's error answer, which also names the kind of failure
// it was so the sources can word it.
Json no_answer_of(const std::string& message, const std::string& kind) {
  Json a = error_answer("no answer", message);
  a["error"]["kind"] = kind;
  return a;
}

// A failure worded from whatever a service put in its error member: an
// error that is no map, or a kind that is no text, reads as no answer.
TEST(Calls, AnyErrorValueIsWordedWithoutThrowing) {
  struct Case {
    Json error;
    std::string said;
  } cases[] = {
      {Json{{"code", 429}}, "answered 429 (too many requests) to every try"},
      {Json::array({Json{{"url", "x"}}}), "did not answer in time"},
      {Json("text"), "did not answer in time"},
      {Json(nullptr), "did not answer in time"},
      {Json{{"kind", Json::array()}}, "did not answer in time"},
      {Json{{"code", Json::array({1})}}, "answered [1]"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_said(c.error), c.said) << c.error.dump();
}

TEST(Calls, NoJsonObjectIsNoAnswer) {
  Script service({ModelReply::json("\"text\"")});
  Calls calls = Noted().make({.tries = 1});
  EXPECT_EQ(*calls.json("x", service.url()), no_answer_of("no JSON in the answer", "ParseError"));
}

TEST(Calls, ASlowTryEndsAtItsLimitWithTheTimeoutText) {
  Script service({ModelReply::held()});
  Noted noted;
  Calls calls = noted.make({.wait = 0.5, .tries = 2});
  auto started = monotonic();
  Json a = *calls.json("x", service.url());
  EXPECT_EQ(a, no_answer_of("no whole answer in 0.5 s", "GoogleTimeout"));
  EXPECT_EQ(service.calls().size(), 2u);
  EXPECT_EQ(noted.pauses, std::vector<double>{2});
  EXPECT_LT(monotonic() - started, 20) << "each try ended at its own limit";
}

TEST(Calls, TransportFailuresNameNoAddress) {
  // A port nobody listens on: the refusal's text keeps no request address
  // (the host may stay), so a key carried in a query never reaches a
  // status line.
  int port;
  {
    Script gone({ModelReply::json("{}")});
    port = std::stoi(gone.url().substr(gone.url().rfind(':') + 1));
  }
  Calls calls = Noted().make({.tries = 1});
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api?apikey=SECRET-KEY";
  Json a = *calls.json("x", url);
  ASSERT_EQ(error_code(a), "no answer");
  std::string message = a["error"]["message"];
  EXPECT_EQ(message.find("SECRET-KEY"), std::string::npos) << message;
  EXPECT_EQ(message.find("/api"), std::string::npos) << message;
  EXPECT_FALSE(message.empty());
}

TEST(Calls, ARedirectToAnotherSchemeIsRefused) {
  Script service({ModelReply::json(R"({"location": "ftp://127.0.0.1/x"})", 307)});
  Calls calls = Noted().make({.tries = 1});
  Json a = *calls.json("x", service.url());
  EXPECT_EQ(error_code(a), "no answer") << dumps(a);
}

TEST(Calls, SendsJsonContentTypeAndTheBodyAsAPost) {
  Script service({ModelReply::json(R"({"ok": true})")});
  Calls calls = Noted().make();
  http::Headers h;
  h.add("Authorization", "Bearer t");
  calls.json("x", service.url(), Json{{"q", "é"}}, h);
  calls.json("y", service.url());
  http::Headers own;
  own.add("content-type", "text/plain");
  calls.json("z", service.url(), std::nullopt, own);
  auto seen = service.calls();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].body, R"({"q": "\u00e9"})");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer t");
  EXPECT_EQ(seen[0].header("User-Agent"), "") << "no agent of the client's own";
  EXPECT_EQ(seen[1].method, "GET");
  EXPECT_EQ(seen[1].header("Content-Type"), "application/json") << "sent on a GET too";
  EXPECT_EQ(seen[2].header("Content-Type"), "text/plain") << "the caller's header wins";
}

TEST(Calls, ReplayReadsRecordingsAndSendsNothing) {
  auto dir = testkit::scratch_folder("calls", "replay");
  write_atomic(dir / "bing-GetPageStats.json", R"([1, {"a": 2}])");
  write_atomic(dir / "broken.json", "{not json");
  Script service({ModelReply::json("{}")});
  Noted noted;
  Calls calls = noted.make({.recorded = dir, .budget = -1});
  EXPECT_EQ(calls.json("bing-GetPageStats", service.url()), Json::parse(R"([1, {"a": 2}])"))
      << "given unchanged, even a list, and a spent budget changes nothing";
  EXPECT_EQ(calls.json("missing", service.url()), std::nullopt);
  EXPECT_THROW(calls.json("broken", service.url()), ParseError);
  EXPECT_TRUE(service.calls().empty());
  EXPECT_TRUE(noted.pauses.empty());
  EXPECT_FALSE(calls.live());
  EXPECT_EQ(calls.n.load(), 3);
}

TEST(Calls, ASpentBudgetAsksNothing) {
  Script service({ModelReply::json("{}")});
  Calls calls = Noted().make({.budget = -1});
  EXPECT_TRUE(calls.out_of_time());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(*calls.json("x", service.url()),
              error_answer("time limit", "the step's time was up: not asked"));
  }
  EXPECT_TRUE(service.calls().empty());
}

TEST(Calls, ABudgetEndingInThePauseGivesTheFailedAnswer) {
  Script service({status(503)});
  CallsOptions o{.budget = 0.3};
  o.pause = [](double) { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };
  Calls calls(std::move(o));
  Json a = *calls.json("x", service.url());
  EXPECT_EQ(error_code(a), 503) << "the first try's answer, not \"time limit\"";
  EXPECT_EQ(service.calls().size(), 1u);
}

TEST(Calls, BudgetZeroIsNoBudgetAndTriesBoundTheCall) {
  EXPECT_FALSE(Calls({.budget = 0}).out_of_time());
  EXPECT_FALSE(Calls({.budget = 0}).until.has_value());
  Script service({status(503)});
  Noted one;
  Calls once = one.make({.tries = 1});
  EXPECT_EQ(error_code(*once.json("x", service.url())), 503);
  EXPECT_TRUE(one.pauses.empty());
  Calls none = Noted().make({.tries = 0});
  EXPECT_EQ(none.json("x", service.url()), std::nullopt);
  EXPECT_EQ(service.calls().size(), 1u);
}

TEST(Calls, AReplacedExchangeSeesTheTrysLimitAndItsFailuresBecomeNoAnswer) {
  std::vector<double> limits;
  CallsOptions o{.wait = 7, .tries = 2};
  o.http = [&](const std::string&, const std::optional<Json>&, const http::Headers&, double s) {
    limits.push_back(s);
    if (limits.size() == 1) throw http::RequestError("ConnectError", std::string(300, 'x'));
    return Json{{"fine", true}};
  };
  o.pause = [](double) {};
  Calls calls(std::move(o));
  EXPECT_EQ(*calls.json("x", "https://service.invalid/"), (Json{{"fine", true}}));
  EXPECT_EQ(limits, (std::vector<double>{7, 7}));
  EXPECT_FALSE(calls.live());

  CallsOptions cut{.tries = 1};
  cut.http = [](const std::string&, const std::optional<Json>&, const http::Headers&,
                double) -> Json {
    throw http::RequestError("ConnectError", std::string(300, 'x'));
  };
  EXPECT_EQ(*Calls(std::move(cut)).json("x", "https://service.invalid/"),
            no_answer_of(std::string(200, 'x'), "ConnectError"));

  CallsOptions other{.tries = 1};
  other.http = [](const std::string&, const std::optional<Json>&, const http::Headers&,
                  double) -> Json { throw std::logic_error("a fault of the caller"); };
  EXPECT_THROW(Calls(std::move(other)).json("x", "https://service.invalid/"), std::logic_error);
}

TEST(Calls, OneClientServesSeveralThreads) {
  Script service({ModelReply::json(R"({"ok": 1})")});
  Calls calls = Noted().make();
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 5; ++k) {
        auto a = calls.json("x", service.url());
        if (a && (*a)["ok"] == 1) ++good;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 40);
  EXPECT_EQ(calls.n.load(), 40);
  EXPECT_EQ(service.calls().size(), 40u);
}

TEST(Calls, RetrySetComparesByValueAndType) {
  EXPECT_TRUE(in_retry(503));
  EXPECT_TRUE(in_retry("no answer"));
  EXPECT_FALSE(in_retry("503"));
  EXPECT_FALSE(in_retry("time limit"));
  EXPECT_FALSE(in_retry(501));
  EXPECT_FALSE(in_retry(nullptr));
}

}  // namespace
}  // namespace zelto::sources
