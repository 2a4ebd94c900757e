// Every word the desktop shell can send, built by the shell's own tables, and
// every row of the engine host's own word table, asked of the real engine
// host in a temporary data folder with every outside address on a closed
// loopback port: each answers JSON or a one-sentence error (a usage error
// where it needs more words); none is unknown and none answers "Not
// available yet". Every job kind started bare fails with its sentence.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "core/endpoints.h"
#include "engine_process.h"
#include "shell/command_table.h"
#include "shell/engine_words.h"

namespace zelto::testing {
namespace {

using Json = nlohmann::json;

// The command's arguments with empty values (false for flags, null for
// optional ones), checked by the shell's own argument reader.
shell::Args empty_args(std::string_view command, Json extra = Json::object()) {
  const shell::CommandSpec* spec = shell::find_command(command);
  EXPECT_NE(spec, nullptr) << command;
  Json args = Json::object();
  for (const shell::ArgSpec& arg : spec->args) {
    std::string key(arg.key);
    if (extra.contains(key)) {
      args[key] = extra[key];
    } else if (arg.type == shell::ArgType::Flag) {
      args[key] = false;
    } else if (arg.type == shell::ArgType::OptText || arg.type == shell::ArgType::OptWhole32) {
      args[key] = nullptr;
    } else if (arg.type == shell::ArgType::Texts) {
      args[key] = Json::array();
    } else {
      args[key] = "";
    }
  }
  return shell::check_args(*spec, args);
}

struct Call {
  std::string shown;
  shell::EngineCall call;
};

std::vector<Call> every_call() {
  std::vector<Call> calls;
  auto add = [&](std::string shown, std::string_view command, Json extra) {
    auto built = shell::engine_call(command, empty_args(command, std::move(extra)));
    EXPECT_TRUE(built.call) << shown << ": " << built.refusal;
    if (built.call) calls.push_back({std::move(shown), *built.call});
  };
  for (const shell::CommandSpec& spec : shell::command_table()) {
    std::string name(spec.name);
    if (!shell::is_engine_command(name)) continue;
    if (name == "store" || name == "connections" || name == "tracker" || name == "ranges") continue;
    if (name == "tools" || name == "dashboards" || name == "projects") {
      add(name + " status", name, {{"action", "status"}});
      add(name + " get", name, {{"action", "get"}});
      continue;
    }
    add(name, name, Json::object());
  }
  for (const auto& row : shell::store_pairs()) {
    for (std::string_view action : row.actions) {
      std::string shown = std::string(row.word) + " " + std::string(action);
      add(shown, "store", {{"cmd", row.word}, {"action", action}});
    }
  }
  for (const auto& row : shell::action_command_actions()) {
    for (std::string_view action : row.actions) {
      add(std::string(row.word) + " " + std::string(action), row.word, {{"action", action}});
    }
  }
  return calls;
}

// An engine whose outside services all sit on a closed loopback port, so
// that no word reaches past this computer.
void keep_local(Engine& engine) {
  const std::string closed = "http://127.0.0.1:9";
  for (const Endpoint& e : ENDPOINTS)
    engine.env()["ZELTO_ENDPOINT_" + std::string(e.name)] = closed;
  engine.env()["ZELTO_MIRROR"] = closed;
  engine.env()["ZELTO_SECRETS_FILE"] = "1";
}

// The answer is one of the two forms a caller can show: JSON, or one
// sentence (never the not-yet line).
void expect_answer_form(const std::string& shown, const Answer& a) {
  EXPECT_EQ(a.err.find("does not know"), std::string::npos) << shown << ": " << a.err;
  EXPECT_EQ(a.err.find("Not available yet"), std::string::npos) << shown << ": " << a.err;
  EXPECT_EQ(a.out.find("Not available yet"), std::string::npos) << shown << ": " << a.out;
  EXPECT_NE(a.status, 3) << shown << ": " << a.err;
  if (a.status == 0) {
    EXPECT_TRUE(Json::accept(a.out)) << shown << " answered what is not JSON: " << a.out;
  } else {
    EXPECT_TRUE(a.status == 1 || a.status == 2) << shown << " exited " << a.status;
    std::string last = a.err.substr(0, a.err.size() - 1);
    last = last.substr(last.rfind('\n') + 1);
    ASSERT_GT(last.size(), 10u) << shown;
    // A command line the option parser refuses ends "<word>: error: <why>".
    if (a.status == 2 && last.find(": error: ") != std::string::npos) return;
    EXPECT_EQ(last.back(), '.') << shown << ": " << a.err;
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(last[0]))) << shown << ": " << a.err;
  }
}

TEST(WordTable, EveryRequestTheShellSendsGetsAnAnswerForm) {
  Engine engine;
  keep_local(engine);
  for (const Call& c : every_call()) {
    Answer a = engine.run(c.call.words, c.call.input.value_or(""));
    expect_answer_form(c.shown, a);
  }
}

TEST(WordTable, EveryJobKindStartsOrSaysWhy) {
  Engine engine;
  keep_local(engine);
  for (std::string_view kind : shell::job_kinds()) {
    auto job = engine.start({std::string(kind)});
    Answer a = job->finish();
    std::string shown(kind);
    // Without arguments no job can do its work: it fails with a sentence
    // (its result says why).
    EXPECT_NE(a.status, 0) << shown;
    auto lines = job->out_lines();
    ASSERT_FALSE(lines.empty()) << shown;
    ASSERT_EQ(lines.back().rfind("RESULT ", 0), 0u) << shown;
    Json result = Json::parse(lines.back().substr(7));
    EXPECT_EQ(result["ok"], false) << shown;
    EXPECT_EQ(result.dump().find("Not available yet"), std::string::npos) << shown;
    expect_answer_form(shown, a);
  }
}

// The rows of the engine host's word table (word_table.cc): each word with
// the actions its row lets through ("" for a word without actions).
std::vector<std::pair<std::string, std::vector<std::string>>> engine_rows() {
  std::ifstream in(std::string(ZELTO_SOURCE_DIR) + "/engine/bridge/frame/word_table.cc");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_FALSE(text.empty()) << "the word table's source is not at hand";
  static const std::regex ROW(R"re(\{\.name = "([^"]+)",([^}]*)\})re");
  static const std::regex ACTIONS(R"re(\.actions\s*=\s*((?:"[^"]*"\s*)+))re");
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;
  for (auto m = std::sregex_iterator(text.begin(), text.end(), ROW); m != std::sregex_iterator();
       ++m) {
    std::string rest = (*m)[2], joined;
    std::smatch a;
    if (std::regex_search(rest, a, ACTIONS)) {
      static const std::regex PIECE(R"re("([^"]*)")re");
      std::string pieces = a[1];
      for (auto p = std::sregex_iterator(pieces.begin(), pieces.end(), PIECE);
           p != std::sregex_iterator(); ++p)
        joined += (*p)[1].str();
    }
    std::vector<std::string> actions;
    std::istringstream words(joined);
    for (std::string w; words >> w;) actions.push_back(w);
    if (actions.empty()) actions.push_back("");
    rows.push_back({(*m)[1], actions});
  }
  return rows;
}

// Words that change the user's computer outside the engine's folders or
// fetch the operators' lists from the internet: asked of the shell's walk
// in their harmless forms only.
const std::set<std::string> LEFT_OUT = {"ranges update", "tools cli-install", "tools claude-add",
                                        "tools cli-remove", "tools claude-remove"};

TEST(WordTable, EveryRowOfTheEngineWordTableGetsAnAnswerForm) {
  Engine engine;
  keep_local(engine);
  auto rows = engine_rows();
  EXPECT_GE(rows.size(), 80u) << "the word table was read";
  for (const auto& [word, actions] : rows) {
    for (const std::string& action : actions) {
      const std::string shown = word + (action.empty() ? "" : " " + action);
      if (LEFT_OUT.count(shown)) continue;
      Words words = {word};
      if (!action.empty()) words.push_back(action);
      expect_answer_form(shown, engine.run(words));
    }
  }
}

TEST(WordTable, AnAnsweredWordReadsItsInputAndRefusesUnknownActions) {
  Engine engine;
  keep_local(engine);
  Answer big = engine.run({"companion", "get"}, std::string(1 << 20, 'x'));
  EXPECT_EQ(big.status, 0) << big.err;
  Answer wrong = engine.run({"companion", "Get"});
  EXPECT_EQ(wrong.status, 2) << "actions are matched exactly: " << wrong.err;
  EXPECT_NE(wrong.err.find("has no action \"Get\""), std::string::npos) << wrong.err;
}

}  // namespace
}  // namespace zelto::testing
