// Every word the desktop shell can send, built by the shell's own tables and
// asked of the real engine host in a temporary data folder: each answers
// JSON, a one-sentence error, or the not-yet line; none is unknown.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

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

// The answer is one of the three forms a caller can show.
void expect_answer_form(const std::string& shown, const Answer& a) {
  static const std::regex NOT_YET("Not available yet: [^\n]+ comes with [^\n]+\\.\n");
  EXPECT_EQ(a.err.find("does not know"), std::string::npos) << shown << ": " << a.err;
  if (a.status == 0) {
    EXPECT_TRUE(Json::accept(a.out)) << shown << " answered what is not JSON: " << a.out;
  } else if (a.status == 3) {
    EXPECT_TRUE(std::regex_match(a.err, NOT_YET)) << shown << ": " << a.err;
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
  for (const Call& c : every_call()) {
    Answer a = engine.run(c.call.words, c.call.input.value_or(""));
    expect_answer_form(c.shown, a);
  }
}

TEST(WordTable, EveryJobKindStartsOrSaysNotYet) {
  Engine engine;
  for (std::string_view kind : shell::job_kinds()) {
    auto job = engine.start({std::string(kind)});
    Answer a = job->finish();
    std::string shown(kind);
    // Without arguments no job can do its work: it fails with a sentence
    // (its result says why) or with the not-yet line.
    EXPECT_NE(a.status, 0) << shown;
    auto lines = job->out_lines();
    ASSERT_FALSE(lines.empty()) << shown;
    ASSERT_EQ(lines.back().rfind("RESULT ", 0), 0u) << shown;
    Json result = Json::parse(lines.back().substr(7));
    EXPECT_EQ(result["ok"], false) << shown;
    expect_answer_form(shown, a);
  }
}

TEST(WordTable, NotYetReadsItsInputAndRefusesUnknownActions) {
  Engine engine;
  Answer big = engine.run({"companion", "send"}, std::string(1 << 20, 'x'));
  EXPECT_EQ(big.status, 3);
  EXPECT_EQ(big.err, "Not available yet: the phone companion comes with the companion service.\n");
  Answer wrong = engine.run({"companion", "Get"});
  EXPECT_EQ(wrong.status, 2) << "actions are matched exactly: " << wrong.err;
  EXPECT_NE(wrong.err.find("has no action \"Get\""), std::string::npos) << wrong.err;
}

}  // namespace
}  // namespace zelto::testing
