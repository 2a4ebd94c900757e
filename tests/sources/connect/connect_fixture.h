// A scratch data folder, runs folder and secrets file for one test, with
// every outside address pointed at a closed loopback port.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "google_standin_process.h"
#include "scratch_folder.h"

namespace zelto::connect::testing {

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::scratch_folder("connect",
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "runs");
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    testkit::loopback_only_endpoints();
    setenv("ZELTO_DATA", (dir_ / "data").c_str(), 1);
    setenv("ZELTO_RUNS", (dir_ / "runs").c_str(), 1);
    setenv("ZELTO_HOME_DATA", (dir_ / "home-data").c_str(), 1);
    unsetenv("ZELTO_GOOGLE_CLIENT");
    unsetenv("ZELTO_GOOGLE_ACCOUNT");
  }
  std::filesystem::path dir_;
};

}  // namespace zelto::connect::testing
