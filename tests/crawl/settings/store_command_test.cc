// The engine host's crawlsettings store words, and the module's command
// line that serves them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/errors.h"
#include "core/files.h"
#include "crawl/settings/settings.h"
#include "temp_folder.h"

namespace zelto::settings {
namespace {

using testing::TempFolder;

// Tests the store at two levels: store_get and store_put called directly, and zelto_main run in a
// forked child to observe its exit status and both output streams. A put takes JSON text that
// changes exclude, the defaults or one property, and answers the whole document as text, which
// several tests compare with a new load. Puts within a test build on what earlier ones saved, so
// their order matters. A refused put or a preview must leave the file's text as it was.
TEST(StoreCommand, GetAnswersTheDocument) {
  TempFolder tmp;
  EXPECT_EQ(store_get(tmp.path()),
            R"({"version": 1, "exclude": [], "defaults": {}, "properties": {}})");
  EXPECT_FALSE(fs::exists(path(tmp.path())));
}

TEST(StoreCommand, PutChangesAndAnswersTheWholeDocument) {
  TempFolder tmp;
  const fs::path data = tmp.path();
  EXPECT_EQ(
      store_put(data, R"({"exclude": ["^/cart", "\\?sort="]})"),
      R"({"version": 1, "exclude": ["^/cart", "\\?sort="], "defaults": {}, "properties": {}})");

  Json answer =
      loads(store_put(data, R"({"property": "acme.com", "set": {"color": "#9C90FF", "code": "AC",
      "checks": {"off": ["T001"], "level": {"T002": "Review"}}}})"));
  EXPECT_EQ(
      dumps(answer["properties"]["acme.com"]),
      R"({"color": "#9C90FF", "code": "AC", "checks": {"off": ["T001"], "level": {"T002": "Review"}}})");
  // The answer must be what was stored, not just an echo of the request.
  EXPECT_EQ(load(data), answer);

  // In a set, null removes the key; color and code, which the request does not name, stay.
  answer = loads(store_put(data, R"({"property": "acme.com", "set": {"checks": null}})"));
  EXPECT_EQ(dumps(answer["properties"]["acme.com"]), R"({"color": "#9C90FF", "code": "AC"})");

  answer = loads(store_put(data, R"({"property": "other.com", "set": {"checks": null}})"));
  EXPECT_FALSE(answer["properties"].contains("other.com")) << "removing keys created a property";

  answer =
      loads(store_put(data, R"({"property": "acme.com", "profile": "shopify", "strict": true})"));
  // This reference points into answer, so it must be used before answer is assigned again below.
  const Json& receipt = answer["properties"]["acme.com"]["platform"];
  EXPECT_EQ(receipt["name"], "shopify");
  EXPECT_EQ(receipt["strict"], true);
  // The strict profile adds nine patterns, sets the rate to 1.0 and records itself under platform.
  EXPECT_EQ(answer["properties"]["acme.com"]["exclude"].size(), 9u);
  EXPECT_EQ(answer["properties"]["acme.com"]["rps"], 1.0);

  answer = loads(store_put(data, R"({"property": "acme.com", "profile": null})"));
  // A null profile takes back the receipt, the patterns and the rate, and leaves the values the
  // user had set.
  EXPECT_EQ(dumps(answer["properties"]["acme.com"]), R"({"color": "#9C90FF", "code": "AC"})");
  EXPECT_EQ(load(data), answer);
}

// The window's Settings › Crawl defaults go to the file, where every front
// end's crawl reads them.
TEST(StoreCommand, PutSetsAndRemovesTheDefaults) {
  TempFolder tmp;
  Json answer = loads(
      store_put(tmp.path(), R"({"defaults": {"rps": 2, "lighthouse": false, "render": "off"}})"));
  EXPECT_EQ(dumps(answer["defaults"]), R"({"rps": 2, "lighthouse": false, "render": "off"})");
  // The request is merged key by key: null removes render, agent is added at the end, and rps and
  // lighthouse stay because they are not named.
  answer = loads(store_put(tmp.path(), R"({"defaults": {"render": null, "agent": "bingbot"}})"));
  EXPECT_EQ(dumps(answer["defaults"]), R"({"rps": 2, "lighthouse": false, "agent": "bingbot"})");
  EXPECT_EQ(load(tmp.path()), answer);
  // A put refuses an unknown key such as speed, although save keeps one that is already in a
  // document.
  for (const char* bad : {R"({"defaults": {"speed": 2}})", R"({"defaults": {"rps": "fast"}})",
                          R"({"defaults": [1]})"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(store_put(tmp.path(), bad), Error);
  }
  EXPECT_EQ(load(tmp.path()), answer) << "a refused change saves nothing";
}

TEST(StoreCommand, PreviewAnswersTheSummaryAndSavesNothing) {
  TempFolder tmp;
  // This put creates the file, so there is a text to compare after the preview.
  store_put(tmp.path(), R"({"property": "shop.com", "set": {"max_urls": 10}})");
  const std::string before = read_file(path(tmp.path()));
  Json answer = loads(store_put(
      tmp.path(),
      R"({"property": "shop.com", "profile": "shopify", "strict": false, "preview": true})"));
  ASSERT_TRUE(answer.contains("profile"));
  // A preview answers only the profile summary, without the document.
  EXPECT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer["profile"]["exclude"].size(), 4u);
  // shop.com has no stored rate, so the 3.0 does not come from the file; 1.0 is the rate the
  // profile stored for acme.com in the put test.
  EXPECT_EQ(dumps(answer["profile"]["rps"]), "[3.0, 1.0]");
  EXPECT_EQ(read_file(path(tmp.path())), before);
}

TEST(StoreCommand, RefusalsNameTheFaultAndSaveNothing) {
  TempFolder tmp;
  // One put may change the top-level list and a property together.
  store_put(tmp.path(),
            R"({"exclude": ["^/keep"], "property": "acme.com", "set": {"max_urls": 5}})");
  const std::string before = read_file(path(tmp.path()));
  struct Case {
    const char* input;
    const char* named;  // a piece the refusal must hold
  };
  // Some requests mix a good change with a bad one, such as rps 2 with max_urls 1.5, or a good set
  // with the pattern "(". The good half must not be saved either. Others are well formed but lack
  // a partner: set without property, preview without profile, or nothing at all.
  const std::vector<Case> cases = {
      {"not json", "not valid JSON"},
      {"[1]", "must be a JSON object"},
      {R"({"propertee": "acme.com", "set": {}})", "\"propertee\""},
      {R"({"property": 5, "set": {"max_urls": 1}})", "\"property\""},
      {R"({"property": "", "set": {"max_urls": 1}})", "\"property\""},
      {R"({"property": "acme.com", "set": [1]})", "\"set\""},
      {R"({"property": "acme.com", "set": {"speed": 1}})", "\"speed\""},
      {R"({"property": "acme.com", "set": {"rps": "fast"}})",
       "properties.acme.com: rps must be float"},
      {R"({"property": "acme.com", "set": {"rps": 2, "max_urls": 1.5}})",
       "properties.acme.com: max_urls must be int"},
      {R"({"property": "acme.com", "set": {"rps": 2}, "exclude": ["("]})",
       "exclude: '(' is not a valid regex"},
      {R"({"exclude": "^/x"})", "\"exclude\""},
      {R"({"property": "acme.com", "profile": "magento"})", "'magento' is not a platform profile"},
      {R"({"property": "acme.com", "profile": 3})", "\"profile\""},
      {R"({"property": "acme.com", "profile": "shopify", "strict": "yes"})", "\"strict\""},
      {R"({"property": "acme.com", "preview": true})", "\"preview\""},
      {R"({"set": {"rps": 2}})", "\"property\""},
      {R"({})", "nothing to change"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    try {
      store_put(tmp.path(), c.input);
      ADD_FAILURE() << "the change was accepted";
    } catch (const Error& e) {
      std::string message = e.what();
      EXPECT_NE(message.find(c.named), std::string::npos) << message;
      EXPECT_TRUE(message.ends_with(".")) << message;
    }
    // Compared after each case, so a stray write is reported under the input that caused it.
    EXPECT_EQ(read_file(path(tmp.path())), before);
  }
}

// The -1 differs from the statuses the tests expect (0, 1 and 2), so a run that could not start
// never looks like a result.
struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads until end of file, which comes only when every write end of the pipe is closed, and then
// closes fd itself.
std::string drain(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// Runs the module's command line in a child process with ZELTO_DATA set.
CommandRun run_command(const fs::path& data, std::vector<std::string> args,
                       const std::string& input) {
  int in[2], out[2], err[2];
  if (::pipe(in) || ::pipe(out) || ::pipe(err)) return {};
  // The child is a copy of the test process, so its redirected streams and ZELTO_DATA do not
  // affect the tests that run afterwards.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The originals are no longer needed once they are duplicated onto 0, 1 and 2. The child must
    // above all drop in[1], or its own copy would keep its input from ever ending.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    ::setenv("ZELTO_DATA", data.c_str(), 1);
    args.insert(args.begin(), "zelto_settings");
    // The pointers lead into the strings of args, so they are taken after the insert above, which
    // may move those strings.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // The closing null is not counted in the argument count, which is taken from args.
    argv.push_back(nullptr);
    ::_exit(zelto_main(static_cast<int>(args.size()), argv.data()));
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The input is written before either output is read, and closing in[1] next tells the child that
  // its input has ended.
  if (::write(in[1], input.data(), input.size()) < 0) ADD_FAILURE() << "could not write the input";
  ::close(in[1]);
  CommandRun run;
  // Both outputs are drained before waitpid, because a child blocked on a full pipe would never
  // exit.
  run.out = drain(out[0]);
  run.err = drain(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and is reported as -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(CommandLine, GetAndPut) {
  TempFolder tmp;
  CommandRun put =
      run_command(tmp.path(), {"put"}, R"({"property": "acme.com", "set": {"max_urls": 7}})");
  EXPECT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(loads(put.out)["properties"]["acme.com"]["max_urls"], 7);
  EXPECT_TRUE(put.out.ends_with("}\n"));

  CommandRun get = run_command(tmp.path(), {"get"}, "");
  EXPECT_EQ(get.status, 0) << get.err;
  // get prints the same bytes that put answered, including the final newline.
  EXPECT_EQ(get.out, put.out);

  CommandRun refused =
      run_command(tmp.path(), {"put"}, R"({"property": "acme.com", "set": {"speed": 1}})");
  EXPECT_EQ(refused.status, 1);
  // A refusal goes to the error stream alone, so a reader of the output never gets half an answer.
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("\"speed\""), std::string::npos) << refused.err;

  // No word, an unknown word and a surplus argument all exit with 2, which keeps wrong usage apart
  // from the 1 of a refused change.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"delete"}, {"get", "extra"}}) {
    CommandRun usage = run_command(tmp.path(), args, "");
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("usage: zelto_settings"), std::string::npos) << usage.err;
  }
}

}  // namespace
}  // namespace zelto::settings
