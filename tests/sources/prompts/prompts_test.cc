// The saved prompts run over a hand-stored crawl against loopback stand-ins
// of Ollama, Anthropic, OpenAI and Gemini: the answers, the progress lines
// and the summary; the stop after five failures that leaves the old answers
// as they were; the checks made before anything is sent; the model lists;
// and the page texts a prompt reads, as a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/files.h"
#include "core/sqlite.h"
#include "folders/secrets/secrets.h"
#include "model_server.h"
#include "sources/ai_reader/ai_reader.h"
#include "sources/prompts/prompts.h"
#include "stored_crawl.h"

namespace zelto::prompts {
namespace {

namespace fs = std::filesystem;
using testkit::ModelCall;
using testkit::ModelReply;
using testkit::ModelServer;

// The origin has no trailing slash: Home adds "/" for the start address and "/p0", "/p1" and so on
// for the pages. The expected answers spell the same host out in full, so a change here means
// changing them too.
const std::string S = "https://tea.test";

// The markup is uneven on purpose of the checks below: the description's name is capitalised and
// its value breaks over a line, and the nav sits outside main. The first test compares the whole
// prompt built from page(0), so any edit here shows up there.
std::string page(int i) {
  return "<html><head><title>Tea " + std::to_string(i) +
         "</title><meta name=Description content='Leaf\n tea'></head><body><nav>Menu</nav>"
         "<main><h1>Green</h1>\n<p>Sencha number " +
         std::to_string(i) + ".</p></main></body></html>";
}

// The padding around the content matters: a saved answer must come out as "OpenAI says", while the
// npm client hands back " OpenAI says " untouched. The model list is unsorted and holds an
// embedding and a search model, so that models() has something to sort and to drop.
ModelServer::Handler openai() {
  return [](const ModelCall& c) {
    if (c.target == "/v1/models") {
      return ModelReply::json(R"({"data": [{"id": "gpt-5"}, {"id": "text-embedding-3"},
          {"id": "gpt-4o-search-preview"}, {"id": "gpt-4.1"}]})");
    }
    return ModelReply::json(
        R"({"choices": [{"message": {"role": "assistant", "content": " OpenAI says "}}]})");
  };
}

// The answer comes in two parts that must be joined into "Gemini". In the list, embedding-1 lacks
// generateContent and must be dropped, and "tuned" has no "models/" prefix to strip.
ModelServer::Handler gemini() {
  return [](const ModelCall& c) {
    // The list request carries a query, so the method tells the two requests apart: listing is a
    // GET and generating is a POST.
    if (c.method == "GET") {
      return ModelReply::json(R"({"models": [
          {"name": "models/gemini-3-pro", "supportedGenerationMethods": ["countTokens", "generateContent"]},
          {"name": "models/embedding-1", "supportedGenerationMethods": ["embedContent"]},
          {"name": "tuned", "supportedGenerationMethods": ["generateContent"]}]})");
    }
    return ModelReply::json(
        R"({"candidates": [{"content": {"parts": [{"text": "Gem"}, {"text": "ini"}]}}]})");
  };
}

// The ids stand out of order as c, a, b because models() must keep this provider's own order,
// unlike OpenAI's, which it sorts. Matching by prefix lets the list request carry a query.
ModelServer::Handler anthropic() {
  auto messages = testkit::messages_handler({.text = "Claude answer"});
  return [messages](const ModelCall& c) {
    if (c.target.starts_with("/v1/models")) {
      return ModelReply::json(R"({"data": [{"id": "c"}, {"id": "a"}, {"id": "b"}]})");
    }
    return messages(c);
  };
}

// One test's world: a data folder, a stored crawl and the environment that points the code at
// them. The folder name depends on the process id alone, so two Homes must not be alive at once in
// one process; the destructor clears the folder for the next test.
struct Home {
  fs::path dir = fs::temp_directory_path() / ("zelto-prompts-" + std::to_string(::getpid()));
  testing::StoredCrawl crawl{S + "/"};
  // Stores pages /p0 up to /p(pages - 1), so Home h(7) gives /p0 to /p6.
  explicit Home(int pages = 3) {
    fs::create_directories(dir);
    ::setenv("ZELTO_DATA", dir.c_str(), 1);
    ::setenv("ZELTO_SECRETS_FILE", "1", 1);
    for (int i = 0; i < pages; ++i)
      crawl.page({.url = S + "/p" + std::to_string(i), .html = page(i)});
    crawl.save();
  }
  ~Home() {
    for (const char* v :
         {"ZELTO_OLLAMA_URL", "ZELTO_READER_API_URL", "ZELTO_OPENAI_URL", "ZELTO_GEMINI_URL"})
      ::unsetenv(v);
    fs::remove_all(dir);
  }
  // Goes through save_prompts and so through its checks; a test that needs a list those checks
  // refuse writes saved_file itself.
  void save(const Json& list) { save_prompts(dir, "tea.test", list); }
  Json answers() const { return loads(read_file(crawl.run / "prompts.json")); }
};

// The name is worked into the instruction, so a request body shows which prompt sent it.
Json record(const std::string& name, const std::string& provider, const std::string& model,
            const std::string& input = "text") {
  return Json{{"name", name},
              {"prompt", "Say what tea " + name + " is."},
              {"provider", provider},
              {"model", model},
              {"input", input}};
}

// Returns what fn prints to stdout. If fn throws, the text is dropped and the error passed on, so
// a test that needs both must catch inside fn.
std::string captured(const std::function<void()>& fn) {
  // Text still buffered from before would otherwise be flushed into the capture.
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  // GoogleTest allows one stdout capture at a time and aborts on a second, so the capture has to
  // be ended on the error path too.
  try {
    fn();
  } catch (...) {
    ::testing::internal::GetCapturedStdout();
    throw;
  }
  return ::testing::internal::GetCapturedStdout();
}

TEST(Prompts, RunsTheNamedPromptOverTheFirstPages) {
  Home h;
  testkit::OllamaScript script{{{"qwen3:8b", 1}}};
  // The thinking block and the blank line after it must be gone from the saved answer, which is
  // "Answer A" alone.
  script.content = "<think>\nweighing it\n</think>\n\nAnswer A";
  ModelServer ollama(testkit::ollama_handler(script));
  ::setenv("ZELTO_OLLAMA_URL", ollama.origin().c_str(), 1);
  h.save(Json::array({record("A", "ollama", "qwen3:8b"), record("B", "anthropic", "claude")}));
  // Three pages are stored and the limit is 2, so the progress lines count to 2 and /p2 gets no
  // answer.
  std::string out = captured([&] { run(h.crawl.run, {.names = {"A"}, .limit = 2}); });
  // Cuts the output at the end of the "@AI 2 2" line and compares all that precedes it, so nothing
  // else may be printed before or between the progress lines.
  EXPECT_EQ(out.substr(0, out.find('\n', out.find("@AI\t2\t2"))),
            "@AI\t0\t2\n@AI\t1\t2\n@AI\t2\t2");
  // The last opening brace starts the summary only while the summary is flat: a nested object, or
  // a brace inside first_error, would move the cut.
  Json summary = loads(out.substr(out.rfind('{')));
  EXPECT_EQ(
      summary,
      loads(
          R"({"pages": 2, "answers": 2, "asked": 2, "errors": 0, "first_error": "", "seconds": 0})"));
  Json a = h.answers();
  EXPECT_EQ(a["names"], Json::array({"A"})) << "B never ran";
  EXPECT_EQ(a["values"]["A"],
            loads(R"({"https://tea.test/p0": "Answer A", "https://tea.test/p1": "Answer A"})"));
  EXPECT_EQ(a["meta"]["A"]["provider"], "ollama");
  EXPECT_EQ(a["meta"]["A"]["input"], "text");

  auto calls = ollama.calls_to("/api/chat");
  ASSERT_EQ(calls.size(), 2u);
  Json body = loads(calls[0].body);
  EXPECT_EQ(body["model"], "qwen3:8b");
  EXPECT_EQ(body["stream"], false);
  EXPECT_EQ(body["think"], false);
  EXPECT_EQ(body["options"], loads(R"({"temperature": 0.2, "num_ctx": 8192})"));
  EXPECT_EQ(body["messages"][0], (Json{{"role", "system"}, {"content", SYSTEM}}));
  // The line break in the description collapses to one space, "Menu" from the nav is left out, and
  // "Green" appears twice: on its H1 line and as the start of the main text.
  EXPECT_EQ(body["messages"][1]["content"],
            "Instruction: Say what tea A is.\n\nURL: https://tea.test/p0\nTitle: Tea 0\nMeta "
            "description: Leaf tea\nH1: Green\n\nPage text:\nGreen Sencha number 0.");
  EXPECT_EQ(calls[0].method, "POST");
  EXPECT_EQ(calls[0].header("content-type"), "application/json");
}

TEST(Prompts, FiveFailuresStopTheRunAndKeepTheOldAnswers) {
  // Seven pages are more than the five failures it takes to stop, so exactly five calls prove a
  // stop and not a lack of pages.
  Home h(7);
  testkit::OllamaScript script{{{"qwen3:8b", 1}}};
  script.chat_status = 500;
  ModelServer ollama(testkit::ollama_handler(script));
  ::setenv("ZELTO_OLLAMA_URL", ollama.origin().c_str(), 1);
  h.save(Json::array({record("A", "ollama", "qwen3:8b")}));
  const std::string old = R"({"names": ["A"], "values": {"A": {"x": "old"}}, "meta": {}})";
  write_atomic(h.crawl.run / "prompts.json", old);
  std::string why;
  std::string out = captured([&] {
    // The error is caught inside the captured function because captured() drops the output when an
    // error leaves it, and the output is checked below.
    try {
      // A limit of 0 does not mean no pages: five calls are made under it before the stop.
      run(h.crawl.run, {.limit = 0});
    } catch (const Error& e) {
      why = e.what();
    }
  });
  EXPECT_TRUE(why.starts_with("stopped: Ollama on this computer answered 500: ")) << why;
  EXPECT_EQ(ollama.calls_to("/api/chat").size(), 5u) << "one worker: no job after the fifth";
  // Compared as raw text, so even rewriting the same answers in another layout would fail.
  EXPECT_EQ(read_file(h.crawl.run / "prompts.json"), old);
  EXPECT_EQ(out.find("\"pages\""), std::string::npos) << "no summary after a stop";
}

TEST(Prompts, NothingIsSentBeforeEveryChosenPromptCanRun) {
  Home h;
  ModelServer server(openai());
  ::setenv("ZELTO_OPENAI_URL", server.origin().c_str(), 1);
  struct Case {
    const char* what;
    Json list;
    const char* why;
  } cases[] = {
      {"no key", Json::array({record("A", "openai", "gpt-5")}),
       "no OpenAI key: add it in Settings, Connections"},
      {"no prompts", Json::array(), "no saved prompt for this site: add one in AI prompts"},
  };
  for (const auto& k : cases) {
    // Written straight to the file, past the checks of save_prompts, so that run() itself has to
    // do the refusing.
    write_atomic(saved_file(h.dir), dumps(Json{{"tea.test", k.list}}));
    try {
      captured([&] { run(h.crawl.run, {}); });
      // ADD_FAILURE records a failure without throwing, so the catch below does not swallow it.
      ADD_FAILURE() << k.what << " ran";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), k.why) << k.what;
    }
  }
  // A record that names an unknown provider, or no model, is refused by
  // name before anything is sent, here and when it is saved.
  write_atomic(saved_file(h.dir),
               dumps(Json{{"tea.test", Json::array({record("Odd", "mistral", "m"),
                                                    record("A", "openai", "")})}}));
  try {
    captured([&] { run(h.crawl.run, {}); });
    ADD_FAILURE() << "an unknown provider ran";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("\"Odd\" names the provider \"mistral\""),
              std::string::npos)
        << e.what();
  }
  EXPECT_THROW(save_prompts(h.dir, "tea.test", Json::array({record("A", "openai", "")})), Error);
  EXPECT_TRUE(server.calls().empty());
  EXPECT_FALSE(fs::exists(h.crawl.run / "prompts.json"));
}

TEST(Prompts, HostedProvidersGetTheirKeysInHeadersOnly) {
  Home h(1);
  ModelServer oa(openai()), gm(gemini()), an(anthropic());
  ::setenv("ZELTO_OPENAI_URL", oa.origin().c_str(), 1);
  ::setenv("ZELTO_GEMINI_URL", gm.origin().c_str(), 1);
  ::setenv("ZELTO_READER_API_URL", an.origin().c_str(), 1);
  ASSERT_TRUE(secrets::secret_set("zelto-openai-key", "sk-oa", "OpenAI"));
  ASSERT_TRUE(secrets::secret_set("zelto-gemini-key", "g-key", "Gemini"));
  // The Anthropic prompts use the key and the address that carry the reader's name; there is no
  // separate setting for them.
  ASSERT_TRUE(secrets::secret_set("zelto-reader-key", "sk-an", "Anthropic"));
  // The three records cover the three kinds of input. The space and the slash in the Gemini model
  // name test the escaping: it goes into the path as "gemini%203%2Fpro", where a bare slash would
  // start a new path segment.
  h.save(Json::array({record("O", "openai", "gpt-5", "meta"), record("G", "gemini", "gemini 3/pro"),
                      record("C", "anthropic", "claude-x", "html")}));
  std::string out = captured([&] { run(h.crawl.run, {}); });
  Json a = h.answers();
  EXPECT_EQ(a["values"]["O"]["https://tea.test/p0"], "OpenAI says");
  EXPECT_EQ(a["values"]["G"]["https://tea.test/p0"], "Gemini");
  EXPECT_EQ(a["values"]["C"]["https://tea.test/p0"], "Claude answer");

  ASSERT_EQ(oa.calls().size(), 1u);
  EXPECT_EQ(oa.calls()[0].target, "/v1/chat/completions");
  EXPECT_EQ(oa.calls()[0].header("Authorization"), "Bearer sk-oa");
  EXPECT_TRUE(loads(oa.calls()[0].body)["messages"][1]["content"].get<std::string>().ends_with(
      "\nH1: Green\n"))
      << "a meta prompt ends after its H1 line";
  ASSERT_EQ(gm.calls().size(), 1u);
  EXPECT_EQ(gm.calls()[0].target, "/v1beta/models/gemini%203%2Fpro:generateContent");
  EXPECT_EQ(gm.calls()[0].header("x-goog-api-key"), "g-key");
  Json gbody = loads(gm.calls()[0].body);
  EXPECT_EQ(gbody["systemInstruction"]["parts"][0]["text"], SYSTEM);
  ASSERT_EQ(an.calls().size(), 1u);
  EXPECT_EQ(an.calls()[0].header("x-api-key"), "sk-an");
  Json abody = loads(an.calls()[0].body);
  EXPECT_EQ(abody["max_tokens"], 600);
  // The page is in the first message here and in the second for OpenAI and Ollama, whose lists
  // begin with the system message.
  EXPECT_NE(abody["messages"][0]["content"].get<std::string>().find("\nPage HTML:\n<html>"),
            std::string::npos);
  for (const auto& c : {oa.calls()[0], gm.calls()[0], an.calls()[0]}) {
    EXPECT_EQ(c.target.find("key"), std::string::npos) << c.target;
  }

  Json m = models();
  std::vector<std::string> order;
  for (const auto& [k, v] : m.items()) order.push_back(k);
  // This order is not alphabetical, so Json has to keep members in the order they were added.
  EXPECT_EQ(order, (std::vector<std::string>{"ollama", "anthropic", "openai", "gemini"}));
  EXPECT_EQ(m["ollama"]["ok"], false);
  EXPECT_EQ(m["anthropic"]["models"], Json::array({"c", "a", "b"}));
  EXPECT_EQ(m["openai"]["models"], Json::array({"gpt-4.1", "gpt-5"}));
  EXPECT_EQ(m["gemini"]["models"], Json::array({"gemini-3-pro", "tuned"}));
  EXPECT_EQ(gm.calls().back().target, "/v1beta/models?pageSize=200");
  (void)out;
}

TEST(Prompts, AHostedCallFollowsNoRedirectWithItsKey) {
  Home h(1);
  // This server could answer in full, so a followed redirect would show twice: as a call here and
  // as a run without errors.
  ModelServer elsewhere(anthropic());
  ModelServer an(testkit::messages_handler({.redirect_to = elsewhere.origin() + "/v1/messages"}));
  ::setenv("ZELTO_READER_API_URL", an.origin().c_str(), 1);
  ASSERT_TRUE(secrets::secret_set("zelto-reader-key", "sk-an", "Anthropic"));
  h.save(Json::array({record("C", "anthropic", "claude-x")}));
  std::string out = captured([&] { run(h.crawl.run, {}); });
  EXPECT_TRUE(elsewhere.calls().empty());
  Json summary = loads(out.substr(out.rfind('{')));
  // One failure is below the five that stop a run, so run() returns normally and reports it in the
  // summary.
  EXPECT_EQ(summary["errors"], 1);
  EXPECT_EQ(summary["first_error"].get<std::string>().find("sk-an"), std::string::npos);
  EXPECT_TRUE(summary["first_error"].get<std::string>().starts_with("Anthropic: ")) << summary;
}

// Returns all that the script prints, stderr included, for the caller to parse as one JSON value.
// The arguments are pasted into a shell command unquoted, so they must be plain words. The timeout
// keeps a client that waits forever from hanging the tests.
std::string run_node(const std::string& args) {
  const fs::path dir = fs::path(ZELTO_TEST_DATA) / "node";
  std::string cmd = "cd '" + dir.string() + "' && timeout 60 node clients.mjs " + args + " 2>&1";
  std::array<char, 4096> buf{};
  std::string out;
  // The pointer closes the pipe and reaps the child on return. If popen fails it is null, the loop
  // does not run and the result is empty.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(cmd.c_str(), "r"), ::pclose);
  while (pipe && std::fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
  return out;
}

// Gives the sorted names of a body's top-level members. Values are not compared, since the
// prompts' texts differ from the script's; sorting is needed because clients may write members in
// any order.
std::vector<std::string> members(const std::string& body) {
  std::vector<std::string> out;
  // A GET has no body, and an empty text is not JSON to parse.
  if (body.empty()) return out;
  const Json parsed = loads(body);
  for (auto it = parsed.begin(); it != parsed.end(); ++it) {
    // An empty settings object (the Gemini client's "generationConfig": {})
    // asks for nothing.
    if (!(it->is_object() && it->empty())) out.push_back(it.key());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The stand-ins answer the official npm clients of the four providers, and
// the saved prompts send what those clients send: the method, the path, the
// provider's key header and the members of the body.
TEST(Prompts, RequestsMatchTheOfficialClients) {
  // The npm clients are an optional install, so the test is skipped without them rather than
  // failed.
  if (!fs::exists(fs::path(ZELTO_TEST_DATA) / "node/node_modules"))
    GTEST_SKIP() << "run scripts/setup to install the npm clients";
  testkit::OllamaScript script{{{"qwen3:8b", 1}, {"nomic-embed-text", 1}}};
  script.content = "Local answer";
  ModelServer n_ol(testkit::ollama_handler(script)), n_an(anthropic()), n_oa(openai()),
      n_gm(gemini());
  Json theirs = loads(
      run_node(n_ol.origin() + " " + n_an.origin() + " " + n_oa.origin() + " " + n_gm.origin()));
  EXPECT_EQ(theirs["ollama"], "Local answer");
  EXPECT_EQ(theirs["anthropic"], "Claude answer");
  EXPECT_EQ(theirs["openai"], " OpenAI says ");
  EXPECT_EQ(theirs["gemini"], "Gemini");
  EXPECT_EQ(theirs["gemini_models"].size(), 3u);

  Home h(1);
  ModelServer o_ol(testkit::ollama_handler(script)), o_an(anthropic()), o_oa(openai()),
      o_gm(gemini());
  ::setenv("ZELTO_OLLAMA_URL", o_ol.origin().c_str(), 1);
  ::setenv("ZELTO_READER_API_URL", o_an.origin().c_str(), 1);
  ::setenv("ZELTO_OPENAI_URL", o_oa.origin().c_str(), 1);
  ::setenv("ZELTO_GEMINI_URL", o_gm.origin().c_str(), 1);
  // These must be the same keys the node script uses, because the header values are compared
  // below.
  ASSERT_TRUE(secrets::secret_set("zelto-openai-key", "sk-oa", "OpenAI"));
  ASSERT_TRUE(secrets::secret_set("zelto-gemini-key", "g-key", "Gemini"));
  ASSERT_TRUE(secrets::secret_set("zelto-reader-key", "sk-an", "Anthropic"));
  Json m;
  // Runs before the prompts because the calls are matched by position, and the script lists the
  // models first.
  captured([&] { m = models(); });
  h.save(Json::array({record("L", "ollama", "qwen3:8b"), record("C", "anthropic", "claude-x"),
                      record("O", "openai", "gpt-5"), record("G", "gemini", "gemini-3-pro")}));
  captured([&] { run(h.crawl.run, {}); });
  EXPECT_EQ(h.answers()["values"]["L"]["https://tea.test/p0"], "Local answer");

  struct Pair {
    const char* provider;
    const ModelServer &npm, &ours;
    const char* key_header;
  } pairs[] = {{"ollama", n_ol, o_ol, ""},
               {"anthropic", n_an, o_an, "x-api-key"},
               {"openai", n_oa, o_oa, "authorization"},
               {"gemini", n_gm, o_gm, "x-goog-api-key"}};
  for (const auto& p : pairs) {
    auto a = p.npm.calls(), b = p.ours.calls();
    // ASSERT, not EXPECT: the loop indexes both lists by the length of the first.
    ASSERT_EQ(a.size(), b.size()) << p.provider;
    // Both ask the model list first, then the model.
    for (std::size_t i = 0; i < a.size(); ++i) {
      const std::string where = std::string(p.provider) + " " + a[i].target;
      // The queries are cut off, so "/v1beta/models?pageSize=200" counts as "/v1beta/models". A
      // target without one is kept whole, as find then gives npos.
      EXPECT_EQ(a[i].method, b[i].method) << where;
      EXPECT_EQ(a[i].target.substr(0, a[i].target.find('?')),
                b[i].target.substr(0, b[i].target.find('?')))
          << where;
      if (std::string(p.provider) == "anthropic") {
        // The npm client sends the key as a bearer token; ours sends it in
        // x-api-key alone, as the Messages API documents.
        EXPECT_EQ(a[i].header("authorization"), "Bearer " + b[i].header("x-api-key")) << where;
        EXPECT_EQ(b[i].header("authorization"), "") << where;
        EXPECT_EQ(a[i].header("anthropic-version"), b[i].header("anthropic-version")) << where;
      } else if (*p.key_header) {
        // Without this, a header missing on both sides would compare as two empty texts and pass.
        EXPECT_FALSE(a[i].header(p.key_header).empty()) << "npm " << where;
        EXPECT_EQ(a[i].header(p.key_header), b[i].header(p.key_header)) << where;
      }
      EXPECT_EQ(members(a[i].body), members(b[i].body)) << where;
    }
  }
  EXPECT_EQ(m["openai"]["models"], Json::array({"gpt-4.1", "gpt-5"}));
}

TEST(Prompts, PageTexts) {
  struct Case {
    const char* what;
    std::string body, kind;
    std::size_t limit;
    PageText want;
  } cases[] = {
      {"main wins over an earlier article",
       "<title> A\n title </title><article>first</article><main><nav>Menu</nav>Kept "
       "<script>x()</script>tail</main>",
       "text",
       12000,
       {"A title", "", "", "Kept tail"}},
      {"two of three H1s; a script in an H1 stays",
       "<h1>One</h1><h1>Two<script>s</script></h1><h1>Three</h1>",
       "text",
       12000,
       {"", "", "One Twos", "OneTwoThree"}},  // pieces joined as they stand
      {"the first description with content; no-break spaces collapse",
       "<meta name=description><meta name=DESCRIPTION content='a\xc2\xa0\n b'><body>x</body>",
       "meta",
       12000,
       {"", "a b", "", ""}},
      {"html is cut by code points",
       "<p>\xc3\xa9t\xc3\xa9</p>",
       "html",
       5,
       {"", "", "", "<p>\xc3\xa9t"}},
      {"another kind reads the main text",
       "<body><footer>f</footer>Body</body>",
       "odd",
       12000,
       {"", "", "", "Body"}},
  };
  for (const auto& k : cases) {
    PageText t = page_input(k.body, k.kind, k.limit);
    EXPECT_EQ(t.title, k.want.title) << k.what;
    EXPECT_EQ(t.desc, k.want.desc) << k.what;
    EXPECT_EQ(t.h1, k.want.h1) << k.what;
    EXPECT_EQ(t.main, k.want.main) << k.what;
  }
  // An empty page is an error, not four empty texts.
  EXPECT_THROW(page_input("", "text", 10), Error);
}

TEST(Prompts, CommandLineRefusesANegativeLimitAndARunWithoutAFolder) {
  const std::string bridge = std::string(ZELTO_ENGINE_DIR) + "/app/bridge";
  // The three refusals are a negative limit, a missing folder and an unknown command. Each must
  // exit with 2, which WEXITSTATUS takes out of the wait status that std::system returns.
  for (const char* args : {"run /nowhere --limit -3", "run", "fly"}) {
    int status = std::system((bridge + " -m zelto_prompts " + args + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2) << args;
  }
}

}  // namespace
}  // namespace zelto::prompts
