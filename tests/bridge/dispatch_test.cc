// The dispatcher: command words, "-u", "-m" and refusals.
#include <gtest/gtest.h>

#include "engine_process.h"

namespace zelto::testing {
namespace {

// One non-empty line ending in a full stop: what callers show the user.
void expect_one_sentence(const std::string& err) {
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_EQ(err[err.size() - 2], '.') << err;
}

TEST(Dispatch, RefusesWhatItDoesNotKnowWithOneSentenceAndStatus2) {
  Engine engine;
  const std::vector<Words> cases = {
      {"no-such-command"},      // unknown word
      {},                       // nothing at all
      {"-u"},                   // only the ignored option
      {"Running"},              // words are matched exactly
      {"-m"},                   // module option without a name
      {"-m", "../zelto_core"},  // a path, not a module name
      {"-m", "zelto_nosuch"},   // no such library
      {"-m", "zelto_runlog"},   // a module without a command line
  };
  for (const Words& words : cases) {
    Answer a = engine.run(words);
    std::string shown = words.empty() ? "(none)" : words.back();
    EXPECT_EQ(a.status, 2) << shown;
    EXPECT_EQ(a.out, "") << shown;
    expect_one_sentence(a.err);
  }
}

TEST(Dispatch, LeadingUIsIgnored) {
  Engine engine;
  Answer a = engine.run({"-u", "running"});
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, "[]\n");
}

TEST(Dispatch, ModuleCommandLineGetsItsArgumentsAndGivesTheStatus) {
  Engine engine;
  Answer a = engine.run({"-m", "bridge_test_module", "7", "two words"});
  EXPECT_EQ(a.status, 7) << a.err;
  EXPECT_EQ(a.out, "arg 0 bridge_test_module\narg 1 7\narg 2 two words\n");
  Answer u = engine.run({"-u", "-m", "bridge_test_module", "0"});
  EXPECT_EQ(u.status, 0) << u.err;
}

}  // namespace
}  // namespace zelto::testing
