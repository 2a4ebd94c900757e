// The self-check command passes all of its cases and prints one line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "zelto_robots.h"

TEST(RobotsSelfCheck, AllCasesPass) {
  testing::internal::CaptureStdout();
  int status = zelto_main(0, nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "robots matcher: 81 of 81 checks pass\n");
}
