// Puts the process-wide crawl options back to their defaults around a test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/options.h"
#include "crawl/crawler/driver/options.h"
#include "crawl/crawler/store/images.h"

namespace zelto::crawl {

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  static void reset() {
    OPTS = OPTS_DEFAULT;
    OPTS_FIXED.clear();
    SAMPLE = ImageSample{};
  }

  // A run's command line: fills OPTS as the crawl command does.
  static void command_line(const std::vector<std::string>& args) {
    reset();
    OptionParser parser("zelto_crawl");
    declare_options(parser);
    set_options(option_args(parser.parse(args)));
  }
};

}  // namespace zelto::crawl
