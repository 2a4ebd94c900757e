// The main of every test program: the tests run in a clean home (see
// clean_home.h), and a test that leaves a file there fails the run, named.
#include <gtest/gtest.h>

#include <cstdio>

#include "clean_home.h"

namespace zelto::testkit {
// Whether each test runs with a home of its own (own_home_on.cc says yes).
__attribute__((weak)) bool tests_own_home() {
  return false;
}
}  // namespace zelto::testkit

namespace {

class LeftFiles : public ::testing::EmptyTestEventListener {
 public:
  bool dirty = false;

 private:
  void OnTestStart(const ::testing::TestInfo&) override {
    if (zelto::testkit::tests_own_home()) zelto::testkit::own_home();
  }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    auto left = zelto::testkit::left_in_home();
    if (left.empty()) return;
    dirty = true;
    std::fprintf(stderr,
                 "%s.%s left files outside its temporary folders, in the home folder the tests "
                 "run with (%s):\n",
                 test.test_suite_name(), test.name(), zelto::testkit::clean_home().c_str());
    for (const auto& f : left) std::fprintf(stderr, "  %s\n", f.c_str());
    std::fprintf(stderr,
                 "Give the engine, window or job the test starts a HOME and XDG_* folders of "
                 "its own, under its temporary folder.\n");
  }
};

}  // namespace

// Before any test file's own set-up (a setting one sets at load time stays).
__attribute__((constructor(101))) void start_clean() {
  zelto::testkit::clean_home();
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  auto* left = new LeftFiles;
  ::testing::UnitTest::GetInstance()->listeners().Append(left);
  int status = RUN_ALL_TESTS();
  if (left->dirty) {
    std::fprintf(stderr, "FAILED: a test left files outside its temporary folders (above).\n");
    status = 1;
  }
  return status;
}
